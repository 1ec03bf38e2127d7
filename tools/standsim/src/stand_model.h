// The stand as the simulator keeps it: every state the command set reads or
// changes, and the answer to one command line. Knows nothing of ports,
// timing or faults: it takes a line without its carriage return and gives
// the reply's marker and value, or nothing for a command the stand does not
// answer.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace standsim {

// One reply before its line end: a two-letter marker ("PF", "PH", "PI")
// and the value text after it.
struct Reply {
    std::string marker;
    std::string value;
};

class Stand {
public:
    Stand();

    // Answers one command line (without its "\r"). Lines the stand does not
    // know are counted and get no reply.
    std::optional<Reply> Answer(std::string_view line);

    // Whether a focus move ("FPZD") is acknowledged with the new position.
    void setAcknowledgeFocusMove(bool on) { acknowledgeFocusMove_ = on; }
    bool acknowledgeFocusMove() const { return acknowledgeFocusMove_; }
    // How many status polls a move stays busy for (turrets, TV sliders, the
    // epi-field shutter).
    void setBusyPolls(int polls) { busyPolls_ = polls < 0 ? 0 : polls; }
    int busyPolls() const { return busyPolls_; }

    // The state by field name ("focus", "turret2", "light", "lamp", "epi",
    // "k32", "lightmanager", "slider1", "unknown", ...), for the control
    // channel. Set answers false for a name that is no settable field.
    std::vector<std::string> FieldNames() const;
    std::optional<std::int64_t> Field(std::string_view name) const;
    bool SetField(std::string_view name, std::int64_t value);

private:
    // What a command did: known to the stand or not, and its reply.
    struct Outcome {
        bool known = true;
        std::optional<Reply> reply;
    };
    static Outcome Unknown() { return Outcome{false, std::nullopt}; }
    static Outcome Silent() { return Outcome{}; }
    static Outcome Answered(const char* marker, std::int64_t value);

    struct Movable {
        std::int32_t position = 0;
        int busy = 0; // status polls left that still report the move
    };

    Outcome ReadFocus();
    Outcome MoveFocus(std::string_view digits);
    Outcome ReadTurret(const std::vector<std::int32_t>& args);
    Outcome SetTurret(const std::vector<std::int32_t>& args);
    Outcome TurretStatus(const std::vector<std::int32_t>& args);
    Outcome ReadSwitch(const std::vector<std::int32_t>& args);
    Outcome SetSwitch(const std::vector<std::int32_t>& args);
    Outcome ReadLamp(const std::vector<std::int32_t>& args);
    Outcome SetLamp(const std::vector<std::int32_t>& args);
    Outcome ReadEpi(const std::vector<std::int32_t>& args);
    Outcome SetEpi(const std::vector<std::int32_t>& args);
    Outcome ReadSlider(const std::vector<std::int32_t>& args);
    Outcome SetSlider(const std::vector<std::int32_t>& args);

    std::int32_t* Switch(std::int32_t number);
    Movable* Slider(std::int32_t number);

    using Handler = Outcome (Stand::*)(const std::vector<std::int32_t>&);
    struct Form {
        std::string_view head;
        std::size_t argumentCount;
        Handler handler;
    };
    static const std::vector<Form>& Forms();

    std::int32_t focusSteps_ = 0; // within the 24-bit two's-complement range
    std::map<std::int32_t, Movable> turrets_;
    std::int32_t lampLevel_ = 0;
    std::int32_t brightFieldLight_ = 1; // "HPCt8": 0 on, 1 off
    std::int32_t k32_ = 0;
    std::int32_t lightManager_ = 1;
    Movable epi_{1, 0}; // 1 closed, 2 open
    std::int32_t epiTarget_ = 1;
    Movable sliders_[2];
    std::int64_t unknownCommands_ = 0;
    bool acknowledgeFocusMove_ = true;
    int busyPolls_ = 2;
};

// The reply text of a focus position: six upper-case hexadecimal digits of
// the step count as a 24-bit two's-complement number.
std::string FocusDigits(std::int32_t steps);
// The step count six such digits stand for; nothing for any other text.
std::optional<std::int32_t> FocusSteps(std::string_view digits);

} // namespace standsim
