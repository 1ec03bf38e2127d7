/*
 * Allocates the zeroed histogram tables and wraps the named mutex in a scoped lock. The buffer
 * accessors take no lock themselves, so a caller holds a MutexLock on mutex() while using the
 * tables.
 */
#include "histogram_container.h"

namespace tonescale {

namespace {

constexpr std::int64_t kGuardWaitMs = 1000;

} // namespace

MutexLock::MutexLock(platform::ipc::NamedMutex* mutex) : mutex_(mutex) {
    if (mutex_ == nullptr)
        return;
    switch (mutex_->lock(kGuardWaitMs)) {
    case platform::ipc::LockResult::Acquired:
    case platform::ipc::LockResult::Abandoned:
        return;
    case platform::ipc::LockResult::TimedOut:
        throw MutexError("error WAIT_TIMEOUT mutex");
    case platform::ipc::LockResult::Failed:
        break;
    }
    // Throwing from the constructor means the destructor never runs, so a mutex that was not
    // obtained is not unlocked.
    throw MutexError("error WAIT_FAILED mutex");
}

MutexLock::~MutexLock() {
    if (mutex_ != nullptr)
        mutex_->unlock();
}

HistogramContainer::HistogramContainer()
    : colour_(3 * kBins, 0), channels_(kChannelBuffers * kBins, 0),
      mutex_(platform::ipc::NamedMutex::open("HistoGramContainer")) {}

std::uint32_t* HistogramContainer::ChannelBuffer(int index) {
    if (index < 0 || index >= kChannelBuffers)
        index = 0;
    return channels_.data() + std::size_t(index) * kBins;
}

} // namespace tonescale
