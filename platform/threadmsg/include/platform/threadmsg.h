// Message queues of threads that have no window: a thread makes its queue,
// other threads post to it by thread id, and it takes the messages in the
// order posted, blocking with a time-out while none is there.
//
//   platform::CreateThreadMessageQueue();          // on the receiving thread
//   ... PostThreadMessage(id, message, w, l) ...    // from any thread
//   auto m = platform::TakeThreadMessage(first, last, 2000);
//
// A message posted before the queue exists fails (FALSE), as it does for a
// thread whose queue was destroyed; the poster keeps ownership of whatever
// its parameters point to in that case.
#pragma once

#include "platform/platform_export.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/wintypes.h"

namespace TARVINE_PLATFORM_EXPORT platform {

struct ThreadMessage {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// The kernel's id of the calling thread.
DWORD CurrentThreadId();

// Makes the calling thread's queue (once; a second call keeps the first).
void CreateThreadMessageQueue();
// Removes the calling thread's queue and hands back what was still pending,
// so the owner can release what the messages carry.
std::vector<ThreadMessage> DestroyThreadMessageQueue();

// Takes the oldest pending message whose id lies in [first, last] (both 0:
// any id), waiting at most timeoutMs (negative: without limit). Nothing when
// the time ran out, the queue was woken (WakeThreadMessageQueue) or the
// calling thread has no queue. Messages outside the range stay queued.
std::optional<ThreadMessage> TakeThreadMessage(UINT first, UINT last, int64_t timeoutMs);

// Ends the current wait of the queue's thread without a message (the next
// wait returns at once when no wait is under way). FALSE without a queue.
BOOL WakeThreadMessageQueue(DWORD thread);

} // namespace platform

// The desktop API's forms. PostThreadMessage queues the message to the
// thread's queue and returns at once: FALSE when the thread has no queue.
TARVINE_PLATFORM_EXPORT BOOL PostThreadMessage(DWORD thread, UINT message, WPARAM wParam,
                                               LPARAM lParam);
TARVINE_PLATFORM_EXPORT DWORD GetCurrentThreadId();
