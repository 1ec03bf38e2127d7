// ApplyOp's arguments from a client: the operation's name, VARIANT
// parameters of any type, arrays of any element type, bounds and
// dimensions (by value or by reference), image handles (real ones of every
// accepted kind and stray ones), plane indices and regions, called on the
// interface or late-bound through IDispatch::Invoke. Every call answers a
// result; a work image it makes is the object's target.
//
// Input: op selector, flags, counts, the target, then per parameter a type
// byte and 8 value bytes, a byte per image and per index, and 4 region
// bytes; missing bytes read as 0.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "image_op.h"
#include "imagestore/imagestore.h"
#include "platform/registry.h"
#include "platform/winreg.h"
#include "testsupport/fuzz_folder.h"
#include "trace/trace.h"

extern "C" {
extern int32_t g_iTraceLevel;
extern TraceHook g_pfnTrace;
}

namespace {

namespace reg = platform::registry;

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    template <class T> T Value() {
        std::uint8_t bytes[sizeof(T)] = {};
        for (auto& b : bytes)
            b = Byte();
        T v;
        std::memcpy(&v, bytes, sizeof v);
        return v;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

std::mutex allocationMutex;
std::condition_variable allocated;
int allocations = 0;

MM_IMAGE_HANDLE Create(std::uint32_t width, std::uint32_t height, std::int32_t type,
                       std::uint32_t planes) {
    MM_VECTOR sizes{};
    for (auto& s : sizes.Position)
        s = 1;
    sizes.Position[0] = width;
    sizes.Position[1] = height;
    sizes.Position[2] = planes;
    int before;
    {
        std::lock_guard lock(allocationMutex);
        before = allocations;
    }
    const MM_IMAGE_HANDLE image = MM_CreateNDIM(sizes, type, 1);
    std::unique_lock lock(allocationMutex);
    if (image == 0 ||
        !allocated.wait_for(lock, std::chrono::seconds(20), [&] { return allocations != before; }))
        std::abort();
    return image;
}

// A store of this process's own (without folder, in a private tmpfs
// folder) with small images of each kind the operations take or refuse.
const std::vector<MM_IMAGE_HANDLE>& Images() {
    static const std::vector<MM_IMAGE_HANDLE> images = [] {
        const std::string& folder = testsupport::FuzzProcessFolder("applyop");
        for (const char* sub : {"shm", "registry", "data", "common"})
            std::filesystem::create_directory(folder + "/" + sub);
        setenv("TARVINE_SHM_DIR", (folder + "/shm").c_str(), 1);
        setenv("TARVINE_REGISTRY_ROOT", (folder + "/registry").c_str(), 1);
        setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
        setenv("TARVINE_COMMON_APPDATA", (folder + "/common").c_str(), 1);
        const std::string key = "Software\\Tarvine\\DU50\\Default";
        if (reg::CreateKey(reg::Hive::LocalMachine, key) != ERROR_SUCCESS ||
            reg::SetValue(reg::Hive::LocalMachine, key, "DiskImage", reg::Value::String("")) !=
                ERROR_SUCCESS)
            std::abort();
        MM_RegisterAllocationCompleteFunction([](MM_IMAGE_HANDLE) -> int32_t {
            {
                std::lock_guard lock(allocationMutex);
                ++allocations;
            }
            allocated.notify_all();
            return 0;
        });
        if (MM_Initialise() != 1)
            std::abort();
        // Trace lines go nowhere rather than into a log in the working folder.
        g_iTraceLevel = 0;
        g_pfnTrace = [](const char*) {};
        // Their pixels are 0: sources, targets and divisors alike.
        std::vector<MM_IMAGE_HANDLE> made = {
            Create(5, 4, MM_8_BIT_GREY, 2),   Create(5, 4, MM_8_BIT_GREY, 1),
            Create(5, 4, MM_12_BIT_GREY, 1),  Create(5, 4, MM_16_BIT_GREY, 2),
            Create(5, 4, MM_32_BIT_FLOAT, 1), Create(5, 4, MM_24_BIT_COLOUR, 1),
            Create(3, 7, MM_16_BIT_GREY, 1),  Create(5, 4, MM_8_BIT_BINARY, 1)};
        std::atexit([] {
            MM_DeleteAllImages();
            MM_Uninitialise();
        });
        return made;
    }();
    return images;
}

MM_IMAGE_HANDLE Handle(std::uint8_t b) {
    const auto& images = Images();
    if (b & 0x80)
        return MM_IMAGE_HANDLE(b) * 0x01010101u; // a stray handle
    return b % 9 == 8 ? 0 : images[b % 9 % images.size()];
}

void Parameter(Input& in, VARIANT& v) {
    VariantInit(&v);
    const std::uint8_t type = in.Byte();
    const double number = in.Value<double>();
    std::int64_t bits;
    std::memcpy(&bits, &number, sizeof bits);
    switch (type % 10) {
    case 0:
        v.vt = VT_R8;
        v.dblVal = number;
        break;
    case 1:
        v.vt = VT_I4;
        v.lVal = LONG(bits);
        break;
    case 2:
        v.vt = VT_I2;
        v.iVal = SHORT(bits);
        break;
    case 3:
        v.vt = VT_R4;
        v.fltVal = float(number);
        break;
    case 4: {
        char text[9] = {};
        std::memcpy(text, &number, 8);
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocStringFromUtf8(text, UINT(strnlen(text, 8)));
        break;
    }
    case 5:
        v.vt = VT_NULL;
        break;
    case 6:
        v.vt = VT_BOOL;
        v.boolVal = bits & 1 ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    case 7:
        v.vt = VT_UI4;
        v.ulVal = ULONG(bits);
        break;
    case 8:
        v.vt = VT_DATE;
        v.date = number;
        break;
    default:
        break; // VT_EMPTY
    }
}

// One array argument: of `good` elements, or of another type, or of two
// dimensions; by value, by reference, or as a VARIANT by reference.
struct ArrayArgument {
    VARIANT value;
    VARIANT inner;
    SAFEARRAY* array = nullptr;
    ArrayArgument() {
        VariantInit(&value);
        VariantInit(&inner);
    }
    // Clearing a reference leaves what it refers to alone.
    ~ArrayArgument() {
        VariantClear(&value);
        VariantClear(&inner);
        if (array)
            SafeArrayDestroy(array);
    }
    ArrayArgument(const ArrayArgument&) = delete;
    ArrayArgument& operator=(const ArrayArgument&) = delete;

    template <class Fill>
    void Make(std::uint8_t shape, VARTYPE good, LONG lower, ULONG count, Fill fill) {
        if (shape % 8 == 7)
            return; // none
        const VARTYPE type = shape % 8 == 5 ? VARTYPE(good == VT_VARIANT ? VT_R8 : VT_R4) : good;
        if (shape % 8 == 6) {
            SAFEARRAYBOUND bounds[2] = {{count, lower}, {2, 0}};
            array = SafeArrayCreate(type, 2, bounds);
        } else {
            array = SafeArrayCreateVector(type, lower, count);
        }
        if (!array)
            return;
        if (type == good && shape % 8 != 6) {
            for (ULONG i = 0; i < count; ++i) {
                LONG at = lower + LONG(i);
                fill(array, at, i);
            }
        }
        switch (shape % 8) {
        case 3: // the array by reference
            value.vt = VARTYPE(VT_ARRAY | VT_BYREF | type);
            value.pparray = &array;
            return;
        case 4: // a VARIANT by reference holding the array
            inner.vt = VARTYPE(VT_ARRAY | type);
            inner.parray = array;
            array = nullptr;
            value.vt = VT_VARIANT | VT_BYREF;
            value.pvarVal = &inner;
            return;
        default:
            value.vt = VARTYPE(VT_ARRAY | type);
            value.parray = array;
            array = nullptr;
        }
    }
};

const char* const kOperations[] = {"offset",           "subtract", "ratio", "mergeRGB",
                                   "weightedMergeRGB", "OFFSET",   ""};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Images();
    Input in(data, size);
    const std::uint8_t selector = in.Byte();
    const std::uint8_t flags = in.Byte();
    const std::uint8_t counts = in.Byte();
    const std::uint8_t target = in.Byte();
    const ULONG parameterCount = counts % 13;
    const ULONG imageCount = (counts >> 4) % 5;
    const ULONG indexCount = (flags >> 5) % 5;
    const LONG lower = LONG(std::int8_t(in.Byte())) % 3;

    std::string name;
    if (selector < sizeof kOperations / sizeof *kOperations)
        name = kOperations[selector];
    else
        for (std::uint8_t c = in.Byte(); c != 0 && name.size() < 20; c = in.Byte())
            name += char(c);

    ArrayArgument parameters, images, indices;
    parameters.Make(in.Byte(), VT_VARIANT, lower, parameterCount,
                    [&](SAFEARRAY* a, LONG at, ULONG) {
                        VARIANT v;
                        Parameter(in, v);
                        SafeArrayPutElement(a, &at, &v);
                        VariantClear(&v);
                    });
    images.Make(in.Byte(), VT_I4, lower, imageCount, [&](SAFEARRAY* a, LONG at, ULONG) {
        LONG handle = LONG(Handle(in.Byte()));
        SafeArrayPutElement(a, &at, &handle);
    });
    indices.Make(in.Byte(), VT_I4, lower, indexCount, [&](SAFEARRAY* a, LONG at, ULONG) {
        LONG index = LONG(std::int8_t(in.Byte())) % 4;
        SafeArrayPutElement(a, &at, &index);
    });
    LONG region[4];
    for (LONG& r : region)
        r = LONG(std::int8_t(in.Byte())) % 9;

    auto* op = new liveops::TImageOpImpl(nullptr);
    if (target & 1) {
        op->put_Image(Handle(target >> 1));
        op->put_ImageIndex(LONG(target >> 5) % 3);
    }
    BSTR opName = SysAllocStringFromUtf8(name.data(), UINT(name.size()));
    if (flags & 1) {
        // Late-bound: arguments last to first, the region as numbers.
        VARIANT args[8];
        for (int i = 0; i < 4; ++i) {
            VariantInit(&args[i]);
            args[i].vt = VT_I4;
            args[i].lVal = region[3 - i];
        }
        args[4] = indices.value;
        args[5] = images.value;
        args[6] = parameters.value;
        VariantInit(&args[7]);
        args[7].vt = VT_BSTR;
        args[7].bstrVal = opName;
        DISPPARAMS params{args, nullptr, 8 - UINT(flags >> 1) % 3 * 2, 0};
        params.rgvarg = args + (8 - params.cArgs);
        VARIANT result;
        VariantInit(&result);
        EXCEPINFO error{};
        UINT bad = 0;
        op->Invoke(kDispidApplyOp, GUID_NULL, 0, DISPATCH_METHOD, &params, &result, &error, &bad);
        VariantClear(&result);
        SysFreeString(error.bstrSource);
        SysFreeString(error.bstrDescription);
        SysFreeString(error.bstrHelpFile);
    } else {
        op->ApplyOp(opName, parameters.value, images.value, indices.value, region[0], region[1],
                    region[2], region[3]);
    }
    SysFreeString(opName);

    ZQ_ImageHandle result = 0;
    op->get_Image(&result);
    op->Release();
    bool ours = result == 0;
    for (MM_IMAGE_HANDLE image : Images())
        ours = ours || image == result;
    if (!ours)
        MM_DeleteImage(result);
    return 0;
}
