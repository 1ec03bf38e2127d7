// The engine layer offered to the file signature utility and to the record
// checksum routines: the signer of written-back files, and each open table
// as a checksum table walked in table order and written by row identity.
#pragma once

#include "core/db/database_comp.h"
#include "core/db/file_signer.h"
#include "core/integrity/crypt_utility.h"
#include "core/integrity/record_checksums.h"

#include <memory>
#include <optional>

namespace slidebank::db {

class CryptFileSigner : public FileSigner {
public:
    explicit CryptFileSigner(TCryptUtility& utility) : utility_(utility) {}
    bool SignFile(const std::string& path) override { return utility_.SignFile(path); }

private:
    TCryptUtility& utility_;
};

class TableChecksumSource : public ChecksumTable {
public:
    explicit TableChecksumSource(Table& table) : table_(table) {}
    bool HasField(const std::string& name) const override;
    std::int64_t RecordCount() override { return table_.RecordCount(); }
    bool ForEachRecord(const std::vector<std::string>& fields, const Visitor& visit) override;
    bool ForEachRecordTexts(const std::vector<std::string>& fields, char decimalSeparator,
                            const TextsVisitor& visit) override;
    bool ForEachRecordCells(const std::vector<std::string>& fields,
                            const CellsVisitor& visit) override;
    bool WriteField(std::int64_t recordId, const std::string& field,
                    const std::string& text) override;
    // Runs between row identities of the table's own list, each with a
    // read-only connection of its own on the same file. Not inside a
    // transaction, whose changes the other connections would not see.
    std::vector<std::unique_ptr<Run>> SplitIntoRuns(const std::vector<std::string>& fields,
                                                    std::size_t runs) override;

    // Row identities from `from` (inclusive) to `to` (exclusive); none: no
    // bound on that side.
    struct RowidRange {
        std::optional<std::int64_t> from;
        std::optional<std::int64_t> to;
    };
    // The walk's statement on `connection`: rowid, then the fields in
    // order, for the rows of the table's filter within the range. Empty
    // when a field is missing.
    std::optional<Statement> SelectInTableOrder(const Connection& connection,
                                                const std::vector<std::string>& fields,
                                                const RowidRange& range,
                                                std::vector<FieldType>& types) const;

private:
    Table& table_;
};

class DatabaseChecksumSource : public ChecksumDatabase {
public:
    explicit DatabaseChecksumSource(DatabaseComp& database) : database_(database) {}
    ChecksumTable* FindOpenTable(const std::string& name) override;

private:
    DatabaseComp& database_;
    std::vector<std::unique_ptr<TableChecksumSource>> sources_;
};

} // namespace slidebank::db
