// Writes a sample assay database: make_assay_sample OUTPUT [--upper]
// [--cells-per-slide N] [--slides-per-dose N] [--seed N] [--raw]
#include "assay_sample.h"
#include "core/db/integrity_bridge.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: %s OUTPUT [--upper] [--raw] [--cells-per-slide N] "
                     "[--slides-per-dose N] [--seed N]\n",
                     argv[0]);
        return 2;
    }
    slidebank::sample::SampleOptions options;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        auto number = [&]() -> int {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a number\n", arg.c_str());
                std::exit(2);
            }
            return std::atoi(argv[++i]);
        };
        if (arg == "--upper")
            options.layout = slidebank::sample::Layout::UpperCase;
        else if (arg == "--raw")
            options.decoded = false;
        else if (arg == "--cells-per-slide")
            options.minCells = options.maxCells = number();
        else if (arg == "--slides-per-dose")
            options.slidesPerDose = number();
        else if (arg == "--seed")
            options.seed = static_cast<std::uint32_t>(number());
        else {
            std::fprintf(stderr, "unknown option %s\n", arg.c_str());
            return 2;
        }
    }
    try {
        slidebank::TCryptUtility crypt(slidebank::TCryptUtility::kContainerName,
                                       slidebank::TCryptUtility::kProviderName,
                                       slidebank::TCryptUtility::kProviderType, 0);
        slidebank::db::CryptFileSigner signer(crypt);
        auto summary = slidebank::sample::GenerateAssayDatabase(argv[1], options, &signer);
        std::printf("%s: %d slides, %d cells, %d cell images\n", argv[1], summary.slides,
                    summary.cells, summary.images);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_assay_sample: %s\n", e.what());
        return 1;
    }
    return 0;
}
