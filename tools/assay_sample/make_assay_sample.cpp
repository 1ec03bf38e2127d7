// Writes a sample assay database: make_assay_sample [options] OUTPUT
#include "assay_sample.h"
#include "core/db/integrity_bridge.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace {

// The caller picks the stream: --help prints to standard output and ends with 0, a faulty command
// line prints to standard error and ends with 2. The text is a printf format, so a literal percent
// sign added to it must be doubled.
void usage(std::FILE* out, const char* program) {
    std::fprintf(out,
                 "Usage: %s [options] OUTPUT\n"
                 "Writes a signed sample assay database to OUTPUT.\n"
                 "\n"
                 "Options:\n"
                 "  -h, --help               show this text and end\n"
                 "  --upper                  upper-case table and field names\n"
                 "  --raw                    a raw (not decoded) database\n"
                 "  --cells-per-slide N      cells on every slide\n"
                 "  --slides-per-dose N      slides of every dose\n"
                 "  --seed N                 seed of the generated values\n"
                 "  --                       ends the options\n",
                 program);
}

// A whole non-negative number, or nothing.
bool parseNumber(const char* text, long& value) {
    // strtol sets errno only on failure and never clears it, so a value left by an earlier call
    // would make a good number look out of range.
    errno = 0;
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    // An end equal to the start means no digits were read, as with an empty text; an end short of
    // the terminator means trailing characters, as in "12x". The upper bound keeps the later casts
    // to int and to the seed's type free of loss.
    return errno == 0 && end != text && *end == '\0' && value >= 0 && value <= INT_MAX;
}

} // namespace

int main(int argc, char** argv) {
    slidebank::sample::SampleOptions options;
    std::string output;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the argument after the option and steps i past it, so the loop does not see the
        // number again as an OUTPUT. On failure i stays put and the caller returns 2. "--seed
        // --raw" fails here, since "--raw" is no number.
        auto number = [&](long& value) {
            if (i + 1 >= argc || !parseNumber(argv[i + 1], value)) {
                std::fprintf(stderr, "make_assay_sample: %s needs a whole number\n", arg.c_str());
                return false;
            }
            ++i;
            return true;
        };
        long value = 0;
        // A lone "-" is too short to be an option and counts as the OUTPUT name. After "--" every
        // argument does, so "-- -x.db" writes to a file named -x.db.
        if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            if (arg == "--") {
                optionsEnded = true;
            } else if (arg == "--help" || arg == "-h") {
                usage(stdout, argv[0]);
                return 0;
            } else if (arg == "--upper") {
                options.layout = slidebank::sample::Layout::UpperCase;
            } else if (arg == "--raw") {
                options.decoded = false;
            } else if (arg == "--cells-per-slide") {
                if (!number(value))
                    return 2;
                // Both bounds get the same number, so 12 asks for 12 to 12 cells and leaves no
                // spread.
                options.minCells = options.maxCells = static_cast<int>(value);
            } else if (arg == "--slides-per-dose") {
                if (!number(value))
                    return 2;
                options.slidesPerDose = static_cast<int>(value);
            } else if (arg == "--seed") {
                if (!number(value))
                    return 2;
                options.seed = static_cast<std::uint32_t>(value);
            } else {
                std::fprintf(stderr, "make_assay_sample: unknown option %s\n", arg.c_str());
                usage(stderr, argv[0]);
                return 2;
            }
        } else if (output.empty()) {
            // An empty output also means that none was given yet, so an empty argument is the same
            // as a missing one and ends in the usage text below.
            output = arg;
        } else {
            std::fprintf(stderr, "make_assay_sample: one OUTPUT only, not also %s\n", arg.c_str());
            return 2;
        }
    }
    if (output.empty()) {
        usage(stderr, argv[0]);
        return 2;
    }
    // From here on a failure ends with 1, so that a script can tell it from a wrong command line,
    // which ends with 2.
    try {
        // Declared ahead of the signer built from it, so it is destroyed after the signer.
        slidebank::TCryptUtility crypt(slidebank::TCryptUtility::kContainerName,
                                       slidebank::TCryptUtility::kProviderName,
                                       slidebank::TCryptUtility::kProviderType, 0);
        slidebank::db::CryptFileSigner signer(crypt);
        auto summary = slidebank::sample::GenerateAssayDatabase(output, options, &signer);
        std::printf("%s: %d slides, %d cells, %d cell images\n", output.c_str(), summary.slides,
                    summary.cells, summary.images);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_assay_sample: %s\n", e.what());
        return 1;
    }
    return 0;
}
