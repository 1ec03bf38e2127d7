// ApplyOp's choice of operation form, its arrays and their errors, the
// operation frame (region, target, work image) and the plane lookup.
#include <cstring>

#include "liveops_fixture.h"
#include "pixel_access.h"
#include "plane_leaf.h"

namespace liveops_test {

using liveops::OperationCall;
using liveops::OperationForm;
using liveops::Rect;

// What Record answers. It is a global because Record is a free function with no fixture to read it
// from; SetUp puts it back to S_OK so that one test's failure code does not reach the next.
HRESULT g_tableAnswer = S_OK;
HRESULT Record(liveops::TImageOpImpl& object, const OperationCall& call) {
    object.record(call);
    return g_tableAnswer;
}
// One recorder in all three slots, which stand for ratio, mergeRGB and weightedMergeRGB in that
// order.
const liveops::OperationTable kRecording{Record, Record, Record};

// Swaps the table's operations for a recorder, so a test sees how ApplyOp split its arguments
// without any pixel work. Handles such as 7 or 100 therefore need not name an image. Offset is not
// in the table and still runs its own code.
class ApplyOpForms : public ImageOpTest {
protected:
    void SetUp() override {
        ImageOpTest::SetUp();
        g_tableAnswer = S_OK;
        op_->setOperationTable(kRecording);
    }
    // Gives 0, 1, .. n - 1, so a weighted merge called with these numbers has mode 0.
    std::vector<double> Numbers(int n) {
        std::vector<double> v;
        for (int i = 0; i < n; ++i)
            v.push_back(i);
        return v;
    }
};

// Weighted merges are told apart by arithmetic. With two images, 7 = 3 * 2 + 1 parameters mean one
// call per image, 9 = 4 * 2 + 1 add a background value to each call, and 4 = 3 * 1 + 1 make the
// second image the background of the first. No images with one parameter would fit 3n + 1 for n =
// 0, yet are refused. Names are case-sensitive, as the last case shows.
TEST_F(ApplyOpForms, FormsAreChosenByTheCountsOfImagesAndParameters) {
    struct Case {
        const char* name;
        int images, parameters;
        HRESULT result;
        // Expected forms in call order; empty where ApplyOp has to refuse before any operation is
        // called.
        std::vector<OperationForm> calls;
        const char* failure;
    };
    const Case cases[] = {
        {"mergeRGB", 3, 0, S_OK, {OperationForm::MergeRgb}, nullptr},
        {"mergeRGB",
         3,
         1,
         E_INVALIDARG,
         {},
         "TImageOpImpl::ApplyOp() mergeRGB requires 3 source images & 0 params\n"},
        {"weightedMergeRGB",
         2,
         7,
         S_OK,
         {OperationForm::WeightedMerge, OperationForm::WeightedMerge},
         nullptr},
        {"weightedMergeRGB",
         2,
         4,
         S_OK,
         {OperationForm::WeightedMergeWithBackgroundImage},
         nullptr},
        {"weightedMergeRGB",
         2,
         9,
         S_OK,
         {OperationForm::WeightedMergeWithBackgroundValue,
          OperationForm::WeightedMergeWithBackgroundValue},
         nullptr},
        {"weightedMergeRGB",
         2,
         5,
         E_INVALIDARG,
         {},
         "TImageOpImpl::ApplyOp() weightedMergeRGB requires 1 or more source images & 3n+1 "
         "params\n"},
        {"weightedMergeRGB",
         0,
         1,
         E_INVALIDARG,
         {},
         "TImageOpImpl::ApplyOp() weightedMergeRGB requires 1 or more source images & 3n+1 "
         "params\n"},
        {"ratio", 2, 4, S_OK, {OperationForm::Ratio}, nullptr},
        {"ratio", 4, 3, S_OK, {OperationForm::RatioWithBackgroundImages}, nullptr},
        {"ratio", 2, 5, S_OK, {OperationForm::RatioWithFiveParameters}, nullptr},
        {"ratio",
         2,
         3,
         E_INVALIDARG,
         {},
         "TImageOpImpl::ApplyOp() ratio requires 2 source images & 4 params\n"},
        {"subtract",
         1,
         0,
         E_INVALIDARG,
         {},
         "TImageOpImpl::ApplyOp() subtract requires 2 source images & 0 params\n"},
        {"offset",
         1,
         0,
         E_INVALIDARG,
         {},
         "TImageOpImpl::ApplyOp() offset requires 1 source image & 1 param\n"},
        {"MergeRGB",
         3,
         0,
         E_INVALIDARG,
         {},
         "TImageOpImpl::ApplyOp() Unimplemented op 'MergeRGB'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.images) + "/" +
                     std::to_string(c.parameters));
        // One object serves the whole table, so calls and trace lines of the previous case have to
        // go first, or the size check and LastTrace would see them.
        op_->recordedCalls().clear();
        TraceLines().clear();
        std::vector<MM_IMAGE_HANDLE> images;
        std::vector<LONG> indices;
        for (int i = 0; i < c.images; ++i) {
            images.push_back(MM_IMAGE_HANDLE(100 + i));
            indices.push_back(i);
        }
        EXPECT_EQ(Apply(c.name, images, indices, Numbers(c.parameters), {1, 2, 3, 4}), c.result);
        // Stops the test on a mismatch, because the loop below indexes the recorded calls by the
        // expected count.
        ASSERT_EQ(op_->recordedCalls().size(), c.calls.size());
        for (std::size_t i = 0; i < c.calls.size(); ++i) {
            EXPECT_EQ(op_->recordedCalls()[i].form, c.calls[i]);
            EXPECT_EQ(op_->recordedCalls()[i].region, (Rect{1, 2, 3, 4}));
        }
        if (c.failure) {
            EXPECT_EQ(LastTrace(), c.failure);
        }
    }
}

// The parameters are the mode followed by one group per image: 10 to 12 are the first image's
// weights and 13 its background, 20 to 22 and 23 the second's. The second call must thus carry
// image 8 with index 1 and the shared mode 2.
TEST_F(ApplyOpForms, WeightedMergesTakeTheirModeWeightsAndBackgroundsInOrder) {
    ASSERT_EQ(Apply("weightedMergeRGB", {7, 8}, {0, 1}, {2, 10, 11, 12, 13, 20, 21, 22, 23}), S_OK);
    // A reference to the object's own list, so the checks after each clear() see the new calls.
    const auto& calls = op_->recordedCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].images, (std::vector<MM_IMAGE_HANDLE>{8}));
    EXPECT_EQ(calls[1].indices, (std::vector<LONG>{1}));
    EXPECT_EQ(calls[1].mode, 2u);
    EXPECT_EQ(calls[1].weights[0], 20);
    EXPECT_EQ(calls[1].weights[2], 22);
    EXPECT_EQ(calls[1].background, 23);

    op_->recordedCalls().clear();
    // Four parameters for two images make a single call that carries both handles and both
    // indices, the background's last.
    ASSERT_EQ(Apply("weightedMergeRGB", {7, 8}, {3, 4}, {1, 5, 6, 7}), S_OK);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].images, (std::vector<MM_IMAGE_HANDLE>{7, 8}));
    EXPECT_EQ(calls[0].indices, (std::vector<LONG>{3, 4}));

    // The first failing call ends the loop with its code.
    op_->recordedCalls().clear();
    // Record stores the call before it answers, so the failing call is counted: seven parameters
    // would make two calls, and a count of 1 shows that the second was not made.
    g_tableAnswer = E_HANDLE;
    EXPECT_EQ(Apply("weightedMergeRGB", {7, 8}, {0, 1}, Numbers(7)), E_HANDLE);
    EXPECT_EQ(calls.size(), 1u);
}

// Parameters given as longs, images as 16-bit integers and indices as doubles are each refused
// with a trace line that names the array. In the last case the empty argument counts as zero
// parameters, which is what mergeRGB requires beside its three images.
TEST_F(ApplyOpForms, ArraysOfTheWrongKindAreRefusedInOrderAndMissingOnesCountNothing) {
    ArrayArg none, longs, shorts, doubles, images, indices;
    ArrayArg::Longs(longs, {1});
    ArrayArg::Longs(shorts, {1}, 0, VT_I2);
    ArrayArg::Doubles(doubles, {1});
    ArrayArg::Longs(images, {1, 2, 3});
    ArrayArg::Longs(indices, {0, 0, 0});
    Text merge("mergeRGB");
    struct Case {
        const VARIANT &parameters, &images, &indices;
        HRESULT result;
        const char* trace;
    };
    const Case cases[] = {
        {longs.get(), images.get(), indices.get(), E_INVALIDARG,
         "TImageOpImpl::ApplyOp() Invalid parameters array\n"},
        {none.get(), shorts.get(), indices.get(), E_INVALIDARG,
         "TImageOpImpl::ApplyOp() Invalid images array\n"},
        {none.get(), images.get(), doubles.get(), E_INVALIDARG,
         "TImageOpImpl::ApplyOp() Invalid indices array\n"},
        {none.get(), images.get(), indices.get(), S_OK, nullptr},
    };
    for (const Case& c : cases) {
        TraceLines().clear();
        EXPECT_EQ(op_->ApplyOp(merge, c.parameters, c.images, c.indices, 0, 0, 0, 0), c.result);
        if (c.trace) {
            EXPECT_EQ(LastTrace(), c.trace);
        }
    }
    // The calls are not cleared between cases, so this count covers the whole table: only the
    // accepted case reached the recorder.
    EXPECT_EQ(op_->recordedCalls().size(), 1u);

    // An array passed by reference is read as well.
    SAFEARRAY* held = images.get().parray;
    // A VT_BYREF variant holds the address of held and does not own the array, so it needs no
    // VariantClear, but held has to live until the call returns.
    VARIANT byReference;
    VariantInit(&byReference);
    byReference.vt = VT_ARRAY | VT_I4 | VT_BYREF;
    byReference.pparray = &held;
    EXPECT_EQ(op_->ApplyOp(merge, none.get(), byReference, indices.get(), 0, 0, 0, 0), S_OK);
    EXPECT_EQ(op_->recordedCalls().back().images, (std::vector<MM_IMAGE_HANDLE>{1, 2, 3}));
}

// The last argument is the array's lower bound. Elements are paired by their position from that
// bound, not by subscript: image 11 at subscript 1 goes with index 5 at subscript -3. Reading from
// subscript 0 would fail for the one-based arrays.
TEST_F(ApplyOpForms, ArraysAreReadFromTheirLowerBound) {
    ArrayArg parameters, images, indices;
    ArrayArg::Doubles(parameters, {1, 2, 3, 4}, 1);
    ArrayArg::Longs(images, {11, 12}, 1);
    ArrayArg::Longs(indices, {5, 6}, -3);
    Text ratio("ratio");
    ASSERT_EQ(op_->ApplyOp(ratio, parameters.get(), images.get(), indices.get(), 0, 0, 0, 0), S_OK);
    const OperationCall& call = op_->recordedCalls().at(0);
    EXPECT_EQ(call.images, (std::vector<MM_IMAGE_HANDLE>{11, 12}));
    EXPECT_EQ(call.indices, (std::vector<LONG>{5, 6}));
    ASSERT_EQ(call.parameters.size(), 4u);
    EXPECT_EQ(call.parameters[0].get().dblVal, 1);
    EXPECT_EQ(call.parameters[3].get().dblVal, 4);
}

// Conversion fails in two places. ApplyOp itself converts a weighted merge's mode and reports
// parameter 0 before any call is made, while the offset is handed on and refused by ApplyOffset,
// as the two trace prefixes show. The counts, four values and one, fit their operations, so it is
// the text that fails.
TEST_F(ApplyOpForms, UnconvertibleParametersAreRefusedWithATraceLine) {
    ArrayArg mode, text, images, indices;
    ArrayArg::TextFirst(mode, "not a number", 4);
    ArrayArg::TextFirst(text, "not a number", 1);
    ArrayArg::Longs(images, {1});
    ArrayArg::Longs(indices, {0});
    Text weighted("weightedMergeRGB");
    EXPECT_EQ(op_->ApplyOp(weighted, mode.get(), images.get(), indices.get(), 0, 0, 0, 0),
              E_INVALIDARG);
    EXPECT_EQ(LastTrace(), "TImageOpImpl::ApplyOp() Invalid parameter 0\n");
    EXPECT_TRUE(op_->recordedCalls().empty());

    // Offset runs its real code even in this fixture, so it gets an existing image; otherwise the
    // handle could be refused before the offset is looked at.
    const MM_IMAGE_HANDLE source = create(4, 4, MM_8_BIT_GREY);
    ArrayArg one;
    ArrayArg::Longs(one, {LONG(source)});
    Text offset("offset");
    EXPECT_EQ(op_->ApplyOp(offset, text.get(), one.get(), indices.get(), 0, 0, 0, 0), E_INVALIDARG);
    EXPECT_EQ(LastTrace(), "TImageOpImpl::ApplyOffset() Invalid offset\n");
}

HRESULT Throw(liveops::TImageOpImpl&, const OperationCall&) {
    throw liveops::ClassLibraryError(liveops::kFailedToLock);
}
HRESULT RunOutOfMemory(liveops::TImageOpImpl&, const OperationCall&) {
    throw std::bad_alloc();
}

// No exception leaves a member: the class library's becomes error
// information of the thread, with the class as source.
TEST_F(ImageOpTest, ExceptionsInsideAMemberBecomeErrorInformation) {
    // The ratio slot throws the class library's error and the weighted merge slot runs out of
    // memory; the mergeRGB slot is not called here.
    const liveops::OperationTable throwing{Throw, Throw, RunOutOfMemory};
    op_->setOperationTable(throwing);
    EXPECT_EQ(Apply("ratio", {1, 2}, {0, 0}, {1, 2, 3, 4}), DISP_E_EXCEPTION);
    IErrorInfo* info = nullptr;
    // GetErrorInfo passes the thread's error object to the caller, who releases it; the two
    // strings are the caller's to free as well.
    ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
    BSTR description = nullptr, source = nullptr;
    info->GetDescription(&description);
    info->GetSource(&source);
    char text[64];
    SysStringToUtf8(description, text, sizeof text);
    EXPECT_STREQ(text, "Failed to lock handle");
    SysStringToUtf8(source, text, sizeof text);
    EXPECT_STREQ(text, "liveops.ImageOp");
    SysFreeString(description);
    SysFreeString(source);
    info->Release();
    // Four parameters for one image fit 3n + 1, so the call reaches the throwing entry. Running
    // out of memory has its own result code instead of DISP_E_EXCEPTION.
    EXPECT_EQ(Apply("weightedMergeRGB", {1}, {0}, {0, 1, 2, 3}), E_OUTOFMEMORY);
}

TEST_F(ImageOpTest, ALongUnknownOperationNameIsCutInItsTraceLine) {
    const std::string name(1000, 'x');
    EXPECT_EQ(Apply(name, {}, {}, {}), E_INVALIDARG);
    ASSERT_EQ(TraceLines().size(), 1u);
    EXPECT_EQ(TraceLines()[0],
              "TImageOpImpl::ApplyOp() Unimplemented op '" + std::string(200, 'x') + "'\n");
    // A name that is not ASCII reaches the line as UTF-8, cut between
    // characters.
    std::string wide = "x";
    // Gives 1 + 150 * 2 = 301 bytes. The leading x puts the two-byte characters at odd offsets, so
    // a cut at 200 bytes would split the hundredth one, at offsets 199 and 200; the expected text
    // therefore ends after 199 bytes.
    for (int i = 0; i < 150; ++i)
        wide += "\xc3\xa9";
    EXPECT_EQ(Apply(wide, {}, {}, {}), E_INVALIDARG);
    EXPECT_EQ(LastTrace(),
              "TImageOpImpl::ApplyOp() Unimplemented op '" + wide.substr(0, 199) + "'\n");
    // The literal is split because a hex escape takes all hex digits that follow: without the
    // break, the c and a of the next part would join \xa9.
    EXPECT_EQ(Apply("d\xc3\xa9"
                    "calage",
                    {}, {}, {}),
              E_INVALIDARG);
    EXPECT_EQ(LastTrace(), "TImageOpImpl::ApplyOp() Unimplemented op 'd\xc3\xa9"
                           "calage'\n");
}

// The frame: an unusable region means the whole plane; the first operation
// without a target makes a work image named by the operation (the store
// makes the name unique) that becomes the target.
TEST_F(ImageOpTest, WorkImagesAreMadeForTheRegionAndBecomeTheTarget) {
    const MM_IMAGE_HANDLE source = create(6, 5, MM_8_BIT_GREY);
    struct Case {
        Rect region;
        LONG cols, rows;
    };
    // Right and bottom are exclusive: {1, 1, 4, 3} gives 3 x 2. The all-zero region, those
    // reaching outside the 6 x 5 source and the one with no width each fall back to the whole
    // plane.
    const Case cases[] = {{{0, 0, 0, 0}, 6, 5},  {{1, 1, 4, 3}, 3, 2}, {{0, 0, 7, 5}, 6, 5},
                          {{-1, 0, 2, 2}, 6, 5}, {{2, 2, 2, 4}, 6, 5}, {{0, 0, 6, 5}, 6, 5}};
    std::vector<MM_IMAGE_HANDLE> made;
    for (const Case& c : cases) {
        // Without this the work image of the previous case would stay the target, and no new one
        // would be made.
        ASSERT_EQ(op_->put_Image(0), S_OK);
        ASSERT_EQ(Apply("offset", {source}, {0}, {1}, c.region), S_OK);
        ZQ_ImageHandle work = 0;
        ASSERT_EQ(op_->get_Image(&work), S_OK);
        EXPECT_EQ(MM_GetWidth(work), uint32_t(c.cols));
        EXPECT_EQ(MM_GetHeight(work), uint32_t(c.rows));
        LONG l = -1, t = -1, r = -1, b = -1, index = -1;
        ASSERT_EQ(op_->GetRoi(&l, &t, &r, &b), S_OK);
        // The region of the new target is in its own coordinates: source region {1, 1, 4, 3}
        // becomes {0, 0, 3, 2}.
        EXPECT_EQ((Rect{l, t, r, b}), (Rect{0, 0, c.cols, c.rows}));
        ASSERT_EQ(op_->get_ImageIndex(&index), S_OK);
        EXPECT_EQ(index, 0);
        made.push_back(work);
    }
    char name[256];
    EXPECT_STREQ(MM_GetName(made[0], name), "tempOffset");
    EXPECT_STREQ(MM_GetName(made[1], name), "tempOffset1");
    EXPECT_EQ(MM_IsValidImageHandle(made[0]), MM_IsValidImageHandle(made[0])) << "never deleted";
    // Setting the image to 0 merely detached the work images; they still exist in the store, and
    // the object did not delete them.
    for (MM_IMAGE_HANDLE m : made)
        EXPECT_NE(MM_IsValidImageHandle(m), 0);
}

TEST_F(ImageOpTest, TargetsAreCheckedForTypeSizeAndRegion) {
    const MM_IMAGE_HANDLE source = create(6, 5, MM_16_BIT_GREY);
    const MM_IMAGE_HANDLE target = create(10, 8, MM_16_BIT_GREY);
    const MM_IMAGE_HANDLE other = create(10, 8, MM_8_BIT_GREY);
    const MM_IMAGE_HANDLE small = create(5, 8, MM_16_BIT_GREY);
    struct Case {
        MM_IMAGE_HANDLE target;
        Rect roi;
        Rect region;
        HRESULT result;
        const char* trace;
    };
    // Other differs in type and small is 5 columns wide against the source's 6. A target region of
    // 6 x 4 does not fit the 6 x 5 source. In the accepted cases only the sizes agree, 6 x 5 and 2
    // x 1, while the positions in source and target differ.
    const Case cases[] = {
        {other, {}, {}, E_INVALIDARG, "TImageOpImpl::ApplyOffset() incompatible target image\n"},
        {small, {}, {}, E_INVALIDARG, "TImageOpImpl::ApplyOffset() incompatible target image\n"},
        {target,
         {0, 0, 6, 4},
         {},
         E_INVALIDARG,
         "TImageOpImpl::ApplyOffset() incompatible ROI's\n"},
        {target, {2, 3, 8, 8}, {}, S_OK, nullptr},
        {target, {1, 1, 3, 2}, {2, 2, 4, 3}, S_OK, nullptr},
    };
    for (const Case& c : cases) {
        TraceLines().clear();
        ASSERT_EQ(op_->put_Image(c.target), S_OK);
        // A right edge of 0 means the case sets no region and keeps the one put_Image chose.
        if (c.roi.right) {
            ASSERT_EQ(op_->SetRoi(c.roi.left, c.roi.top, c.roi.right, c.roi.bottom), S_OK);
        }
        EXPECT_EQ(Apply("offset", {source}, {0}, {1}, c.region), c.result);
        if (c.trace) {
            EXPECT_EQ(LastTrace(), c.trace);
        }
        ZQ_ImageHandle now = 0;
        op_->get_Image(&now);
        EXPECT_EQ(now, c.target) << "a failure keeps the target";
    }
    // A target that left the store.
    ASSERT_EQ(op_->put_Image(small), S_OK);
    // Deleted after put_Image has accepted it, so the operation itself has to notice the stale
    // handle; the result is E_HANDLE, not the E_INVALIDARG of an unsuitable target.
    ASSERT_EQ(MM_DeleteImage(small), 1);
    EXPECT_EQ(Apply("offset", {source}, {0}, {1}), E_HANDLE);
    EXPECT_EQ(LastTrace(), "TImageOpImpl::ApplyOffset() invalid target image\n");
}

TEST_F(ImageOpTest, PropertiesAndRegionFollowTheTarget) {
    const MM_IMAGE_HANDLE image = create(7, 4, MM_8_BIT_GREY);
    EXPECT_EQ(op_->SetRoi(0, 0, 1, 1), E_FAIL);
    EXPECT_EQ(LastTrace(), "TImageOpImpl::SetRoi() Invalid image\n");
    EXPECT_EQ(op_->put_Image(image + 1000), E_INVALIDARG);
    EXPECT_EQ(LastTrace(), "TImageOpImpl::set_Image() Invalid image\n");
    ASSERT_EQ(op_->put_Image(image), S_OK);
    LONG l, t, r, b;
    op_->GetRoi(&l, &t, &r, &b);
    EXPECT_EQ((Rect{l, t, r, b}), (Rect{0, 0, 7, 4}));
    // The image is 7 x 4: a negative edge or a right edge of 8 is refused, while 7, being
    // exclusive, is the largest accepted.
    EXPECT_EQ(op_->SetRoi(-1, 0, 1, 1), E_INVALIDARG);
    EXPECT_EQ(op_->SetRoi(0, 0, 8, 1), E_INVALIDARG);
    EXPECT_EQ(LastTrace(), "TImageOpImpl::SetRoi() Invalid roi\n");
    EXPECT_EQ(op_->SetRoi(0, 0, 7, 4), S_OK);
    EXPECT_EQ(op_->SetRoi(5, 3, 2, 1), S_OK) << "an empty region is stored";
    // ImageIndex takes any value; the next operation refuses it.
    EXPECT_EQ(op_->put_ImageIndex(5), S_OK);
    // Replaces the empty region stored above, so that the plane index is what makes the next
    // operation fail.
    op_->SetRoi(0, 0, 7, 4);
    EXPECT_EQ(Apply("offset", {image}, {0}, {1}), E_FAIL);
    EXPECT_EQ(LastTrace(), "TImageOpImpl::ApplyOffset() Invalid output image index 5\n");
    // The output index is still 5 here, yet the input index is the one reported: the source plane
    // is checked before the target plane. The codes differ too, E_INVALIDARG for the input and
    // E_FAIL for the output.
    EXPECT_EQ(Apply("offset", {image}, {3}, {1}), E_INVALIDARG);
    EXPECT_EQ(LastTrace(), "TImageOpImpl::ApplyOffset() Invalid input image index 3\n");
    // Setting the image again resets region and index.
    ASSERT_EQ(op_->put_Image(image), S_OK);
    LONG index = -1;
    op_->get_ImageIndex(&index);
    EXPECT_EQ(index, 0);
    // Zero is accepted as "no image", unlike an unknown handle, and leaves an empty region.
    ASSERT_EQ(op_->put_Image(0), S_OK);
    op_->GetRoi(&l, &t, &r, &b);
    EXPECT_EQ((Rect{l, t, r, b}), (Rect{}));
}

TEST_F(ImageOpTest, DataFileIsKeptInTheProfileSection) {
    // The two-byte character shows that text outside ASCII comes back unchanged.
    Text label("Volume \xc3\xa9tiquette");
    ASSERT_EQ(op_->put_DataFile(label), S_OK);
    BSTR back = nullptr;
    ASSERT_EQ(op_->get_DataFile(&back), S_OK);
    char utf8[64];
    SysStringToUtf8(back, utf8, sizeof utf8);
    EXPECT_STREQ(utf8, "Volume \xc3\xa9tiquette");
    SysFreeString(back);
    EXPECT_EQ(op_->put_DataFile(nullptr), E_INVALIDARG);
    EXPECT_EQ(LastTrace(), "TImageOpImpl::set_DataFile() NULL pathname\n");
}

TEST_F(ImageOpTest, PlaneIndicesShareDimensionsTwoToEight) {
    MM_VECTOR sizes{};
    // Unused dimensions have size 1, not 0, so they do not alter the number of planes.
    for (auto& s : sizes.Position)
        s = 1;
    sizes.Position[0] = sizes.Position[1] = 2;
    sizes.Position[2] = 3;
    sizes.Position[3] = 4;
    const MM_IMAGE_HANDLE image = create(sizes, MM_8_BIT_GREY);
    // There are 3 * 4 = 12 planes, with the lower dimension running fastest: 7 = 1 + 2 * 3 gives
    // positions 1 and 2. Index 11 is the last valid one, so 12 and -1 find no leaf.
    const auto seven = liveops::PlanePosition(image, 7);
    ASSERT_TRUE(seven);
    EXPECT_EQ(seven->Position[2], 1u);
    EXPECT_EQ(seven->Position[3], 2u);
    EXPECT_NE(liveops::GetPlaneLeaf(image, 7), 0u);
    EXPECT_NE(liveops::GetPlaneLeaf(image, 11), 0u);
    EXPECT_EQ(liveops::GetPlaneLeaf(image, 12), 0u);
    EXPECT_EQ(liveops::GetPlaneLeaf(image, -1), 0u);

    MM_VECTOR nine{};
    for (auto& s : nine.Position)
        s = 1;
    nine.Position[0] = nine.Position[1] = 2;
    // Position[9] lies beyond the dimensions that a plane index covers, so its four entries add no
    // planes and index 1 already fails.
    nine.Position[9] = 4;
    const MM_IMAGE_HANDLE ninth = create(nine, MM_8_BIT_GREY);
    EXPECT_NE(liveops::GetPlaneLeaf(ninth, 0), 0u);
    EXPECT_EQ(liveops::GetPlaneLeaf(ninth, 1), 0u);
}

// Every member through IDispatch::Invoke by its dispatch identifier gives
// what the interface call gives.
TEST_F(ImageOpTest, InvokeByDispidReachesTheSameMembers) {
    const MM_IMAGE_HANDLE image = create(4, 3, MM_8_BIT_GREY);
    auto invoke = [&](DISPID id, WORD flags, std::vector<VARIANT> args, VARIANT* result,
                      bool put = false) {
        DISPPARAMS params{};
        // A property put has to name its value argument DISPID_PROPERTYPUT; the other calls pass
        // positional arguments only.
        DISPID named = DISPID_PROPERTYPUT;
        params.rgvarg = args.data();
        params.cArgs = UINT(args.size());
        if (put) {
            params.rgdispidNamedArgs = &named;
            params.cNamedArgs = 1;
        }
        return op_->Invoke(id, IID_IDispatch, 0, flags, &params, result, nullptr, nullptr);
    };
    auto longArg = [](LONG v) {
        VARIANT x;
        VariantInit(&x);
        x.vt = VT_I4;
        x.lVal = v;
        return x;
    };
    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(invoke(kDispidImage, DISPATCH_PROPERTYPUT, {longArg(LONG(image))}, nullptr, true),
              S_OK);
    ASSERT_EQ(invoke(kDispidImage, DISPATCH_PROPERTYGET, {}, &result), S_OK);
    EXPECT_EQ(result.ulVal, image);
    ASSERT_EQ(invoke(kDispidImageIndex, DISPATCH_PROPERTYPUT, {longArg(2)}, nullptr, true), S_OK);
    ASSERT_EQ(invoke(kDispidImageIndex, DISPATCH_PROPERTYGET, {}, &result), S_OK);
    EXPECT_EQ(result.lVal, 2);
    // IDispatch takes arguments last first: this list is bottom 3, right 4, top 0, left 0.
    EXPECT_EQ(invoke(kDispidSetRoi, DISPATCH_METHOD,
                     {longArg(3), longArg(4), longArg(0), longArg(0)}, nullptr),
              S_OK);
    LONG out[4] = {};
    std::vector<VARIANT> refs(4);
    for (int i = 0; i < 4; ++i) {
        VariantInit(&refs[std::size_t(i)]);
        refs[std::size_t(i)].vt = VT_I4 | VT_BYREF;
        // Reversed for the same reason: refs[0] is the last parameter, bottom, and writes out[3],
        // so that out ends up as left, top, right, bottom.
        refs[std::size_t(i)].plVal = &out[3 - i];
    }
    ASSERT_EQ(invoke(kDispidGetRoi, DISPATCH_METHOD, refs, nullptr), S_OK);
    EXPECT_EQ((Rect{out[0], out[1], out[2], out[3]}), (Rect{0, 0, 4, 3}));

    Text label("disk");
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = label;
    ASSERT_EQ(invoke(kDispidDataFile, DISPATCH_PROPERTYPUT, {text}, nullptr, true), S_OK);
    ASSERT_EQ(invoke(kDispidDataFile, DISPATCH_PROPERTYGET, {}, &result), S_OK);
    EXPECT_EQ(SysStringLen(result.bstrVal), 4u);
    // result now owns the string it was given, unlike the integers it held before.
    VariantClear(&result);

    // ApplyOp with the region left out: the index set above names no plane.
    ArrayArg p, i, x;
    ArrayArg::Doubles(p, {1});
    ArrayArg::Longs(i, {LONG(image)});
    ArrayArg::Longs(x, {0});
    Text op("offset");
    VARIANT name;
    VariantInit(&name);
    name.vt = VT_BSTR;
    name.bstrVal = op;
    // Again last first: indices, images, parameters, name. The index 2 stored earlier was accepted
    // without a check and fails here, when the operation looks for the plane.
    EXPECT_EQ(invoke(kDispidApplyOp, DISPATCH_METHOD, {x.get(), i.get(), p.get(), name}, nullptr),
              E_FAIL);
    EXPECT_EQ(LastTrace(), "TImageOpImpl::ApplyOffset() Invalid output image index 2\n");
    op_->put_ImageIndex(0);
    EXPECT_EQ(invoke(kDispidApplyOp, DISPATCH_METHOD, {x.get(), i.get(), p.get(), name}, nullptr),
              S_OK);
    // Blt with an object that is no drawing surface.
    VARIANT notSurface;
    VariantInit(&notSurface);
    notSurface.vt = VT_UNKNOWN;
    // The pointer is lent without AddRef, so this variant must not be cleared: VariantClear would
    // release a reference that was not taken.
    notSurface.punkVal = static_cast<IImageOp*>(op_);
    EXPECT_EQ(invoke(kDispidBlt, DISPATCH_METHOD, {notSurface}, nullptr), E_INVALIDARG);
    EXPECT_EQ(LastTrace(), "TImageOpImpl::Blt() Invalid DirectDrawSurface interface\n");

    DISPID id = 0;
    // Lower case on purpose: member names are looked up without regard to case, unlike the
    // operation names of ApplyOp.
    Text member("applyop");
    LPOLESTR names[] = {member};
    ASSERT_EQ(op_->GetIDsOfNames(IID_IDispatch, names, 1, 0, &id), S_OK);
    EXPECT_EQ(id, kDispidApplyOp);
}

} // namespace liveops_test
