/*
 * Keeps the dialog's names and ticks as two parallel lists and writes the outcome back into the
 * decoder's assignments. Setup fills both lists and keeps pointers to the decoder's own. Click and
 * TickAll change nothing but ticks; the assignments are rewritten in Okay.
 */
#include "core/id_codes/assign_ids.h"

#include "core/id_codes/text_case.h"

#include <algorithm>

namespace slidebank::id_codes {

void AssignIdsModel::Setup(NameList& codedNames, NameList& assignments, bool edit,
                           const std::string& dose) {
    codedNames_ = &codedNames;
    assignments_ = &assignments;
    dose_ = dose;
    items_.clear();
    ticks_.clear();
    // Stops at the shorter list, since a name without an assignment cannot be classed.
    const std::size_t n = std::min(codedNames.size(), assignments.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (assignments[i] == kUnassigned) {
            items_.push_back(codedNames[i]);
            ticks_.push_back(false);
        } else if (edit && assignments[i] == dose) {
            items_.push_back(codedNames[i]);
            ticks_.push_back(true);
        }
    }
}

void AssignIdsModel::TickAll() {
    std::fill(ticks_.begin(), ticks_.end(), true);
}

bool AssignIdsModel::Click(std::size_t item, bool shift, bool ctrl) {
    if (item >= items_.size())
        return false;
    if (shift) {
        std::size_t anchor = 0;
        for (std::size_t i = ticks_.size(); i-- > 0;)
            if (ticks_[i]) {
                anchor = i;
                break;
            }
        // With item 1 the last ticked, a click on 4 ticks 2 to 4; with 4 the last ticked, a click
        // on 1 clears 2 to 4 and leaves 1 as it was.
        if (anchor < item)
            std::fill(ticks_.begin() + std::ptrdiff_t(anchor + 1),
                      ticks_.begin() + std::ptrdiff_t(item + 1), true);
        else if (anchor > item)
            std::fill(ticks_.begin() + std::ptrdiff_t(item + 1),
                      ticks_.begin() + std::ptrdiff_t(anchor + 1), false);
        return true;
    }
    if (ctrl) {
        ticks_[item] = !ticks_[item];
        return true;
    }
    return false;
}

bool AssignIdsModel::Okay() {
    bool any = false;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        // Positions here can differ from those in the decoder's list because Setup filtered it, so
        // the name is looked up again.
        const int at = codedNames_ ? IndexOfText(*codedNames_, items_[i]) : -1;
        if (at >= 0 && std::size_t(at) < assignments_->size())
            (*assignments_)[std::size_t(at)] = ticks_[i] ? dose_ : kUnassigned;
        any = any || ticks_[i];
    }
    return any;
}

} // namespace slidebank::id_codes
