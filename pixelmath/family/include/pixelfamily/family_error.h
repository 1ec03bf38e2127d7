// The one failure the pixel-type class family raises: its text is the
// message the user sees. Callers at a library's exports catch it.
#pragma once

#include <stdexcept>

namespace pixelfamily {

class FamilyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A plane that has no data block, or whose block could not be locked.
inline constexpr const char* kNoPlaneText = "Error getting data start address!";
// A division by a constant zero.
inline constexpr const char* kDivideByZeroText = "Attempting to divide by zero!";

} // namespace pixelfamily
