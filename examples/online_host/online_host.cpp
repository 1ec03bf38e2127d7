// A host of the on-line processing server: the liveops ImageOp object made
// through COM (the library registered first with comreg), a plane offset
// by a constant into the object's work image, whose pixels are saved.
//
//   comreg --user <prefix>/lib/libliveops.so
//   online_host <folder>
//
// writes online.raw into <folder>: a line "type width height", then the
// work image's pixels as the store holds them.
#include <comlite/comlite.h>
#include <imagestore/imagestore.h>
#include <liveops/liveops.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

// Large enough that the server splits its rows over the worker threads.
constexpr std::uint32_t kWidth = 1024, kHeight = 1024;
constexpr double kOffset = 1234.0;

// A VARIANT holding a one-dimensional array, cleared with it.
class ArrayVariant {
public:
    ArrayVariant() { VariantInit(&v_); }
    ~ArrayVariant() { VariantClear(&v_); }
    ArrayVariant(const ArrayVariant&) = delete;
    ArrayVariant& operator=(const ArrayVariant&) = delete;

    void longs(const std::vector<LONG>& values) {
        SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, ULONG(values.size()));
        for (LONG i = 0; i < LONG(values.size()); ++i) {
            LONG value = values[std::size_t(i)];
            SafeArrayPutElement(array, &i, &value);
        }
        v_.vt = VT_ARRAY | VT_I4;
        v_.parray = array;
    }
    void doubles(const std::vector<double>& values) {
        SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, ULONG(values.size()));
        for (LONG i = 0; i < LONG(values.size()); ++i) {
            VARIANT value;
            VariantInit(&value);
            value.vt = VT_R8;
            value.dblVal = values[std::size_t(i)];
            SafeArrayPutElement(array, &i, &value);
        }
        v_.vt = VT_ARRAY | VT_VARIANT;
        v_.parray = array;
    }
    const VARIANT& get() const { return v_; }

private:
    VARIANT v_;
};

MM_IMAGE_HANDLE MakeSource() {
    MM_VECTOR sizes;
    MM_InitVector(&sizes, 1);
    sizes.Position[0] = kWidth;
    sizes.Position[1] = kHeight;
    const MM_IMAGE_HANDLE image = MM_CreateNDIM(sizes, MM_16_BIT_GREY, 256);
    if (image == 0)
        return 0;
    std::vector<std::uint16_t> plane(std::size_t(kWidth) * kHeight);
    for (std::uint32_t y = 0; y < kHeight; ++y)
        for (std::uint32_t x = 0; x < kWidth; ++x)
            plane[std::size_t(y) * kWidth + x] = std::uint16_t((x * 7 + y * 131) % 65000);
    MM_VECTOR origin;
    MM_InitVector(&origin, 0);
    // A new image's leaves are allocated after MM_CreateNDIM returns.
    for (int attempt = 0; attempt < 2000; ++attempt) {
        if (MM_WriteBufferToLeaf(image, origin, plane.data(), std::uint32_t(plane.size() * 2)) == 1)
            return image;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return 0;
}

bool SavePlane(const std::string& path, MM_IMAGE_HANDLE image) {
    const std::uint32_t bytes = MM_GetLeafSize(image);
    std::vector<char> pixels(bytes);
    MM_VECTOR origin;
    MM_InitVector(&origin, 0);
    if (MM_ReadBufferFromLeaf(image, origin, pixels.data(), bytes) != 1)
        return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    std::fprintf(file, "%d %u %u\n", int(MM_GetImageType(image)), MM_GetSize(image, 0),
                 MM_GetSize(image, 1));
    const bool written = std::fwrite(pixels.data(), 1, bytes, file) == bytes;
    return std::fclose(file) == 0 && written;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: online_host <folder>\n");
        return 2;
    }
    CoInitialize(nullptr);
    IImageOp* op = nullptr;
    if (CoCreateInstance(CLSID_ImageOp, nullptr, CLSCTX_INPROC_SERVER, IID_IImageOp,
                         reinterpret_cast<void**>(&op)) != S_OK) {
        std::fprintf(stderr, "online_host: liveops.ImageOp is not registered\n");
        return 1;
    }
    const MM_IMAGE_HANDLE source = MakeSource();
    int status = 1;
    if (source != 0) {
        // No work image given: the operation makes one of the source's kind.
        op->put_Image(0);
        ArrayVariant parameters, images, indices;
        parameters.doubles({kOffset});
        images.longs({LONG(source)});
        indices.longs({0});
        BSTR name = SysAllocStringFromUtf8("offset", 6);
        const HRESULT applied =
            op->ApplyOp(name, parameters.get(), images.get(), indices.get(), 0, 0, 0, 0);
        SysFreeString(name);
        ZQ_ImageHandle work = 0;
        op->get_Image(&work);
        if (applied == S_OK && work != 0 && SavePlane(std::string(argv[1]) + "/online.raw", work))
            status = 0;
        else
            std::fprintf(stderr, "online_host: the offset failed (0x%08X)\n", unsigned(applied));
        MM_DeleteImage(source);
    }
    op->Release();
    CoUninitialize();
    return status;
}
