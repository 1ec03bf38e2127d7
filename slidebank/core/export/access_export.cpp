/*
 * Shapes the names of an Access export and hands the copying to TCryptUtility. Proposal and target
 * both go through ChangeFileExt, so the copy gets the ".mdb" ending whatever extension the user
 * typed. ExportAccessFile does not ask IsAccessExportRefused; that is the caller's step.
 */
#include "core/export/access_export.h"

#include "core/export/file_extension.h"
#include "core/integrity/crypt_utility.h"

namespace slidebank {

namespace {

constexpr const char* kAccessExtension = ".mdb";

} // namespace

bool IsAccessExportRefused(const std::string& sourcePath) {
    return sourcePath.find(kAccessExtension) != std::string::npos;
}

std::string ProposedExportName(const std::string& sourcePath) {
    return ChangeFileExt(FileNameOf(sourcePath), kAccessExtension);
}

std::string AccessExportTarget(const std::string& chosenName) {
    return ChangeFileExt(chosenName, kAccessExtension);
}

bool ExportAccessFile(TCryptUtility& crypt, const std::string& sourcePath,
                      const std::string& chosenName) {
    return crypt.CopyWithoutSignature(sourcePath, AccessExportTarget(chosenName));
}

} // namespace slidebank
