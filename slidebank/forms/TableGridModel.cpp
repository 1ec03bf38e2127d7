/*
 * Serves a table's cells to a view from two stores: the full list of rowids, whose positions are
 * the grid's row numbers, and a small cache of row blocks. A request for a cell's text goes from
 * data to block, which returns a cached block or reads one by its range of rowids. Whatever
 * changes the rowids or the columns must also empty the cache, because blocks are keyed by
 * position and laid out by column.
 */
#include "forms/TableGridModel.h"

#include <algorithm>

#include "core/db/connection.h"
#include "core/db/sql_text.h"
#include "core/db/table.h"

using slidebank::Variant;
using slidebank::db::QuoteIdentifier;

namespace {

// With 256 rows to a block, at most 4096 rows of values are held at once.
constexpr std::size_t kBlocksKept = 16;

} // namespace

TableGridModel::TableGridModel(slidebank::db::Table& table, std::vector<Column> columns,
                               QObject* parent)
    : QAbstractTableModel(parent), table_(table), columns_(std::move(columns)) {
    loadRowids();
}

void TableGridModel::loadRowids() {
    rowids_.clear();
    std::string sql = "SELECT rowid FROM " + QuoteIdentifier(table_.TableName());
    const auto& filter = table_.Filter();
    if (!filter.Empty())
        sql += " WHERE " + filter.Sql();
    sql += " ORDER BY rowid";
    auto statement = table_.Database().Prepare(sql);
    statement.BindAll(filter.Params());
    while (statement.Step())
        rowids_.push_back(statement.ColumnInt(0));
}

void TableGridModel::reload() {
    beginResetModel();
    blocks_.clear();
    recent_.clear();
    loadRowids();
    endResetModel();
}

void TableGridModel::detach() {
    beginResetModel();
    blocks_.clear();
    recent_.clear();
    rowids_.clear();
    endResetModel();
}

void TableGridModel::appendColumn(Column column) {
    const int at = int(columns_.size());
    beginInsertColumns({}, at, at);
    columns_.push_back(std::move(column));
    // Cached rows have no value for the new column and would show it blank, so they are read again
    // when next asked for.
    blocks_.clear();
    recent_.clear();
    endInsertColumns();
}

int TableGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rowids_.size());
}

int TableGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columns_.size());
}

const std::vector<TableGridModel::Row>& TableGridModel::block(int number) const {
    auto found = blocks_.find(number);
    if (found != blocks_.end()) {
        // The front of the list is the block used last, so the back is the one to drop when the
        // cache is full.
        recent_.remove(number);
        recent_.push_front(number);
        return found->second;
    }
    const std::size_t first = std::size_t(number) * kBlockRows;
    // The last position is inclusive, and the final block may be short: of 600 rows, block 2 holds
    // positions 512 to 599.
    const std::size_t last = std::min(rowids_.size(), first + kBlockRows) - 1;
    std::string sql = "SELECT rowid";
    for (const auto& column : columns_)
        sql += ", " + QuoteIdentifier(column.field);
    sql += " FROM " + QuoteIdentifier(table_.TableName()) + " WHERE rowid BETWEEN ? AND ?";
    const auto& filter = table_.Filter();
    // The brackets keep an OR inside the filter from reaching past the rowid range.
    if (!filter.Empty())
        sql += " AND (" + filter.Sql() + ")";
    sql += " ORDER BY rowid";
    auto statement = table_.Database().Prepare(sql);
    statement.Bind(1, Variant(rowids_[first]));
    statement.Bind(2, Variant(rowids_[last]));
    // Parameters 1 and 2 are the range's ends, so the filter's own values start at 3.
    for (std::size_t i = 0; i < filter.Params().size(); ++i)
        statement.Bind(int(i) + 3, filter.Params()[i]);

    std::vector<Row> rows(last - first + 1);
    std::size_t at = first;
    while (statement.Step()) {
        const std::int64_t rowid = statement.ColumnInt(0);
        // Walks the held rowids and the rows read side by side, both in ascending order, because
        // the table may have changed since the rowids were loaded. With 4, 7 and 9 held and 4, 8
        // and 9 read, the slot of 7 stays empty, 8 is skipped and 9 still lands in its own slot.
        while (at <= last && rowids_[at] < rowid)
            ++at;
        if (at > last)
            break;
        if (rowids_[at] != rowid)
            continue;
        Row& row = rows[at - first];
        // Result column 0 is the rowid, so the fields start at 1.
        for (std::size_t c = 0; c < columns_.size(); ++c)
            row.push_back(statement.Column(int(c) + 1, columns_[c].type));
        ++at;
    }
    ++blocksRead_;
    if (blocks_.size() >= kBlocksKept) {
        // Makes room before the new block goes in. The reference returned below holds only until
        // its block is dropped or the cache is cleared.
        blocks_.erase(recent_.back());
        recent_.pop_back();
    }
    recent_.push_front(number);
    return blocks_.emplace(number, std::move(rows)).first->second;
}

QVariant TableGridModel::data(const QModelIndex& index, int role) const {
    if (role == Qt::TextAlignmentRole && index.isValid() &&
        std::size_t(index.column()) < columns_.size()) {
        // Numbers line up on their last digit.
        const bool number = slidebank::db::IsNumeric(columns_[std::size_t(index.column())].type);
        return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    if (!index.isValid() || role != Qt::DisplayRole || index.row() >= int(rowids_.size()))
        return {};
    const auto& rows = block(index.row() / kBlockRows);
    const Row& row = rows[std::size_t(index.row() % kBlockRows)];
    // A row that was not found when its block was read has no values and shows as blank cells.
    if (std::size_t(index.column()) >= row.size())
        return {};
    const Variant& value = row[std::size_t(index.column())];
    if (value.is<slidebank::Blob>())
        return QString("(BLOB)");
    return QString::fromStdString(slidebank::VariantToText(value));
}

QVariant TableGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section < int(columns_.size()) ? QString::fromStdString(columns_[section].field)
                                              : QVariant();
    return section + 1;
}
