// The chart views' reads answered on an open engine connection: what the
// database window hands its views, so that their queries run on its own
// connection beside its tables.
#pragma once

#include "core/charts/chart_database.h"
#include "core/db/connection.h"

namespace slidebank {

class ConnectionChartDatabase : public ChartDatabase {
public:
    // The connection outlives this object.
    explicit ConnectionChartDatabase(const db::Connection& connection) : c_(connection) {}

    bool hasTable(const std::string& name) const override;
    std::vector<std::string> fieldNames(const std::string& table) const override;
    std::vector<std::string> columnTexts(const BoundSql& query) const override;
    std::vector<std::vector<Variant>> rows(const BoundSql& query) const override;

private:
    const db::Connection& c_;
};

} // namespace slidebank
