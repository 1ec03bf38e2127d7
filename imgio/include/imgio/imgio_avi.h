/* AVI files and the frame-rate form. */
#ifndef IMGIO_IMGIO_AVI_H
#define IMGIO_IMGIO_AVI_H

#include "imgio/imgio.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
