/* The open road: file record, dialogs, format identification, reads and the header probe. */
#ifndef IMGIO_IMGIO_OPEN_H
#define IMGIO_IMGIO_OPEN_H

#include "imgio/imgio.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
