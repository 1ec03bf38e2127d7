// Record checksums: verifying and rewriting the CHECKSUM field of every
// record of the checksummed tables. The routines see a table only through
// ChecksumTable, so that any database engine can offer its tables to them,
// and report progress through ChecksumProgress (a wait window).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/integrity/data_hash_algorithm.h"
#include "core/integrity/record_checksum_fields.h"
#include "core/value/value_chars.h"
#include "core/value/variant.h"

namespace slidebank {

// One table of an open database as the checksum routines walk it.
class ChecksumTable {
public:
    virtual ~ChecksumTable() = default;

    // True when the table has a field of exactly that name.
    virtual bool HasField(const std::string& name) const = 0;
    virtual std::int64_t RecordCount() = 0;

    // Visits every record in table order (the same order on every walk),
    // handing `visit` the record's identity and the values of `fields`, in
    // that order. `visit` returns false to stop the walk. False when the
    // walk could not be made.
    using Visitor = std::function<bool(std::int64_t recordId, const std::vector<Variant>& values)>;
    virtual bool ForEachRecord(const std::vector<std::string>& fields, const Visitor& visit) = 0;

    // The same walk handing over each value's text (VariantToText with the
    // given decimal separator) instead of the value; the texts live until
    // `visit` returns. Tables that can give the texts without building
    // values override it: verifying walks millions of values.
    using TextsVisitor = std::function<bool(std::int64_t recordId, const std::string_view* texts)>;
    virtual bool ForEachRecordTexts(const std::vector<std::string>& fields, char decimalSeparator,
                                    const TextsVisitor& visit);

    // The same walk handing over each value as a cell (ValueCell), whose
    // text CellChars writes; the cells' texts live until `visit` returns.
    // Verifying hands the cells to other threads, which write the texts.
    using CellsVisitor = std::function<bool(std::int64_t recordId, const ValueCell* cells)>;
    virtual bool ForEachRecordCells(const std::vector<std::string>& fields,
                                    const CellsVisitor& visit);

    // Sets `field` of the record with that identity to `text`; false when
    // the record is gone or the write failed.
    virtual bool WriteField(std::int64_t recordId, const std::string& field,
                            const std::string& text) = 0;

    // A run of consecutive records of the table, read through a connection
    // of its own, so that several runs can be walked at once on other
    // threads.
    class Run {
    public:
        virtual ~Run() = default;
        // As ForEachRecordTexts, over the run's records.
        virtual bool ForEachRecordTexts(char decimalSeparator, const TextsVisitor& visit) = 0;
        // Each record of the run as its digest takes it: the texts of its
        // first `checksummed` values joined as RecordText joins them, and
        // the text of the value after them (the stored checksum). Both live
        // until `visit` returns. Runs that can write the texts straight
        // into one buffer override it; this one joins ForEachRecordTexts'.
        using RecordVisitor = std::function<bool(std::int64_t recordId, std::string_view bytes,
                                                 std::string_view stored)>;
        virtual bool ForEachRecordBytes(std::size_t checksummed, char decimalSeparator,
                                        const RecordVisitor& visit);
    };
    // The records a walk of `fields` visits, split into at most `runs` runs
    // that hold them one after the other, in table order. Empty when the
    // table cannot be split (the one walk then serves).
    virtual std::vector<std::unique_ptr<Run>> SplitIntoRuns(const std::vector<std::string>& fields,
                                                            std::size_t runs);
};

// The open tables of one database, found by exact name; null when a table is
// missing or not open.
class ChecksumDatabase {
public:
    virtual ~ChecksumDatabase() = default;
    virtual ChecksumTable* FindOpenTable(const std::string& name) = 0;
};

// A wait window with a progress bar. Positions run from 0 to about 100.
class ChecksumProgress {
public:
    virtual ~ChecksumProgress() = default;
    virtual void Display(const std::string& caption, const std::string& message) = 0;
    virtual void SetPosition(int position) = 0;
};

// The checksum of one record from the values of its listed fields, in list
// order: each value's text (VariantToText with the given decimal
// separator) joined without separators and digested. Empty without a
// provider.
std::string RecordChecksum(DataHashAlgorithm& hash, const std::vector<Variant>& values,
                           char decimalSeparator = '.');
// The checksum of one record from its field texts, in list order; false,
// with nothing written, without a provider.
bool RecordChecksumOfTexts(DataHashAlgorithm& hash, const std::string_view* texts,
                           std::size_t count, char (&checksum)[32]);

// One computed checksum and the record it belongs to.
struct RecordChecksumEntry {
    std::int64_t recordId = 0;
    std::string checksum;
};

// Checksums of every record in table order. True when `out` holds one per
// record; false (out empty) when the table lacks a listed field while it
// holds records, or the walk failed.
bool ComputeTableChecksums(ChecksumTable& table, const std::string& tableName,
                           std::string_view fieldList, ChecksumProgress* progress,
                           DataHashAlgorithm& hash, std::vector<RecordChecksumEntry>& out);

// The stored checksum texts in table order; false when the table has no
// such field or the walk failed.
bool ReadTableChecksums(ChecksumTable& table, std::string_view checksumField,
                        std::vector<std::string>& out);

// True when every stored checksum equals the computed one, as exact,
// case-sensitive texts, record by record. Checksums are computed with "."
// and ":"; a record that differs so is checked once more with the decimal
// and time separators of the user's locale, as files written under such a
// locale hold them. A table that is null (missing or not open) fails.
bool VerifyTableChecksums(ChecksumTable* table, const std::string& tableName,
                          std::string_view fieldList, ChecksumProgress* progress,
                          DataHashAlgorithm& hash, std::string_view checksumField);

// Computes every record's checksum and writes it into that same record.
// Nothing is written unless every checksum could be computed; false when
// computing or any write failed. Callers run it inside one transaction and
// roll back on false.
bool UpdateTableChecksums(ChecksumTable* table, const std::string& tableName,
                          std::string_view fieldList, ChecksumProgress* progress,
                          DataHashAlgorithm& hash, std::string_view checksumField);

struct RecordChecksumResult {
    bool ok = false;
    std::vector<std::string> failedTables; // in checking order
};

// Verifies DATA, SETUP, DATA_AUDIT and SYSTEM_AUDIT.
RecordChecksumResult VerifyRecordChecksums(ChecksumDatabase& database, DataHashAlgorithm& hash,
                                           ChecksumProgress* progress);

// Updates the checksums of the four tables; true only when all four were
// computed and written.
RecordChecksumResult UpdateRecordChecksums(ChecksumDatabase& database, DataHashAlgorithm& hash,
                                           ChecksumProgress* progress);

} // namespace slidebank
