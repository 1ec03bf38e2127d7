// The rules of the slide-ID editor: which setup column names the slides and
// which measurement fields hold a row's slide and replicate IDs, the list of
// distinct IDs with the new ID chosen for each, and the texts that the
// change leaves in the database (the new list of slide names, the session
// action).
//
// An ID is kept as its two parts, slide and replicate, never as the joined
// text "slide_replicate": a slide or replicate holding "_" would otherwise
// be split at the wrong place when written back.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace slidebank::id_codes {

inline constexpr const char* kEditSlideIdsCaption = "Edit SlideIDs";
inline constexpr const char* kUnchanged = "Unchanged";
inline constexpr const char* kEditSlideIdsAction = "EDITING SLIDE_IDS - ";
inline constexpr const char* kUpdateIdCaption = "Update ID";
inline constexpr const char* kBlankSlideId = "Cannot have a blank slide ID";
inline constexpr const char* kBlankReplicateId = "Cannot have a blank replicate ID";

// The question asked before a new slide ID that is not a coded name.
std::string NotACodedNameQuestion(const std::string& slide);

struct NamingKey {
    std::string namesColumn;    // the setup column listing the slide names
    std::string slideField;     // the measurement field of a row's slide
    std::string replicateField; // empty: the data have no replicate
};

// The first of Slidenames, Samplenames, DOSENAMES, SLIDENAMES, SAMPLENAMES
// that the setup table has (names compared exactly); nothing when it has
// none of them.
std::optional<NamingKey> ChooseNamingKey(const std::vector<std::string>& setupFields);

struct SlideId {
    std::string slide;
    std::string replicate; // empty without a replicate field
};

class SlideIdList {
public:
    explicit SlideIdList(bool hasReplicate = false) : hasReplicate_(hasReplicate) {}

    bool HasReplicate() const { return hasReplicate_; }
    std::size_t Size() const { return entries_.size(); }
    const SlideId& Old(std::size_t entry) const { return entries_.at(entry).old; }
    const std::optional<SlideId>& New(std::size_t entry) const { return entries_.at(entry).now; }

    // Appends the ID unless an entry equal to it without case (part by
    // part) exists; answers the entry's index.
    std::size_t Note(const SlideId& id);
    // The entry equal to the ID without case, or -1.
    int Find(const SlideId& id) const;
    void Change(std::size_t entry, const SlideId& id) { entries_.at(entry).now = id; }
    bool AnyChange() const;

    // "slide" or "slide_replicate".
    std::string Text(const SlideId& id) const;
    // The list box line: old ID, "  -  ", new ID or "Unchanged".
    std::string Line(std::size_t entry) const;
    // The slide of every entry (the new one where changed), each distinct
    // one without case in order of first appearance, joined with ";".
    std::string NewNames() const;

private:
    struct Entry {
        SlideId old;
        std::optional<SlideId> now;
    };
    std::string Key(const SlideId& id) const;

    bool hasReplicate_;
    std::vector<Entry> entries_;
    std::unordered_map<std::string, std::size_t> index_;
};

// "old=new" notes of the rows changed: sorted and without duplicates, both
// without regard to case (the first note of equal ones is kept).
class ChangeNotes {
public:
    void Add(const std::string& note);
    // The session action: "EDITING SLIDE_IDS - " and the notes joined
    // with ";".
    std::string Action() const;

private:
    std::vector<std::pair<std::string, std::string>> notes_; // sort key, as noted
};

// The refusal of the update dialog's OK, or empty when it may close.
std::string UpdateIdRefusal(const std::string& slide, const std::string& replicate,
                            bool replicateShown);

} // namespace slidebank::id_codes
