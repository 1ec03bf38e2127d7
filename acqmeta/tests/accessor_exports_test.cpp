// The exported interface as a host reaches it: every accessor by its name,
// the same value through the image, caller's text and file forms, and the
// image forms going through the image store's comment exports.

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <dlfcn.h>

#include <gtest/gtest.h>
#include <testsupport/testsupport.h>

#include "acqmeta/acqmeta.h"
#include "stand_in_image_store.h"

namespace accessor_exports_test {

constexpr MM_IMAGE_HANDLE kImage = 0x00200000;

enum class Kind { Int, Long, Double, Text };

// One row per exported parameter. The tests build the export names from it and pick the argument
// types by kind, so a wrong kind here would call a function through the wrong signature.
struct Parameter {
    const char* stem;
    const char* fileStem; // the Buffer and File forms
    const char* section;
    const char* key; // null: keyless section
    bool perChannel;
    Kind kind;
};

const char* const kAcq = "Acquisition Parameters";

const Parameter kParameters[] = {
    {"HighVoltage", "HighVoltage", kAcq, "PMT Voltage Ch", true, Kind::Int},
    {"Offset", "Offset", kAcq, "Offset Ch", true, Kind::Int},
    {"Gain", "Gain", kAcq, "Gain Ch", true, Kind::Double},
    {"GRes", "GRes", kAcq, "Grey Level Resolution Ch", true, Kind::Double},
    {"ScanSpeed", "ScanSpeed", kAcq, "Scan Speed", false, Kind::Long},
    {"ZoomSize", "ZoomSize", kAcq, "Zoom Size", false, Kind::Double},
    {"Integration", "Integration", kAcq, "Integration", false, Kind::Text},
    {"Magnification", "Magnification", kAcq, "Magnification", false, Kind::Text},
    {"ExcitationWavelength", "ExcitationWavelength", kAcq, "Excitation Wavelength", false,
     Kind::Text},
    {"ChannelFilter", "ChannelFilter", kAcq, "Barrier Filter Ch", true, Kind::Text},
    {"NeutralDensityFilter", "NtlDensityFilter", kAcq, "Neutral Density Filter", false, Kind::Text},
    {"AcquisitionDate", "AcquisitionDate", kAcq, "Date", false, Kind::Text},
    {"AcquisitionTime", "AcquisitionTime", kAcq, "Time", false, Kind::Text},
    {"Title", "Title", "Title", nullptr, false, Kind::Text},
    {"Description", "Description", "Description", nullptr, false, Kind::Text},
    {"Version", "Version", "Version", nullptr, false, Kind::Text},
};

enum class Where { Image, Buffer, File };
const Where kPlaces[] = {Where::Image, Where::Buffer, Where::File};
const char* placeName(Where w) {
    return w == Where::Image ? "image" : w == Where::Buffer ? "buffer" : "file";
}

// The kind of the parameter decides which member counts; the other two keep their defaults and are
// not compared.
struct Value {
    std::int32_t i = 0;
    double d = 0;
    std::string s;
};

// Doubles are compared exactly, so a sample value must survive six decimals unchanged.
bool same(Kind kind, const Value& a, const Value& b) {
    switch (kind) {
    case Kind::Int:
    case Kind::Long:
        return a.i == b.i;
    case Kind::Double:
        return a.d == b.d;
    case Kind::Text:
        return a.s == b.s;
    }
    return false;
}

// The place comes between verb and stem, and the image form has none: the neutral density row
// gives SP_SetNeutralDensityFilter for an image but SP_SetBufferNtlDensityFilter for a buffer.
std::string exportName(const Parameter& p, const char* verb, Where w) {
    std::string name = std::string("SP_") + verb;
    if (w == Where::Image)
        return name + p.stem;
    return name + (w == Where::Buffer ? "Buffer" : "File") + p.fileStem;
}

// Calls an export found by name with the leading arguments of its place, the
// channel where it has one, and the trailing arguments of its kind.
template <class... L, class... T>
std::int32_t invoke(const std::string& name, std::tuple<L...> lead,
                    std::optional<std::int32_t> channel, std::tuple<T...> tail) {
    // The lookup goes through the symbols already loaded into the process, so a missing export
    // shows as a test failure here instead of a link error. The -1 returned then matches neither
    // the 0 nor the 1 that the tests expect.
    void* symbol = dlsym(RTLD_DEFAULT, name.c_str());
    if (symbol == nullptr) {
        ADD_FAILURE() << "not exported: " << name;
        return -1;
    }
    if (channel) {
        // The signature is put together from the tuples' element types, and the cast checks
        // nothing. The tuples must therefore hold exactly the C parameter types: a size passed as
        // std::size_t instead of std::uint32_t would make a different function type.
        auto* fn = reinterpret_cast<std::int32_t (*)(L..., std::int32_t, T...)>(symbol);
        return std::apply(fn, std::tuple_cat(lead, std::make_tuple(*channel), tail));
    }
    auto* fn = reinterpret_cast<std::int32_t (*)(L..., T...)>(symbol);
    return std::apply(fn, std::tuple_cat(lead, tail));
}

// The three places of one comment text.
struct Places {
    std::vector<char> text = std::vector<char>(4096, '\0');
    std::string path;

    explicit Places(const testsupport::TempDir& dir) : path(dir / "comment.txt") {}

    // Each place has a lead tuple of another type, so f has to be a generic callable that is
    // instantiated once per place. An image passes its handle, a buffer its pointer and capacity,
    // a file its path.
    template <class F> std::int32_t withLead(Where w, F&& f) {
        switch (w) {
        case Where::Image:
            return f(std::make_tuple(kImage));
        case Where::Buffer:
            return f(std::make_tuple(text.data(), static_cast<std::uint32_t>(text.size())));
        case Where::File:
            break;
        }
        return f(std::make_tuple(path.c_str()));
    }

    // Returns the export's own result, 1 for success. The channel must be given exactly for the
    // per-channel parameters, because its presence changes the signature that invoke calls.
    std::int32_t set(const Parameter& p, Where w, std::optional<std::int32_t> channel,
                     const Value& v) {
        const std::string name = exportName(p, "Set", w);
        return withLead(w, [&](auto lead) {
            switch (p.kind) {
            case Kind::Int:
            case Kind::Long:
                return invoke(name, lead, channel, std::make_tuple(v.i));
            case Kind::Double:
                return invoke(name, lead, channel, std::make_tuple(v.d));
            case Kind::Text:
                break;
            }
            return invoke(name, lead, channel, std::make_tuple(v.s.c_str()));
        });
    }

    // For numbers the export writes straight into v, so a failed call that leaves its output alone
    // also leaves v as the caller set it. Text goes through a local buffer and is copied to v.s
    // whatever the result.
    std::int32_t get(const Parameter& p, Where w, std::optional<std::int32_t> channel, Value& v,
                     std::uint32_t bufferSize = 256) {
        const std::string name = exportName(p, "Get", w);
        std::vector<char> buffer(bufferSize + 1, '#');
        const std::int32_t result = withLead(w, [&](auto lead) {
            switch (p.kind) {
            case Kind::Int:
            case Kind::Long:
                return invoke(name, lead, channel, std::make_tuple(&v.i));
            case Kind::Double:
                return invoke(name, lead, channel, std::make_tuple(&v.d));
            case Kind::Text:
                break;
            }
            return invoke(name, lead, channel, std::make_tuple(buffer.data(), bufferSize));
        });
        if (p.kind == Kind::Text)
            v.s = buffer.data();
        return result;
    }

    // The comment text as it stands in one place.
    std::string textOf(Where w) {
        switch (w) {
        case Where::Image:
            // The stored comment counts its closing NUL as part of its length; going through
            // c_str() drops it, so that the three places give comparable text.
            return standin::comment(kImage).c_str();
        case Where::Buffer:
            return text.data();
        case Where::File:
            break;
        }
        // The search resumes behind the LF that is kept, so a CR left in front of it is not paired
        // again: CR CR LF on disk becomes CR LF, not a bare LF.
        std::string t = testsupport::readFile(path);
        // Text mode: each CR LF pair on disk is one LF.
        for (std::size_t i = 0; (i = t.find("\r\n", i)) != std::string::npos; ++i)
            t.erase(i, 1);
        return t;
    }

    // Puts the same comment text into all three places; the file as a text
    // file of the acquisition program's platform holds it.
    void spread(const std::string& t) {
        standin::comment(kImage) = t + '\0';
        // The zeros also supply the closing NUL, since the copy below takes the characters alone.
        // The text must therefore be shorter than the 4096 bytes of the buffer.
        std::fill(text.begin(), text.end(), '\0');
        std::memcpy(text.data(), t.data(), t.size());
        std::string disk;
        // A CR already in front of the LF stays, so a line that ends in CR LF in the text ends in
        // CR CR LF on disk. textOf undoes exactly this step.
        for (const char c : t)
            disk += c == '\n' ? std::string("\r\n") : std::string(1, c);
        testsupport::writeFile(path, disk);
    }
};

class AccessorExports : public testing::Test {
protected:
    void SetUp() override {
        standin::reset();
        standin::addImage(kImage);
    }
    testsupport::TempDir dir;
};

// The samples sit where a conversion could go wrong: a negative integer, the smallest 32-bit
// integer, whose magnitude does not fit a positive int32_t, and 2.25, which is exact in binary and
// in six decimals.
Value sampleValue(const Parameter& p) {
    Value v;
    switch (p.kind) {
    case Kind::Int:
        v.i = -1234;
        break;
    case Kind::Long:
        v.i = std::numeric_limits<std::int32_t>::min();
        break;
    case Kind::Double:
        v.d = 2.25;
        break;
    case Kind::Text:
        v.s = p.key == nullptr ? "Slide 7, well B3" : "BP 505-530";
        break;
    }
    return v;
}

// Writes through one form, copies the resulting text into all three places and reads it through
// every form. A form that used a different section, key or number format from the others would
// fail on the crossed pairs.
TEST_F(AccessorExports, AValueSetInOnePlaceReadsBackInEvery) {
    for (const Parameter& p : kParameters) {
        const std::optional<std::int32_t> channel =
            p.perChannel ? std::optional<std::int32_t>(2) : std::nullopt;
        const Value written = sampleValue(p);
        for (const Where from : kPlaces) {
            Places places(dir);
            // The file lives in the fixture's directory and outlasts the Places object, so it has
            // to go before each Set. A keyless Set on a file adds a line, and a leftover title
            // would then read back as two lines.
            standin::comment(kImage).clear();
            std::filesystem::remove(places.path);
            ASSERT_EQ(places.set(p, from, channel, written), 1)
                << p.stem << " set on " << placeName(from);
            places.spread(places.textOf(from));
            for (const Where to : kPlaces) {
                Value read;
                EXPECT_EQ(places.get(p, to, channel, read), 1)
                    << p.stem << " from " << placeName(from) << " to " << placeName(to);
                EXPECT_TRUE(same(p.kind, read, written))
                    << p.stem << " from " << placeName(from) << " to " << placeName(to);
                if (channel) {
                    // Only channel 2 was written, so a hit on channel 3 would mean that the
                    // channel number is not part of the key.
                    Value other = sampleValue(p);
                    EXPECT_EQ(places.get(p, to, 3, other), 0) << p.stem << " channel 3";
                }
            }
        }
    }
}

TEST_F(AccessorExports, GainIsStoredWithSixDecimalsUnderItsChannelKey) {
    std::vector<char> text(256, '\0');
    ASSERT_EQ(SP_SetBufferGain(text.data(), 256, 2, 1.5), 1);
    EXPECT_STREQ(text.data(), "[Acquisition Parameters]\r\n"
                              "Gain Ch2=1.500000\r\n"
                              "[Acquisition Parameters End]\r\n");
    // New keys go in behind the existing ones and before the section's end line, so the order of
    // the calls is the order of the lines.
    ASSERT_EQ(SP_SetBufferScanSpeed(text.data(), 256, -40), 1);
    ASSERT_EQ(SP_SetBufferNtlDensityFilter(text.data(), 256, "ND 0.3"), 1);
    EXPECT_STREQ(text.data(), "[Acquisition Parameters]\r\n"
                              "Gain Ch2=1.500000\r\n"
                              "Scan Speed=-40\r\n"
                              "Neutral Density Filter=ND 0.3\r\n"
                              "[Acquisition Parameters End]\r\n");
}

// The channel number is printed into the key without a range check: -1 gives the key "PMT Voltage
// Ch-1" with the value 500 - 1 = 499. SP_GetInfoString returns the length of that value, 3, while
// the typed accessors return 1 for success.
TEST_F(AccessorExports, ChannelsAreTakenAsTheyCome) {
    for (const std::int32_t channel : {0, -1, 2, 1000000})
        ASSERT_EQ(SP_SetHighVoltage(kImage, channel, 500 + channel), 1);
    char key[32];
    EXPECT_EQ(
        SP_GetInfoString(kImage, "Acquisition Parameters", "PMT Voltage Ch-1", key, sizeof key), 3);
    EXPECT_STREQ(key, "499");
    for (const std::int32_t channel : {0, -1, 2, 1000000}) {
        std::int32_t volts = 0;
        EXPECT_EQ(SP_GetHighVoltage(kImage, channel, &volts), 1);
        EXPECT_EQ(volts, 500 + channel);
    }
    // Channel 1 was skipped above; the marker 77 shows that a missing key leaves the output
    // untouched.
    std::int32_t untouched = 77;
    EXPECT_EQ(SP_GetHighVoltage(kImage, 1, &untouched), 0);
    EXPECT_EQ(untouched, 77);
}

TEST_F(AccessorExports, NumbersThatDoNotReadLeaveTheOutputAlone) {
    struct Case {
        const char* text;
        int result;
        std::int32_t speed;
        double zoom;
    };
    // The same text is read as an integer and as a double. "-3.75e1" gives -3, because the integer
    // stops at the point, and -37.5 with fraction and exponent. "0.5" is a successful integer read
    // of 0, whereas "fast" and the empty value have no digit and keep the markers 77 and 7.5.
    const Case cases[] = {
        {"fast", 0, 77, 7.5},      {"", 0, 77, 7.5},   {" 12 lines/s", 1, 12, 12.0},
        {"-3.75e1", 1, -3, -37.5}, {"0.5", 1, 0, 0.5},
    };
    for (const Case& c : cases) {
        std::vector<char> text(256, '\0');
        ASSERT_EQ(SP_SetCommentBufferInfoString(text.data(), 256, "Acquisition Parameters",
                                                "Scan Speed", c.text),
                  1);
        ASSERT_EQ(SP_SetCommentBufferInfoString(text.data(), 256, "Acquisition Parameters",
                                                "Zoom Size", c.text),
                  1);
        std::int32_t speed = 77;
        double zoom = 7.5;
        EXPECT_EQ(SP_GetBufferScanSpeed(text.data(), 256, &speed), c.result) << c.text;
        EXPECT_EQ(SP_GetBufferZoomSize(text.data(), 256, &zoom), c.result) << c.text;
        EXPECT_EQ(speed, c.speed) << c.text;
        EXPECT_EQ(zoom, c.zoom) << c.text;
    }
}

TEST_F(AccessorExports, LongNumberTextsReadBackWhole) {
    // "%f" of 1e35 has 43 characters; a read cut to 31 would give 1e30.
    std::vector<char> text(512, '\0');
    ASSERT_EQ(SP_SetBufferZoomSize(text.data(), 512, 1e35), 1);
    double zoom = 0;
    ASSERT_EQ(SP_GetBufferZoomSize(text.data(), 512, &zoom), 1);
    // Exact equality is right here: a double this large is a whole number, and its text carries
    // all of its digits, so reading it back yields the same double.
    EXPECT_EQ(zoom, 1e35);
}

// A size of 1 has room for the NUL alone, which counts as failure although the value exists, and
// the buffer is emptied. With a size of 2 the value is cut to "4" and the call succeeds.
TEST_F(AccessorExports, TextGetNeedsOneCharacter) {
    ASSERT_EQ(SP_SetMagnification(kImage, "40x"), 1);
    char buffer[4] = "abc";
    EXPECT_EQ(SP_GetMagnification(kImage, buffer, 1), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(SP_GetMagnification(kImage, buffer, 2), 1);
    EXPECT_STREQ(buffer, "4");
}

// The image form overwrites the section's body, while the buffer form appends to it. The two lines
// come back joined by CR LF, without a line end after the last.
TEST_F(AccessorExports, KeylessSetReplacesInAnImageAndAddsALineElsewhere) {
    ASSERT_EQ(SP_SetTitle(kImage, "first"), 1);
    ASSERT_EQ(SP_SetTitle(kImage, "second"), 1);
    char buffer[64];
    EXPECT_EQ(SP_GetTitle(kImage, buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "second");

    std::vector<char> text(256, '\0');
    ASSERT_EQ(SP_SetBufferTitle(text.data(), 256, "first"), 1);
    ASSERT_EQ(SP_SetBufferTitle(text.data(), 256, "second"), 1);
    EXPECT_EQ(SP_GetBufferTitle(text.data(), 256, buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "first\r\nsecond");
}

TEST_F(AccessorExports, ImageFormsGoThroughTheStore) {
    char buffer[16] = "keep";
    // No image was added under this handle. The read fails before the output is touched, so "keep"
    // stays, unlike a failed read in a caller's text, which empties the buffer.
    EXPECT_EQ(SP_GetInfoString(kImage + 1, "A", "k", buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "keep");
    EXPECT_EQ(SP_SetAcquisitionDate(kImage + 1, "2026-12-13"), 0);

    ASSERT_EQ(SP_SetAcquisitionDate(kImage, "2026-12-13"), 1);
    // The comment is stored with its NUL included, and a plain literal would stop short of it;
    // hence the appended character.
    EXPECT_EQ(standin::comment(kImage), std::string("[Acquisition Parameters]\r\n"
                                                    "Date=2026-12-13\r\n"
                                                    "[Acquisition Parameters End]\r\n") +
                                            '\0');
    // The name takes 22 characters plus a line feed and the NUL, 24 bytes against the 16 of the
    // buffer. The list is emptied rather than cut within a name.
    ASSERT_EQ(SP_ListInfoString(kImage, buffer, sizeof buffer), 0); // the name does not fit
    EXPECT_STREQ(buffer, "");

    // With the store refusing, Set and Delete must pass the failure on instead of reporting the
    // edit they made to their copy. Writing is allowed again before the next step, which needs it.
    standin::refuseWrites(true);
    EXPECT_EQ(SP_SetAcquisitionTime(kImage, "14:00:00"), 0);
    EXPECT_EQ(SP_DeleteInfoString(kImage, "Acquisition Parameters", "Date"), 0);
    standin::refuseWrites(false);
    // A null key deletes the whole section, markers included, which leaves a comment of just the
    // NUL.
    ASSERT_EQ(SP_DeleteInfoString(kImage, "Acquisition Parameters", nullptr), 1);
    EXPECT_EQ(standin::comment(kImage), std::string(1, '\0'));
}

TEST_F(AccessorExports, OnlyTheInterfaceIsExported) {
    std::vector<std::string> names = {
        "SP_GetInfoString",
        "SP_SetInfoString",
        "SP_DeleteInfoString",
        "SP_ListInfoString",
        "SP_GetCommentBufferInfoString",
        "SP_SetCommentBufferInfoString",
        "SP_DeleteCommentBufferInfoString",
        "SP_ListCommentBufferInfoString",
        "SP_GetFileInfoString",
        "SP_SetFileInfoString",
        "SP_DeleteFileInfoString",
        "SP_ListFileInfoString",
    };
    for (const Parameter& p : kParameters)
        for (const Where w : kPlaces)
            for (const char* verb : {"Set", "Get"})
                names.push_back(exportName(p, verb, w));
    // 12 general functions plus 16 parameters in 3 places with 2 verbs: 12 + 96 = 108. A new
    // parameter changes this number.
    ASSERT_EQ(names.size(), 108u);

    // RTLD_NOLOAD yields a handle only if the library is already in the process, so the check
    // cannot pass on a copy loaded just for it.
    void* lib = dlopen("libacqmeta.so", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(lib, nullptr);
    for (const std::string& name : names)
        EXPECT_NE(dlsym(lib, name.c_str()), nullptr) << name;
    EXPECT_EQ(dlsym(lib, "SP_SetBufferNeutralDensityFilter"), nullptr);
    EXPECT_EQ(dlsym(lib, "SP_GetFileNeutralDensityFilter"), nullptr);
    dlclose(lib);

    TARVINE_REQUIRE_TOOL("nm");
    const auto r =
        testsupport::run({"nm", "-D", "--defined-only", TARVINE_BINARY_DIR "/bin/libacqmeta.so"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream lines(r.out);
    std::size_t exported = 0;
    for (std::string line; std::getline(lines, line);) {
        // nm puts the symbol name last on its line, so the text behind the last space is the name.
        const std::string symbol = line.substr(line.rfind(' ') + 1);
        EXPECT_EQ(symbol.rfind("SP_", 0), 0u) << "exported: " << symbol;
        ++exported;
    }
    // The loop above lets through an extra symbol that starts with SP_; the count catches it.
    EXPECT_EQ(exported, names.size());
}

} // namespace accessor_exports_test
