// The datasets' side of the engine layer's SQL building: bound SQL, quoted
// identifiers and names compared as the engine layer does it, and the
// refusal of the dataset rules.
#pragma once

#include "core/db/row_filter.h"
#include "core/db/sql_text.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace slidebank {

using db::BoundSql;
using db::SelectRows;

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

// Identifiers are quoted and names compared as the engine layer does it.
using db::QuoteIdentifier;
using db::SameName;

// The field of `fields` whose name equals `name` without regard to case, as
// the table spells it; empty when there is none.
std::string FindField(const std::vector<std::string>& fields, const std::string& name);

} // namespace slidebank
