// Realistic assay databases for development and tests: slides at several
// doses with 50 to 150 scored cells each, tail DNA rising with the dose,
// the full set of measurement fields, a few JPEG cell images, DetailList
// pairs, audit rows and record checksums, in either field-name layout.
#pragma once

#include "core/db/file_signer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace slidebank::sample {

enum class Layout {
    MixedCase, // DATA/SETUP with mixed-case fields and CHECKSUM columns
    UpperCase, // the older layout: IDENTIFIER, SLIDE, IGNORE_RECORD, ...
};

struct SampleOptions {
    Layout layout = Layout::MixedCase;
    std::vector<std::string> doses = {"Negative Control", "EMS 50 mg/kg", "EMS 100 mg/kg",
                                      "EMS 200 mg/kg"};
    int slidesPerDose = 2;
    int minCells = 50; // per slide
    int maxCells = 150;
    int imagesPerSlide = 2; // cells with a JPEG comet image
    bool decoded = true;    // DECODE table and Decoded_Doses (mixed-case layout)
    std::uint32_t seed = 12345;
    std::string password; // empty: the default password setting's value
};

struct SampleSummary {
    int slides = 0;
    int cells = 0;
    int images = 0;
    int excluded = 0;
};

// Writes a new database at path (an existing file is replaced), protected
// by the password and signed by the signer when one is given.
SampleSummary GenerateAssayDatabase(const std::string& path, const SampleOptions& options,
                                    db::FileSigner* signer);

// MD5 of the texts in Windows-1252 as 32 upper-case hex digits: the record
// checksum of the listed fields.
std::string RecordChecksum(const std::string& utf8Concatenation);

// A greyscale baseline JPEG of a comet: head at the left, a tail whose
// brightness follows tailDna.
std::vector<std::uint8_t> CometJpeg(int width, int height, double tailDna, std::uint32_t seed);

} // namespace slidebank::sample
