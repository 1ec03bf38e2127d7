// The filter name table: 15 entries of 32 bytes, NUL-padded; entries 0 to
// 10 name the filters of OperationType, 11 to 14 are empty.
#pragma once

namespace smoothing {

inline constexpr int kOperationStrings = 15;
extern const char OperationString[kOperationStrings][32];

// The number of the first of entries 0 to 10 equal to name without regard
// to case; 11 when none is.
int FilterNumber(const char* name);

} // namespace smoothing
