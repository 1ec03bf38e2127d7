// What the codecs share: row finishing (byte order, predictor) and the
// set-up functions of the codec table.
#pragma once

#include "tiff_engine.h"

namespace imgio {

// In a swapped file, 16-bit samples are byte-swapped and 32-bit samples
// reversed; false when the row length does not fit the sample size.
bool swapRowSamples(const TifHandle& h, uint8_t* row, uint32_t n);

// Horizontal differencing of 8-bit (kind 2) or 16-bit (kind 4) values.
void applyPredictor(int kind, uint16_t stride, uint8_t* row, uint32_t n);
void undoPredictor(int kind, uint16_t stride, uint8_t* row, uint32_t n);
// The predictor kind and stride of the directory; false when the
// combination has no differencing of its own.
bool predictorSetup(const TifHandle& h, int& kind, uint16_t& stride);

// Bit i of the result is bit 7 - i of the byte (fill order 2).
uint8_t tifReversedBits(uint8_t b);

int setupNone(TifHandle& h);
int setupLzw(TifHandle& h);
int setupPackBits(TifHandle& h);

} // namespace imgio
