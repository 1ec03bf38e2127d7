/*
 * Keeps the distinct slide IDs of a table with their edited forms, and renders them as texts. Key
 * defines when two IDs are the same; Note and Find both go through it, and index_ maps each key to
 * its position in entries_. NewNames joins the resulting slide names, while ChangeNotes gathers
 * single changes into one sorted action text.
 */
#include "core/id_codes/slide_ids.h"

#include "core/id_codes/text_case.h"

#include <algorithm>

namespace slidebank::id_codes {

std::string NotACodedNameQuestion(const std::string& slide) {
    return "The slide '" + slide +
           "' was not in the original list of  slide IDs.  Are you sure this is correct?";
}

std::optional<NamingKey> ChooseNamingKey(const std::vector<std::string>& setupFields) {
    static const NamingKey keys[] = {
        {"Slidenames", "Slide", "Replicate"},
        {"Samplenames", "Sample", ""},
        {"DOSENAMES", "DOSE", ""},
        {"SLIDENAMES", "SLIDE", "REPLICATE"},
        {"SAMPLENAMES", "SAMPLE", ""},
    };
    // Order decides when several fit, and the match is exact, so the upper-case spellings need
    // entries of their own.
    for (const NamingKey& key : keys)
        if (std::find(setupFields.begin(), setupFields.end(), key.namesColumn) != setupFields.end())
            return key;
    return std::nullopt;
}

// Without the separator, slide 1 with replicate 12 and slide 11 with replicate 2 would both become
// 112.
std::string SlideIdList::Key(const SlideId& id) const {
    // The unit separator cannot be typed into either part.
    return FoldCase(id.slide) + '\x1F' + (hasReplicate_ ? FoldCase(id.replicate) : std::string());
}

std::size_t SlideIdList::Note(const SlideId& id) {
    // The position is the size before the push, which is where a new entry lands; a known ID keeps
    // its first spelling and its old position.
    const auto [it, added] = index_.emplace(Key(id), entries_.size());
    if (added)
        entries_.push_back({id, std::nullopt});
    return it->second;
}

int SlideIdList::Find(const SlideId& id) const {
    const auto it = index_.find(Key(id));
    return it == index_.end() ? -1 : static_cast<int>(it->second);
}

bool SlideIdList::AnyChange() const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [](const Entry& e) { return e.now.has_value(); });
}

std::string SlideIdList::Text(const SlideId& id) const {
    return hasReplicate_ ? id.slide + "_" + id.replicate : id.slide;
}

std::string SlideIdList::Line(std::size_t entry) const {
    const Entry& e = entries_.at(entry);
    return Text(e.old) + "  -  " + (e.now ? Text(*e.now) : std::string(kUnchanged));
}

std::string SlideIdList::NewNames() const {
    std::vector<std::string> names;
    for (const Entry& e : entries_) {
        const std::string& slide = e.now ? e.now->slide : e.old.slide;
        // Several replicates of one slide, or two slides renamed alike, give a single name, in the
        // order of first appearance.
        if (IndexOfText(names, slide) < 0)
            names.push_back(slide);
    }
    std::string joined;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i)
            joined += ';';
        joined += names[i];
    }
    return joined;
}

void ChangeNotes::Add(const std::string& note) {
    std::string folded = SortKey(note);
    // notes_ stays sorted by folded key, so one search finds both a duplicate and the place to
    // insert.
    const auto at =
        std::lower_bound(notes_.begin(), notes_.end(), folded,
                         [](const auto& n, const std::string& f) { return n.first < f; });
    if (at != notes_.end() && at->first == folded)
        return;
    notes_.insert(at, {std::move(folded), note});
}

std::string ChangeNotes::Action() const {
    std::string action = kEditSlideIdsAction;
    for (std::size_t i = 0; i < notes_.size(); ++i) {
        if (i)
            action += ';';
        action += notes_[i].second;
    }
    return action;
}

std::string UpdateIdRefusal(const std::string& slide, const std::string& replicate,
                            bool replicateShown) {
    // The slide is tested first, so with both texts blank only its message is returned.
    if (slide.empty())
        return kBlankSlideId;
    if (replicateShown && replicate.empty())
        return kBlankReplicateId;
    return "";
}

} // namespace slidebank::id_codes
