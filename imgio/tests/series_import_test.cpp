// Import3rdPartyImage: the builders on folders of files our writers made,
// and requests from a careless or hostile caller.
#include "series_fixture.h"

#include "imgio/imgio_series.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace seriestest {

// Merges folders of small TIFF files into one image through Import3rdPartyImage and checks where
// each plane lands, along with its stamps, names, units and colours. Tests write files whose pixel
// values encode their wavelength, time or Z number, fill a request with request(), adjust it and
// import. A plane in the wrong place therefore shows up as a wrong number. Refused or cancelled
// imports must also leave no image in the store. The constructor argument chooses the kind of
// store, which the parameterised suite at the end uses.
class SeriesImport : public SeriesFolder {
protected:
    explicit SeriesImport(bool onDisk = true) : SeriesFolder(onDisk) {}

    // The three arguments switch the wavelength, time and Z axes on or off. Everything else is a
    // valid default that a test overwrites as needed.
    std::unique_ptr<FM_IMPORT_REQUEST> request(int w, int t, int z) {
        auto r = std::make_unique<FM_IMPORT_REQUEST>();
        // Zeroing the whole struct also terminates Folder, since strncpy below copies at most one
        // byte less than the field holds.
        std::memset(r.get(), 0, sizeof *r);
        r->WavelengthFlag = w;
        r->TimeFlag = t;
        r->ZFlag = z;
        std::strcpy(r->ImageName, "imported");
        std::strncpy(r->Folder, folder_.c_str(), sizeof r->Folder - 1);
        std::strcpy(r->Pattern, "cell");
        r->WavelengthCount = 2;
        r->ZCount = 1;
        r->FirstTime = 1;
        std::strcpy(r->WavelengthNames[0], "GFP");
        std::strcpy(r->WavelengthNames[1], "RFP");
        std::strcpy(r->WavelengthNames[2], "CFP");
        r->WavelengthValues[0] = 488;
        r->WavelengthValues[1] = 561;
        r->WavelengthValues[2] = 405;
        std::strcpy(r->TimeTag, "_t");
        std::strcpy(r->TimeUnits, "s");
        r->TimeResolution = 2.5;
        std::strcpy(r->ZTag, "_z");
        std::strcpy(r->ZUnits, "um");
        r->ZResolution = 0.5;
        return r;
    }
    // cell_GFP_t1 .. cell_RFP_t10: value 100 x wavelength + time, and a
    // LUT that tells both.
    void writeGfpRfp() {
        // The highest value is 100 + 10 = 110, which fits an 8-bit pixel.
        for (int w = 0; w < 2; ++w)
            for (int t = 1; t <= 10; ++t) {
                char name[64];
                std::snprintf(name, sizeof name, "cell_%s_t%d.tif", w == 0 ? "GFP" : "RFP", t);
                const MM_IMAGE_HANDLE image = makeSeriesImage(static_cast<uint8_t>(100 * w + t));
                // The LUT is set before the write so that the file carries it and the import can
                // read it back.
                MM_SetLUT(image, channelLut(w, t).data());
                ASSERT_EQ(WriteTIF((folder_ / name).c_str(), image), 1) << name;
                MM_DeleteImage(image);
            }
    }
    void expectGfpRfp(MM_IMAGE_HANDLE image) {
        ASSERT_NE(image, 0u);
        ASSERT_EQ(MM_GetSize(image, 2), 2u);
        ASSERT_EQ(MM_GetSize(image, 3), 10u);
        EXPECT_EQ(dimName(image, 2), "Wavelength");
        EXPECT_EQ(dimName(image, 3), "Time");
        for (uint32_t w = 0; w < 2; ++w)
            for (uint32_t t = 0; t < 10; ++t) {
                // Indexes start at 0 while the file numbers start at FirstTime, 1. cell_GFP_t10 is
                // thus found at time 9 with value 10.
                EXPECT_EQ(pixelAt(image, at2(w, t)), static_cast<int>(100 * w + t + 1));
                // The time stamp holds the plane's index, not seconds; the 2.5 s step is kept in
                // the dimension's resolution. The wavelength stamp holds the value from the
                // request.
                EXPECT_DOUBLE_EQ(stampAt(image, at2(w, t), 3), t);
                EXPECT_DOUBLE_EQ(stampAt(image, at2(w, t), 2), w == 0 ? 488 : 561);
            }
        // cell_RFP_t3 at wavelength 1, time 2.
        EXPECT_EQ(pixelAt(image, at2(1, 2)), 103);
        char channel[256] = {};
        MM_GetChannelName(image, 1, channel);
        EXPECT_STREQ(channel, "RFP");
        MM_GetChannelName(image, 0, channel);
        EXPECT_STREQ(channel, "GFP");
        // Each channel's LUT is that of the first file of its wavelength in
        // list order: cell_GFP_t1, cell_RFP_t1.
        for (uint32_t w = 0; w < 2; ++w)
            EXPECT_EQ(channelColours(image, at2(w)), colours(channelLut(int(w), 1).data())) << w;
        char units[128] = {};
        MM_GetUnits(image, 3, units);
        EXPECT_STREQ(units, "s");
        EXPECT_DOUBLE_EQ(MM_GetResolution(image, 3), 2.5);
        // Only the start of the name is compared, so the import may add to it.
        EXPECT_EQ(imageName(image).rfind("imported", 0), 0u);
    }
};

TEST_F(SeriesImport, WavelengthsAndTimeFromTagsAndTexts) {
    writeGfpRfp();
    auto r = request(1, 1, 0);
    expectGfpRfp(Import3rdPartyImage(r.get()));
    // The result is the one image left: those read from the twenty files must be gone by now.
    EXPECT_EQ(imageCount(), 1);
    // The tag's own digits are ignored.
    std::strcpy(r->TimeTag, "_t001");
    expectGfpRfp(Import3rdPartyImage(r.get()));
}

TEST_F(SeriesImport, FilesHoldingTimeSeriesAddUp) {
    // Four files of 5 time points per wavelength, the last of 2.
    for (int w = 0; w < 2; ++w)
        for (int t = 1; t <= 4; ++t) {
            char name[64];
            std::snprintf(name, sizeof name, "cell_%s_t%d.tif", w == 0 ? "GFP" : "RFP", t);
            // Plane k of a file holds its base value plus k, so both the file and the plane inside
            // it can be told from a pixel.
            writeSeriesFile(name, static_cast<uint8_t>(100 * w + 10 * t), 8, t == 4 ? 2 : 5,
                            "Time");
        }
    auto r = request(1, 1, 0);
    const MM_IMAGE_HANDLE image = Import3rdPartyImage(r.get());
    ASSERT_NE(image, 0u);
    // The time axis inside the files stays at dimension 2, which moves wavelength to dimension 3,
    // the reverse of the single-plane import.
    EXPECT_EQ(dimName(image, 2), "Time");
    EXPECT_EQ(dimName(image, 3), "Wavelength");
    // Three files of 5 time points and one of 2 give 3 x 5 + 2 = 17.
    ASSERT_EQ(MM_GetSize(image, 2), 17u);
    ASSERT_EQ(MM_GetSize(image, 3), 2u);
    // File k starts at (k - 1) x 5.
    EXPECT_EQ(pixelAt(image, at2(0, 0)), 10);
    // Time 7 lies in file 2, which starts at 5, at its plane 2: 100 + 20 + 2 = 122.
    EXPECT_EQ(pixelAt(image, at2(7, 1)), 122);
    // Time 16 is plane 1 of file 4, which starts at 15: 100 + 40 + 1 = 141.
    EXPECT_EQ(pixelAt(image, at2(16, 1)), 141);
}

TEST_F(SeriesImport, ZOnlyAndWavelengthOnly) {
    for (int z = 0; z < 10; ++z)
        writeSeriesFile("stack_z" + std::to_string(z) + ".tif", static_cast<uint8_t>(z + 1));
    auto r = request(0, 0, 1);
    std::strcpy(r->Pattern, "stack");
    const MM_IMAGE_HANDLE stack = Import3rdPartyImage(r.get());
    ASSERT_NE(stack, 0u);
    // The request still has a ZCount of 1, so with Z as the sole axis the size follows the ten
    // files.
    ASSERT_EQ(MM_GetSize(stack, 2), 10u);
    EXPECT_EQ(dimName(stack, 2), "Z");
    for (uint32_t z = 0; z < 10; ++z) {
        EXPECT_EQ(pixelAt(stack, at2(z)), static_cast<int>(z + 1));
        EXPECT_DOUBLE_EQ(stampAt(stack, at2(z), 2), z);
    }
    EXPECT_DOUBLE_EQ(MM_GetResolution(stack, 2), 0.5);

    // The stack files stay in the same folder, and the pattern "cell" has to keep them out of this
    // import.
    writeSeriesFile("cell_CFP.tif", 3);
    writeSeriesFile("cell_GFP.tif", 1);
    writeSeriesFile("cell_RFP.tif", 2);
    auto w = request(1, 0, 0);
    const MM_IMAGE_HANDLE channels = Import3rdPartyImage(w.get());
    ASSERT_NE(channels, 0u);
    // WavelengthCount is still 2, yet all three files get a plane. Their order is that of the
    // names in the request: CFP sorts first among the files but lands at index 2.
    ASSERT_EQ(MM_GetSize(channels, 2), 3u);
    const char* expected[] = {"GFP", "RFP", "CFP"};
    const double values[] = {488, 561, 405};
    for (uint32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(pixelAt(channels, at2(k)), static_cast<int>(k + 1));
        EXPECT_DOUBLE_EQ(stampAt(channels, at2(k), 2), values[k]);
        char name[256] = {};
        MM_GetChannelName(channels, static_cast<int32_t>(k), name);
        EXPECT_STREQ(name, expected[k]);
    }
}

TEST_F(SeriesImport, NoAxesAndCancel) {
    writeGfpRfp();
    auto none = request(0, 0, 0);
    // With no axis asked for, the return value is 1 although no image is made, so it must not be
    // used as a handle.
    EXPECT_EQ(Import3rdPartyImage(none.get()), 1u);
    EXPECT_EQ(imageCount(), 0);
    // The query answers 1 only once the series image exists, so the cancel arrives in the middle
    // of the build and the partly built image has to be deleted. TearDown unregisters the query.
    FM_RegisterProgressAbortFunction(abortOnceBuilt);
    auto r = request(1, 1, 0);
    EXPECT_EQ(Import3rdPartyImage(r.get()), 0u);
    EXPECT_EQ(imageCount(), 0);
}

TEST_F(SeriesImport, HostileRequestsBuildNothing) {
    writeGfpRfp();
    EXPECT_EQ(Import3rdPartyImage(nullptr), 0u);
    // The request has room for eight wavelength texts, so 9 is the first count past the end.
    for (const int32_t count : {0, 9, -1}) {
        auto r = request(1, 1, 0);
        r->WavelengthCount = count;
        EXPECT_EQ(Import3rdPartyImage(r.get()), 0u) << count;
    }
    auto z = request(0, 1, 1);
    z->ZCount = 0;
    EXPECT_EQ(Import3rdPartyImage(z.get()), 0u);

    // Every text filled to its end, no terminator anywhere.
    auto full = request(1, 1, 1);
    std::memset(full->ImageName, 'A', sizeof full->ImageName);
    std::memset(full->Folder, 'B', sizeof full->Folder);
    std::memset(full->Pattern, 'C', sizeof full->Pattern);
    // The size is that of the whole array, so each wavelength text runs straight into the next.
    // Reading any of these fields must stop at its own length.
    std::memset(full->WavelengthNames, 'D', sizeof full->WavelengthNames);
    std::memset(full->TimeTag, 'E', sizeof full->TimeTag);
    std::memset(full->TimeUnits, 'F', sizeof full->TimeUnits);
    std::memset(full->ZTag, 'G', sizeof full->ZTag);
    std::memset(full->ZUnits, 'H', sizeof full->ZUnits);
    EXPECT_EQ(Import3rdPartyImage(full.get()), 0u);

    // A 1024-character folder: its paths do not fit a file record.
    auto deep = request(1, 1, 0);
    std::string folder = folder_.string();
    // Appending "/." lengthens the path while it still names the same existing folder, so the
    // refusal comes from length and not from a missing folder.
    while (folder.size() < sizeof deep->Folder - 1)
        folder += "/.";
    // The loop ends at 1023 or 1024 characters, depending on the length it began with. At 1023
    // this adds a zero byte; at 1024 the field has no terminator.
    folder.resize(sizeof deep->Folder);
    std::memcpy(deep->Folder, folder.data(), sizeof deep->Folder);
    EXPECT_EQ(Import3rdPartyImage(deep.get()), 0u);

    // More files than the eight wavelength texts.
    for (int i = 0; i < 9; ++i)
        writeSeriesFile("many_" + std::to_string(i) + ".tif", 1);
    // Nine files match while wavelength is the only axis, one more than there are texts to name
    // them.
    auto many = request(1, 0, 0);
    std::strcpy(many->Pattern, "many");
    EXPECT_EQ(Import3rdPartyImage(many.get()), 0u);
    // Checked once at the end, this covers all the refused requests above.
    EXPECT_EQ(imageCount(), 0);
}

// A Z series in a store on disk and in one in shared memory (whose leaves
// are filled from the files by the system).
class SeriesImportStores : public SeriesImport, public ::testing::WithParamInterface<bool> {
protected:
    // The test parameter picks the store: true keeps it on disk, false in shared memory.
    SeriesImportStores() : SeriesImport(GetParam()) {}
};

TEST_P(SeriesImportStores, ZPlanesLandAtTheirNumbersAndAMisfitLeavesItsPlaneEmpty) {
    // Names sort apart from their numbers; z4 is wider than the rest.
    for (const int z : {0, 1, 10, 11, 2, 3, 4, 5, 6, 7, 8, 9})
        writeSeriesFile("deep_z" + std::to_string(z) + ".tif", static_cast<uint8_t>(z + 1),
                        z == 4 ? 9 : 8);
    auto r = request(0, 0, 1);
    std::strcpy(r->Pattern, "deep");
    const MM_IMAGE_HANDLE stack = Import3rdPartyImage(r.get());
    ASSERT_NE(stack, 0u);
    // The misfit still counts towards the size, so the planes after it keep their own numbers.
    ASSERT_EQ(MM_GetSize(stack, 2), 12u);
    for (uint32_t z = 0; z < 12; ++z) {
        // Plane 4 reads 0 instead of 5 because its file is 9 pixels wide in a stack of width 8.
        // Plane 10 must hold 11 even though z10 sorts before z2.
        EXPECT_EQ(pixelAt(stack, at2(z)), z == 4 ? 0 : static_cast<int>(z + 1)) << z;
        // Stamps are expected on every plane, including the one left empty.
        EXPECT_DOUBLE_EQ(stampAt(stack, at2(z), 2), z);
    }
    // The images read from the files, the misfit's among them, must be released, leaving just the
    // stack.
    EXPECT_EQ(imageCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Stores, SeriesImportStores, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "OnDisk" : "InMemory";
                         });

} // namespace seriestest
