// The rules of the assign-IDs dialog: which coded names it lists for a dose
// ID, how clicks with Shift or Ctrl tick them, and what OK writes into the
// decoder's assignments.
#pragma once

#include "core/id_codes/dose_ids.h"

#include <string>
#include <vector>

namespace slidebank::id_codes {

inline constexpr const char* kAssignCaption = "Assign IDs";
inline constexpr const char* kAssignNothingTicked =
    "You must select at least one slide to assign to the dose ID.";

class AssignIdsModel {
public:
    // Lends the decoder's lists (they must outlive the showing) and lists
    // the names for `dose`: every unassigned name unticked and, in edit
    // mode, every name assigned exactly to `dose` ticked, in list order.
    void Setup(NameList& codedNames, NameList& assignments, bool edit, const std::string& dose);

    const std::string& Dose() const { return dose_; }
    const std::vector<std::string>& Items() const { return items_; }
    const std::vector<bool>& Ticks() const { return ticks_; }
    void SetTick(std::size_t item, bool ticked) { ticks_.at(item) = ticked; }

    // Ctrl+A.
    void TickAll();
    // A click on an item. With Shift: from the anchor (the last ticked item,
    // else the first item) to the clicked one, the items after the anchor
    // are ticked when it lies above, the items after the clicked one up to
    // the anchor unticked when it lies below. Otherwise with Ctrl: the item's
    // tick is toggled. Answers whether the click was taken (a plain click is
    // left to the list).
    bool Click(std::size_t item, bool shift, bool ctrl);

    // OK: each listed name's assignment (its first match among the coded
    // names, without case) becomes the dose when ticked, else "Unassigned".
    // False when nothing was ticked: the dialog stays open, the rewrite
    // stays made.
    bool Okay();

private:
    NameList* codedNames_ = nullptr;
    NameList* assignments_ = nullptr;
    std::string dose_;
    std::vector<std::string> items_;
    std::vector<bool> ticks_;
};

} // namespace slidebank::id_codes
