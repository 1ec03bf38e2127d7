/* File series (Multi-Load) and wavelength, time and Z series import. */
#ifndef IMGIO_IMGIO_SERIES_H
#define IMGIO_IMGIO_SERIES_H

#include "imgio/imgio.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
