// libquotient.so: ratio images. The host first calls NDR_RatioOptions, whose
// modal "Ratio" dialog leaves the chosen ratio source in the library; then
// NDR_GetRatioMacro records it as one macro line and NDR_RatioImage makes
// the ratio image. The dialogs and the source live as long as the library.
//
// The five dialog objects are exported as data; all are null until the
// first NDR_RatioOptions. (On the desktop system these names carry the
// compiler's leading underscore; here they are exported as they stand.)
#pragma once

#include "imagestore/imagestore.h"
#include "platform/wintypes.h"

#ifndef QUOTIENT_EXPORT
#define QUOTIENT_EXPORT
#endif

/* The dialog classes are opaque to a host: C sees incomplete structs. */
#ifdef __cplusplus
namespace quotient {
class Tfrm_Ratio;
class Tfrm_ImageSelection;
class Tfrm_RatioSource;
class Tfrm_RatioBackground;
class Tfrm_RatioMask;
} // namespace quotient
#define QUOTIENT_FORM(name) quotient::name
extern "C" {
#else
#include <stdbool.h>
#define QUOTIENT_FORM(name) struct name
#endif

QUOTIENT_EXPORT extern QUOTIENT_FORM(Tfrm_Ratio) * frm_Ratio;
QUOTIENT_EXPORT extern QUOTIENT_FORM(Tfrm_ImageSelection) * frm_ImageSelection;
QUOTIENT_EXPORT extern QUOTIENT_FORM(Tfrm_RatioSource) * frm_RatioSource;
QUOTIENT_EXPORT extern QUOTIENT_FORM(Tfrm_RatioBackground) * frm_RatioBackground;
QUOTIENT_EXPORT extern QUOTIENT_FORM(Tfrm_RatioMask) * frm_RatioMask;

// Shows the Ratio dialog placed after `window` (any registered window, or 0)
// and returns true when it was closed with Ok. Creates the dialogs on the
// first call. Returns false, showing nothing, when `image` is not an image
// of the store; the image serves this check only.
QUOTIENT_EXPORT bool NDR_RatioOptions(HWND window, MM_IMAGE_HANDLE image);

// The ratio source as a macro line ending in "\r\n", in a buffer of 1024
// characters that the next call overwrites; names too long for it are cut.
// Empty before the first NDR_RatioOptions and for an unknown mode.
QUOTIENT_EXPORT const char* NDR_GetRatioMacro(void);

// The ratio image of the current source, which the caller owns; 0 when none
// was made (also before the first NDR_RatioOptions).
QUOTIENT_EXPORT MM_IMAGE_HANDLE NDR_RatioImage(void);

#ifdef __cplusplus
} // extern "C"
#endif
