/*
 * Turns the arguments into StartOptions in one pass from left to right, and words the usage text.
 * Parsing stops at the first error with the options read so far still set, so a caller has to look
 * at error before acting on the rest.
 */
#include "core/session/command_line.h"

namespace slidebank {

StartOptions ParseCommandLine(const std::vector<std::string>& args, const char* quitVariable) {
    StartOptions options;
    // The null test must come first, since neither the dereference nor std::string accepts a null
    // pointer.
    options.quitWhenShown =
        quitVariable != nullptr && *quitVariable != '\0' && std::string(quitVariable) != "0";
    bool optionsEnded = false;
    for (const std::string& arg : args) {
        // Only the first "--" is swallowed; a second one is taken as a database name.
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (arg == "--help" || arg == "-h")) {
            options.help = true;
        } else if (!optionsEnded && arg == "--quit-when-shown") {
            options.quitWhenShown = true;
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            // Known options were matched above, so "-x" ends here, while a lone "-" has size 1 and
            // passes on as a file name.
            options.error = "unknown option: " + arg;
            return options;
        } else if (options.file.empty()) {
            options.file = arg;
        } else {
            options.error = "only one database can be named: " + arg;
            return options;
        }
    }
    return options;
}

std::string UsageText(const std::string& program) {
    return "Usage: " + program +
           " [options] [database]\n"
           "Opens the assay database (.qdb or .mdb) named, if any, in the main window.\n"
           "\n"
           "Options:\n"
           "  -h, --help           show this text and end\n"
           "  --quit-when-shown    quit once the main window and the database are shown;\n"
           "                       the exit status is 0 when the database named opened,\n"
           "                       3 when it did not (also set by " +
           std::string(kQuitWhenShownVariable) +
           "=1)\n"
           "  --                   ends the options: a database whose name starts with '-'\n";
}

} // namespace slidebank
