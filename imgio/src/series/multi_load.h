// Multi-Load: one multi-dimensional image from a series of single image
// files in one folder, found from the name of one of them.
#pragma once

#include "series_list.h"

#include "imagestore/imagestore.h"

#include <memory>
#include <string>

namespace imgio {

// The new image, or 0 when nothing was built.
MM_IMAGE_HANDLE MultiLoad(const std::string& path);

// The files of the chosen file's series, and the search pattern (the
// series' base name followed by "*").
std::unique_ptr<SeriesList> ListSeriesFiles(const std::string& path, std::string& pattern);

// The folder part of the chosen path (up to and including its last "\" or
// "/"), as the path spells it.
std::string seriesFolderOf(const std::string& path);

// Class 2: every file one index of the first free dimension.
MM_IMAGE_HANDLE StackSeries(const SeriesList& list, const std::string& folder,
                            const std::string& pattern);
// Class 3: every file placed by the index fields of its name.
MM_IMAGE_HANDLE BuildIndexedSeries(const SeriesList& list, const std::string& folder,
                                   const std::string& pattern);

} // namespace imgio
