#include "core/integrity/record_checksums.h"

#include <algorithm>

#include "core/integrity/checksum_comparer.h"
#include "core/integrity/record_text.h"
#include "core/integrity/run_verifier.h"
#include "core/value/value_chars.h"
#include "processors/usable_processors.h"
#include "textfile/format_settings.h"

namespace slidebank {

namespace {

constexpr const char* kWaitCaption = "Database Signature";

std::int64_t ProgressStep(std::int64_t count) {
    std::int64_t step = count / 100;
    return step > 0 ? step : 1;
}

// Fewer records than this per run are walked faster by the one walk than
// the connections of several runs are opened.
constexpr std::int64_t kMinRecordsPerRun = 512;
// Runs per walking thread: a thread that finishes its run early takes the
// next one, so a processor that other work slows down holds up less of the
// table than a fixed share.
constexpr unsigned kRunsPerThread = 3;
constexpr unsigned kMaxThreads = 8;

unsigned WalkingThreads() {
    return std::min(processors::UsableProcessors(), kMaxThreads);
}

// How many runs a table of n records is verified in; 1: the one walk (one
// processor, or a short table).
std::size_t RunsFor(std::int64_t n) {
    const unsigned threads = WalkingThreads();
    if (threads < 2)
        return 1;
    return std::size_t(
        std::clamp<std::int64_t>(n / kMinRecordsPerRun, 1, threads * kRunsPerThread));
}

// The verdict of a verifying walk of a table of n records: a list that
// could not be computed (no record seen) matches only the empty stored list.
bool VerifiedWalk(bool walked, bool differs, std::int64_t records, std::int64_t n, bool same) {
    if (!walked)
        return false;
    if (differs)
        return false; // known already: the rest of the table cannot mend it
    if (records != n)
        return records == 0;
    return same;
}

} // namespace

std::vector<std::unique_ptr<ChecksumTable::Run>>
ChecksumTable::SplitIntoRuns(const std::vector<std::string>&, std::size_t) {
    return {};
}

bool ChecksumTable::Run::ForEachRecordBytes(std::size_t checksummed, char decimalSeparator,
                                            const RecordVisitor& visit) {
    RecordText record;
    return ForEachRecordTexts(decimalSeparator,
                              [&](std::int64_t id, const std::string_view* texts) {
                                  record.Clear();
                                  for (std::size_t i = 0; i < checksummed; ++i)
                                      record.AppendText(texts[i]);
                                  return visit(id, record.Bytes(), texts[checksummed]);
                              });
}

bool ChecksumTable::ForEachRecordTexts(const std::vector<std::string>& fields,
                                       char decimalSeparator, const TextsVisitor& visit) {
    std::vector<std::string> texts(fields.size());
    std::vector<std::string_view> views(fields.size());
    return ForEachRecord(fields, [&](std::int64_t id, const std::vector<Variant>& values) {
        for (std::size_t i = 0; i < values.size() && i < texts.size(); ++i) {
            texts[i].clear();
            VariantChars(values[i], decimalSeparator,
                         [&](std::string_view piece) { texts[i].append(piece); });
            views[i] = texts[i];
        }
        return visit(id, views.data());
    });
}

bool ChecksumTable::ForEachRecordCells(const std::vector<std::string>& fields,
                                       const CellsVisitor& visit) {
    struct Buffer {
        char chars[kValueCharsMax];
    };
    std::vector<Buffer> buffers(fields.size());
    std::vector<ValueCell> cells(fields.size());
    return ForEachRecord(fields, [&](std::int64_t id, const std::vector<Variant>& values) {
        for (std::size_t i = 0; i < values.size() && i < cells.size(); ++i)
            cells[i] = VariantCell(values[i], buffers[i].chars);
        return visit(id, cells.data());
    });
}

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

bool RecordChecksumOfTexts(DataHashAlgorithm& hash, const std::string_view* texts,
                           std::size_t count, char (&checksum)[32]) {
    hash.DestroyHash();
    if (count > 0)
        hash.AddTexts(texts, count);
    return hash.GetHashChars(checksum);
}

std::string RecordChecksum(DataHashAlgorithm& hash, const std::vector<Variant>& values,
                           char decimalSeparator) {
    std::vector<std::string> texts(values.size());
    std::vector<std::string_view> views(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        VariantChars(values[i], decimalSeparator,
                     [&](std::string_view piece) { texts[i].append(piece); });
        views[i] = texts[i];
    }
    char checksum[32];
    if (!RecordChecksumOfTexts(hash, views.data(), views.size(), checksum))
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
    const std::size_t count = fields.size();
    bool walked =
        table.ForEachRecordTexts(fields, '.', [&](std::int64_t id, const std::string_view* texts) {
            if (progress)
                progress->SetPosition(int(std::int64_t(out.size()) / step));
            char checksum[32];
            out.push_back({id, RecordChecksumOfTexts(hash, texts, count, checksum)
                                   ? std::string(checksum, sizeof checksum)
                                   : std::string()});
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

namespace {

// The text of a value as it was written under the given separators: the
// decimal separator in numbers, the time separator in date-times.
void AppendText(std::string& out, const Variant& value,
                const textfile::FormatSettings& separators) {
    const std::size_t start = out.size();
    VariantChars(value, separators.decimalSeparator,
                 [&](std::string_view piece) { out.append(piece); });
    if (value.is<DateTime>() && out.size() - start >= 8) {
        // "... HH:NN:SS": the separators after the hour and the minute.
        out[out.size() - 6] = separators.timeSeparator;
        out[out.size() - 3] = separators.timeSeparator;
    }
}

// Checksums written by earlier versions under a locale with other
// separators (a decimal comma, a time separator "."): each record that
// does not match with "." and ":" is checked once more with the locale's.
// `fields` ends with the checksum field.
bool VerifyWithLocaleSeparators(ChecksumTable& table, const std::vector<std::string>& fields,
                                DataHashAlgorithm& hash, const textfile::FormatSettings& locale) {
    const std::size_t checksummed = fields.size() - 1;
    std::vector<std::string> texts(checksummed);
    std::vector<std::string_view> views(checksummed);
    const auto matches = [&](const std::vector<Variant>& values,
                             const textfile::FormatSettings& separators, std::string_view stored) {
        for (std::size_t i = 0; i < checksummed; ++i) {
            texts[i].clear();
            AppendText(texts[i], values[i], separators);
            views[i] = texts[i];
        }
        char checksum[32];
        const std::string_view computed =
            RecordChecksumOfTexts(hash, views.data(), checksummed, checksum)
                ? std::string_view(checksum, sizeof checksum)
                : std::string_view();
        return computed == stored;
    };
    const textfile::FormatSettings fixed;
    bool all = true;
    std::int64_t records = 0;
    const bool walked =
        table.ForEachRecord(fields, [&](std::int64_t, const std::vector<Variant>& values) {
            ++records;
            const std::string stored = VariantToText(values[checksummed]);
            all = matches(values, fixed, stored) || matches(values, locale, stored);
            return all;
        });
    return walked && all && records == table.RecordCount();
}

bool VerifyWithFixedSeparators(ChecksumTable* table, const std::string& tableName,
                               std::string_view fieldList, ChecksumProgress* progress,
                               DataHashAlgorithm& hash, std::string_view checksumField) {
    const std::string checksumName(checksumField);
    if (!table || !table->HasField(checksumName))
        return false;
    // The stored list against the computed one. A table whose computed list
    // cannot be made (no records, a listed field missing) matches only when
    // it stores nothing either.
    const auto storesNothing = [&] {
        std::vector<std::string> stored;
        return ReadTableChecksums(*table, checksumField, stored) && stored.empty();
    };
    const std::int64_t n = table->RecordCount();
    if (n < 1)
        return storesNothing();
    if (progress) {
        progress->Display(kWaitCaption,
                          "Calculating record checksums for " + tableName + " table.");
        progress->SetPosition(0);
    }
    auto fields = SplitFieldList(fieldList);
    for (const auto& f : fields)
        if (!table->HasField(f))
            return storesNothing();
    const std::size_t checksummed = fields.size();
    fields.push_back(checksumName);
    const std::int64_t step = ProgressStep(n);
    // Each record's stored checksum is read beside its fields. A long table
    // is split into runs walked at once; the caller's thread shows progress.
    if (const std::size_t runCount = RunsFor(n); runCount > 1) {
        auto runs = table->SplitIntoRuns(fields, runCount);
        if (!runs.empty()) {
            const RunsVerdict verdict = VerifyRuns(
                runs, checksummed, hash.HasProvider(), WalkingThreads(), [&](std::int64_t records) {
                    if (progress)
                        progress->SetPosition(int(std::min(records, n - 1) / step));
                });
            return VerifiedWalk(verdict.walked, verdict.differs, verdict.records, n, true);
        }
    }
    // Otherwise one walk on this thread, the digests made and compared on
    // worker threads while it goes on.
    ChecksumComparer comparer(checksummed, hash.HasProvider());
    std::int64_t records = 0;
    bool differs = false;
    const bool walked =
        table->ForEachRecordCells(fields, [&](std::int64_t, const ValueCell* cells) {
            if (progress)
                progress->SetPosition(int(records / step));
            ++records;
            differs = !comparer.Add(cells);
            return !differs;
        });
    const bool same = comparer.Finish();
    return VerifiedWalk(walked, differs, records, n, same);
}

} // namespace

bool VerifyTableChecksums(ChecksumTable* table, const std::string& tableName,
                          std::string_view fieldList, ChecksumProgress* progress,
                          DataHashAlgorithm& hash, std::string_view checksumField) {
    if (VerifyWithFixedSeparators(table, tableName, fieldList, progress, hash, checksumField))
        return true;
    const textfile::FormatSettings locale = textfile::CurrentFormatSettings();
    if (!table || (locale.decimalSeparator == '.' && locale.timeSeparator == ':'))
        return false;
    auto fields = SplitFieldList(fieldList);
    fields.emplace_back(checksumField);
    for (const auto& f : fields)
        if (!table->HasField(f))
            return false;
    return VerifyWithLocaleSeparators(*table, fields, hash, locale);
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
