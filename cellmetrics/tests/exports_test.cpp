// The measuring exports and the list records: plane order, numbering across
// planes and calls, null list heads, the aggregate fold, failures that keep
// earlier planes, the free functions and the progress relays.
#include "measure_session.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace cellmetrics::test {
namespace exports_test {

// These offsets are checked at compile time, so inserting, reordering or resizing a field ahead of
// one of them breaks the build instead of silently moving data under callers that use the old
// layout.
static_assert(offsetof(PSA_CELL, CellImage) == 24);
static_assert(offsetof(PSA_CELL, CellTopLeft) == 28);
static_assert(offsetof(PSA_CELL, CellNumber) == 148);
static_assert(offsetof(PSA_CELL, CellNext) == 160);
static_assert(offsetof(PSA_MEASURE, MeasureValue) == 16);
static_assert(offsetof(PSA_AGGREGATE, AggUnits) == 16);
static_assert(offsetof(PSA_AGGREGATE, AggCount) == 56);
static_assert(offsetof(PSA_AGGREGATE, AggBinCounts) == 80);
static_assert(offsetof(PSA_SELECTION, SelMax) == 24);
static_assert(offsetof(PSA_SELECTION, SelNext) == 48);

// Resolution and grey scale are 1 in the images built here, so expected areas are plain pixel
// counts.
class MeasuringExports : public MeasureSession {
protected:
    // An image of planes 16 x 4 with `planes` along dimension 2 and
    // `blocks` along dimension 3; plane (z, t) holds one object of
    // z + 3t + 1 pixels in row 1.
    MM_IMAGE_HANDLE stack(uint32_t planes, uint32_t blocks) {
        MM_VECTOR sizes{};
        sizes.Position[0] = 16;
        sizes.Position[1] = 4;
        sizes.Position[2] = planes;
        sizes.Position[3] = blocks;
        // The braces above left the remaining extents at 0; each unused dimension has to be given
        // extent 1.
        for (int d = 4; d < 10; ++d)
            sizes.Position[d] = 1;
        const MM_IMAGE_HANDLE handle =
            waitForLeaves([&] { return MM_CreateNDIM(sizes, MM_8_BIT_GREY, 1); });
        EXPECT_NE(handle, 0u);
        MM_SetXunits(handle, "um");
        MM_SetYunits(handle, "um");
        MM_SetGunits(handle, "counts");
        MM_SetXres(handle, 1.0);
        MM_SetYres(handle, 1.0);
        MM_SetGres(handle, 1.0);
        for (uint32_t t = 0; t < blocks; ++t) {
            for (uint32_t z = 0; z < planes; ++z) {
                std::vector<uint8_t> pixels(64, 0);
                // For z = 2 and t = 1 this sets 2 + 3 + 1 = 6 pixels, columns 1 to 6 of row 1.
                // More than 15 pixels would spill into row 2, so the stack has to stay small.
                for (uint32_t x = 0; x < z + 3 * t + 1; ++x)
                    pixels[16 + 1 + x] = 9;
                MM_VECTOR at{};
                at.Position[2] = z;
                at.Position[3] = t;
                EXPECT_EQ(MM_WriteBufferToLeaf(handle, at, pixels.data(), 64), 1);
            }
        }
        return handle;
    }
};

TEST_F(MeasuringExports, PlanesInOrderWithDimensionTwoFastest) {
    MM_IMAGE_HANDLE image = stack(3, 2);
    MessageLog log;
    PSA_CELL head{};
    ASSERT_EQ(PSA_MeasureImage(image, &head, nullptr, 0, 0, WholePlane(), 0), 0);
    auto cells = CopyCells(head);
    ASSERT_EQ(cells.size(), 6u);
    // With one object per plane, list position gives the plane: i = 4 is z = 1, t = 1, whose area
    // is 1 + 3 + 1 = 5, again i + 1. A wrong plane order therefore shows in both position and
    // area.
    for (uint32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(cells[i].topLeft.Position[2], i % 3) << i;
        EXPECT_EQ(cells[i].topLeft.Position[3], i / 3) << i;
        EXPECT_EQ(cells[i].bottomRight.Position[3], i / 3) << i;
        EXPECT_EQ(cells[i].firstPixel.Position[2], i % 3) << i;
        EXPECT_EQ(cells[i].area(), i + 1) << i;
        EXPECT_EQ(cells[i].number, int32_t(i + 1)) << i;
    }
    std::vector<std::string> counts;
    for (const std::string& t : log.texts()) {
        // The prefix is 16 characters long, so what is left is the plane count alone.
        if (t.rfind("Measure Image : ", 0) == 0)
            counts.push_back(t.substr(16));
    }
    // Each plane's count is expected twice in a row, and it runs on from 3 to 4 where dimension 3
    // advances instead of starting again.
    EXPECT_EQ(counts, (std::vector<std::string>{"1", "1", "2", "2", "3", "3", "4", "4", "5", "5",
                                                "6", "6"}));
    EXPECT_EQ(log.texts().front(), "Measure Image");
    EXPECT_EQ(log.texts().back(), "End");
    EXPECT_EQ(PSA_FreeCellMeasures(&head), 0);
}

TEST_F(MeasuringExports, CellsOfAPlaneNewestFirstAndNumberedAfterTheList) {
    MM_IMAGE_HANDLE image = drawn(16, {".#.#.#", "......", "..##.."});
    PSA_CELL head{};
    ASSERT_EQ(PSA_MeasureImage(image, &head, nullptr, 0, 0, WholePlane(), 0), 0);
    // The same head goes in again, so the second call appends to the four cells already there and
    // numbers its own from 5 to 8. Inside each block of four the order is reversed, which puts the
    // bar first as 4 and then as 8.
    ASSERT_EQ(PSA_MeasureImage(image, &head, nullptr, 0, 0, WholePlane(), 0), 0);
    auto cells = CopyCells(head);
    ASSERT_EQ(cells.size(), 8u);
    // The three dots end in row 1 left to right, the bar in row 3.
    const std::vector<int32_t> numbers = {4, 3, 2, 1, 8, 7, 6, 5};
    const std::vector<uint32_t> columns = {2, 5, 3, 1, 2, 5, 3, 1};
    for (std::size_t i = 0; i < cells.size(); ++i) {
        EXPECT_EQ(cells[i].number, numbers[i]) << i;
        EXPECT_EQ(cells[i].topLeft.Position[0], columns[i]) << i;
    }
    EXPECT_EQ(PSA_FreeCellMeasures(&head), 0);
}

// Cells come in blocks, one per measured plane, and blocks are reused once
// freed: a list mixing cells of several planes with cells read from a file
// is released whole, and a plane measured into a reused (larger) block
// shows only its own cells, measures and texts.
TEST_F(MeasuringExports, CellsOfPlanesAndFilesShareOneListAndReusedBlocksHoldNoOldCells) {
    // Twelve dots and two bars give 14 cells. The empty row between them matters because objects
    // also join diagonally.
    MM_IMAGE_HANDLE many = drawn(32, {".#.#.#.#.#.#.#.#.#.#.#.#", "", "..###...##"});
    MM_SetName(many, "many.tif");
    MM_IMAGE_HANDLE few = drawn(16, {"..##..", "..##.."});
    MM_SetName(few, "few");
    MM_SetXunits(few, "mm");
    MM_SetYunits(few, "mm");
    // Measured before anything else as the reference for the later run; measure() has released its
    // lists by the time it returns.
    const std::vector<CellCopy> alone = measure(few);
    ASSERT_EQ(alone.size(), 1u);

    PSA_CELL head{};
    ASSERT_EQ(PSA_MeasureImage(many, &head, nullptr, 0, 0, WholePlane(), 0), 0);
    const testsupport::TempDir dir;
    const std::string file = (dir / "mixed.psa").string();
    ASSERT_EQ(PSA_WriteCellMeasures(&head, file.c_str()), 0);
    // The head is not emptied first, so reading the file back appends its cells to those it was
    // written from.
    ASSERT_EQ(PSA_ReadCellMeasures(file.c_str(), &head), 0);
    ASSERT_EQ(PSA_MeasureImage(few, &head, nullptr, 0, 0, WholePlane(), 0), 0);
    const std::vector<CellCopy> mixed = CopyCells(head);
    // 14 measured cells, the same 14 read from the file, and the single cell of the small image,
    // which is why the last number is 29.
    ASSERT_EQ(mixed.size(), 14u + 14u + 1u);
    EXPECT_EQ(mixed.front().name, "many.tif");
    EXPECT_EQ(mixed.back().name, "few");
    EXPECT_EQ(mixed.back().number, 29);
    EXPECT_EQ(PSA_FreeCellMeasures(&head), 0);

    // The blocks of both planes are free now; the small plane again.
    const std::vector<CellCopy> again = measure(few);
    // Fourteen cells went through the blocks before this, so a second cell here would be a
    // leftover from the larger plane.
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].name, "few");
    EXPECT_EQ(again[0].xUnits, "mm");
    EXPECT_EQ(again[0].number, 1);
    // Both runs measure the same pixels, so the values must match exactly and no tolerance is
    // used.
    EXPECT_EQ(again[0].values, alone[0].values);
    EXPECT_EQ(again[0].types, alone[0].types);
    EXPECT_EQ(again[0].types.size(), 11u);
}

TEST_F(MeasuringExports, EitherListHeadMayBeNull) {
    MM_IMAGE_HANDLE image = stack(2, 1);
    PSA_AGGREGATE aggregates{};
    ASSERT_EQ(PSA_MeasureImage(image, nullptr, &aggregates, 0, 0, WholePlane(), 0), 0);
    ASSERT_NE(aggregates.AggNext, nullptr);
    // One object in each of the two planes: the aggregates gather over the whole call, not per
    // plane, even with no cell list to hang cells on.
    EXPECT_EQ(aggregates.AggNext->AggCount, 2);
    EXPECT_EQ(PSA_FreeAggregates(&aggregates), 0);

    PSA_CELL cells{};
    MM_VECTOR plane{};
    plane.Position[2] = 1;
    // Only plane z = 1 is measured, whose object has 1 + 0 + 1 = 2 pixels, so area and position
    // together show that the other plane was left out.
    ASSERT_EQ(PSA_MeasureImagePlane(image, plane, &cells, nullptr, 0, 0, WholePlane(), 0), 0);
    auto copied = CopyCells(cells);
    ASSERT_EQ(copied.size(), 1u);
    EXPECT_EQ(copied[0].area(), 2);
    EXPECT_EQ(copied[0].topLeft.Position[2], 1u);
    EXPECT_EQ(PSA_FreeCellMeasures(&cells), 0);
    // With both heads null there is nowhere to put results, yet the call still succeeds.
    EXPECT_EQ(PSA_MeasureImage(image, nullptr, nullptr, 0, 0, WholePlane(), 0), 0);
}

TEST_F(MeasuringExports, NewAggregatesSummariseEveryMeasure) {
    MM_IMAGE_HANDLE image = drawn(16, {".#..###", "....###"});
    PSA_AGGREGATE head{};
    ASSERT_EQ(PSA_MeasureImage(image, nullptr, &head, 0, 0, WholePlane(), 0), 0);
    const char* units[] = {"(um^2)", "(um)",     "(um)",     "(um)",     "(um)",    "",
                           "",       "(counts)", "(counts)", "(counts)", "(counts)"};
    // Types count from 1 in list order, so the unit is looked up at type - 1, and the counter ends
    // at 12 after eleven records.
    int32_t type = 1;
    for (PSA_AGGREGATE* a = head.AggNext; a != nullptr; a = a->AggNext, ++type) {
        EXPECT_EQ(a->AggType, type);
        EXPECT_STREQ(a->AggUnits, units[type - 1]);
        EXPECT_EQ(a->AggCount, 2);
        // Measuring gives a new record its count, maximum, minimum and mean; the spread, median,
        // range and histogram fields are expected to stay zero or null.
        EXPECT_EQ(a->AggSD, 0);
        EXPECT_EQ(a->AggMedian, 0);
        EXPECT_EQ(a->AggInRange, 0);
        EXPECT_EQ(a->AggBins, 0);
        EXPECT_EQ(a->AggBinCounts, nullptr);
        EXPECT_EQ(a->AggBinEdges, nullptr);
    }
    EXPECT_EQ(type, 12);
    const PSA_AGGREGATE* area = head.AggNext;
    EXPECT_STREQ(area->AggName, "Area");
    // The single dot has area 1 and the 3 x 2 block area 6, so the mean is 7 / 2 = 3.5.
    EXPECT_EQ(area->AggMax, 6);
    EXPECT_EQ(area->AggMin, 1);
    EXPECT_EQ(area->AggMean, 3.5);
    EXPECT_EQ(PSA_FreeAggregates(&head), 0);
}

TEST_F(MeasuringExports, AnExistingListIsFoldedForItsOwnTypesOnly) {
    MM_IMAGE_HANDLE image = drawn(16, {".#..###", "....###"}); // areas 1 and 6
    PSA_AGGREGATE records[4] = {};
    // Name and type must both fit for a record to be folded. The first matches although its case
    // differs, the third has the right name with the wrong type, and the fourth the right type
    // with the wrong name.
    const char* names[] = {"aREA", "Perimeter", "Area", "Volume"};
    const int32_t types[] = {1, 2, 5, 1};
    for (int i = 0; i < 4; ++i) {
        records[i].AggName = names[i];
        records[i].AggType = types[i];
        records[i].AggMax = 10;
        records[i].AggMin = 2;
        records[i].AggMean = 4;
        records[i].AggCount = 2;
        records[i].AggNext = i < 3 ? &records[i + 1] : nullptr;
    }
    PSA_AGGREGATE head{};
    // The records live on the stack and belong to the test, so this list must not be handed to
    // PSA_FreeAggregates.
    head.AggNext = &records[0];
    ASSERT_EQ(PSA_MeasureImage(image, nullptr, &head, 0, 0, WholePlane(), 0), 0);
    EXPECT_EQ(records[0].AggMax, 10);
    EXPECT_EQ(records[0].AggMin, 1);
    // Two earlier values with mean 4 stand for a sum of 8; adding areas 1 and 6 gives 15 over 4
    // values, 3.75. The maximum stays 10 because 6 is smaller, while the minimum drops from 2 to
    // 1.
    EXPECT_EQ(records[0].AggMean, (2 * 4 + 7) / 4.0);
    EXPECT_EQ(records[0].AggCount, 4);
    EXPECT_EQ(records[1].AggCount, 4); // perimeters 4 and 10
    EXPECT_EQ(records[1].AggMean, (2 * 4 + 14) / 4.0);
    // The two records that do not match keep exactly what they were given.
    for (int i : {2, 3}) {
        EXPECT_EQ(records[i].AggCount, 2) << names[i];
        EXPECT_EQ(records[i].AggMean, 4) << names[i];
        EXPECT_EQ(records[i].AggMin, 2) << names[i];
    }
}

TEST_F(MeasuringExports, AFailingPlaneKeepsWhatEarlierPlanesAdded) {
    MM_VECTOR sizes{};
    sizes.Position[0] = 224;
    sizes.Position[1] = 3;
    sizes.Position[2] = 3;
    for (int d = 3; d < 10; ++d)
        sizes.Position[d] = 1;
    const MM_IMAGE_HANDLE image =
        waitForLeaves([&] { return MM_CreateNDIM(sizes, MM_8_BIT_GREY, 1); });
    MM_SetXres(image, 1);
    MM_SetYres(image, 1);
    // Plane 0 one small object, plane 1 a comb of 101 teeth, plane 2 an object.
    std::vector<uint8_t> small(224 * 3, 0);
    small[224 + 5] = 1;
    std::vector<uint8_t> comb(224 * 3, 0);
    for (int t = 0; t < 101; ++t) {
        // Row 0 becomes a solid bar over columns 1 to 202, and rows 1 and 2 hang a tooth from it
        // at each odd column from 1 to 201. It is all one object, whose many gaps provoke the
        // concavity failure.
        comb[1 + 2 * t] = comb[2 + 2 * t] = 1;
        comb[224 + 1 + 2 * t] = comb[448 + 1 + 2 * t] = 1;
    }
    for (uint32_t z = 0; z < 3; ++z)
        ASSERT_EQ(MM_WriteBufferToLeaf(image, pixeltest::plane(z),
                                       z == 1 ? comb.data() : small.data(), 224 * 3),
                  1);
    MessageLog log;
    PSA_CELL cells{};
    PSA_AGGREGATE aggregates{};
    EXPECT_EQ(PSA_MeasureImage(image, &cells, &aggregates, 0, 0, WholePlane(), 0), PSA_ERR_MEASURE);
    EXPECT_TRUE(log.contains("Concavity exceeded -> increase concavity"));
    // Plane 1 fails, so the count for a second plane must not be reported.
    EXPECT_FALSE(log.contains("Measure Image : 2"));
    auto copied = CopyCells(cells);
    // Plane 2 holds a good object too, so a single cell shows that the call stopped at the failure
    // instead of skipping over it. The cells kept still have to be freed by the caller.
    ASSERT_EQ(copied.size(), 1u);
    EXPECT_EQ(copied[0].topLeft.Position[2], 0u);
    ASSERT_NE(aggregates.AggNext, nullptr);
    EXPECT_EQ(aggregates.AggNext->AggCount, 1);
    EXPECT_EQ(PSA_FreeCellMeasures(&cells), 0);
    EXPECT_EQ(PSA_FreeAggregates(&aggregates), 0);
}

TEST_F(MeasuringExports, BadHandlesAreRefused) {
    MessageLog log;
    PSA_CELL cells{};
    EXPECT_EQ(PSA_MeasureImage(0, &cells, nullptr, 0, 0, WholePlane(), 0), PSA_ERR_BAD_IMAGE);
    // A nonzero handle that names no image is refused just like 0.
    EXPECT_EQ(PSA_MeasureImage(0x7FF00000u, &cells, nullptr, 0, 0, WholePlane(), 0),
              PSA_ERR_BAD_IMAGE);
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"Measure Image", "Error In Measure Image",
                                                     "Measure Image", "Error In Measure Image"}));
    log.texts().clear();
    EXPECT_EQ(PSA_MeasureImagePlane(0, MM_VECTOR{}, &cells, nullptr, 0, 0, WholePlane(), 0),
              PSA_ERR_BAD_IMAGE);
    // The single-plane call reports only its opening message for a bad handle, without the error
    // line that the whole-image call adds.
    EXPECT_EQ(log.texts(), std::vector<std::string>{"Measure Image Plane"});
    // A plane the image does not have.
    MM_VECTOR missing{};
    missing.Position[2] = 5;
    // The image itself is valid here, so the error is the measuring one and not the one for a bad
    // image.
    EXPECT_EQ(
        PSA_MeasureImagePlane(drawn(16, {".#"}), missing, &cells, nullptr, 0, 0, WholePlane(), 0),
        PSA_ERR_MEASURE);
    EXPECT_TRUE(log.contains("Unable to lock image data"));
    EXPECT_EQ(cells.CellNext, nullptr);
}

std::vector<int32_t>& Percents() {
    // The callback is a lambda without captures, as a plain function pointer requires, so it can
    // reach its record only through static storage.
    static std::vector<int32_t> p;
    return p;
}

TEST_F(MeasuringExports, PercentPerRowThenZero) {
    MM_IMAGE_HANDLE image = drawn(16, {".#", "..", "..", ".."});
    Percents().clear();
    PSA_ProgressPercentFn([](int32_t percent) -> int32_t {
        Percents().push_back(percent);
        return 0;
    });
    measure(image);
    PSA_ProgressPercentFn(nullptr);
    // Four rows give steps of 100 / 4 = 25 percent, reported as each row begins; 100 is not sent,
    // and the closing 0 resets the display.
    EXPECT_EQ(Percents(), (std::vector<int32_t>{0, 25, 50, 75, 0}));
    Percents().clear();
    // A second run after unregistering must record nothing, which shows that the null pointer
    // really detached the callback.
    measure(image);
    EXPECT_TRUE(Percents().empty());
}

TEST(ListRecords, FreeFunctionsReportAndEmptyTheLists) {
    MessageLog log;
    PSA_CELL head{};
    // The head belongs to the caller: freeing releases what hangs from it and must leave its other
    // fields alone, which this marker value shows.
    head.CellNumber = 77;
    EXPECT_EQ(PSA_FreeCellMeasures(&head), 0);
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"Free Cells", "End"}));
    EXPECT_EQ(head.CellNumber, 77);
    EXPECT_EQ(PSA_FreeCellMeasures(nullptr), PSA_ERR_FREE_CELLS);
    EXPECT_TRUE(log.contains("Error In Free Cells"));

    log.texts().clear();
    PSA_AGGREGATE aggregates{};
    EXPECT_EQ(PSA_FreeAggregates(&aggregates), 0);
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"Free Aggregates", "End"}));
    EXPECT_EQ(PSA_FreeAggregates(nullptr), PSA_ERR_FREE_AGGREGATES);
    EXPECT_EQ(PSA_GetVersion(), 1000000);
}

TEST_F(MeasuringExports, FreeingCellsAndAggregatesNamesEachOne) {
    MM_IMAGE_HANDLE image = drawn(16, {".#.#"});
    PSA_CELL cells{};
    PSA_AGGREGATE aggregates{};
    ASSERT_EQ(PSA_MeasureImage(image, &cells, &aggregates, 0, 0, WholePlane(), 0), 0);
    // The log starts only after measuring, so it holds nothing but the messages of the free calls.
    MessageLog log;
    EXPECT_EQ(PSA_FreeCellMeasures(&cells), 0);
    EXPECT_EQ(log.texts(),
              (std::vector<std::string>{"Free Cells", "Free Cells : 1", "Free Cells : 2", "End"}));
    EXPECT_EQ(cells.CellNext, nullptr);
    log.texts().clear();
    EXPECT_EQ(PSA_FreeAggregates(&aggregates), 0);
    // The opening message, one line for each of the eleven measures, and the end message; indices
    // 1 and 11 are therefore the first and last measure.
    ASSERT_EQ(log.texts().size(), 13u);
    EXPECT_EQ(log.texts()[1], "Free Aggregates : Area");
    EXPECT_EQ(log.texts()[11], "Free Aggregates : Integ Grey Level");
    EXPECT_EQ(aggregates.AggNext, nullptr);
}

} // namespace exports_test
} // namespace cellmetrics::test
