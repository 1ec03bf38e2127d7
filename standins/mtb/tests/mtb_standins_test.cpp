// The stand-in device libraries loaded as the device configuration loads
// them: every entry point found by name, each answer taken from the ini the
// environment names, records zero-filled over their length and not beyond.
#include <gtest/gtest.h>

#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <map>

#include "testsupport/testsupport.h"

namespace {

using testsupport::ScopedEnv;
using testsupport::TempDir;

// Both name lists must be found in the library itself. Only the required names are also checked to
// be absent from the other libraries.
struct LibraryEntries {
    const char* file;
    std::vector<const char*> required;
    std::vector<const char*> optional;
};

// Built once and shared, so each entry's file pointer stays the same for the whole run; the export
// test relies on that when it skips a library's own entry.
const std::vector<LibraryEntries>& Libraries() {
    static const std::vector<LibraryEntries> libraries = {
        {"libmtb_focus.so",
         {"LoadDefFocParam", "GetFocInfo", "MoveFoc", "GoFoc", "GetFoc", "StopFoc", "Set_Load_Work",
          "Get_Load_Work"},
         {"InitFoc"}},
        {"libmtb_lightpath.so",
         {"LoadDefLightPathParam", "GetLightPathInfo", "GetAllOutletID", "GetAllBeamID",
          "GetAllBeamSplittingID", "GetOutletInfo", "GetBeamInfo", "GetBeamSplittingInfo",
          "SetOutlet", "GetActualOutlet", "GetOutletState", "GetLightPathWorkState"},
         {}},
        {"libmtb_lamp.so",
         {"LoadDefLampParam", "GetLampInfo", "GetLampName", "GetLampStatus", "GetLamp", "SetLamp",
          "SetLamponoff", "SetLampRemote", "SetLamp3200K", "SetLamp3200K_KFILTER",
          "SetLevelIntensity", "GetLevelIntensity", "SetLevel", "GetLevel"},
         {"GetLamponoff"}},
        {"libmtb_revolver.so",
         {"LoadDefRevParam", "GetRevStat", "CheckRev", "GetRev", "SetRev", "GetRevPositions",
          "GetRevolverInfoExt", "SetSecurity", "GetRevName", "GetPosName"},
         {}},
        {"libmtb_servo.so",
         {"LoadDefServoParam", "GetServoInfo", "GetServoName", "CheckServo", "GetServo", "SetServo",
          "GoServo", "StopServo"},
         {}},
        {"libmtb_stage.so",
         {"LoadDefStageParam", "GetStageInfo", "GetStage", "MoveStage", "GoStage", "StopStage",
          "SetStage"},
         {}},
        {"libmtb_stativ.so",
         {"LoadDefStandParam", "GetStativInfo", "GetFirmwareVersion", "GetFoc_FirmwareVersion",
          "GetStativChangingBytes", "SetAutomat", "GetAutomat"},
         {}},
    };
    return libraries;
}

// Owns one dlopen handle for its lifetime. Function pointers taken from it must not be called
// after it is gone, which is why the tests keep the library in scope around their calls. Copying
// is off because two owners would close the same handle twice.
class Library {
public:
    explicit Library(const std::string& file) {
        // The macro must expand to a string literal, since it is joined with "/" at compile time.
        std::string path = MTB_STANDIN_DIR "/";
        path += file;
        // RTLD_NOW resolves undefined functions at load time, so a library with an unresolved
        // reference fails here with a message rather than at its first call.
        handle_ = dlopen(path.c_str(), RTLD_NOW);
        if (!handle_)
            throw std::runtime_error(dlerror());
    }
    // The handle is not null here: a constructor that throws leaves no object to destroy.
    ~Library() { dlclose(handle_); }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // Null means the name is not exported, which the export tests ask for directly; Get turns it
    // into an exception.
    void* Find(const char* name) const { return dlsym(handle_, name); }
    // The signature is taken on trust from the test. dlsym gives a bare address, so a parameter
    // list that differs from the exported function compiles and goes wrong only when called.
    template <class Signature> Signature* Get(const char* name) const {
        void* symbol = Find(name);
        if (!symbol)
            throw std::runtime_error(std::string("missing ") + name);
        return reinterpret_cast<Signature*>(symbol);
    }

private:
    void* handle_ = nullptr;
};

// A caller's buffer, larger than the record and pre-filled, so that bytes
// past the record show whether the library wrote beyond it.
struct Buffer {
    // Any value but zero would do: it has to differ from the zeros the library writes, or an
    // untouched byte could not be told from a cleared one.
    static constexpr unsigned char kFill = 0xAB;
    // Leaves room after the largest record the tests check, 200 bytes, to catch writes past its
    // end.
    unsigned char bytes[512];
    Buffer() { std::memset(bytes, kFill, sizeof bytes); }
    std::int32_t Int32(std::size_t offset) const {
        std::int32_t v;
        // Copying the bytes avoids reading an integer through a pointer to a byte array, which has
        // no alignment or type guarantee for it.
        std::memcpy(&v, bytes + offset, sizeof v);
        return v;
    }
    double Double(std::size_t offset) const {
        double v;
        std::memcpy(&v, bytes + offset, sizeof v);
        return v;
    }
    // Reads up to the first zero byte, so it relies on the library having ended its text; the fill
    // value itself contains no zero.
    std::string Text(std::size_t offset) const {
        return reinterpret_cast<const char*>(bytes + offset);
    }
    // Zero over [0, size) but for the listed fields, untouched after.
    void ExpectRecord(std::size_t size, std::map<std::size_t, std::size_t> fields) const {
        // The map gives each field's offset and length, and the fields must not overlap. Bytes
        // inside a field are not compared here; the tests check those values themselves.
        for (std::size_t i = 0; i < sizeof bytes; ++i) {
            // upper_bound finds the first field starting after i, so the one before it is the only
            // field that can hold i. With {36, 4}, byte 38 finds the end, steps back to 36 and is
            // inside, as 38 < 40. Byte 35 finds the field at 36, which is the first, so there is
            // nothing to step back to.
            const auto field = fields.upper_bound(i);
            const bool inField =
                field != fields.begin() && i < std::prev(field)->first + std::prev(field)->second;
            if (i >= size) {
                EXPECT_EQ(bytes[i], kFill) << "byte " << i << " past the record";
            } else if (!inField) {
                EXPECT_EQ(bytes[i], 0) << "byte " << i;
            }
        }
    }
};

class MtbStandinsTest : public ::testing::Test {
protected:
    // Can be called again in the same test: the file is replaced under the same path, and the
    // libraries pick up the new text at their next lookup.
    void UseIni(const std::string& text) {
        testsupport::writeFile(dir_ / "standin.ini", text);
        env_.emplace("TARVINE_MTB_STANDIN_INI", (dir_ / "standin.ini").string());
    }
    std::string CallLog() { return testsupport::readFile(dir_ / "calls.log"); }
    // Opens a section of its own, so it belongs after the keys of the other sections; keys added
    // behind it would count as "Standin" keys. The text before it has to end in a line break.
    std::string CallLogLine() {
        return "[Standin]\nCallLog=" + (dir_ / "calls.log").string() + "\n";
    }

    // Declared before env_ and so destroyed after it: the directory outlives the variable that
    // points into it.
    TempDir dir_;
    std::optional<ScopedEnv> env_;
};

TEST_F(MtbStandinsTest, EachLibraryExportsItsEntryPointsAndNoOther) {
    for (const LibraryEntries& entries : Libraries()) {
        Library library(entries.file);
        for (const char* name : entries.required)
            EXPECT_TRUE(library.Find(name)) << entries.file << " " << name;
        for (const char* name : entries.optional)
            EXPECT_TRUE(library.Find(name)) << entries.file << " " << name;
        // Guards against a library that was linked with another one's entry points. The optional
        // names are left out of this check.
        for (const LibraryEntries& other : Libraries()) {
            // Compares pointers, not text. That is enough because both loops walk the same static
            // table.
            if (other.file == entries.file)
                continue;
            for (const char* name : other.required)
                EXPECT_FALSE(library.Find(name)) << entries.file << " exports " << name;
        }
    }
}

// Each variant drops one name and must keep a related one, which shows that the rest of the
// library is still there and not just that a lookup failed.
TEST_F(MtbStandinsTest, VariantsLackOneEntryPoint) {
    struct Variant {
        const char* file;
        const char* missing;
        const char* kept;
    };
    for (const Variant& v :
         {Variant{"libmtb_focus_nostopfoc.so", "StopFoc", "InitFoc"},
          Variant{"libmtb_focus_noinitfoc.so", "InitFoc", "StopFoc"},
          Variant{"libmtb_lamp_nolamponoff.so", "GetLamponoff", "SetLamponoff"}}) {
        Library library(v.file);
        EXPECT_FALSE(library.Find(v.missing)) << v.file;
        EXPECT_TRUE(library.Find(v.kept)) << v.file;
    }
}

TEST_F(MtbStandinsTest, RevolversAnswerFromTheirSections) {
    // The escape ends after D6 because "l" is no hex digit, so the name holds a single byte of
    // that value. Alone it is not valid UTF-8, which makes any conversion on the way out visible.
    std::string ini = "[Revolver0]\nType=2\nPositions=6\nName=Objektiv \xD6l\nInfoExt=77\n"
                      "[Revolver1]\nType=1\nPositions=5\nName=Reflector\n"
                      "[Revolver20]\nType=3\nPositions=2\n"
                      "[Revolver27]\nType=2\nPositions=3\nName=";
    // Longer than the 128-byte buffer, to force the cut.
    ini.append(200, 'n');
    // Ends the long name's line, so that the "[Standin]" header starts a new one.
    ini += '\n';
    ini += CallLogLine();
    UseIni(ini);
    Library library("libmtb_revolver.so");
    // The result is not checked here, but the call has to appear as the first line of the log.
    library.Get<std::int32_t()>("LoadDefRevParam")();
    auto check = library.Get<std::int32_t(std::int32_t)>("CheckRev");
    auto positions = library.Get<std::int32_t(std::int32_t, std::int32_t*)>("GetRevPositions");
    auto name = library.Get<std::int32_t(std::int32_t, char*)>("GetRevName");
    auto infoExt = library.Get<std::int32_t(std::int32_t, void*)>("GetRevolverInfoExt");

    EXPECT_EQ(check(0), 2);
    EXPECT_EQ(check(1), 1);
    EXPECT_EQ(check(20), 3) << "an answer other than 1 or 2 is the caller's to judge";
    // There is no "Revolver2" section, so the type falls back to 0.
    EXPECT_EQ(check(2), 0);
    EXPECT_EQ(check(32), 0);
    // Starts at a value the library would not give, so a call that leaves it alone shows up.
    std::int32_t count = -1;
    EXPECT_EQ(positions(0, &count), 0);
    EXPECT_EQ(count, 6);
    // The count still holds 6 from revolver 0; getting 0 proves that an absent revolver overwrites
    // it.
    EXPECT_EQ(positions(3, &count), 0);
    EXPECT_EQ(count, 0);

    Buffer text;
    EXPECT_EQ(name(0, reinterpret_cast<char*>(text.bytes)), 0);
    EXPECT_EQ(text.Text(0), "Objektiv \xD6l") << "names go out in the file's bytes";
    // The name takes 11 bytes, one for each character including D6. The rest up to 128 must be
    // zero.
    text.ExpectRecord(128, {{0, 11}});
    Buffer longName;
    name(27, reinterpret_cast<char*>(longName.bytes));
    EXPECT_EQ(longName.Text(0), std::string(127, 'n'));
    // Byte 127 must be the closing zero, and byte 128 must still hold the fill value.
    longName.ExpectRecord(128, {{0, 127}});

    Buffer record;
    EXPECT_EQ(infoExt(0, record.bytes), 0);
    EXPECT_EQ(record.Int32(36), 77);
    record.ExpectRecord(40, {{36, 4}});

    // Compares the whole log, so order and number of calls count: adding a call above means adding
    // its line here. Pointer arguments are not logged, which is why "GetRevPositions 0" ends after
    // the revolver.
    EXPECT_EQ(CallLog(), "LoadDefRevParam\nCheckRev 0\nCheckRev 1\nCheckRev 20\nCheckRev 2\n"
                         "CheckRev 32\nGetRevPositions 0\nGetRevPositions 3\nGetRevName 0\n"
                         "GetRevName 27\nGetRevolverInfoExt 0\n");
}

TEST_F(MtbStandinsTest, LampFocusStageAndServoRecords) {
    UseIni("[Lamp0]\nPresent=1\nLow=0.0\nHigh=6.0\nName=Halogen 100 W\n"
           "[Lamp2]\nPresent=1\nLow=1\nHigh=2\nResult=5\n"
           "[Focus]\nType=2\nName=Z-drive\n"
           "[Stage]\nType=1\nName=Scanning stage\n"
           "[Servo4]\nType=2\nInfo1=1.5\nInfo2=-2.25\nName=Aperture\n");
    {
        // Each block unloads its library before the next one is opened.
        Library lamp("libmtb_lamp.so");
        auto info = lamp.Get<std::int32_t(std::int32_t, void*)>("GetLampInfo");
        Buffer first;
        EXPECT_EQ(info(0, first.bytes), 0);
        EXPECT_EQ(first.Int32(16), 1);
        // Low is 0.0 in the ini; the check still has force because an unwritten field would hold
        // the fill bytes.
        EXPECT_EQ(first.Double(40), 0.0);
        EXPECT_EQ(first.Double(48), 6.0);
        first.ExpectRecord(56, {{16, 4}, {40, 8}, {48, 8}});
        Buffer failing;
        EXPECT_EQ(info(2, failing.bytes), 5) << "the answer the ini gives";
        Buffer absent;
        // Only lamps 0 and 2 have sections. Lamp 1 answers 0 like a working lamp, and its empty
        // record is what shows the absence.
        EXPECT_EQ(info(1, absent.bytes), 0);
        absent.ExpectRecord(56, {});
        Buffer name;
        lamp.Get<std::int32_t(std::int32_t, char*)>("GetLampName")(
            0, reinterpret_cast<char*>(name.bytes));
        EXPECT_EQ(name.Text(0), "Halogen 100 W");
    }
    {
        Library focus("libmtb_focus.so");
        Buffer info;
        EXPECT_EQ(focus.Get<std::int32_t(void*)>("GetFocInfo")(info.bytes), 0);
        EXPECT_EQ(info.Int32(16), 2);
        EXPECT_EQ(info.Text(64), "Z-drive");
        // Lists 7 bytes for "Z-drive", not the 64 of the field, so the zeros behind the text are
        // checked too.
        info.ExpectRecord(128, {{16, 4}, {64, 7}});
    }
    {
        Library stage("libmtb_stage.so");
        Buffer info;
        EXPECT_EQ(stage.Get<std::int32_t(void*)>("GetStageInfo")(info.bytes), 0);
        EXPECT_EQ(info.Int32(16), 1);
        EXPECT_EQ(info.Text(136), "Scanning stage");
        // "Scanning stage" has 14 characters; the remaining 50 bytes of its field must be zero.
        info.ExpectRecord(200, {{16, 4}, {136, 14}});
    }
    {
        Library servo("libmtb_servo.so");
        EXPECT_EQ(servo.Get<std::int32_t(std::int32_t)>("CheckServo")(4), 2);
        EXPECT_EQ(servo.Get<std::int32_t(std::int32_t)>("CheckServo")(0), 0);
        Buffer info;
        servo.Get<std::int32_t(std::int32_t, void*)>("GetServoInfo")(4, info.bytes);
        // 1.5 and -2.25 are exact in binary, so comparing for equality is sound.
        EXPECT_EQ(info.Double(24), 1.5);
        EXPECT_EQ(info.Double(32), -2.25);
        info.ExpectRecord(40, {{24, 8}, {32, 8}});
    }
}

TEST_F(MtbStandinsTest, StandPresencePortAndFirmware) {
    UseIni("[Stand]\nPresent=1\nPort=3\nFirmware=AX 2.05\nFocusFirmware=FZ 1.1\n");
    Library stand("libmtb_stativ.so");
    Buffer info;
    EXPECT_EQ(stand.Get<std::int32_t(void*)>("GetStativInfo")(info.bytes), 0);
    EXPECT_EQ(info.Int32(4), 1);
    EXPECT_EQ(info.Int32(8), 3);
    info.ExpectRecord(36, {{4, 4}, {8, 4}});
    // Kept across the second UseIni below: the same loaded function has to answer from the new
    // file.
    auto firmware = stand.Get<std::int32_t(char*)>("GetFirmwareVersion");
    Buffer text;
    EXPECT_EQ(firmware(reinterpret_cast<char*>(text.bytes)), 0);
    EXPECT_EQ(text.Text(0), "AX 2.05");

    // Replaces the whole ini, so the firmware keys of the first one are gone and only the result
    // key remains.
    UseIni("[Stand]\nPresent=0\nPort=4\nFirmwareResult=1\n");
    Buffer absent;
    stand.Get<std::int32_t(void*)>("GetStativInfo")(absent.bytes);
    EXPECT_EQ(absent.Int32(4), 0);
    EXPECT_EQ(absent.Int32(8), 4) << "the port is filled with the stand absent";
    EXPECT_EQ(firmware(reinterpret_cast<char*>(text.bytes)), 1);
}

TEST_F(MtbStandinsTest, LightPathListsNoMoreIdentifiersThanTheCallersHold) {
    // 25 outlets are above the limit of 20 and 2 beams are below theirs, so both the cut and the
    // plain case are covered. Only the second beam has a name of its own.
    UseIni("[LightPath]\nType=2\nOutlets=25\nBeams=2\nBeamSplitters=1\nBeam2=Camera\n");
    Library path("libmtb_lightpath.so");
    Buffer info;
    path.Get<std::int32_t(void*)>("GetLightPathInfo")(info.bytes);
    EXPECT_EQ(info.Int32(16), 2);
    EXPECT_EQ(info.Int32(20), 25);
    EXPECT_EQ(info.Int32(24), 2);
    EXPECT_EQ(info.Int32(28), 1);
    // One entry stands for the four adjacent 32-bit fields from byte 16 to 32.
    info.ExpectRecord(32, {{16, 16}});

    Buffer outlets;
    path.Get<std::int32_t(std::int32_t*)>("GetAllOutletID")(
        reinterpret_cast<std::int32_t*>(outlets.bytes));
    for (std::size_t i = 0; i < 20; ++i)
        EXPECT_EQ(outlets.Int32(4 * i), static_cast<std::int32_t>(i + 1));
    // Byte 80 is the first after 20 identifiers of 4 bytes, so a 21st would overwrite it.
    EXPECT_EQ(outlets.bytes[80], Buffer::kFill) << "20 identifiers at most";
    Buffer outlet;
    EXPECT_EQ(path.Get<std::int32_t(std::int32_t, void*)>("GetOutletInfo")(7, outlet.bytes), 0);
    // Identifier 7 sets only the first byte on a little-endian machine; the other three bytes of
    // the field are zero and are checked as such.
    outlet.ExpectRecord(88, {{0, 1}});

    auto beam = path.Get<std::int32_t(std::int32_t, char*)>("GetBeamInfo");
    Buffer name;
    // No "Beam1" key exists, so the name is the kind and number with a space between.
    EXPECT_EQ(beam(1, reinterpret_cast<char*>(name.bytes)), 0);
    EXPECT_EQ(name.Text(0), "Beam 1");
    EXPECT_EQ(beam(2, reinterpret_cast<char*>(name.bytes)), 0);
    EXPECT_EQ(name.Text(0), "Camera");
    // One past the count of 2. The buffer still holds "Camera", so the empty text below shows that
    // a failed call clears it.
    EXPECT_NE(beam(3, reinterpret_cast<char*>(name.bytes)), 0);
    EXPECT_EQ(name.Text(0), "");
    auto splitter = path.Get<std::int32_t(std::int32_t, char*)>("GetBeamSplittingInfo");
    EXPECT_EQ(splitter(1, reinterpret_cast<char*>(name.bytes)), 0);
    EXPECT_EQ(name.Text(0), "BeamSplitter 1");
}

TEST_F(MtbStandinsTest, WithoutAnIniEveryDeviceIsAbsent) {
    // The first round gives the variable no path, the second names a file that was not created.
    // Both must lead to the same fallbacks.
    for (const bool pointsNowhere : {false, true}) {
        std::optional<ScopedEnv> env;
        if (pointsNowhere)
            env.emplace("TARVINE_MTB_STANDIN_INI", (dir_ / "missing.ini").string());
        else
            env.emplace("TARVINE_MTB_STANDIN_INI");
        Library revolver("libmtb_revolver.so");
        // Goes through revolvers 0 to 32.
        for (std::int32_t i = 0; i < 33; ++i)
            EXPECT_EQ(revolver.Get<std::int32_t(std::int32_t)>("CheckRev")(i), 0);
        Library focus("libmtb_focus.so");
        Buffer info;
        focus.Get<std::int32_t(void*)>("GetFocInfo")(info.bytes);
        // With no fields listed, all 128 bytes must be zero, the name included, while the bytes
        // behind them keep the fill value.
        info.ExpectRecord(128, {});
        Library stand("libmtb_stativ.so");
        Buffer stativ;
        stand.Get<std::int32_t(void*)>("GetStativInfo")(stativ.bytes);
        stativ.ExpectRecord(36, {});
        Library lamp("libmtb_lamp.so");
        Buffer lampInfo;
        // The result falls back to 0 as well, so a caller has to look at the presence field to see
        // that there is no lamp.
        EXPECT_EQ(lamp.Get<std::int32_t(std::int32_t, void*)>("GetLampInfo")(0, lampInfo.bytes), 0);
        lampInfo.ExpectRecord(56, {});
    }
}

} // namespace
