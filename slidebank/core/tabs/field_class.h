// How a table's tab shows each of its fields: as an image, as an audit memo,
// as a grid column of some width, or not at all.
#pragma once

#include <string>

#include "core/db/field_def.h"

namespace slidebank {

enum class FieldShow { Image, AuditMemo, Column, Hidden };

struct FieldPresentation {
    FieldShow show = FieldShow::Hidden;
    int width = 0; // of a grid column
};

// Default widths of grid columns: memos and date-times 120, texts 100, other
// values 90.
FieldPresentation presentField(const std::string& table, const db::FieldDef& field);

// Fields never shown in a grid: "SETTINGS", "NUMBER", "SIGNATURE" and
// "CHECKSUM", whatever their letter case.
bool isHiddenFieldName(const std::string& name);

// The table whose memos are the audit trail ("SYSTEM_AUDIT", any case).
bool isSystemAuditTable(const std::string& table);

// Does the field carry the record's picture? Blobs in every table, the
// field "ImageName" in every table but "DATA"; "SIGNATURE" never.
bool carriesRecordImage(const std::string& table, const db::FieldDef& field);

std::string upperCase(std::string text);

} // namespace slidebank
