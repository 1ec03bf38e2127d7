// Small routines over one table cursor and over texts, shared by the record
// checksums and the gallery.
#pragma once

#include "core/db/table.h"

#include <string>
#include <vector>

namespace slidebank::db {

// Where long passes show their progress (the wait window).
class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    virtual void SetPosition(int position) = 0;
};

// 0-based position of the first occurrence of pattern at or after start;
// -1 when there is none or start lies outside the text.
int FindTextFrom(const std::string& text, const std::string& pattern, int start);

// Empties the list and appends the parts between separators (the part after
// the last separator always included); the number of parts, 0 without a list.
int SplitText(const std::string& text, char separator, std::vector<std::string>* list);

void EditRecord(Table& table);
void SetFieldText(Table& table, const std::string& field, const std::string& text);
void NextRecord(Table& table);

enum LocateOption { LocateCaseInsensitive = 1, LocatePartialKey = 2 };
// Goes to the record whose field equals the value; false when there is none.
bool LocateRecord(Table& table, const std::string& field, std::int64_t value, int options = 0);

// count / 100, at least 1.
int ProgressStep(int count);

// From the current record on, record i gets entry i. Refuses (DbError) to
// run past the last record rather than write the remaining entries over it.
void WriteFieldColumn(int count, const std::vector<std::string>& list, Table& table,
                      ProgressSink* wait, const std::string& field);

// The record whose key field equals i + 1 gets entry i. A missing key is an
// error, never a write to whichever record is current.
void WriteFieldByKey(int count, const std::vector<std::string>& list, Table& table,
                     const std::string& keyField, const std::string& field);

// Edit, post, go to the last record.
void PostAndLast(Table& table);

} // namespace slidebank::db
