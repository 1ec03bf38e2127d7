// The record FM_FileMenu binds: the eight accessors and the options dialog
// act on it until the next FM_FileMenu binds another.
#pragma once

struct FM_FILE_RECORD;

namespace imgio {

void bindFileRecord(FM_FILE_RECORD* record);
// Null until a record is bound.
FM_FILE_RECORD* boundFileRecord();

} // namespace imgio
