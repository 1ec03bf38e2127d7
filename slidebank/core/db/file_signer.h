// What the engine layer needs of the file signature utility: signing a file
// once the database is written back.
#pragma once

#include <string>

namespace slidebank::db {

class FileSigner {
public:
    virtual ~FileSigner() = default;
    // Appends (or replaces) the signature trailer; false when that failed
    // (the signer reports the failure to the user itself).
    virtual bool SignFile(const std::string& path) = 0;
};

} // namespace slidebank::db
