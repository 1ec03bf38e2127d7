/*
 * Holds the selected objects as plain pointers in the order they were added, without owning them
 * or checking for duplicates. Whoever deletes an object must also take it out of here.
 */
#include <algorithm>

#include "plotpane/SelectedRegions.h"

TSelectedRegionContainer::TSelectedRegionContainer() = default;

TSelectedRegionContainer::~TSelectedRegionContainer() = default;

int TSelectedRegionContainer::GetSelectedCount() {
    return int(Entries.size());
}

TTarvineOverlayObject* TSelectedRegionContainer::GetSelectedRegion(int index) {
    if (index < 0 || std::size_t(index) >= Entries.size())
        return nullptr;
    return Entries[std::size_t(index)];
}

bool TSelectedRegionContainer::IsRegionSelected(TTarvineOverlayObject* region) {
    return region != nullptr && std::find(Entries.begin(), Entries.end(), region) != Entries.end();
}

void TSelectedRegionContainer::ClearSelection() {
    Entries.clear();
}

bool TSelectedRegionContainer::AddRegion(TTarvineOverlayObject* region) {
    if (region == nullptr)
        return false;
    Entries.push_back(region);
    return true;
}

bool TSelectedRegionContainer::RemoveRegion(TTarvineOverlayObject* region) {
    if (region == nullptr)
        return false;
    // Erases every copy of the pointer; the result is true even when the object was not selected.
    std::erase(Entries, region);
    return true;
}
