// Wavelength, time and Z series import: one builder per set of axes.
#pragma once

#include "series_list.h"

#include "imgio/imgio_series.h"

#include <memory>
#include <string>

namespace imgio {

// The files of the folder whose names start with the pattern.
std::unique_ptr<SeriesList> ListFolderFiles(const std::string& folder, const std::string& pattern);
// The entries that contain the text (case-sensitive); an empty text
// matches none.
std::unique_ptr<SeriesList> FilterFileList(const std::string& text, const SeriesList& list);

MM_IMAGE_HANDLE ImportWavelengths(const FM_IMPORT_REQUEST& request);
MM_IMAGE_HANDLE ImportZ(const FM_IMPORT_REQUEST& request);
MM_IMAGE_HANDLE ImportTime(const FM_IMPORT_REQUEST& request);
MM_IMAGE_HANDLE ImportWavelengthsZ(const FM_IMPORT_REQUEST& request);
MM_IMAGE_HANDLE ImportWavelengthsTime(const FM_IMPORT_REQUEST& request);
MM_IMAGE_HANDLE ImportTimeZ(const FM_IMPORT_REQUEST& request);
MM_IMAGE_HANDLE ImportWavelengthsTimeZ(const FM_IMPORT_REQUEST& request);

} // namespace imgio
