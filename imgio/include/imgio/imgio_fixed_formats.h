/* Fenestra, Kontron, Micro Voxel and BioRad PIC files. */
#ifndef IMGIO_IMGIO_FIXED_FORMATS_H
#define IMGIO_IMGIO_FIXED_FORMATS_H

#include "imgio/imgio.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
