// The grid's model of one table: the shown fields as columns and the rows in
// table order, read from the engine a block at a time as the grid asks for
// them. Only the row identities are held for the whole table, so a table of
// any length opens at once.
#pragma once

#include <QAbstractTableModel>
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "core/db/field_def.h"
#include "core/value/variant.h"

namespace slidebank::db {
class Table;
}

class TableGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        std::string field;
        slidebank::db::FieldType type = slidebank::db::FieldType::Text;
        int width = 100;
    };

    // The table must stay open while the model lives; its filter applies.
    TableGridModel(slidebank::db::Table& table, std::vector<Column> columns,
                   QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    const std::vector<Column>& columns() const { return columns_; }
    // Adds a column at the end (a field added to the table later).
    void appendColumn(Column column);
    // Reads the row identities again (after rows were added or removed).
    void reload();
    // Shows no rows until the next reload (while the table is rewritten).
    void detach();
    // Blocks read from the engine so far (for tests of the lazy reading).
    int blocksRead() const { return blocksRead_; }

    static constexpr int kBlockRows = 256;

private:
    using Row = std::vector<slidebank::Variant>;
    const std::vector<Row>& block(int number) const;
    void loadRowids();

    slidebank::db::Table& table_;
    std::vector<Column> columns_;
    std::vector<std::int64_t> rowids_;
    mutable std::map<int, std::vector<Row>> blocks_;
    mutable std::list<int> recent_;
    mutable int blocksRead_ = 0;
};
