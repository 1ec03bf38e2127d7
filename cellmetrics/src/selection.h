// The measurement selection: its two records ("Area", "Perimeter") and their
// sections in the profile file "PSA.ini". Numbers are written and read in
// the C locale whatever the process's locale is.
#pragma once

#include "cellmetrics/cellmetrics.h"

#include <string>

namespace cellmetrics {

inline constexpr const char* kSelectionFile = "PSA.ini";
inline constexpr int kSelectionRecords = 2;

// A bin count brought into PSA_MIN_BINS..PSA_MAX_BINS.
int32_t ClampBins(int64_t bins);
// The leading decimal number of `text` (after blanks and a '+'), 0 when the
// text does not start with one.
double ParseSelectionNumber(const std::string& text);
// The leading decimal integer of `text`, 0 when there is none.
int64_t ParseSelectionInteger(const std::string& text);
// "%f" in the C locale.
std::string FormatSelectionNumber(double value);

// Makes sure the list holds two records after the head; the first two.
void EnsureSelectionRecords(PSA_SELECTION* head);
void LoadSelectionRecords(PSA_SELECTION* head);
// False when any profile write failed.
bool SaveSelectionRecords(PSA_SELECTION* head);

} // namespace cellmetrics
