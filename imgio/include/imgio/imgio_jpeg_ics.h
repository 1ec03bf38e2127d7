/* JPEG and Image Cytometry Standard files. */
#ifndef IMGIO_IMGIO_JPEG_ICS_H
#define IMGIO_IMGIO_JPEG_ICS_H

#include "imgio/imgio.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
