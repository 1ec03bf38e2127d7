// Removal of the folders of freed images in the background. Closing the
// store waits for every such thread of this process.
#include "store.h"
#include "store_trace.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace fs = std::filesystem;

namespace imagestore {

namespace {

// The thread body: removes the folder, then counts itself out.
void deleteLeafThread(const std::string& folder) {
    deleteDirectory(folder);
    Store& s = store();
    std::lock_guard<std::mutex> l(s.deleteMutex);
    STORE_ASSERT(s.deleteThreads > 0);
    --s.deleteThreads;
    s.deleteCv.notify_all();
}

} // namespace

bool deleteDirectory(const std::string& folder) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) {
        STORE_TRACE(1, "*** DeleteDirectory() INVALID_HANDLE_VALUE\n");
        return false;
    }
    // Entries are judged by name and kind, not by their place in the
    // listing. One that is already gone counts as removed.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path p = it->path();
        if (it->is_directory(ec) && !it->is_symlink(ec)) {
            if (!deleteDirectory(p.string())) {
                STORE_TRACE(1, "*** DeleteDirectory() Failed to delete directory\n");
                return false;
            }
        } else if (unlink(p.c_str()) != 0 && errno != ENOENT) {
            STORE_TRACE(1, "*** DeleteDirectory() Failed to delete file\n");
            return false;
        }
    }
    if (ec) {
        STORE_TRACE(1, "*** DeleteDirectory() Failed to delete file error value %d\n", ec.value());
        return false;
    }
    return rmdir(folder.c_str()) == 0 || errno == ENOENT;
}

bool fireDeleteImageLeavesThread(const std::string& folder) {
    Store& s = store();
    {
        std::lock_guard<std::mutex> l(s.deleteMutex);
        ++s.deleteThreads;
    }
    try {
        std::thread(deleteLeafThread, folder).detach();
    } catch (const std::system_error& e) {
        STORE_TRACE(1, "*** FireDeleteImageLeavesThread() CreateThread failed %d\n",
                    e.code().value());
        std::lock_guard<std::mutex> l(s.deleteMutex);
        --s.deleteThreads;
        s.deleteCv.notify_all();
        return false;
    }
    return true;
}

void waitForFolderDeletions() {
    Store& s = store();
    std::unique_lock<std::mutex> l(s.deleteMutex);
    s.deleteCv.wait(l, [&] { return s.deleteThreads == 0; });
}

} // namespace imagestore
