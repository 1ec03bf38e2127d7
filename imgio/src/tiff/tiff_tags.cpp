// Setting and getting the current directory's tags, and the presence set.
#include "tiff_engine.h"

#include <cstdarg>
#include <cstring>

namespace imgio {

// Moves tag values between variadic callers and the members of the handle's current directory,
// with one presence bit per field spread over three 32-bit words. TIFSetTag stores a value, then
// marks the field's bit and flags the directory as changed; TIFGetTag answers only for fields
// whose bit is set. Both find most members through the same tag-to-member switches. Nothing checks
// the argument types, so callers must pass exactly what each tag's case reads.
bool TIFFieldIsSet(const TifHandle& h, uint16_t bit) {
    return bit < 96 && (h.dir.presence[bit / 32] & (1u << (bit % 32))) != 0;
}

// Bits from 96 on are dropped silently, so such a field never reads as set. Bit 37 lands in word 1
// as 1u << 5.
void TIFMarkFieldSet(TifHandle& h, uint16_t bit) {
    if (bit < 96)
        h.dir.presence[bit / 32] |= 1u << (bit % 32);
}

// Only the presence bit goes: the value stays in the directory, but TIFGetTag no longer returns
// it.
void TIFClearField(TifHandle& h, uint16_t bit) {
    if (bit < 96)
        h.dir.presence[bit / 32] &= ~(1u << (bit % 32));
}

// One record for the whole process, created on the first call. It is returned by reference so that
// store can fill it whichever handle is being set.
LastTiffHeaderRecord& LastTiffHeader() {
    static LastTiffHeaderRecord r;
    return r;
}

namespace {

// Entries per response or colour table for the directory's current bits
// per sample: 256 from 9 bits on, as many as the directory reader fetches.
size_t tableEntries(const TifHandle& h) {
    // 1 bit gives 2 entries, 4 bits give 16. Set the bits per sample before any table: the count
    // is taken at the call and not revised when the depth changes later.
    const uint16_t bits = h.dir.bitsPerSample;
    return bits >= 9 ? 256 : size_t{1} << bits;
}

// Null gives an empty table; otherwise n values must be readable at p. The copy lets the caller
// release its array after the call.
std::vector<uint16_t> copyTable(const uint16_t* p, size_t n) {
    return p ? std::vector<uint16_t>(p, p + n) : std::vector<uint16_t>{};
}

// Setting and getting share this mapping and dereference the result unchecked, so a text tag added
// to their case lists needs a line here too.
std::vector<char>* textField(TifDirectory& d, uint32_t tag) {
    switch (tag) {
    case 269:
        return &d.documentName;
    case 270:
        return &d.imageDescription;
    case 271:
        return &d.make;
    case 272:
        return &d.model;
    case 285:
        return &d.pageName;
    case 305:
        return &d.software;
    case 306:
        return &d.dateTime;
    case 315:
        return &d.artist;
    case 316:
        return &d.hostComputer;
    default:
        return nullptr;
    }
}

// Tags 259 and 277 are listed for reading only: compression is set in TIFSetTag itself, and
// samples per pixel has a range check in store.
uint16_t* shortField(TifDirectory& d, uint32_t tag) {
    switch (tag) {
    case 254:
        return &d.subfileType;
    case 258:
        return &d.bitsPerSample;
    case 259:
        return &d.compression;
    case 262:
        return &d.photometric;
    case 263:
        return &d.threshholding;
    case 266:
        return &d.fillOrder;
    case 274:
        return &d.orientation;
    case 277:
        return &d.samplesPerPixel;
    case 284:
        return &d.planarConfig;
    case 290:
        return &d.grayResponseUnit;
    case 296:
        return &d.resolutionUnit;
    case 300:
        return &d.colorResponseUnit;
    case 317:
        return &d.predictor;
    case 327:
        return &d.cleanFaxData;
    case 328:
        return &d.consecutiveBadFaxLines;
    case 339:
        return &d.sampleFormat;
    case 32995:
        return &d.matteing;
    default:
        return nullptr;
    }
}

uint32_t* longField(TifDirectory& d, uint32_t tag) {
    switch (tag) {
    case 256:
        return &d.imageWidth;
    case 257:
        return &d.imageLength;
    case 278:
        return &d.rowsPerStrip;
    case 280:
        return &d.minSampleValue;
    case 281:
        return &d.maxSampleValue;
    case 292:
        return &d.group3Options;
    case 293:
        return &d.group4Options;
    case 326:
        return &d.badFaxLines;
    default:
        return nullptr;
    }
}

// A float passed through the ellipsis arrives as a double, which is why store reads a double and
// narrows it, while TIFGetTag writes through a float pointer.
float* floatField(TifDirectory& d, uint32_t tag) {
    switch (tag) {
    case 282:
        return &d.xResolution;
    case 283:
        return &d.yResolution;
    case 286:
        return &d.xPosition;
    case 287:
        return &d.yPosition;
    default:
        return nullptr;
    }
}

std::vector<uint8_t> copyBytes(const void* p, size_t n) {
    if (!p)
        return {};
    const auto* b = static_cast<const uint8_t*>(p);
    return std::vector<uint8_t>(b, b + n);
}

// Stores the value; false when the value is refused. `known` tells whether
// the tag has a line of its own (others are accepted and ignored).
bool store(TifHandle& h, uint32_t tag, va_list ap, bool& known) {
    TifDirectory& d = h.dir;
    known = true;
    switch (tag) {
    // Arguments narrower than int are promoted on the way through the ellipsis, so these 16-bit
    // values must be fetched as int and cut down afterwards.
    case 254:
    case 258:
    case 262:
    case 263:
    case 266:
    case 274:
    case 284:
    case 290:
    case 296:
    case 300:
    case 317:
    case 327:
    case 328:
    case 339:
    case 32995:
        *shortField(d, tag) = static_cast<uint16_t>(va_arg(ap, int));
        return true;
    case 256:
    case 257:
    case 292:
    case 293:
    case 326:
        *longField(d, tag) = va_arg(ap, uint32_t);
        return true;
    case 277: {
        const uint32_t v = va_arg(ap, uint32_t);
        // The test sees all 32 bits: 65537 is refused, where cutting it to 16 bits first would
        // have let it pass as 1.
        if (v == 0 || v > 4)
            return false;
        d.samplesPerPixel = static_cast<uint16_t>(v);
        return true;
    }
    case 278: {
        const uint32_t v = va_arg(ap, uint32_t);
        // Refused before anything is stored, so the earlier value and its presence bit stay as
        // they were.
        if (v == 0)
            return false;
        d.rowsPerStrip = v;
        return true;
    }
    // Kept in 32-bit members but cut to 16 bits on the way in: 70000 would be stored as 4464.
    case 280:
    case 281:
        *longField(d, tag) = static_cast<uint16_t>(va_arg(ap, int));
        return true;
    case 282:
    case 283:
    case 286:
    case 287:
        *floatField(d, tag) = static_cast<float>(va_arg(ap, double));
        return true;
    case 297:
        d.pageNumber[0] = static_cast<uint16_t>(va_arg(ap, int));
        d.pageNumber[1] = static_cast<uint16_t>(va_arg(ap, int));
        return true;
    case 269:
    case 270:
    case 271:
    case 272:
    case 285:
    case 305:
    case 306:
    case 315:
    case 316: {
        const char* text = va_arg(ap, const char*);
        std::vector<char>& f = *textField(d, tag);
        // Clearing first makes a null text an empty field. It still counts as known, so once
        // marked, TIFGetTag succeeds and hands out a null pointer.
        f.clear();
        // The terminating zero is copied too, "abc" taking four chars, so that TIFGetTag can lend
        // the buffer as a C string.
        if (text)
            f.assign(text, text + std::strlen(text) + 1);
        return true;
    }
    case 291:
        d.grayResponseCurve = copyTable(va_arg(ap, const uint16_t*), tableEntries(h));
        return true;
    case 301:
    case 320: {
        std::array<std::vector<uint16_t>, 3>& t = tag == 301 ? d.colorResponseCurve : d.colorMap;
        // One count serves all three pointers; a null pointer empties just its own table.
        const size_t n = tableEntries(h);
        for (auto& table : t)
            table = copyTable(va_arg(ap, const uint16_t*), n);
        return true;
    }
    case 34361: {
        const void* p = va_arg(ap, const void*);
        d.mmHeader = copyBytes(p, kMMHeaderSize);
        // A null pointer empties the directory's copy but leaves the process-wide record with the
        // last header set.
        if (p) {
            std::memcpy(LastTiffHeader().header.data(), p, kMMHeaderSize);
            LastTiffHeader().valid = true;
        }
        return true;
    }
    case 34362:
        d.mmStamp = copyBytes(va_arg(ap, const void*), kMMStampSize);
        return true;
    case 34363:
    case 34386: {
        // Pointer and length need separate statements: as arguments of one call their order of
        // evaluation would be unspecified, and each could read the other's value.
        const void* p = va_arg(ap, const void*);
        const uint32_t n = va_arg(ap, uint32_t);
        (tag == 34363 ? d.mmExtra : d.mmUserDefinedBlock) = copyBytes(p, n);
        return true;
    }
    // Success with known false makes TIFSetTag return 1 without marking a bit. The strip tables,
    // 273 and 279, end up here as well, since the writer fills them itself.
    default:
        known = false;
        return true;
    }
}

} // namespace

int TIFSetTag(TifHandle* h, uint32_t tag, ...) {
    if (!h)
        return 0;
    tag &= 0xFFFF;
    const TifField* field = TIFFindField(static_cast<uint16_t>(tag), 0);
    // Once writing has started, fields marked as fixed are locked. The image length, 257, is
    // exempt because an image may still grow as rows arrive.
    if ((h->flags & kTifWritingStarted) && tag != 257 && field && field->okToChange == 0)
        return 0;
    va_list ap;
    va_start(ap, tag);
    int result = 1;
    if (tag == 259) {
        const auto value = static_cast<uint16_t>(va_arg(ap, int));
        // Repeating the compression in force does nothing. The presence bit is tested too, so a
        // value that merely equals a default still goes through TIFSetCompression.
        if (TIFFieldIsSet(*h, kFieldCompression) && h->dir.compression == value) {
            va_end(ap);
            return 1;
        }
        // The hook runs ahead of TIFSetCompression, while the directory still holds the old
        // compression value.
        if (h->hooks.cleanup)
            h->hooks.cleanup(*h);
        if (TIFSetCompression(*h, value)) {
            h->dir.compression = value;
            TIFMarkFieldSet(*h, kFieldCompression);
            h->flags |= kTifDirectoryChanged;
        } else {
            result = 0;
        }
        va_end(ap);
        return result;
    }
    bool known = false;
    const bool ok = store(*h, tag, ap, known);
    // Ends the argument list before the refusal is looked at, so that both paths out have closed
    // it.
    va_end(ap);
    if (!ok)
        return 0;
    if (known && field && field->bit != kFieldIgnored) {
        TIFMarkFieldSet(*h, field->bit);
        h->flags |= kTifDirectoryChanged;
    }
    return 1;
}

// A call that returns 0 writes nothing through the caller's pointers. Text, blocks and strip
// tables are lent from the directory's own buffers, so those pointers last only until the field is
// set again or emptied.
int TIFGetTag(TifHandle* h, uint32_t tag, ...) {
    if (!h)
        return 0;
    tag &= 0xFFFF;
    const TifField* field = TIFFindField(static_cast<uint16_t>(tag), 0);
    if (!field || field->bit == kFieldIgnored || !TIFFieldIsSet(*h, field->bit))
        return 0;
    TifDirectory& d = h->dir;
    va_list ap;
    va_start(ap, tag);
    int result = 1;
    switch (tag) {
    // There is no value to hand out: the return of 1 alone tells that the bit is set.
    case 255:
        break;
    case 254:
    case 258:
    case 259:
    case 262:
    case 263:
    case 266:
    case 274:
    case 277:
    case 284:
    case 290:
    case 296:
    case 300:
    case 317:
    case 327:
    case 339:
    case 32995:
        *va_arg(ap, uint16_t*) = *shortField(d, tag);
        break;
    case 280:
    case 281:
        *va_arg(ap, uint16_t*) = static_cast<uint16_t>(*longField(d, tag));
        break;
    case 256:
    case 257:
    case 278:
    case 292:
    case 293:
    case 326:
        *va_arg(ap, uint32_t*) = *longField(d, tag);
        break;
    // Set as a 16-bit value but delivered as 32 bits, so the caller must supply a uint32_t, unlike
    // for the other members of shortField.
    case 328:
        *va_arg(ap, uint32_t*) = d.consecutiveBadFaxLines;
        break;
    case 282:
    case 283:
    case 286:
    case 287:
        *va_arg(ap, float*) = *floatField(d, tag);
        break;
    case 297:
        *va_arg(ap, uint16_t*) = d.pageNumber[0];
        *va_arg(ap, uint16_t*) = d.pageNumber[1];
        break;
    case 269:
    case 270:
    case 271:
    case 272:
    case 285:
    case 305:
    case 306:
    case 315:
    case 316: {
        const std::vector<char>& f = *textField(d, tag);
        *va_arg(ap, const char**) = f.empty() ? nullptr : f.data();
        break;
    }
    case 273:
        *va_arg(ap, const uint32_t**) = d.stripOffsets.data();
        break;
    case 279:
        *va_arg(ap, const uint32_t**) = d.stripByteCounts.data();
        break;
    case 291: {
        // Response and colour tables are copied out, not lent: the caller's array must have room
        // for every stored entry.
        uint16_t* out = va_arg(ap, uint16_t*);
        std::copy(d.grayResponseCurve.begin(), d.grayResponseCurve.end(), out);
        break;
    }
    case 301:
    case 320: {
        const std::array<std::vector<uint16_t>, 3>& t =
            tag == 301 ? d.colorResponseCurve : d.colorMap;
        for (const auto& table : t) {
            uint16_t* out = va_arg(ap, uint16_t*);
            std::copy(table.begin(), table.end(), out);
        }
        break;
    }
    case 34361:
    case 34362: {
        const std::vector<uint8_t>& b = tag == 34361 ? d.mmHeader : d.mmStamp;
        *va_arg(ap, const uint8_t**) = b.empty() ? nullptr : b.data();
        break;
    }
    case 34363:
    case 34386: {
        const std::vector<uint8_t>& b = tag == 34363 ? d.mmExtra : d.mmUserDefinedBlock;
        *va_arg(ap, const uint8_t**) = b.empty() ? nullptr : b.data();
        *va_arg(ap, uint32_t*) = static_cast<uint32_t>(b.size());
        break;
    }
    default:
        result = 0;
        break;
    }
    va_end(ap);
    return result;
}

} // namespace imgio
