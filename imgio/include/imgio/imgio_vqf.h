/* VQF camera files. */
#ifndef IMGIO_IMGIO_VQF_H
#define IMGIO_IMGIO_VQF_H

#include "imgio/imgio.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
