/* The save road: writes by save type, pretests, the single-file size limit and split saves. */
#ifndef IMGIO_IMGIO_SAVE_H
#define IMGIO_IMGIO_SAVE_H

#include "imgio/imgio.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
