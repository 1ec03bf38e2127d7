/* Windows bitmaps, Targa and Olympus GB200 files. */
#ifndef IMGIO_IMGIO_BITMAP_FORMATS_H
#define IMGIO_IMGIO_BITMAP_FORMATS_H

#include "imgio/imgio.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
