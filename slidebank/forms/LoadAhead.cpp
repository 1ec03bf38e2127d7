#include "forms/LoadAhead.h"

#include <system_error>

LoadAhead::LoadAhead(void (*job)()) {
    try {
        thread_ = std::thread(job);
    } catch (const std::system_error&) {
    }
}

LoadAhead::~LoadAhead() {
    if (thread_.joinable())
        thread_.join();
}
