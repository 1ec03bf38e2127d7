/*
 * Builds the CD folder in a fixed order: folders, database, autorun file, the listed files section
 * by section, the extra libraries and last the file that points the copy at its plug-ins. An error
 * up to the autorun step gives its own message and returns. A later copy error sets a flag that
 * stops the remaining steps and turns the closing message into a failure. Files copied before an
 * error stay in the target.
 */
#include "core/standalone/make_cd.h"

#include "core/export/file_extension.h"
#include "platform/ini/ini_file.h"
#include "platform/msgbox.h"

#include <fstream>
#include <optional>
#include <system_error>

namespace slidebank {

namespace fs = std::filesystem;

namespace {

constexpr int kStopTaskModal = MB_TASKMODAL | MB_ICONSTOP | MB_OK;
constexpr int kInformation = 0x40;
constexpr int kInformationTaskModal = MB_TASKMODAL | MB_ICONINFORMATION | MB_OK;
constexpr const char* kMakeCd = "Make CD";

// Copies one file over whatever the destination holds, as the system's
// file copy does; the error's text when it fails.
std::optional<std::string> CopyCdFile(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (!ec)
        return std::nullopt;
    return ec.message();
}

// Hides the wait window on every way out.
class WaitShown {
public:
    explicit WaitShown(CdProgress& progress) : progress_(progress) {
        progress_.Show(kMakeCd, "Copying files to selected directory.  This may take some time.");
    }
    ~WaitShown() { progress_.Hide(); }
    // A copy would hide the window a second time from its own destructor.
    WaitShown(const WaitShown&) = delete;
    WaitShown& operator=(const WaitShown&) = delete;

private:
    CdProgress& progress_;
};

} // namespace

void MakeStandaloneCD(const std::string& definitionFile, const std::string& target,
                      const std::string& sourceDatabase, const std::string& copyName,
                      const CdPlaces& places, CdProgress& progress, db::MessageSink& messages) {
    std::error_code ec;
    if (!fs::is_regular_file(definitionFile, ec)) {
        messages.Execute("Unable to find ini file '" + definitionFile + "'. Cannot make CD.",
                         kMakeCd, kStopTaskModal);
        return;
    }
    // The same name goes into the database copy and into the autorun command, which must agree.
    const std::string name = FileNameOf(copyName.empty() ? sourceDatabase : copyName);
    bool failed = false;
    {
        // The enclosing block ends before the closing message, so Hide has run by the time that
        // message is sent.
        WaitShown wait(progress);
        // The optional lets the reading run inside the try while the object lives on after it.
        std::optional<platform::MemIniFile> definition;
        try {
            definition.emplace(definitionFile);
        } catch (const std::exception& e) {
            messages.Execute("Unable to find ini file '" + definitionFile + "'. Cannot make CD.\n" +
                                 e.what(),
                             kMakeCd, kStopTaskModal);
            return;
        }
        const std::string dataDirectory = definition->ReadString("File", "DataDirectory", "");
        const std::string systemDirectory = definition->ReadString("File", "SystemDirectory", "");
        const std::string helpDirectory = definition->ReadString("File", "HelpDirectory", "");
        const fs::path root = CdDiskPath(target);
        // The error code is not looked at here: a folder that could not be made shows up when the
        // first copy into it fails. An empty setting stands for the target folder itself.
        for (const auto& folder : {dataDirectory, systemDirectory, helpDirectory})
            fs::create_directories(root / CdDiskPath(folder), ec);

        const fs::path databaseCopy = root / CdDiskPath(dataDirectory) / name;
        if (auto error = CopyCdFile(sourceDatabase, databaseCopy)) {
            messages.Execute("Unable to copy file '" + sourceDatabase +
                                 "' to selected directory:\n" + *error,
                             "Error in Make CD", kInformation);
            return;
        }
        progress.Position(10);

        const fs::path autorun = root / kAutorunFile;
        // The autorun file starts as a copy of the whole definition file. CopyCdFile returns a
        // text only on failure, so a true result means an error.
        if (CopyCdFile(definitionFile, autorun)) {
            messages.Execute("Unable to copy autorun file", "Error in Make CD", kInformation);
            return;
        }
        try {
            platform::MemIniFile run(autorun);
            // Appends the database to the start command: OPEN "Program\view.exe" with "Data" and
            // "run_COPY.qdb" gives "Program\view.exe ..\Data\run_COPY.qdb". The backslashes stay,
            // as Windows reads this line.
            run.WriteString("autorun", "OPEN",
                            run.ReadString("autorun", "OPEN", "") + " ..\\" + dataDirectory + "\\" +
                                name);
            run.UpdateFile();
        } catch (const std::exception& e) {
            messages.Execute(std::string("Unable to copy autorun file\n") + e.what(),
                             "Error in Make CD", kInformation);
            return;
        }
        progress.Position(20);

        const std::vector<std::string> sections = definition->ReadSections();
        // The last 80 percent are shared evenly by all sections, also those that copy nothing.
        // With four sections each gets 20, so item 2 of 4 in the section at index 3 shows 20 + 60
        // + 10 = 90.
        const double sectionShare = sections.empty() ? 0.0 : 80.0 / double(sections.size());
        for (std::size_t s = 0; s < sections.size() && !failed; ++s) {
            const std::string& section = sections[s];
            if (section == "File" || section == "autorun")
                continue;
            const int items = definition->ReadInteger(section, "Items", 0);
            // Besides skipping sections without files, this keeps a zero count out of the division
            // below.
            if (items <= 0)
                continue;
            const double itemShare = sectionShare / items;
            // Sections other than "Help" share one folder, so when two of them list the same file
            // name the later copy replaces the earlier.
            const fs::path destination =
                root / CdDiskPath(section == "Help" ? helpDirectory : systemDirectory);
            for (int k = 0; k < items; ++k) {
                progress.Position(int(20 + double(s) * sectionShare + k * itemShare));
                const std::string item =
                    definition->ReadString(section, "Item" + std::to_string(k), "");
                const fs::path file = FindCdItem(section, item, helpDirectory, places);
                // Folders in the item count for finding the file but not for placing it:
                // "sub\a.so" lands as "a.so".
                if (auto error = CopyCdFile(file, destination / CdDiskPath(item).filename())) {
                    messages.Execute("Error copying file '" + file.string() + "' with message:\n" +
                                         *error,
                                     "Error", kInformation);
                    failed = true;
                    // Leaves only this section; the flag ends the outer loop.
                    break;
                }
            }
        }
        const fs::path programFiles = root / CdDiskPath(systemDirectory);
        bool plugins = false;
        for (const CdLibrary& library : places.libraries) {
            if (failed)
                break;
            const fs::path copy = programFiles / library.destination;
            // Copying a file does not create its folder, so "platforms" must exist before
            // "platforms/libqxcb.so" is copied.
            fs::create_directories(copy.parent_path(), ec);
            // One library in a subfolder is enough to need the configuration file below.
            plugins = plugins || library.destination.has_parent_path();
            if (auto error = CopyCdFile(library.source, copy)) {
                messages.Execute("Error copying file '" + library.source.string() +
                                     "' with message:\n" + *error,
                                 "Error", kInformation);
                failed = true;
            }
        }
        if (plugins && !failed) {
            std::ofstream config(programFiles / kPluginConfigFile, std::ios::trunc);
            config << kPluginConfig;
            // Flushing before the test brings out write errors that would otherwise surface only
            // in the destructor and be lost; a failed opening shows here too.
            if (!config.flush()) {
                messages.Execute("Error copying file '" + std::string(kPluginConfigFile) +
                                     "' with message:\nit cannot be written",
                                 "Error", kInformation);
                failed = true;
            }
        }
    }
    if (failed)
        messages.Execute("Error occurred while copying files.", kMakeCd, kStopTaskModal);
    else
        messages.Execute("All files copied successfully.", kMakeCd, kInformationTaskModal);
}

} // namespace slidebank
