// SQL text with "?" placeholders and the values bound to them, in order.
// Values never enter the text; identifiers enter it only quoted.
#pragma once

#include "core/value/variant.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace slidebank {

struct BoundSql {
    std::string text;
    std::vector<Variant> values;
    bool empty() const { return text.empty(); }
};

// A refusal of the dataset rules; what() is the message to show under
// caption().
class DatasetError : public std::runtime_error {
public:
    DatasetError(const std::string& message, std::string caption = "Error")
        : std::runtime_error(message), caption_(std::move(caption)) {}
    const std::string& caption() const { return caption_; }

private:
    std::string caption_;
};

// "name" with inner double quotes doubled: a table or field name as an SQL
// identifier, whatever it holds.
std::string QuoteIdentifier(const std::string& name);

// Names compared as the dataset rules compare them: without regard to
// (ASCII) letter case.
bool SameName(const std::string& a, const std::string& b);

// The field of `fields` whose name equals `name` without regard to case, as
// the table spells it; empty when there is none.
std::string FindField(const std::vector<std::string>& fields, const std::string& name);

} // namespace slidebank
