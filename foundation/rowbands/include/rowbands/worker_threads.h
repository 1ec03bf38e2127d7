/* The worker threads of the imaging libraries: one pool per process that
 * splits the rows of large planes (display conversion, arithmetic, ratio,
 * stack and volume passes) over a few threads besides the caller's. Results
 * never depend on the number of threads, and progress, cancel and message
 * callbacks always run on the caller's thread.
 *
 * The cap counts the caller's thread: 1 keeps all work on the caller's
 * thread and the pool starts no thread at all; 0 means the default (the
 * processors the process may use, at most 8). The environment variable
 * TARVINE_WORKER_THREADS sets the cap when the pool is first used (read
 * once); TV_SetWorkerThreads changes it at any time. Threads the pool
 * started end when the library is unloaded, or when a lower cap leaves
 * them no work. */
#ifndef TARVINE_ROWBANDS_WORKER_THREADS_H
#define TARVINE_ROWBANDS_WORKER_THREADS_H

#include <stdint.h>

#ifndef TARVINE_ROWBANDS_EXPORT
#define TARVINE_ROWBANDS_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Sets the cap (0: the default, 1: the caller's thread only, above 8 taken
 * as 8); waits for a plane in progress. Returns the cap that was in force,
 * 0 for the default, or -1 for a negative argument (nothing changed). */
TARVINE_ROWBANDS_EXPORT int32_t TV_SetWorkerThreads(int32_t threads);

/* The threads a large plane is split over now, the caller's among them. */
TARVINE_ROWBANDS_EXPORT int32_t TV_GetWorkerThreads(void);

#ifdef __cplusplus
}
#endif

#endif
