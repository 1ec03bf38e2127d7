// A vendor installation made for one test: the stand-in device libraries
// copied into a folder only the user may change, a Toolbox.Ini naming them,
// the vendor's key in the machine's registry tree pointing at both, and the
// stand-ins' own answers.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "scopelink/scopelink.h"

namespace scopelink::testing {

class MtbInstallation {
public:
    MtbInstallation();
    ~MtbInstallation();

    // [Libraries] of Toolbox.Ini, key -> file name ("" leaves the key out).
    std::map<std::string, std::string> libraries;
    std::string standName = "Axioplan 2";
    // The stand-ins' ini (their answers), written as it stands.
    std::string answers;

    // Writes the files and the key; call after changing the members.
    void Install();
    void RemoveKey();

    std::filesystem::path folder;    // the libraries
    std::filesystem::path iniFolder; // Toolbox.Ini
    std::filesystem::path answersFile;
    std::filesystem::path callLog;
};

// A stand with every device the object knows, on COM3.
std::string FullStandAnswers(const std::filesystem::path& callLog);

// An object of the class, made by the library's own class factory.
IMTBScope* NewScope();
std::string Text(BSTR b); // UTF-8; frees the string

} // namespace scopelink::testing
