// Slides that more than one of the databases to merge names alike: merged,
// their cells would mix under one slide name, so the command warns first.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace slidebank::merge {

// The slide names (the "Slide" or "SLIDE" field of the DATA table, exact
// text) found in two or more of the engine files, in name order. A file
// without such a table or field names no slides.
std::vector<std::string> CollidingSlideNames(const std::vector<std::filesystem::path>& contents);

// The question that lists them, for a Yes/No box.
std::string SlideCollisionQuestion(const std::vector<std::string>& names);

} // namespace slidebank::merge
