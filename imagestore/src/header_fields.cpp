// The flat get and set exports of the image header's fields: dimension
// records, value fields, block handles and counts, status and flag.
#include "image_access.h"

#include <cstring>

namespace imagestore {

namespace {

// Dimension arguments count as signed 16-bit values: normalises the
// argument and tells whether it names a dimension.
bool validDim(int32_t& dim) {
    // Only the low 16 bits count: 65537 becomes 1 and passes, 32768 becomes -32768 and is refused.
    // The caller's variable is changed too, so the code after the check indexes with the
    // normalised number.
    dim = static_cast<int16_t>(dim);
    return dim >= 0 && dim <= 9;
}

// Runs `get` on the locked header and hands back its result. One failure value covers a zero
// handle and a header that cannot be locked, so where it is also a possible field value the caller
// cannot tell the two apart.
template <class T, class F> T readField(MM_IMAGE_HANDLE image, T failure, F&& get) noexcept {
    return guarded<T>(failure, [&]() -> T {
        if (image == 0)
            return failure;
        // The access ends when the lambda returns, so `get` has to copy its value out; a pointer
        // into the header would outlive the lock.
        HeaderAccess h(image, MM_UNLOCK_READ);
        if (!h)
            return failure;
        return get(*h);
    });
}

// The counterpart of readField for changes, which the setters below all end in. `set` edits the
// header in place, and `mode` is the one it is unlocked with. Each call is an access of its own,
// so two setters in a row are not one change.
template <class F> int32_t writeField(MM_IMAGE_HANDLE image, int32_t mode, F&& set) noexcept {
    return guarded<int32_t>(0, [&]() -> int32_t {
        if (image == 0)
            return 0;
        HeaderAccess h(image, mode);
        if (!h)
            return 0;
        set(*h);
        // The result is settled before h unlocks the header: 1 tells that the field was changed in
        // the mapped header, not how the unlock went.
        return 1;
    });
}

// Copies a stored text of `width` bytes into out, cut to width - 1.
char* readText(MM_IMAGE_HANDLE image, char* out, size_t width,
               char* (*field)(MM_IMAGE_HEADER&, int32_t), int32_t dim) noexcept {
    if (!out)
        return nullptr;
    // Cleared before the steps that can fail, so a caller that overlooks the null result still
    // finds an empty text.
    out[0] = 0;
    return guarded<char*>(nullptr, [&]() -> char* {
        if (image == 0 || !validDim(dim))
            return nullptr;
        HeaderAccess h(image, MM_UNLOCK_READ);
        if (!h)
            return nullptr;
        // strncpy fills what the text leaves of the width - 1 bytes with zeros, so out is written
        // to its full width however short the text is. The caller's buffer must therefore hold
        // `width` bytes.
        std::strncpy(out, field(*h, dim), width - 1);
        out[width - 1] = 0;
        return out;
    });
}

int32_t writeText(MM_IMAGE_HANDLE image, const char* text, size_t width,
                  char* (*field)(MM_IMAGE_HEADER&, int32_t), int32_t dim) noexcept {
    // Refused before the header is locked. An empty text is accepted and clears the field.
    if (!text || !validDim(dim))
        return 0;
    return writeField(image, MM_UNLOCK_WRITTEN_LATER, [&](MM_IMAGE_HEADER& h) {
        char* f = field(h, dim);
        // With the whole field cleared and at most width - 1 bytes copied, the last byte stays
        // zero and ends the text. A name of 20 characters in a 16-byte field keeps its first 15.
        std::memset(f, 0, width);
        std::strncpy(f, text, width - 1);
    });
}

// The four selectors share one signature, so that readText and writeText can take each of them.
// This one and nameOf index without a check and rely on validDim having run.
char* unitsOf(MM_IMAGE_HEADER& h, int32_t dim) {
    return h.Dim[dim].Units;
}
char* nameOf(MM_IMAGE_HEADER& h, int32_t dim) {
    return h.Dim[dim].Name;
}
// The grey record stands apart from the Dim array, so the dimension is ignored here and in
// greyName.
char* greyUnits(MM_IMAGE_HEADER& h, int32_t) {
    return h.Grey.Units;
}
char* greyName(MM_IMAGE_HEADER& h, int32_t) {
    return h.Grey.Name;
}

// Fields are read and written by offset: the header is packed, and most
// of its doubles lie off their natural alignment.
template <class T> T loadAt(const MM_IMAGE_HEADER& h, size_t offset) {
    T v;
    // Copies exactly sizeof(T) bytes, so T has to be the field's stored type; a wider one would
    // take in bytes of the next field.
    std::memcpy(&v, reinterpret_cast<const char*>(&h) + offset, sizeof v);
    return v;
}
// T decides how many header bytes are overwritten. That is why the setters name it outright
// instead of leaving it to the type of their argument.
template <class T> void storeAt(MM_IMAGE_HEADER& h, size_t offset, T v) {
    std::memcpy(reinterpret_cast<char*>(&h) + offset, &v, sizeof v);
}

// Offset from the start of the header: for dim 2 that is the start of Dim, plus two whole records,
// plus the field's place within a record. dim must have passed validDim, as a negative one would
// turn into a huge size_t.
size_t dimOffset(int32_t dim, size_t field) {
    return offsetof(MM_IMAGE_HEADER, Dim) + sizeof(MM_DIMENSION) * size_t(dim) + field;
}

// The failure value is T{}, so a zero can be a stored zero or a header that was not reached. The
// _ptr getters tell these apart.
template <class T> T getValue(MM_IMAGE_HANDLE image, size_t offset) {
    return readField(image, T{}, [&](MM_IMAGE_HEADER& h) { return loadAt<T>(h, offset); });
}
// Reports success apart from the value: 1 with *out filled, or 0 with *out left as it was.
template <class T> int32_t getValuePtr(MM_IMAGE_HANDLE image, size_t offset, T* out) {
    if (!out)
        return 0;
    return readField(image, 0, [&](MM_IMAGE_HEADER& h) {
        *out = loadAt<T>(h, offset);
        return 1;
    });
}
// Value fields keep the default mode. The setters of block handles, and of the comment and user
// field sizes, pass MM_UNLOCK_WRITTEN_NOW instead.
template <class T>
int32_t setValue(MM_IMAGE_HANDLE image, size_t offset, T value,
                 int32_t mode = MM_UNLOCK_WRITTEN_LATER) {
    return writeField(image, mode, [&](MM_IMAGE_HEADER& h) { storeAt<T>(h, offset, value); });
}

// The condition is evaluated before the chosen branch, so dimOffset already gets the normalised
// dim. A bad dimension reads as 0.0, just as a failed access does.
double getDimDouble(MM_IMAGE_HANDLE image, int32_t dim, size_t field) {
    return validDim(dim) ? getValue<double>(image, dimOffset(dim, field)) : 0.0;
}
// A bad dimension returns 0 and does not touch *out.
int32_t getDimDoublePtr(MM_IMAGE_HANDLE image, int32_t dim, size_t field, double* out) {
    return validDim(dim) ? getValuePtr<double>(image, dimOffset(dim, field), out) : 0;
}
int32_t setDimDouble(MM_IMAGE_HANDLE image, int32_t dim, size_t field, double value) {
    return validDim(dim) ? setValue<double>(image, dimOffset(dim, field), value) : 0;
}

} // namespace

} // namespace imagestore

using namespace imagestore;

// --- dimension records ---

extern "C" IMAGESTORE_API uint32_t MM_GetSize(MM_IMAGE_HANDLE image, int32_t dim) {
    if (!validDim(dim))
        return 0;
    // The failure value is 0u because readField takes its return type from it, and that has to
    // match the unsigned Size.
    return readField(image, 0u, [&](MM_IMAGE_HEADER& h) { return h.Dim[dim].Size; });
}
// Changes only the recorded size: no leaves are made, freed or moved to fit it.
extern "C" IMAGESTORE_API int32_t MM_SetSize(MM_IMAGE_HANDLE image, int32_t dim, uint32_t size) {
    if (!validDim(dim))
        return 0;
    return writeField(image, MM_UNLOCK_WRITTEN_LATER,
                      [&](MM_IMAGE_HEADER& h) { h.Dim[dim].Size = size; });
}
// Width, height and depth are dimensions 0, 1 and 2, the same three that the origin, resolution
// and units shorthands call X, Y and Z.
extern "C" IMAGESTORE_API uint32_t MM_GetWidth(MM_IMAGE_HANDLE image) {
    return MM_GetSize(image, 0);
}
extern "C" IMAGESTORE_API uint32_t MM_GetHeight(MM_IMAGE_HANDLE image) {
    return MM_GetSize(image, 1);
}
extern "C" IMAGESTORE_API uint32_t MM_GetDepth(MM_IMAGE_HANDLE image) {
    return MM_GetSize(image, 2);
}
// The three size setters pass on MM_SetSize's result: 1 when the size was stored, 0 when not.
extern "C" IMAGESTORE_API int32_t MM_SetWidth(MM_IMAGE_HANDLE image, uint32_t size) {
    return MM_SetSize(image, 0, size);
}
extern "C" IMAGESTORE_API int32_t MM_SetHeight(MM_IMAGE_HANDLE image, uint32_t size) {
    return MM_SetSize(image, 1, size);
}
extern "C" IMAGESTORE_API int32_t MM_SetDepth(MM_IMAGE_HANDLE image, uint32_t size) {
    return MM_SetSize(image, 2, size);
}

// An origin of 0.0 is an ordinary value and also the failure result; MM_GetOrigin_ptr is the call
// for a caller that needs to know which it got.
extern "C" IMAGESTORE_API double MM_GetOrigin(MM_IMAGE_HANDLE image, int32_t dim) {
    return getDimDouble(image, dim, offsetof(MM_DIMENSION, Origin));
}
extern "C" IMAGESTORE_API int32_t MM_GetOrigin_ptr(MM_IMAGE_HANDLE image, int32_t dim,
                                                   double* out) {
    return getDimDoublePtr(image, dim, offsetof(MM_DIMENSION, Origin), out);
}
// Any double is stored as given, without a range check.
extern "C" IMAGESTORE_API int32_t MM_SetOrigin(MM_IMAGE_HANDLE image, int32_t dim, double value) {
    return setDimDouble(image, dim, offsetof(MM_DIMENSION, Origin), value);
}
extern "C" IMAGESTORE_API double MM_GetXorg(MM_IMAGE_HANDLE image) {
    return MM_GetOrigin(image, 0);
}
extern "C" IMAGESTORE_API double MM_GetYorg(MM_IMAGE_HANDLE image) {
    return MM_GetOrigin(image, 1);
}
extern "C" IMAGESTORE_API double MM_GetZorg(MM_IMAGE_HANDLE image) {
    return MM_GetOrigin(image, 2);
}
// The three _ptr shorthands hand on the 0 or 1 of MM_GetOrigin_ptr, so *out may be used only after
// a 1.
extern "C" IMAGESTORE_API int32_t MM_GetXorg_ptr(MM_IMAGE_HANDLE image, double* out) {
    return MM_GetOrigin_ptr(image, 0, out);
}
extern "C" IMAGESTORE_API int32_t MM_GetYorg_ptr(MM_IMAGE_HANDLE image, double* out) {
    return MM_GetOrigin_ptr(image, 1, out);
}
extern "C" IMAGESTORE_API int32_t MM_GetZorg_ptr(MM_IMAGE_HANDLE image, double* out) {
    return MM_GetOrigin_ptr(image, 2, out);
}
// Setting all three origins takes three separate header accesses, so another thread can read a mix
// of old and new ones in between.
extern "C" IMAGESTORE_API int32_t MM_SetXorg(MM_IMAGE_HANDLE image, double value) {
    return MM_SetOrigin(image, 0, value);
}
extern "C" IMAGESTORE_API int32_t MM_SetYorg(MM_IMAGE_HANDLE image, double value) {
    return MM_SetOrigin(image, 1, value);
}
extern "C" IMAGESTORE_API int32_t MM_SetZorg(MM_IMAGE_HANDLE image, double value) {
    return MM_SetOrigin(image, 2, value);
}

// The result can be 0.0, on failure or because that is what is stored, so a caller that divides by
// it has to check first.
extern "C" IMAGESTORE_API double MM_GetResolution(MM_IMAGE_HANDLE image, int32_t dim) {
    return getDimDouble(image, dim, offsetof(MM_DIMENSION, Resolution));
}
extern "C" IMAGESTORE_API int32_t MM_GetResolution_ptr(MM_IMAGE_HANDLE image, int32_t dim,
                                                       double* out) {
    return getDimDoublePtr(image, dim, offsetof(MM_DIMENSION, Resolution), out);
}
// Zero and negative resolutions are stored like any other value.
extern "C" IMAGESTORE_API int32_t MM_SetResolution(MM_IMAGE_HANDLE image, int32_t dim,
                                                   double value) {
    return setDimDouble(image, dim, offsetof(MM_DIMENSION, Resolution), value);
}
extern "C" IMAGESTORE_API double MM_GetXres(MM_IMAGE_HANDLE image) {
    return MM_GetResolution(image, 0);
}
extern "C" IMAGESTORE_API double MM_GetYres(MM_IMAGE_HANDLE image) {
    return MM_GetResolution(image, 1);
}
extern "C" IMAGESTORE_API double MM_GetZres(MM_IMAGE_HANDLE image) {
    return MM_GetResolution(image, 2);
}
// As with the origins, the result says whether *out was filled; the resolution itself comes only
// through out.
extern "C" IMAGESTORE_API int32_t MM_GetXres_ptr(MM_IMAGE_HANDLE image, double* out) {
    return MM_GetResolution_ptr(image, 0, out);
}
extern "C" IMAGESTORE_API int32_t MM_GetYres_ptr(MM_IMAGE_HANDLE image, double* out) {
    return MM_GetResolution_ptr(image, 1, out);
}
extern "C" IMAGESTORE_API int32_t MM_GetZres_ptr(MM_IMAGE_HANDLE image, double* out) {
    return MM_GetResolution_ptr(image, 2, out);
}
extern "C" IMAGESTORE_API int32_t MM_SetXres(MM_IMAGE_HANDLE image, double value) {
    return MM_SetResolution(image, 0, value);
}
extern "C" IMAGESTORE_API int32_t MM_SetYres(MM_IMAGE_HANDLE image, double value) {
    return MM_SetResolution(image, 1, value);
}
extern "C" IMAGESTORE_API int32_t MM_SetZres(MM_IMAGE_HANDLE image, double value) {
    return MM_SetResolution(image, 2, value);
}

// out must have room for 64 bytes, and a successful call writes them all: for the units "mm" that
// is two characters and 62 zeros.
extern "C" IMAGESTORE_API char* MM_GetUnits(MM_IMAGE_HANDLE image, int32_t dim, char* out) {
    return readText(image, out, 64, unitsOf, dim);
}
// Keeps the first 63 bytes of a longer text. The old units are cleared entirely, so none of their
// characters remain behind a shorter text.
extern "C" IMAGESTORE_API int32_t MM_SetUnits(MM_IMAGE_HANDLE image, int32_t dim,
                                              const char* text) {
    return writeText(image, text, 64, unitsOf, dim);
}
// The pointer returned is out itself, or null on failure, when out (unless null) holds an empty
// text.
extern "C" IMAGESTORE_API char* MM_GetXunits(MM_IMAGE_HANDLE image, char* out) {
    return MM_GetUnits(image, 0, out);
}
extern "C" IMAGESTORE_API char* MM_GetYunits(MM_IMAGE_HANDLE image, char* out) {
    return MM_GetUnits(image, 1, out);
}
extern "C" IMAGESTORE_API char* MM_GetZunits(MM_IMAGE_HANDLE image, char* out) {
    return MM_GetUnits(image, 2, out);
}
// A null text is refused with 0; to remove the units, pass an empty one.
extern "C" IMAGESTORE_API int32_t MM_SetXunits(MM_IMAGE_HANDLE image, const char* text) {
    return MM_SetUnits(image, 0, text);
}
extern "C" IMAGESTORE_API int32_t MM_SetYunits(MM_IMAGE_HANDLE image, const char* text) {
    return MM_SetUnits(image, 1, text);
}
extern "C" IMAGESTORE_API int32_t MM_SetZunits(MM_IMAGE_HANDLE image, const char* text) {
    return MM_SetUnits(image, 2, text);
}
// Names are shorter than units: out needs 16 bytes here, of which at most 15 are text.
extern "C" IMAGESTORE_API char* MM_GetDimName(MM_IMAGE_HANDLE image, int32_t dim, char* out) {
    return readText(image, out, 16, nameOf, dim);
}
extern "C" IMAGESTORE_API int32_t MM_SetDimName(MM_IMAGE_HANDLE image, int32_t dim,
                                                const char* text) {
    return writeText(image, text, 16, nameOf, dim);
}

// --- other value fields ---

extern "C" IMAGESTORE_API int32_t MM_GetHeaderFlag(MM_IMAGE_HANDLE image) {
    // The stored 16 bits are widened with their sign, so a flag with all bits set comes back as
    // -1.
    return getValue<int16_t>(image, offsetof(MM_IMAGE_HEADER, HeaderFlag));
}
// Only the low 16 bits are kept: 65536 is stored as 0, and 40000 reads back as -25536.
extern "C" IMAGESTORE_API int32_t MM_SetHeaderFlag(MM_IMAGE_HANDLE image, int32_t flag) {
    return setValue<int16_t>(image, offsetof(MM_IMAGE_HEADER, HeaderFlag),
                             static_cast<int16_t>(flag), MM_UNLOCK_WRITTEN_LATER);
}
// An unsigned byte widened to int32_t, so the result lies between 0 and 255.
extern "C" IMAGESTORE_API int32_t MM_GetStatus(MM_IMAGE_HANDLE image) {
    return getValue<uint8_t>(image, offsetof(MM_IMAGE_HEADER, ImageStatus));
}
// Only the low 8 bits are kept: 256 is stored as 0 and -1 as 255.
extern "C" IMAGESTORE_API int32_t MM_SetStatus(MM_IMAGE_HANDLE image, int32_t status) {
    return setValue<uint8_t>(image, offsetof(MM_IMAGE_HEADER, ImageStatus),
                             static_cast<uint8_t>(status), MM_UNLOCK_WRITTEN_LATER);
}
// This lock is a status recorded in the header. It is separate from the block locks that
// HeaderAccess takes, and the setters here do not look at it.
extern "C" IMAGESTORE_API int32_t MM_LockImage(MM_IMAGE_HANDLE image) {
    // With any other status the call returns 0 and changes nothing. Locks are not counted, so a
    // second one on a locked image fails.
    if (MM_GetStatus(image) != MM_IMAGE_UNLOCKED)
        return 0;
    return MM_SetStatus(image, MM_IMAGE_LOCKED);
}
// Sets the status whatever it was before, so a result of 1 does not mean that the image had been
// locked.
extern "C" IMAGESTORE_API int32_t MM_UnlockImage(MM_IMAGE_HANDLE image) {
    return MM_SetStatus(image, MM_IMAGE_UNLOCKED);
}
extern "C" IMAGESTORE_API int32_t MM_GetImageType(MM_IMAGE_HANDLE image) {
    return getValue<uint8_t>(image, offsetof(MM_IMAGE_HEADER, PixelType));
}
// Changes only the type byte: pixels already stored are not converted, and the type is not checked
// against the known ones.
extern "C" IMAGESTORE_API int32_t MM_SetImageType(MM_IMAGE_HANDLE image, int32_t type) {
    return setValue<uint8_t>(image, offsetof(MM_IMAGE_HEADER, PixelType),
                             static_cast<uint8_t>(type), MM_UNLOCK_WRITTEN_LATER);
}

// Returns the recorded figure; the pixels are not searched for their minimum.
extern "C" IMAGESTORE_API double MM_GetMinValue(MM_IMAGE_HANDLE image) {
    return getValue<double>(image, offsetof(MM_IMAGE_HEADER, MinValue));
}
extern "C" IMAGESTORE_API double MM_GetMaxValue(MM_IMAGE_HANDLE image) {
    return getValue<double>(image, offsetof(MM_IMAGE_HEADER, MaxValue));
}
extern "C" IMAGESTORE_API int32_t MM_GetMinValue_ptr(MM_IMAGE_HANDLE image, double* out) {
    return getValuePtr<double>(image, offsetof(MM_IMAGE_HEADER, MinValue), out);
}
extern "C" IMAGESTORE_API int32_t MM_GetMaxValue_ptr(MM_IMAGE_HANDLE image, double* out) {
    return getValuePtr<double>(image, offsetof(MM_IMAGE_HEADER, MaxValue), out);
}
// Not compared with MaxValue. The two limits are set by separate calls, so between them the
// minimum can stand above the maximum.
extern "C" IMAGESTORE_API int32_t MM_SetMinValue(MM_IMAGE_HANDLE image, double value) {
    return setValue<double>(image, offsetof(MM_IMAGE_HEADER, MinValue), value);
}
extern "C" IMAGESTORE_API int32_t MM_SetMaxValue(MM_IMAGE_HANDLE image, double value) {
    return setValue<double>(image, offsetof(MM_IMAGE_HEADER, MaxValue), value);
}
extern "C" IMAGESTORE_API double MM_GetGamma(MM_IMAGE_HANDLE image) {
    return getValue<double>(image, offsetof(MM_IMAGE_HEADER, Gamma));
}
extern "C" IMAGESTORE_API double MM_GetOffset(MM_IMAGE_HANDLE image) {
    return getValue<double>(image, offsetof(MM_IMAGE_HEADER, Offset));
}
// Gamma and offset follow the pattern of the limits: the plain getter gives 0.0 on failure, this
// form leaves *out alone and returns 0.
extern "C" IMAGESTORE_API int32_t MM_GetGamma_ptr(MM_IMAGE_HANDLE image, double* out) {
    return getValuePtr<double>(image, offsetof(MM_IMAGE_HEADER, Gamma), out);
}
extern "C" IMAGESTORE_API int32_t MM_GetOffset_ptr(MM_IMAGE_HANDLE image, double* out) {
    return getValuePtr<double>(image, offsetof(MM_IMAGE_HEADER, Offset), out);
}
extern "C" IMAGESTORE_API int32_t MM_SetGamma(MM_IMAGE_HANDLE image, double value) {
    return setValue<double>(image, offsetof(MM_IMAGE_HEADER, Gamma), value);
}
extern "C" IMAGESTORE_API int32_t MM_SetOffset(MM_IMAGE_HANDLE image, double value) {
    return setValue<double>(image, offsetof(MM_IMAGE_HEADER, Offset), value);
}

// The offset reaches into the nested Grey record, which exists once per header, so there is no
// dimension to check.
extern "C" IMAGESTORE_API double MM_GetGorg(MM_IMAGE_HANDLE image) {
    return getValue<double>(image, offsetof(MM_IMAGE_HEADER, Grey.Origin));
}
extern "C" IMAGESTORE_API double MM_GetGres(MM_IMAGE_HANDLE image) {
    return getValue<double>(image, offsetof(MM_IMAGE_HEADER, Grey.Resolution));
}
// Gives the results getValuePtr would, but reads through the named member, so the compiler works
// from the header type's own layout.
extern "C" IMAGESTORE_API int32_t MM_GetGorg_ptr(MM_IMAGE_HANDLE image, double* out) {
    if (!out)
        return 0;
    return readField(image, 0, [&](MM_IMAGE_HEADER& h) {
        *out = h.Grey.Origin;
        return 1;
    });
}
extern "C" IMAGESTORE_API int32_t MM_GetGres_ptr(MM_IMAGE_HANDLE image, double* out) {
    if (!out)
        return 0;
    return readField(image, 0, [&](MM_IMAGE_HEADER& h) {
        *out = h.Grey.Resolution;
        return 1;
    });
}
// Writes through the named member; the mode and the 0 or 1 returned are those of the other value
// fields.
extern "C" IMAGESTORE_API int32_t MM_SetGorg(MM_IMAGE_HANDLE image, double value) {
    return writeField(image, MM_UNLOCK_WRITTEN_LATER,
                      [&](MM_IMAGE_HEADER& h) { h.Grey.Origin = value; });
}
extern "C" IMAGESTORE_API int32_t MM_SetGres(MM_IMAGE_HANDLE image, double value) {
    return writeField(image, MM_UNLOCK_WRITTEN_LATER,
                      [&](MM_IMAGE_HEADER& h) { h.Grey.Resolution = value; });
}
// The 0 only satisfies the dimension check in readText, as greyUnits ignores it. out needs 64
// bytes, as for a dimension's units.
extern "C" IMAGESTORE_API char* MM_GetGunits(MM_IMAGE_HANDLE image, char* out) {
    return readText(image, out, 64, greyUnits, 0);
}
extern "C" IMAGESTORE_API int32_t MM_SetGunits(MM_IMAGE_HANDLE image, const char* text) {
    return writeText(image, text, 64, greyUnits, 0);
}
extern "C" IMAGESTORE_API char* MM_GetGname(MM_IMAGE_HANDLE image, char* out) {
    return readText(image, out, 16, greyName, 0);
}
// Keeps up to 15 bytes, as MM_SetDimName does.
extern "C" IMAGESTORE_API int32_t MM_SetGname(MM_IMAGE_HANDLE image, const char* text) {
    return writeText(image, text, 16, greyName, 0);
}

// --- block handles and counts ---

extern "C" IMAGESTORE_API int32_t MM_GetNumberOfColours(MM_IMAGE_HANDLE image) {
    return getValue<int32_t>(image, offsetof(MM_IMAGE_HEADER, NumberOfColours));
}
// Records the count only; the block that Colours names is neither resized nor checked against it.
extern "C" IMAGESTORE_API int32_t MM_SetNumberOfColours(MM_IMAGE_HANDLE image, int32_t count) {
    return setValue<int32_t>(image, offsetof(MM_IMAGE_HEADER, NumberOfColours), count);
}
// Hands out the handle without locking its block, so the caller has to lock it before reading. 0
// means that no handle is stored or that the header was not reached.
extern "C" IMAGESTORE_API MM_HANDLE MM_GetColours(MM_IMAGE_HANDLE image) {
    return getValue<MM_HANDLE>(image, offsetof(MM_IMAGE_HEADER, Colours));
}
// Stores the new handle and does not free the block named before, which stays the caller's to deal
// with. The order replaceBlock keeps applies here too: fill the new block, name it in the header,
// then free the old one.
extern "C" IMAGESTORE_API int32_t MM_SetColours(MM_IMAGE_HANDLE image, MM_HANDLE handle) {
    return setValue<MM_HANDLE>(image, offsetof(MM_IMAGE_HEADER, Colours), handle,
                               MM_UNLOCK_WRITTEN_NOW);
}
extern "C" IMAGESTORE_API MM_HANDLE MM_GetAllColours(MM_IMAGE_HANDLE image) {
    return getValue<MM_HANDLE>(image, offsetof(MM_IMAGE_HEADER, AllColours));
}
// As with MM_SetColours, the previous handle is overwritten and its block left as it is; a caller
// that still needs it reads it first.
extern "C" IMAGESTORE_API int32_t MM_SetAllColours(MM_IMAGE_HANDLE image, MM_HANDLE handle) {
    return setValue<MM_HANDLE>(image, offsetof(MM_IMAGE_HEADER, AllColours), handle,
                               MM_UNLOCK_WRITTEN_NOW);
}
extern "C" IMAGESTORE_API uint32_t MM_GetCommentSize(MM_IMAGE_HANDLE image) {
    return getValue<uint32_t>(image, offsetof(MM_IMAGE_HEADER, CommentSize));
}
// Size and handle of the comment are set by separate calls, so a reader in between can find the
// new size beside the old handle. The block itself is not resized.
extern "C" IMAGESTORE_API int32_t MM_SetCommentSize(MM_IMAGE_HANDLE image, uint32_t size) {
    return setValue<uint32_t>(image, offsetof(MM_IMAGE_HEADER, CommentSize), size,
                              MM_UNLOCK_WRITTEN_NOW);
}
extern "C" IMAGESTORE_API MM_HANDLE MM_GetComment(MM_IMAGE_HANDLE image) {
    return getValue<MM_HANDLE>(image, offsetof(MM_IMAGE_HEADER, Comment));
}
// Does not touch CommentSize, which has to be set to match the new block.
extern "C" IMAGESTORE_API int32_t MM_SetComment(MM_IMAGE_HANDLE image, MM_HANDLE handle) {
    return setValue<MM_HANDLE>(image, offsetof(MM_IMAGE_HEADER, Comment), handle,
                               MM_UNLOCK_WRITTEN_NOW);
}
extern "C" IMAGESTORE_API uint32_t MM_GetUserFieldSize(MM_IMAGE_HANDLE image) {
    return getValue<uint32_t>(image, offsetof(MM_IMAGE_HEADER, UserFieldSize));
}
// The same pair as for the comment: this records a size, MM_SetUserField the block it belongs to,
// and neither checks the other.
extern "C" IMAGESTORE_API int32_t MM_SetUserFieldSize(MM_IMAGE_HANDLE image, uint32_t size) {
    return setValue<uint32_t>(image, offsetof(MM_IMAGE_HEADER, UserFieldSize), size,
                              MM_UNLOCK_WRITTEN_NOW);
}
extern "C" IMAGESTORE_API MM_HANDLE MM_GetUserField(MM_IMAGE_HANDLE image) {
    return getValue<MM_HANDLE>(image, offsetof(MM_IMAGE_HEADER, UserField));
}
// A handle of 0 is stored like any other and leaves the header naming no user field block.
extern "C" IMAGESTORE_API int32_t MM_SetUserField(MM_IMAGE_HANDLE image, MM_HANDLE handle) {
    return setValue<MM_HANDLE>(image, offsetof(MM_IMAGE_HEADER, UserField), handle,
                               MM_UNLOCK_WRITTEN_NOW);
}
extern "C" IMAGESTORE_API MM_HANDLE MM_GetMapTable(MM_IMAGE_HANDLE image) {
    return getValue<MM_HANDLE>(image, offsetof(MM_IMAGE_HEADER, MapTable));
}
// Like the map table's, this handle can be read here but has no setter beside it.
extern "C" IMAGESTORE_API MM_HANDLE MM_GetDataRoot(MM_IMAGE_HANDLE image) {
    return getValue<MM_HANDLE>(image, offsetof(MM_IMAGE_HEADER, DataRoot));
}
