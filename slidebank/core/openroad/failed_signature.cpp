/*
 * Checks record checksums after a signature failure and turns the findings into the question for
 * the user. Absent tables are kept apart from tables whose records differ, so the question can
 * name them separately.
 */
#include "core/openroad/failed_signature.h"

#include <algorithm>

#include "core/integrity/record_checksum_fields.h"

namespace slidebank {

RecordCheckFindings CheckRecordsAfterFailedSignature(ChecksumDatabase& database,
                                                     DataHashAlgorithm& hash,
                                                     ChecksumProgress* progress) {
    RecordCheckFindings findings;
    for (const auto& t : kChecksummedTables) {
        const std::string name(t.table);
        if (database.FindOpenTable(name) == nullptr)
            findings.missingTables.push_back(name);
    }
    const RecordChecksumResult result = VerifyRecordChecksums(database, hash, progress);
    const auto& missing = findings.missingTables;
    // A failed table that is also missing does not count as differing: if the only failed table is
    // absent, recordsDiffer stays false and the table is reported as missing instead.
    findings.recordsDiffer = std::any_of(
        result.failedTables.begin(), result.failedTables.end(), [&](const std::string& table) {
            return std::find(missing.begin(), missing.end(), table) == missing.end();
        });
    return findings;
}

std::string FailedSignatureQuestion(const RecordCheckFindings& findings) {
    std::string text =
        "This database may have been tampered with since signature verifications have failed.";
    for (const auto& table : findings.missingTables)
        text += " The table '" + table + "' is missing: its records cannot be checked.";
    // When records do differ, no sentence says so; the reassuring one is simply left out.
    if (!findings.recordsDiffer)
        text += " Every record checksum that could be checked matches.";
    return text + " Open anyway?";
}

} // namespace slidebank
