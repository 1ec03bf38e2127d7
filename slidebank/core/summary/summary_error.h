// A refusal of the summary table: what() is the message to show under
// caption(), and nothing has been written when it is raised.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace slidebank {

inline constexpr const char* kCreateSummaryCaption = "Create Summary";

class SummaryError : public std::runtime_error {
public:
    explicit SummaryError(const std::string& message, std::string caption = kCreateSummaryCaption)
        : std::runtime_error(message), caption_(std::move(caption)) {}
    const std::string& caption() const { return caption_; }

private:
    std::string caption_;
};

} // namespace slidebank
