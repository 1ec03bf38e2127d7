/*
 * Opens planes of real store images as typed rows and checks the pixels, the refusals and the
 * locks. Pixels are written one way and read the other: through a view and back by the store's own
 * buffer copy, then in reverse. LockedPlane locks a leaf without regard to its type, PlaneView
 * adds the type check and the rows, and StoreLock holds a lock on a store block by its handle. To
 * prove that no lock remains, a test keeps the leaf's handle, lets the owners go, and expects one
 * further MM_Unlock to return 0.
 */
#include "pixel/plane_view.h"

#include "store_session.h"

#include <dlfcn.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace pixel;
using pixeltest::plane;

namespace plane_view_test {

// Pixel number i of a test pattern, different in every byte that matters.
template <class P> P patternPixel(std::uint32_t i) {
    // The colour branches copy raw bytes, so Bgr24 and Rgb24 get the same bytes under different
    // field names. Number 77 gives 77, 177 and 21 (277 - 256).
    if constexpr (std::is_same_v<P, Bgr24> || std::is_same_v<P, Rgb24>) {
        P p{};
        std::uint8_t b[3] = {std::uint8_t(i), std::uint8_t(i + 100), std::uint8_t(i + 200)};
        std::memcpy(&p, b, 3);
        return p;
    } else if constexpr (std::is_same_v<P, Bgra32> || std::is_same_v<P, Rgba32>) {
        P p{};
        std::uint8_t b[4] = {std::uint8_t(i), std::uint8_t(i + 100), std::uint8_t(i + 200),
                             std::uint8_t(i + 50)};
        std::memcpy(&p, b, 4);
        return p;
    } else if constexpr (std::is_same_v<P, Complex64>) {
        return {float(i) + 0.25f, -float(i)};
    } else if constexpr (std::is_floating_point_v<P>) {
        return P(i) * P(1.5) - P(7);
    } else {
        // Cut to the pixel's width: number 7 gives 264, which is 8 in a byte. 37 is odd, so 256
        // numbers in a row give 256 different bytes. For 12-bit grey the value may pass 4095
        // (number 1000 gives 37005), so the round trip also expects the view to carry whole words
        // unclamped.
        return P(i * 37u + 5u);
    }
}

// The expected bytes of count pixels from number first on, packed with no gap between pixels or
// rows.
template <class P> std::string patternBytes(std::uint32_t count, std::uint32_t first) {
    std::string bytes(count * sizeof(P), '\0');
    for (std::uint32_t i = 0; i < count; ++i) {
        P p = patternPixel<P>(first + i);
        std::memcpy(bytes.data() + i * sizeof(P), &p, sizeof(P));
    }
    return bytes;
}

// Reads a plane through the store's copy-out, without any view. The check is an EXPECT because
// gtest's ASSERT macros return without a value and cannot stand in a function that returns one.
std::string leafBytes(MM_IMAGE_HANDLE image, std::uint32_t z, std::uint32_t size) {
    std::string bytes(size, '\0');
    MM_VECTOR at = plane(z);
    EXPECT_EQ(MM_ReadBufferFromLeaf_ptr(image, &at, bytes.data(), size), 1);
    return bytes;
}

// Lines the store traces at level 1 while it lives (through the store's own
// trace words, reached by dlsym).
class StoreTraces {
public:
    // RTLD_NOLOAD finds the library only if it is already loaded, so the trace words are those of
    // the store under test and not of a second copy. The old hook must be read before it is
    // replaced.
    StoreTraces() {
        handle_ = dlopen("libimagestore.so", RTLD_NOW | RTLD_NOLOAD);
        level_ = static_cast<int32_t*>(dlsym(handle_, "g_iTraceLevel"));
        hook_ = static_cast<MM_TRACE_HOOK*>(dlsym(handle_, "g_pfnTrace"));
        saved_ = *hook_;
        *hook_ = [](const char* text) { lines().push_back(text); };
        *level_ = 1;
        // The list is shared by all objects of the class, so lines left by an earlier one are
        // dropped here.
        lines().clear();
    }
    // The level and the hook lie inside the library, so both are written before dlclose gives back
    // the reference that dlopen took.
    ~StoreTraces() {
        *level_ = 0;
        *hook_ = saved_;
        dlclose(handle_);
    }
    // Static because the hook is a plain function pointer: its lambda can capture nothing and so
    // cannot reach an object.
    static std::vector<std::string>& lines() {
        static std::vector<std::string> l;
        return l;
    }

private:
    void* handle_;
    int32_t* level_;
    MM_TRACE_HOOK* hook_;
    MM_TRACE_HOOK saved_;
};

class PlaneViewTest : public pixeltest::StoreSession {};

TEST_F(PlaneViewTest, EveryPixelTypeWritesAndReadsItsRowsThroughTheStore) {
    // Five pixels make a 24-bit colour row 15 bytes long, so rows padded to a multiple of 4 would
    // fail the rowBytes check.
    const std::uint32_t width = 5, height = 3, depth = 2;
    for (int type = 0; type < kPixelTypeCount; ++type) {
        SCOPED_TRACE(type);
        MM_IMAGE_HANDLE image = create(width, height, depth, type);
        ASSERT_NE(image, 0u);
        char name[32];
        const std::uint32_t storeBytes = std::uint32_t(GetPixelTypeInfo(type, name));
        VisitPixelType(type, [&](auto tag) {
            constexpr ImageType T = decltype(tag)::kType;
            using P = typename decltype(tag)::Pixel;
            for (std::uint32_t z = 0; z < depth; ++z) {
                // Plane 0 holds numbers 0 to 14 and plane 1 numbers 1000 to 1014, so a write that
                // lands in the wrong plane shows.
                const std::uint32_t first = z * 1000;
                {
                    // The inner block ends the view, and with it the write lock, before the
                    // store's copy-out reads the plane.
                    PlaneView<T> view(image, plane(z), PlaneAccess::ReadWrite);
                    EXPECT_EQ(view.width(), width);
                    EXPECT_EQ(view.height(), height);
                    EXPECT_EQ(view.rowBytes(), std::size_t(width) * storeBytes);
                    for (std::uint32_t y = 0; y < height; ++y) {
                        P* row = view.writableRow(y);
                        for (std::uint32_t x = 0; x < width; ++x)
                            row[x] = patternPixel<P>(first + y * width + x);
                    }
                }
                // The store's own copy-out sees what the rows were given.
                EXPECT_EQ(leafBytes(image, z, width * height * storeBytes),
                          patternBytes<P>(width * height, first));
            }
            // And the rows show what the store's copy-in wrote.
            std::string bytes = patternBytes<P>(width * height, 77);
            MM_VECTOR at = plane(1);
            ASSERT_EQ(
                MM_WriteBufferToLeaf_ptr(image, &at, bytes.data(), std::uint32_t(bytes.size())), 1);
            // The pattern now starts at 77, so pixels left from the first pass cannot match. This
            // view closes when the lambda returns, ahead of MM_DeleteImage.
            const PlaneView<T> view(image, plane(1));
            for (std::uint32_t y = 0; y < height; ++y)
                EXPECT_EQ(
                    std::memcmp(view.row(y), bytes.data() + y * view.rowBytes(), view.rowBytes()),
                    0)
                    << "row " << y;
        });
        EXPECT_EQ(MM_DeleteImage(image), 1);
    }
}

// Both images must end up with bytes 1, 2, 3 in their second pixel, though the first field is blue
// in one and red in the other.
TEST_F(PlaneViewTest, ColourChannelsMeetTheStoresBytes) {
    MM_IMAGE_HANDLE bgr = create(2, 1, 1, MM_24_BIT_COLOUR);
    MM_IMAGE_HANDLE rgb = create(2, 1, 1, MM_24_BIT_REVCOLOUR);
    ASSERT_NE(bgr, 0u);
    ASSERT_NE(rgb, 0u);
    {
        PlaneView<MM_24_BIT_COLOUR> view(bgr, plane(0), PlaneAccess::ReadWrite);
        view.writableRow(0)[1] = Bgr24{.blue = 1, .green = 2, .red = 3};
    }
    {
        PlaneView<MM_24_BIT_REVCOLOUR> view(rgb, plane(0), PlaneAccess::ReadWrite);
        view.writableRow(0)[1] = Rgb24{.red = 1, .green = 2, .blue = 3};
    }
    // The explicit length is needed because the literal begins with zero bytes. Those three are
    // the first pixel, which was not written.
    EXPECT_EQ(leafBytes(bgr, 0, 6), std::string("\0\0\0\1\2\3", 6));
    EXPECT_EQ(leafBytes(rgb, 0, 6), std::string("\0\0\0\1\2\3", 6));
}

TEST_F(PlaneViewTest, RefusedHandles) {
    MM_IMAGE_HANDLE deleted = create(4, 4, 1, MM_8_BIT_GREY);
    ASSERT_NE(deleted, 0u);
    ASSERT_EQ(MM_DeleteImage(deleted), 1);
    MM_HANDLE block = MM_Alloc(4096, MM_EXTENDED_TAG);
    ASSERT_NE(block, 0u);
    MM_IMAGE_HANDLE image = create(4, 4, 1, MM_8_BIT_GREY);
    ASSERT_NE(image, 0u);
    MM_VECTOR origin{};
    // A real block of the store, but a leaf and not an image, so it must be refused like a number
    // that belongs to nothing.
    MM_HANDLE leafOfImage = MM_GetData_ptr(image, &origin);
    for (MM_HANDLE handle : {MM_HANDLE(0), MM_HANDLE(0xDEADBEEF), MM_HANDLE(0xFFFFFFFF), deleted,
                             block, image + 1, leafOfImage}) {
        try {
            PlaneView<MM_8_BIT_GREY> view(handle, plane(0));
            ADD_FAILURE() << "opened " << handle;
        } catch (const PlaneError& e) {
            EXPECT_EQ(e.failure(), PlaneFailure::BadHandle) << handle;
        }
    }
    MM_Free(block);
}

// The plane is locked first and its type refused afterwards, so the lock is already held when the
// PlaneView constructor throws. 12-bit grey is refused as well, although its pixel is the same
// std::uint16_t: the type number decides, not the pixel size.
TEST_F(PlaneViewTest, RefusedTypesLeaveTheLeafUnlocked) {
    for (int type = 0; type < kPixelTypeCount; ++type) {
        if (type == MM_16_BIT_GREY)
            continue;
        SCOPED_TRACE(type);
        MM_IMAGE_HANDLE image = create(3, 2, 1, type);
        ASSERT_NE(image, 0u);
        MM_HANDLE leaf = 0;
        try {
            LockedPlane locked(image, plane(0));
            // Taken before the move, since the handle is needed after both owners are gone.
            leaf = locked.leaf();
            PlaneView<MM_16_BIT_GREY> view(std::move(locked));
            ADD_FAILURE() << "a 16-bit view opened an image of type " << type;
        } catch (const PlaneError& e) {
            EXPECT_EQ(e.failure(), PlaneFailure::WrongType);
        }
        // A leaf of 0 would mean that LockedPlane itself had thrown, and the unlock check below
        // would prove nothing.
        ASSERT_NE(leaf, 0u);
        StoreTraces traces;
        EXPECT_EQ(MM_Unlock(leaf, MM_UNLOCK_READ), 0); // no lock is left
        EXPECT_EQ(MM_DeleteImage(image), 1);
    }
}

TEST_F(PlaneViewTest, MissingLeaves) {
    // An image whose leaves were given back to the store.
    MM_IMAGE_HANDLE leafless = create(8, 8, 3, MM_8_BIT_GREY);
    ASSERT_NE(leafless, 0u);
    MM_VECTOR sizes{};
    // Fills in the sizes that MM_FreeLeaves needs. The image itself stays, which is why the
    // expected failure is MissingLeaf and not BadHandle.
    ASSERT_EQ(MM_InitBoundaries(leafless, &sizes, nullptr), 1);
    ASSERT_EQ(MM_FreeLeaves(MM_GetDataRoot(leafless), sizes), 1);
    MM_IMAGE_HANDLE stack = create(8, 8, 3, MM_8_BIT_GREY);
    ASSERT_NE(stack, 0u);
    // A depth of 3 has planes 0 to 2, so this is the first one outside.
    MM_VECTOR beyondDepth = plane(3);
    MM_VECTOR beyondFourth = plane(0);
    beyondFourth.Position[3] = 1;
    struct Case {
        MM_IMAGE_HANDLE image;
        MM_VECTOR position;
    } cases[] = {
        {leafless, plane(0)}, {leafless, plane(2)}, {stack, beyondDepth}, {stack, beyondFourth}};
    for (const auto& c : cases) {
        try {
            LockedPlane locked(c.image, c.position);
            ADD_FAILURE() << "a plane opened at " << c.position.Position[2];
        } catch (const PlaneError& e) {
            EXPECT_EQ(e.failure(), PlaneFailure::MissingLeaf);
        }
    }
    // The last plane of the same stack does open, so the refusals above come from the position and
    // not from the image.
    EXPECT_NO_THROW(LockedPlane(stack, plane(2)));
}

TEST_F(PlaneViewTest, EveryPathOutUnlocksOnce) {
    MM_IMAGE_HANDLE image = create(4, 4, 1, MM_16_BIT_GREY);
    ASSERT_NE(image, 0u);
    MM_HANDLE leaf = 0;
    {
        // Covers both blocks below, so any line the store traces during either way out is kept.
        StoreTraces traces;
        try {
            PlaneView<MM_16_BIT_GREY> view(image, plane(0), PlaneAccess::ReadWrite);
            leaf = view.leaf();
            view.writableRow(3)[3] = 4095;
            throw std::runtime_error("a failure half-way through an operation");
        } catch (const std::runtime_error&) {
        }
        try {
            LockedPlane locked(image, plane(0));
            // The move passes the lock from locked to first, and view adds a second one. When
            // writableRow throws, three objects are destroyed but only two locks may be given
            // back.
            PlaneView<MM_16_BIT_GREY> first(std::move(locked));
            PlaneView<MM_16_BIT_GREY> view(image, plane(0)); // a second lock of the leaf
            const auto& constView = view;
            EXPECT_EQ(constView.row(3)[3], 4095);
            view.writableRow(0);
            ADD_FAILURE() << "a read-only view gave a writable row";
        } catch (const std::logic_error&) {
        }
        // Checked before the extra MM_Unlock below, so nothing that call traces can count. gtest
        // evaluates the streamed front() only on failure, when the list has a line.
        EXPECT_TRUE(StoreTraces::lines().empty()) << StoreTraces::lines().front();
        EXPECT_EQ(MM_Unlock(leaf, MM_UNLOCK_READ), 0); // every lock was given back
    }
}

TEST_F(PlaneViewTest, StoreLockHoldsOneLockOfAnyBlock) {
    MM_IMAGE_HANDLE image = create(4, 4, 1, MM_16_BIT_GREY);
    ASSERT_NE(image, 0u);
    MM_VECTOR at = plane(0);
    const MM_HANDLE leaf = MM_GetData_ptr(image, &at);
    ASSERT_NE(leaf, 0u);
    StoreTraces traces;
    {
        // 32 bytes is the whole plane, 4 * 4 pixels of 2 bytes; index 15 below is row 3, column 3
        // (3 * 4 + 3).
        StoreLock lock(leaf, 32, PlaneAccess::ReadWrite);
        ASSERT_TRUE(lock);
        EXPECT_EQ(lock.handle(), leaf);
        EXPECT_EQ(lock.size(), std::size_t(MM_GetHandleSize(leaf)));
        lock.as<std::uint16_t>()[15] = 4000;
        StoreLock moved(std::move(lock));
        // The moved-from lock is tested on purpose: it must be empty, or its destructor would give
        // back a lock that moved now owns.
        EXPECT_FALSE(lock);
        EXPECT_EQ(moved.access(), PlaneAccess::ReadWrite);
        EXPECT_EQ(moved.as<const std::uint16_t>()[15], 4000);
        moved.unlock();
        EXPECT_FALSE(moved);
        EXPECT_EQ(moved.size(), 0u);
        EXPECT_EQ(MM_Unlock(leaf, MM_UNLOCK_READ), 0); // unlock() gave it back
        // An object that gave up its lock can take a new one by assignment, which the end of the
        // scope then has to release.
        moved = StoreLock(leaf);
        EXPECT_TRUE(moved);
    }
    EXPECT_EQ(MM_Unlock(leaf, MM_UNLOCK_READ), 0); // the end of the scope gave it back
    struct Case {
        MM_HANDLE block;
        std::size_t minimum;
    };
    // One byte more than the block holds is refused for its size; handle 0 is refused even though
    // a minimum of 0 asks for nothing.
    for (const Case& c : {Case{leaf, std::size_t(MM_GetHandleSize(leaf)) + 1}, Case{0, 0}}) {
        StoreLock refused(c.block, c.minimum);
        EXPECT_FALSE(refused) << c.minimum;
        EXPECT_EQ(refused.bytes(), nullptr);
        EXPECT_EQ(refused.size(), 0u);
    }
    EXPECT_EQ(MM_Unlock(leaf, MM_UNLOCK_READ), 0); // a refused block stays unlocked
    {
        PlaneView<MM_16_BIT_GREY> view(image, plane(0));
        EXPECT_EQ(view.row(3)[3], 4000); // the written value reached the store
    }
    EXPECT_EQ(MM_DeleteImage(image), 1);
}

} // namespace plane_view_test
