#include "core/integrity/record_checksums.h"

#include "core/value/value_chars.h"

namespace slidebank {

namespace {

constexpr const char* kWaitCaption = "Database Signature";

std::int64_t ProgressStep(std::int64_t count) {
    std::int64_t step = count / 100;
    return step > 0 ? step : 1;
}

} // namespace

std::vector<std::string> SplitFieldList(std::string_view fields) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (true) {
        std::size_t end = fields.find(';', start);
        names.emplace_back(fields.substr(start, end - start));
        if (end == std::string_view::npos)
            return names;
        start = end + 1;
    }
}

bool RecordChecksumChars(DataHashAlgorithm& hash, const std::vector<Variant>& values,
                         char (&checksum)[32], char decimalSeparator) {
    // Each value enters as its text would; a null adds no bytes but, like
    // an empty text, still starts the digest.
    hash.DestroyHash();
    if (!values.empty() && !hash.EnsureHash())
        return false;
    bool added = true;
    for (const auto& v : values) {
        VariantChars(v, decimalSeparator, [&](std::string_view text) {
            if (added)
                added = hash.AddText(text);
        });
        if (!added)
            break;
    }
    return hash.GetHashChars(checksum);
}

std::string RecordChecksum(DataHashAlgorithm& hash, const std::vector<Variant>& values,
                           char decimalSeparator) {
    char checksum[32];
    if (!RecordChecksumChars(hash, values, checksum, decimalSeparator))
        return {};
    return std::string(checksum, sizeof checksum);
}

bool ComputeTableChecksums(ChecksumTable& table, const std::string& tableName,
                           std::string_view fieldList, ChecksumProgress* progress,
                           DataHashAlgorithm& hash, std::vector<RecordChecksumEntry>& out) {
    out.clear();
    std::int64_t n = table.RecordCount();
    if (n < 1)
        return true;
    if (progress) {
        progress->Display(kWaitCaption,
                          "Calculating record checksums for " + tableName + " table.");
        progress->SetPosition(0);
    }
    auto fields = SplitFieldList(fieldList);
    for (const auto& f : fields)
        if (!table.HasField(f))
            return false;
    std::int64_t step = ProgressStep(n);
    bool walked = table.ForEachRecord(fields, [&](std::int64_t id, const std::vector<Variant>& v) {
        if (progress)
            progress->SetPosition(int(std::int64_t(out.size()) / step));
        out.push_back({id, RecordChecksum(hash, v)});
        return true;
    });
    if (!walked || std::int64_t(out.size()) != n) {
        out.clear();
        return false;
    }
    return true;
}

bool ReadTableChecksums(ChecksumTable& table, std::string_view checksumField,
                        std::vector<std::string>& out) {
    out.clear();
    std::string field(checksumField);
    if (!table.HasField(field))
        return false;
    return table.ForEachRecord({field}, [&](std::int64_t, const std::vector<Variant>& v) {
        out.push_back(v.empty() ? std::string() : VariantToText(v.front()));
        return true;
    });
}

bool VerifyTableChecksums(ChecksumTable* table, const std::string& tableName,
                          std::string_view fieldList, ChecksumProgress* progress,
                          DataHashAlgorithm& hash, std::string_view checksumField) {
    std::vector<std::string> stored;
    if (!table || !ReadTableChecksums(*table, checksumField, stored))
        return false;
    // The computed list is compared as it is made, record by record, with
    // the same outcome as comparing two whole lists: a walk that cannot
    // give one checksum per record yields no list at all.
    const std::int64_t n = table->RecordCount();
    if (n < 1)
        return stored.empty();
    if (progress) {
        progress->Display(kWaitCaption,
                          "Calculating record checksums for " + tableName + " table.");
        progress->SetPosition(0);
    }
    auto fields = SplitFieldList(fieldList);
    for (const auto& f : fields)
        if (!table->HasField(f))
            return stored.empty();
    const std::int64_t step = ProgressStep(n);
    std::int64_t count = 0;
    bool same = true;
    bool walked = table->ForEachRecord(fields, [&](std::int64_t, const std::vector<Variant>& v) {
        if (progress)
            progress->SetPosition(int(count / step));
        char checksum[32];
        const std::string_view computed = RecordChecksumChars(hash, v, checksum)
                                              ? std::string_view(checksum, sizeof checksum)
                                              : std::string_view();
        if (same && (std::size_t(count) >= stored.size() || stored[std::size_t(count)] != computed))
            same = false;
        ++count;
        return true;
    });
    if (!walked || count != n)
        return stored.empty();
    return same && std::size_t(count) == stored.size();
}

bool UpdateTableChecksums(ChecksumTable* table, const std::string& tableName,
                          std::string_view fieldList, ChecksumProgress* progress,
                          DataHashAlgorithm& hash, std::string_view checksumField) {
    std::string field(checksumField);
    if (!table || !table->HasField(field))
        return false;
    std::vector<RecordChecksumEntry> computed;
    if (!ComputeTableChecksums(*table, tableName, fieldList, progress, hash, computed))
        return false;
    for (const auto& entry : computed)
        if (entry.checksum.empty())
            return false; // no digest: keep the stored checksums rather than blank them
    if (computed.empty())
        return true;
    if (progress) {
        progress->Display(kWaitCaption, "Updating record checksums for " + tableName + " table.");
        progress->SetPosition(0);
    }
    std::int64_t step = ProgressStep(std::int64_t(computed.size()));
    for (std::size_t i = 0; i < computed.size(); ++i) {
        if (progress)
            progress->SetPosition(int(std::int64_t(i) / step));
        if (!table->WriteField(computed[i].recordId, field, computed[i].checksum))
            return false;
    }
    return true;
}

namespace {

using TableStep = bool (*)(ChecksumTable*, const std::string&, std::string_view, ChecksumProgress*,
                           DataHashAlgorithm&, std::string_view);

// Runs one table step over every checksummed table, naming those it fails on.
RecordChecksumResult ForEachChecksummedTable(ChecksumDatabase& database, DataHashAlgorithm& hash,
                                             ChecksumProgress* progress, TableStep step) {
    RecordChecksumResult result;
    for (const auto& t : kChecksummedTables) {
        std::string name(t.table);
        if (!step(database.FindOpenTable(name), name, t.fields, progress, hash, kChecksumFieldName))
            result.failedTables.push_back(name);
    }
    result.ok = result.failedTables.empty();
    return result;
}

} // namespace

RecordChecksumResult VerifyRecordChecksums(ChecksumDatabase& database, DataHashAlgorithm& hash,
                                           ChecksumProgress* progress) {
    return ForEachChecksummedTable(database, hash, progress, VerifyTableChecksums);
}

RecordChecksumResult UpdateRecordChecksums(ChecksumDatabase& database, DataHashAlgorithm& hash,
                                           ChecksumProgress* progress) {
    return ForEachChecksummedTable(database, hash, progress, UpdateTableChecksums);
}

} // namespace slidebank
