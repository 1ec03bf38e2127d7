// The one error of the measuring engine: its text is the message the host
// receives through the progress message callback.
#pragma once

#include <stdexcept>

namespace cellmetrics {

class PsaError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace cellmetrics
