/*
 * Offers small text helpers and routines that write lists of texts into one field of a table. The
 * writers lean on the table's own rule that leaving a record posts its pending edit: the column
 * writer moves with Next, the key writer with Locate, and a closing Post saves what is still open.
 */
#include "core/db/record_routines.h"

#include "core/db/db_error.h"

namespace slidebank::db {

// A start equal to the text's length gives -1 even for an empty pattern, where std::string::find
// would give a position.
int FindTextFrom(const std::string& text, const std::string& pattern, int start) {
    if (start < 0 || static_cast<std::size_t>(start) >= text.size())
        return -1;
    auto at = text.find(pattern, static_cast<std::size_t>(start));
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

// "a,,b" gives "a", "" and "b"; an empty text gives one empty part, not none.
int SplitText(const std::string& text, char separator, std::vector<std::string>* list) {
    if (!list)
        return 0;
    list->clear();
    std::size_t start = 0;
    for (;;) {
        auto at = text.find(separator, start);
        if (at == std::string::npos) {
            list->push_back(text.substr(start));
            break;
        }
        list->push_back(text.substr(start, at - start));
        start = at + 1;
    }
    return static_cast<int>(list->size());
}

void EditRecord(Table& table) {
    table.Edit();
}

void SetFieldText(Table& table, const std::string& field, const std::string& text) {
    table.SetFieldText(field, text);
}

void NextRecord(Table& table) {
    table.Next();
}

bool LocateRecord(Table& table, const std::string& field, std::int64_t value, int) {
    return table.Locate(field, Variant(value));
}

int ProgressStep(int count) {
    return std::max(1, count / 100);
}

void WriteFieldColumn(int count, const std::vector<std::string>& list, Table& table,
                      ProgressSink* wait, const std::string& field) {
    if (count < 0 || static_cast<std::size_t>(count) > list.size())
        throw DbError("more values requested than given");
    const int step = ProgressStep(count);
    for (int i = 0; i < count; ++i) {
        // Next past the end leaves the cursor on the last record with Eof set, so writing on would
        // overwrite that record. The first entry is let through because Eof may also be set while
        // standing on a valid last record.
        if (table.IsEmpty() || (table.Eof() && i > 0))
            throw DbError("table '" + table.TableName() + "' has fewer records than values");
        if (wait)
            wait->SetPosition(i / step);
        table.Edit();
        table.SetFieldText(field, list[static_cast<std::size_t>(i)]);
        table.Next();
    }
    table.Post();
}

void WriteFieldByKey(int count, const std::vector<std::string>& list, Table& table,
                     const std::string& keyField, const std::string& field) {
    if (count < 0 || static_cast<std::size_t>(count) > list.size())
        throw DbError("more values requested than given");
    for (int i = 0; i < count; ++i) {
        if (!table.Locate(keyField, Variant(std::int64_t(i) + 1)))
            throw DbError("table '" + table.TableName() + "' has no record with " + keyField + " " +
                          std::to_string(i + 1));
        table.Edit();
        table.SetFieldText(field, list[static_cast<std::size_t>(i)]);
    }
    // Each successful Locate posted the entry before it; only the last one is still pending here.
    table.Post();
}

void PostAndLast(Table& table) {
    // Edit throws on a table without records, so an empty one skips it.
    if (!table.IsEmpty())
        table.Edit();
    table.Post();
    table.Last();
}

} // namespace slidebank::db
