#include "forms/FontConfigAhead.h"

#include <fontconfig/fontconfig.h>

#include <memory>

namespace {

// The promise of a read configuration, kept by the job: when the thread
// cannot be started the job is dropped with it, which leaves the future
// ready, so that nobody waits for a reader that never ran.
std::shared_ptr<std::promise<void>> MakeReadPromise(std::shared_future<void>& read) {
    auto promise = std::make_shared<std::promise<void>>();
    read = promise->get_future().share();
    return promise;
}

} // namespace

FontConfigAhead::FontConfigAhead(void (*then)())
    : thread_([read = MakeReadPromise(read_), then] {
          FcInit();
          read->set_value();
          if (then)
              then();
      }) {}

void FontConfigAhead::AwaitConfiguration() const {
    read_.wait();
}
