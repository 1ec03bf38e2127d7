// The one exception type of the engine layer: a failed engine call, a
// refused password, a missing table or field, a file that cannot be read.
#pragma once

#include <stdexcept>
#include <string>

namespace slidebank::db {

class DbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace slidebank::db
