// Hedgehogs: heavily damaged cells, those with an audit record (DATA_AUDIT,
// linked by Cell_ID) whose reason contains "hedgehog" in any letter case.
// Each cell counts once, however many such reasons it has.
#pragma once

#include <map>
#include <string>

#include "core/db/connection.h"

namespace slidebank {

struct HedgehogCounts {
    std::map<std::string, int> perSlide;   // Slide -> cells
    std::map<std::string, int> perDataset; // decoded slide (or Slide) -> cells

    // 0 for a key not counted.
    static int CountOf(const std::map<std::string, int>& counts, const std::string& key);
};

// Both maps empty without DATA_AUDIT. Per dataset: by DECODE's Decoded_Slide
// when the database has a DECODE table, else the per-slide counts.
HedgehogCounts LoadHedgehogCounts(const db::Connection& connection, const std::string& dataTable);

} // namespace slidebank
