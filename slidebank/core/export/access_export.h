// The plain Access export of the active database: its file without the
// signature trailer under a ".mdb" name. A Jet source gives an Access file;
// an SQLite source (every file this program writes) gives a plain SQLite
// database under that name.
#pragma once

#include <string>

namespace slidebank {

class TCryptUtility;

// A source whose path holds ".mdb" (in lower case, anywhere) is refused as
// already being an Access database.
bool IsAccessExportRefused(const std::string& sourcePath);

// The name the save dialog proposes: the source's file name with ".mdb".
std::string ProposedExportName(const std::string& sourcePath);

// The file the export writes for the name the user chose.
std::string AccessExportTarget(const std::string& chosenName);

// Copies the source without its trailer to the target's ".mdb" name through
// a temporary file and a rename, so a failure never leaves part of a file
// there; an existing target is written over. False on any failure.
bool ExportAccessFile(TCryptUtility& crypt, const std::string& sourcePath,
                      const std::string& chosenName);

} // namespace slidebank
