/* Zeiss LSM and MetaMorph STK files. */
#ifndef IMGIO_IMGIO_LSM_STK_H
#define IMGIO_IMGIO_LSM_STK_H

#include "imgio/imgio.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
