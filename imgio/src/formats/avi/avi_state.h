// The AVI stream layer's state, one per process and shared by the reader
// and every writer (only one AVI operation runs at a time), and the calls
// the AVI units share: the frame-rate rule, the frame builder and the
// reader's open and close.
#pragma once

#include "platform/avifile.h"
#include "platform/global_memory.h"

#include "imagestore/imagestore.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace imgio {

struct AVI_STATE {
    PAVIFILE file = nullptr;
    PAVISTREAM stream = nullptr;           // written: uncompressed; read: first video stream
    PAVISTREAM compressedStream = nullptr; // frames and the format go here
    PGETFRAME frameGetter = nullptr;
    HRESULT lastResult = 0;
    // Frames per second after scaling, and its divisor; kept from one
    // write to the next, as are the compression options.
    double rate = 20.0;
    uint32_t scale = 1;
    AVICOMPRESSOPTIONS options{};
    HGLOBAL formatBlock = 0; // the reader's copy of the stream format
};

AVI_STATE& aviState();

// The text a frame rate is shown in (and that the rate rule scales until it
// has no decimal point): 15 significant digits, no trailing zeros.
std::string frameRateText(double framesPerSecond);

struct StreamRate {
    double rate;    // framesPerSecond x scale
    uint32_t scale; // a power of ten
};
// The stream's rate and scale: the rate times 10 until its text has no
// decimal point (29.97 gives 2997 / 100). Nothing for rates that are not
// positive numbers, whose text is in exponent form or has more than nine
// decimals, or whose scaled rate does not fit 32 bits.
std::optional<StreamRate> streamRateOf(double framesPerSecond);

// Shows the frame-rate form modally; the accepted rate, or nothing when the
// user cancelled or no form can be shown (no application object).
std::optional<double> askAviFrameRate();

// Bits per pixel of an image's frames (8, 24 or 32); 0 for a pixel type
// that is not written.
int aviFrameBits(int32_t type);
// Bytes of a frame row: width x bits / 8 padded to 4 bytes.
uint64_t aviFrameStride(uint32_t width, int bits);

// The frame of the plane at the position written into `frame`
// (aviFrameStride x height bytes); false when the plane cannot be read or a
// grey image has no map table. The rows of a large plane are shared among
// the row-band pool's threads: `threads` 0 chooses by the plane's size, 1
// keeps the caller's thread alone.
bool fillAviFrame(MM_IMAGE_HANDLE image, const MM_VECTOR& position, uint8_t* frame,
                  unsigned threads = 0);
// The frame of the plane at the position in a movable block the caller
// frees: rows bottom-up, padded to 4 bytes; 0 on failure.
HGLOBAL BuildAviFrame(MM_IMAGE_HANDLE image, const MM_VECTOR* position, unsigned threads = 0);

// The reader's side of the stream layer: 2 opened (the frame count out), 0
// on failure with lastResult set; and 2 closed, 0 when the frame getter does
// not close.
int ReadAviOpen(const char* path, int32_t* frameCount);
int ReadAviClose();

// The open stream's frame geometry after ReadAviOpen: frames of 1, 4 and 8
// bits give 8-bit grey planes, the others blue, green, red; grey streams
// carry the colour table entries the format holds (256 at most).
struct AviGeometry {
    uint32_t width = 0, height = 0;
    int bits = 0;
    bool grey = false;
    bool topDown = false; // the file's rows run from the top (a negative biHeight)
    size_t rowBytes = 0;  // of a plane row
    std::vector<RGBQUAD> table;
};
AviGeometry aviOpenGeometry();
// Frame `index` of the open stream into a plane of the geometry, top row
// first; false when the frame getter does not deliver it whole, as the
// geometry says.
bool aviReadFrame(int32_t index, const AviGeometry& g, uint8_t* plane);

// The GetAVIError text of a result, empty for one not in its table.
std::string aviErrorText(HRESULT result);

MM_IMAGE_HANDLE ReadAVI(const char* path);
int32_t PretestWriteNDAVI(const char* path, MM_IMAGE_HANDLE image, MM_NDROI* region,
                          int32_t lutDim);

} // namespace imgio
