/* Photometrics, Princeton SPE, MIF, user-defined raw and Visilog files. */
#ifndef IMGIO_IMGIO_CAMERA_FORMATS_H
#define IMGIO_IMGIO_CAMERA_FORMATS_H

#include "imgio/imgio.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
