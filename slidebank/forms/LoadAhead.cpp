/*
 * Holds one std::thread, which stays non-joinable when starting it throws, so the destructor then
 * skips the join.
 */
#include "forms/LoadAhead.h"

#include <system_error>
#include <utility>

LoadAhead::LoadAhead(std::function<void()> job) {
    try {
        thread_ = std::thread(std::move(job));
    } catch (const std::system_error&) {
    }
}

LoadAhead::~LoadAhead() {
    if (thread_.joinable())
        thread_.join();
}
