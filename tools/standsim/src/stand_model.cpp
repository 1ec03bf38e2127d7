/*
 * Keeps the state of a simulated stand and answers command lines from it. Answer handles the focus
 * commands itself, as their argument is hexadecimal, and passes other lines through the table in
 * Forms to a handler with parsed decimal arguments. The Outcome a handler returns tells an unknown
 * command from a known one that has no reply. Moves use no clock: a set command loads a number of
 * busy polls, and later queries count it down. Field and SetField reach the same state by name and
 * spend no polls.
 */
#include "stand_model.h"

#include <charconv>
#include <cstdio>
#include <limits>

namespace standsim {

namespace {

constexpr std::int32_t kFocusLimit = 0x800000; // 2^23: the 24-bit sign bit
constexpr std::int32_t kEpiClosed = 1;
constexpr std::int32_t kEpiOpen = 2;
constexpr std::int32_t kSliderMoving = 3;
// Switches read by "HPCt" and set by "HPCT".
constexpr std::int32_t k32kSwitch = 7;
constexpr std::int32_t kBrightFieldSwitch = 8;
constexpr std::int32_t kLightManagerSwitch = 12;

// The turrets and the status command ("HPSb" + group) that reports them.
struct TurretKind {
    std::int32_t number;
    std::int32_t statusGroup;
};
// Group 1 holds turret 1 alone; the other five share group 2.
constexpr TurretKind kTurrets[] = {{2, 2}, {1, 1}, {36, 2}, {38, 2}, {39, 2}, {51, 2}};

// "n,m,..." as 32-bit signed decimals; nothing when any part is not one.
std::optional<std::vector<std::int32_t>> ParseArguments(std::string_view text) {
    std::vector<std::int32_t> values;
    if (text.empty())
        return values;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        const std::string_view part =
            text.substr(start, comma == std::string_view::npos ? text.npos : comma - start);
        std::int32_t value = 0;
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        // A part must be a number from end to end: "2," leaves an empty last part, " 1" and "+1"
        // do not start a number for from_chars, and a value beyond 32 bits comes back as an error.
        if (part.empty() || error != std::errc() || end != part.data() + part.size())
            return std::nullopt;
        values.push_back(value);
        if (comma == std::string_view::npos)
            return values;
        start = comma + 1;
    }
}

// Lower-case letters give -1 too, so "00019a" is no focus position.
int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::string FocusDigits(std::int32_t steps) {
    char text[8];
    // The mask keeps the low 24 bits, so -1 prints as FFFFFF; six digits and the closing zero fit
    // the 8 bytes.
    std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(steps) & 0xFFFFFFu);
    return text;
}

std::optional<std::int32_t> FocusSteps(std::string_view digits) {
    if (digits.size() != 6)
        return std::nullopt;
    std::int32_t value = 0;
    for (char c : digits) {
        const int d = HexDigit(c);
        if (d < 0)
            return std::nullopt;
        value = value * 16 + d;
    }
    // From 800000 up the digits stand for negative numbers: FFFFFF is 16777215, less 16777216
    // gives -1.
    return value >= kFocusLimit ? value - 2 * kFocusLimit : value;
}

Stand::Outcome Stand::Answered(const char* marker, std::int64_t value) {
    return Outcome{true, Reply{marker, std::to_string(value)}};
}

// The turrets entered here are the ones that exist, since the command handlers refuse a number
// missing from the map. Each starts idle at position 1.
Stand::Stand() {
    for (const TurretKind& t : kTurrets)
        turrets_[t.number] = Movable{1, 0};
}

// Case tells a read from a set, as in "HPCr" and "HPCR". The argument count must cover each index
// the handler uses, because handlers read args without checking its size.
const std::vector<Stand::Form>& Stand::Forms() {
    static const std::vector<Form> forms = {
        {"HPCr", 2, &Stand::ReadTurret},   {"HPCR", 2, &Stand::SetTurret},
        {"HPSb", 1, &Stand::TurretStatus}, {"HPCt", 1, &Stand::ReadSwitch},
        {"HPCT", 2, &Stand::SetSwitch},    {"HPCv", 1, &Stand::ReadLamp},
        {"HPCV", 2, &Stand::SetLamp},      {"HPCk", 2, &Stand::ReadEpi},
        {"HPCK", 2, &Stand::SetEpi},       {"IPCm", 2, &Stand::ReadSlider},
        {"IPCM", 2, &Stand::SetSlider},
    };
    return forms;
}

std::optional<Reply> Stand::Answer(std::string_view line) {
    // Starting from unknown lets a line with no matching head, or with wrong arguments, drop
    // through to the counter below.
    Outcome outcome = Unknown();
    if (line == "FPZp") {
        outcome = ReadFocus();
    } else if (line.substr(0, 4) == "FPZD") {
        outcome = MoveFocus(line.substr(4));
    } else {
        for (const Form& form : Forms()) {
            if (line.substr(0, form.head.size()) != form.head)
                continue;
            const auto args = ParseArguments(line.substr(form.head.size()));
            if (args && args->size() == form.argumentCount)
                outcome = (this->*form.handler)(*args);
            // The heads all differ and have the same length, so no later form could match.
            break;
        }
    }
    if (!outcome.known)
        ++unknownCommands_;
    return outcome.reply;
}

Stand::Outcome Stand::ReadFocus() {
    return Outcome{true, Reply{"PF", FocusDigits(focusSteps_)}};
}

// Bad digits leave the focus where it was. A focus move has no busy polls: the new position holds
// at once.
Stand::Outcome Stand::MoveFocus(std::string_view digits) {
    const auto steps = FocusSteps(digits);
    if (!steps)
        return Unknown();
    focusSteps_ = *steps;
    return acknowledgeFocusMove_ ? ReadFocus() : Silent();
}

// The new position shows as soon as SetTurret has run; the move itself is visible through
// TurretStatus.
Stand::Outcome Stand::ReadTurret(const std::vector<std::int32_t>& args) {
    const auto turret = turrets_.find(args[0]);
    if (turret == turrets_.end() || args[1] != 1)
        return Unknown();
    return Answered("PH", turret->second.position);
}

Stand::Outcome Stand::SetTurret(const std::vector<std::int32_t>& args) {
    const auto turret = turrets_.find(args[0]);
    if (turret == turrets_.end())
        return Unknown();
    // A second move before the first has ended starts the poll count afresh.
    turret->second = Movable{args[1], busyPolls_};
    return Silent();
}

// One query spends a poll of each busy turret in the group, so turrets moved together finish
// together. With two busy polls a move answers 1, 1, then 0.
Stand::Outcome Stand::TurretStatus(const std::vector<std::int32_t>& args) {
    const std::int32_t group = args[0];
    if (group != 1 && group != 2)
        return Unknown();
    bool busy = false;
    for (const TurretKind& kind : kTurrets) {
        Movable& turret = turrets_[kind.number];
        if (kind.statusGroup != group || turret.busy == 0)
            continue;
        busy = true;
        --turret.busy;
    }
    return Answered("PH", busy ? 1 : 0);
}

// Hands out the stored value itself, so reading and setting share one lookup; null means the
// number is not a switch of this stand.
std::int32_t* Stand::Switch(std::int32_t number) {
    switch (number) {
    case k32kSwitch:
        return &k32_;
    case kBrightFieldSwitch:
        return &brightFieldLight_;
    case kLightManagerSwitch:
        return &lightManager_;
    default:
        return nullptr;
    }
}

Stand::Outcome Stand::ReadSwitch(const std::vector<std::int32_t>& args) {
    const std::int32_t* value = Switch(args[0]);
    if (!value)
        return Unknown();
    return Answered("PH", *value);
}

Stand::Outcome Stand::SetSwitch(const std::vector<std::int32_t>& args) {
    std::int32_t* value = Switch(args[0]);
    if (!value)
        return Unknown();
    *value = args[1];
    return Silent();
}

Stand::Outcome Stand::ReadLamp(const std::vector<std::int32_t>& args) {
    if (args[0] != 1)
        return Unknown();
    return Answered("PH", lampLevel_);
}

Stand::Outcome Stand::SetLamp(const std::vector<std::int32_t>& args) {
    if (args[0] != 1)
        return Unknown();
    lampLevel_ = args[1];
    return Silent();
}

// Reading is what completes a move: with two busy polls an opening shutter answers 1, 1, then 2,
// and the third read copies the target into the position.
Stand::Outcome Stand::ReadEpi(const std::vector<std::int32_t>& args) {
    if (args[0] != 1 || args[1] != 1)
        return Unknown();
    // A moving shutter still reports where it was until its polls run out.
    if (epi_.busy > 0)
        --epi_.busy;
    else
        epi_.position = epiTarget_;
    return Answered("PH", epi_.position);
}

Stand::Outcome Stand::SetEpi(const std::vector<std::int32_t>& args) {
    if (args[0] != 1 || (args[1] != kEpiClosed && args[1] != kEpiOpen))
        return Unknown();
    // The position is left alone here, because ReadEpi must go on reporting the old one while
    // polls remain.
    epiTarget_ = args[1];
    epi_.busy = busyPolls_;
    return Silent();
}

Stand::Movable* Stand::Slider(std::int32_t number) {
    if (number != 1 && number != 2)
        return nullptr;
    return &sliders_[number - 1];
}

// The second argument picks the question. 1 asks for the position, which is the new one straight
// after a set and costs no poll; 0 asks about the move, spends a poll and answers 3 until none are
// left, then 0.
Stand::Outcome Stand::ReadSlider(const std::vector<std::int32_t>& args) {
    Movable* slider = Slider(args[0]);
    if (!slider)
        return Unknown();
    if (args[1] == 1)
        return Answered("PI", slider->position);
    if (args[1] != 0)
        return Unknown();
    if (slider->busy == 0)
        return Answered("PI", 0);
    --slider->busy;
    return Answered("PI", kSliderMoving);
}

Stand::Outcome Stand::SetSlider(const std::vector<std::int32_t>& args) {
    Movable* slider = Slider(args[0]);
    if (!slider)
        return Unknown();
    *slider = Movable{args[1], busyPolls_};
    return Silent();
}

std::vector<std::string> Stand::FieldNames() const {
    std::vector<std::string> names{"focus"};
    // The map is ordered by key, so turret names come out by rising number: turret1, turret2,
    // turret36.
    for (const auto& [number, turret] : turrets_)
        names.push_back("turret" + std::to_string(number));
    for (const char* name :
         {"light", "lamp", "epi", "k32", "lightmanager", "slider1", "slider2", "unknown"})
        names.push_back(name);
    return names;
}

std::optional<std::int64_t> Stand::Field(std::string_view name) const {
    if (name == "focus")
        return focusSteps_;
    if (name.substr(0, 6) == "turret") {
        const auto number = ParseArguments(name.substr(6));
        // "turret" alone parses to an empty list, and "turret3" to a number not in the map; both
        // give nothing.
        if (!number || number->size() != 1 || !turrets_.count(number->front()))
            return std::nullopt;
        return turrets_.at(number->front()).position;
    }
    if (name == "light")
        return brightFieldLight_ == 0 ? 1 : 0;
    if (name == "lamp")
        return lampLevel_;
    if (name == "epi")
        return epi_.busy > 0 ? epi_.position : epiTarget_;
    if (name == "k32")
        return k32_;
    if (name == "lightmanager")
        return lightManager_;
    if (name == "slider1" || name == "slider2")
        return sliders_[name.back() - '1'].position;
    if (name == "unknown")
        return unknownCommands_;
    return std::nullopt;
}

bool Stand::SetField(std::string_view name, std::int64_t value) {
    // Asking Field first refuses names that do not exist, so the branches below can use the parsed
    // turret number and the slider index unchecked. The range check comes before the narrowing to
    // 32 bits.
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max() || !Field(name) || name == "unknown")
        return false;
    const auto v = static_cast<std::int32_t>(value);
    if (name == "focus") {
        if (v <= -kFocusLimit || v >= kFocusLimit)
            return false;
        focusSteps_ = v;
    } else if (name.substr(0, 6) == "turret") {
        // Fields change at once: the zero drops the polls left from an earlier move.
        turrets_[ParseArguments(name.substr(6))->front()] = Movable{v, 0};
    } else if (name == "light") {
        brightFieldLight_ = v != 0 ? 0 : 1;
    } else if (name == "lamp") {
        lampLevel_ = v;
    } else if (name == "epi") {
        if (v != kEpiClosed && v != kEpiOpen)
            return false;
        epi_ = Movable{v, 0};
        // The target must follow the position, or the next ReadEpi would move the shutter back.
        epiTarget_ = v;
    } else if (name == "k32") {
        k32_ = v;
    } else if (name == "lightmanager") {
        lightManager_ = v;
    } else {
        // The other names were dealt with above, so this is "slider1" or "slider2", at index 0 or
        // 1.
        sliders_[name.back() - '1'] = Movable{v, 0};
    }
    return true;
}

} // namespace standsim
