// What the road tells the user when a file's signature failed. A failed
// signature is always reported: the record checksums are checked on the
// tables the file has, and the question says which checksummed tables are
// missing (their records could not be checked) and whether every record
// that could be checked matched.
#pragma once

#include <string>
#include <vector>

#include "core/integrity/record_checksums.h"

namespace slidebank {

struct RecordCheckFindings {
    std::vector<std::string> missingTables; // checksummed tables the file lacks, in checking order
    bool recordsDiffer = false;             // a record of a table the file has differs
};

RecordCheckFindings CheckRecordsAfterFailedSignature(ChecksumDatabase& database,
                                                     DataHashAlgorithm& hash,
                                                     ChecksumProgress* progress);

// "This database may have been tampered with since signature verifications
// have failed. Open anyway?", with a sentence for each missing table and,
// when no record differed, one saying so, before the question.
std::string FailedSignatureQuestion(const RecordCheckFindings& findings);

} // namespace slidebank
