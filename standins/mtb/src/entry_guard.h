// Every entry point answers through Answer: the call is noted in the call
// log, and nothing thrown inside may cross into the caller, which is C.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "standin_config.h"

namespace mtbstandin {

inline constexpr std::int32_t kDone = 0;
inline constexpr std::int32_t kFailed = -1;

// The numbers of a call as the call log writes them.
std::string CallArguments(std::initializer_list<double> arguments);

template <class F>
std::int32_t Answer(std::string_view entryPoint, std::initializer_list<double> arguments,
                    F&& body) noexcept {
    try {
        LogCall(entryPoint, CallArguments(arguments));
        return body();
    } catch (...) {
        return kFailed;
    }
}

} // namespace mtbstandin
