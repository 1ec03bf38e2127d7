// Record checksums of the Access fixtures, read with libmdb. Numbers and
// dates are taken from the raw row bytes (libmdb's own text of a double has
// 16 digits, which would round twice); texts come as libmdb's UTF-8.
#include <cmath>
#include <cstring>
#include <map>
#include <memory>

// The reader's header reads glib's inside a C-linkage block, where glib's C++
// parts do not compile: glib comes first, on its own.
#include <glib.h>
#include <mdbtools.h>

#include <gtest/gtest.h>
#include <testsupport/testsupport.h>

#include "core/integrity/record_checksums.h"

using namespace slidebank;

namespace fixture_checksum_test {

// Serves both as the size of the column buffers and as the bind size given to libmdb. The two must
// agree, because libmdb writes bound text up to its bind size.
constexpr std::size_t kBindSize = 1 << 16;

// Turns a day count with a fraction into a calendar date and time. For example, 25569.5 gives
// 1970-01-01 12:00:00.
DateTime FromDays(double days) {
    auto whole = std::int64_t(std::floor(days));
    auto seconds = std::int64_t(std::llround((days - double(whole)) * 86400.0));
    // Rounding can reach a full day: a fraction of 0.999999 is 86399.91 seconds and rounds to
    // 86400. Without the carry the hour would come out as 24.
    if (seconds >= 86400) {
        ++whole;
        seconds -= 86400;
    }
    // Civil date of day `whole` counted from 1899-12-30 (days-from-civil inverse).
    std::int64_t z = whole - 25569 + 719468; // 1970-01-01 is day 25569
    // An era is 400 years, or 146097 days. C++ division truncates towards zero, so negative days
    // are shifted first: -1 must fall into era -1, not era 0.
    std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    std::int64_t doe = z - era * 146097;
    // Takes out the leap days before dividing by 365. For 1970-01-01 the day of the era is 135080,
    // and (135080 - 92 + 3 - 0) / 365 gives year 369.
    std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    // The year is counted from 1 March, which puts the leap day at its end. In the same example
    // the result is day 306.
    std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Month 0 is March. Day 306 gives (1530 + 2) / 153 = 10, which becomes January below.
    std::int64_t mp = (5 * doy + 2) / 153;
    DateTime dt;
    dt.day = int(doy - (153 * mp + 2) / 5 + 1);
    dt.month = int(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the March-based year before, so they need one more: 369 +
    // 1600 + 1 = 1970.
    dt.year = int(yoe + era * 400 + (dt.month <= 2 ? 1 : 0));
    dt.hour = int(seconds / 3600);
    dt.minute = int(seconds / 60 % 60);
    dt.second = int(seconds % 60);
    return dt;
}

// Presents a libmdb table as the checksum code's table. It owns the table definition and frees it,
// but merely borrows the database handle, which must stay open as long as the object lives.
class MdbTable : public ChecksumTable {
public:
    MdbTable(MdbHandle* mdb, MdbTableDef* table) : mdb_(mdb), table_(table) {
        // The columns must be read before they can be bound.
        mdb_read_columns(table_);
        // Sized once, before binding: libmdb keeps the buffer addresses, so a later resize would
        // leave it writing to freed memory.
        buffers_.resize(table_->num_cols);
        for (unsigned i = 0; i < table_->num_cols; ++i) {
            buffers_[i].assign(kBindSize, '\0');
            // libmdb counts columns from 1, the buffers from 0.
            mdb_bind_column(table_, int(i + 1), buffers_[i].data(), nullptr);
        }
    }
    ~MdbTable() override { mdb_free_tabledef(table_); }

    bool HasField(const std::string& name) const override { return Column(name) >= 0; }
    std::int64_t RecordCount() override { return table_->num_rows; }

    // The fields must be ones HasField accepts, because the -1 for an unknown name would be used
    // as an index.
    bool ForEachRecord(const std::vector<std::string>& fields, const Visitor& visit) override {
        std::vector<int> columns;
        for (const auto& f : fields)
            columns.push_back(Column(f));
        // Lets the same table be read repeatedly, as when stored checksums are read first and
        // computed ones after.
        mdb_rewind_table(table_);
        std::int64_t row = 0;
        while (mdb_fetch_row(table_)) {
            std::vector<Variant> values;
            for (int c : columns)
                values.push_back(Value(c));
            // Records are numbered from 1. A visitor that returns false ends the loop early, which
            // still counts as success.
            if (!visit(++row, values))
                break;
        }
        return true;
    }

    bool WriteField(std::int64_t, const std::string&, const std::string&) override {
        return false; // the fixtures are read only
    }

private:
    MdbColumn* Col(int i) const {
        return static_cast<MdbColumn*>(g_ptr_array_index(table_->columns, guint(i)));
    }
    int Column(const std::string& name) const {
        for (unsigned i = 0; i < table_->num_cols; ++i)
            if (name == Col(int(i))->name)
                return int(i);
        return -1;
    }
    // Valid just for the row fetched last, since the buffers and the page positions change with
    // the next fetch.
    Variant Value(int i) const {
        MdbColumn* col = Col(i);
        // A null text and an empty one both become an empty Variant.
        if (col->col_type == MDB_TEXT || col->col_type == MDB_MEMO)
            return buffers_[std::size_t(i)].c_str()[0] ? Variant(buffers_[std::size_t(i)].c_str())
                                                       : Variant();
        // A length of zero marks a null number or date.
        if (col->cur_value_len == 0)
            return Variant();
        const unsigned char* raw = mdb_->pg_buf + col->cur_value_start;
        switch (col->col_type) {
        case MDB_LONGINT: {
            // The value may lie at an odd address in the page, so it is copied out rather than
            // read through a cast pointer.
            std::int32_t v;
            std::memcpy(&v, raw, 4);
            return std::int64_t(v);
        }
        case MDB_INT: {
            std::int16_t v;
            std::memcpy(&v, raw, 2);
            return std::int64_t(v);
        }
        case MDB_DOUBLE:
        case MDB_DATETIME: {
            double v;
            std::memcpy(&v, raw, 8);
            return col->col_type == MDB_DOUBLE ? Variant(v) : Variant(FromDays(v));
        }
        default:
            // An unhandled field type fails the test instead of passing as a null.
            ADD_FAILURE() << "field type " << col->col_type << " of " << col->name;
            return Variant();
        }
    }

    MdbHandle* mdb_;
    MdbTableDef* table_;
    std::vector<std::string> buffers_;
};

class MdbDatabase : public ChecksumDatabase {
public:
    explicit MdbDatabase(const std::string& file) : mdb_(mdb_open(file.c_str(), MDB_NOFLAGS)) {
        if (mdb_) {
            mdb_set_bind_size(mdb_, kBindSize);
            mdb_read_catalog(mdb_, MDB_TABLE);
        }
    }
    ~MdbDatabase() override {
        // The tables free their definitions when destroyed, which must happen before the handle is
        // closed. Left to the member's own destruction, it would happen after.
        tables_.clear();
        if (mdb_)
            mdb_close(mdb_);
    }
    bool ok() const { return mdb_ != nullptr; }

    // Call this only when ok() holds. The map keeps the table, so a repeated call returns the same
    // object and the pointer lives as long as the database.
    ChecksumTable* FindOpenTable(const std::string& name) override {
        auto it = tables_.find(name);
        if (it != tables_.end())
            return it->second.get();
        MdbTableDef* def =
            mdb_read_table_by_name(mdb_, const_cast<gchar*>(name.c_str()), MDB_TABLE);
        // The catalog matches names without regard to case; tables are named exactly.
        if (!def || name != def->name) {
            // A definition found under another spelling has no owner yet and must be freed here.
            if (def)
                mdb_free_tabledef(def);
            return nullptr;
        }
        return (tables_[name] = std::make_unique<MdbTable>(mdb_, def)).get();
    }

private:
    MdbHandle* mdb_;
    std::map<std::string, std::unique_ptr<MdbTable>> tables_;
};

TEST(FixtureChecksums, WholeFilesVerifyOrShowTheirChange) {
    // The lists are compared as vectors, so the order of the failed tables counts as well as their
    // names.
    struct Case {
        const char* file;
        std::vector<std::string> failed;
    } cases[] = {
        {"assay_small.qdb", {}},
        {"assay_blinded.qdb", {}},
        {"plain_copy.mdb", {}},
        {"assay_small_tampered_freespace.qdb", {}},
        {"assay_small_tampered.qdb", {"DATA"}},
        // Older upper-case layout: no checksummed fields, no SYSTEM_AUDIT.
        {"assay_upper.qdb", {"DATA", "SETUP", "DATA_AUDIT", "SYSTEM_AUDIT"}},
        // Only the mixed-case pair tables Data and Setup.
        {"assay_mixedcase.qdb", {"DATA", "SETUP", "DATA_AUDIT", "SYSTEM_AUDIT"}},
    };
    DataHashAlgorithm hash;
    for (const auto& c : cases) {
        MdbDatabase db(testsupport::testData(std::string("jet/") + c.file).string());
        ASSERT_TRUE(db.ok()) << c.file;
        auto result = VerifyRecordChecksums(db, hash, nullptr);
        EXPECT_EQ(result.failedTables, c.failed) << c.file;
        EXPECT_EQ(result.ok, c.failed.empty()) << c.file;
    }
}

TEST(FixtureChecksums, TheChangedRecordIsTheOneThatFails) {
    MdbDatabase db(testsupport::testData("jet/assay_small_tampered.qdb").string());
    ASSERT_TRUE(db.ok());
    ChecksumTable* data = db.FindOpenTable("DATA");
    ASSERT_NE(data, nullptr);
    DataHashAlgorithm hash;
    std::vector<std::string> stored;
    std::vector<RecordChecksumEntry> computed;
    ASSERT_TRUE(ReadTableChecksums(*data, kChecksumFieldName, stored));
    ASSERT_TRUE(ComputeTableChecksums(*data, "DATA", kDataChecksumFields, nullptr, hash, computed));
    ASSERT_EQ(stored.size(), 100u);
    ASSERT_EQ(computed.size(), 100u);
    std::vector<std::size_t> differing;
    // Both lists follow record order, so equal positions mean the same record. Positions are noted
    // from 1, and record 60 must be the sole difference.
    for (std::size_t i = 0; i < stored.size(); ++i)
        if (stored[i] != computed[i].checksum)
            differing.push_back(i + 1);
    EXPECT_EQ(differing, std::vector<std::size_t>{60});
}

} // namespace fixture_checksum_test
