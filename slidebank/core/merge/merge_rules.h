// The rules by which databases merge: which field is a table's key, where
// the united dataset names go, and which databases may merge at all.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace slidebank::merge {

// The first field whose name is exactly "IDENTIFIER" or "ID", whose name in
// upper case is "NUMBER", or whose name holds "_ID" (case as written);
// nothing for a table without one.
std::optional<std::string> KeyField(const std::vector<std::string>& fieldNames);

// The first of the names present (exact spelling), else nothing.
std::optional<std::string> FirstFieldOf(const std::vector<std::string>& fieldNames,
                                        const std::string& first, const std::string& second);

// The SETUP field that receives the united names for a DatasetFieldName;
// nothing for any other dataset field (nothing is written then).
std::optional<std::string> SetupNamesField(const std::string& datasetFieldName);

// Same count and the same name at every position.
bool SameTableLists(const std::vector<std::string>& a, const std::vector<std::string>& b);

// Adds each name not yet in the list (letter case ignored), in order.
void UniteNames(std::vector<std::string>& names, const std::vector<std::string>& more);

// Merge candidates are the open databases whose path lacks "_DECODED".
bool IsMergeCandidate(const std::string& path);

} // namespace slidebank::merge
