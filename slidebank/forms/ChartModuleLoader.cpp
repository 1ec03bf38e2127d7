#include "forms/ChartModuleLoader.h"

#include <QCoreApplication>
#include <dlfcn.h>

#include "forms/ChartFactories.h"

namespace chart_module {

namespace {

const ChartFactories* loaded = nullptr;

std::string failure(const std::string& reason) {
    return "The charts could not be loaded:\r" + reason;
}

} // namespace

std::function<std::string()> Folder = [] {
    return QCoreApplication::applicationDirPath().toStdString();
};

const ChartFactories* Load(std::string& error) {
    if (loaded != nullptr)
        return loaded;
    const std::string path = Folder() + '/' + kFileName;
    // Never closed once in use: the views it makes, their meta-objects and
    // the Qt Charts libraries it brings stay in use until the program ends.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = dlerror();
        error = failure(reason != nullptr ? reason : path);
        return nullptr;
    }
    auto entry = reinterpret_cast<ChartFactoriesEntry>(dlsym(handle, kChartFactoriesEntry));
    const ChartFactories* factories = entry != nullptr ? entry() : nullptr;
    if (factories == nullptr || factories->version != ChartFactories::kVersion) {
        dlclose(handle);
        error = failure(path + " does not belong to this program.");
        return nullptr;
    }
    loaded = factories;
    return loaded;
}

void UseLinkedIn(const ChartFactories* factories) {
    loaded = factories;
}

} // namespace chart_module
