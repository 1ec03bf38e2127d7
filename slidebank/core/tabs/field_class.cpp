#include "core/tabs/field_class.h"

#include <algorithm>
#include <cctype>

namespace slidebank {

std::string upperCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

bool isHiddenFieldName(const std::string& name) {
    const std::string upper = upperCase(name);
    return upper == "SETTINGS" || upper == "NUMBER" || upper == "SIGNATURE" || upper == "CHECKSUM";
}

bool isSystemAuditTable(const std::string& table) {
    return upperCase(table) == "SYSTEM_AUDIT";
}

FieldPresentation presentField(const std::string& table, const db::FieldDef& field) {
    using db::FieldType;
    if (field.type == FieldType::Blob && field.name != "SIGNATURE")
        return {FieldShow::Image, 0};
    if (field.type == FieldType::Memo && isSystemAuditTable(table))
        return {FieldShow::AuditMemo, 0};
    if (field.type == FieldType::Memo || field.type == FieldType::DateTime)
        return {FieldShow::Column, 120};
    if (isHiddenFieldName(field.name))
        return {FieldShow::Hidden, 0};
    return {FieldShow::Column, field.type == FieldType::Text ? 100 : 90};
}

bool carriesRecordImage(const std::string& table, const db::FieldDef& field) {
    if (field.name == "SIGNATURE")
        return false;
    // Every picture blob has its image control (the IMAGES table's full
    // field images as much as DATA's cell images): each shows its record's
    // picture, never an empty frame.
    if (field.type == db::FieldType::Blob)
        return true;
    return table != "DATA" && field.name == "ImageName";
}

} // namespace slidebank
