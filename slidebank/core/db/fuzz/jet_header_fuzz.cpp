// The first page of a database file from outside: its kind, the Jet password
// in its header and the content length an SQLite header states.
#include <cstdint>
#include <cstdlib>

#include "core/db/db_error.h"
#include "core/db/file_kind.h"
#include "testsupport/fuzz_memfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace slidebank::db;
    const testsupport::FuzzMemFile file(data, size);
    const FileKind kind = DetectFileKind(file.path());
    if ((kind == FileKind::Unreadable) != (size == 0))
        std::abort();
    try {
        ReadJetPassword(file.path());
    } catch (const DbError&) {
        if (kind == FileKind::Jet3 || kind == FileKind::Jet4) {
            if (size >= 0x100)
                std::abort();
        }
    }
    SqliteContentLength(file.path());
    return 0;
}
