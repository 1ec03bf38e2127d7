/*
 * Joins the automatic mapping settings, the histogram container, the update thread and the mapping
 * dialogs behind one object. mutex_ guards the settings, the container pointer and the finalised
 * flag. Methods copy what they need under that lock, then write files, map images or call windows
 * with it released, because callbacks take it again. finalise() gives up the windows and the
 * container; from then on switches read as off and options() is empty, while the update thread
 * lasts until the destructor.
 */
#include "library.h"

#include "pixel/pixel_types.h"
#include "pixel/type_sets.h"
#include "platform/msgbox.h"

namespace tonescale {

namespace {

void Warn(const char* text) {
    platform::ShowMessageBox(text, "Image Contrast", MB_ICONWARNING | MB_TASKMODAL);
}

} // namespace

Library::Library(Config config)
    : config_(std::move(config)), options_(LoadMapOptions(config_.settingsFile)),
      switches_(LoadAutoMapSwitches(config_.settingsFile)),
      container_(std::make_shared<HistogramContainer>()) {}

Library::~Library() {
    // The thread's sinks call windows_, which is declared last and would be destroyed first, so
    // the thread must end before the members go.
    thread_.reset();
}

Library& Library::instance() {
    // Built once, on the first call, even when several threads arrive together. With no random
    // function given, the sampling grid uses rand.
    static Library library(Config{CommonSettingsFile(), nullptr, nullptr});
    return library;
}

std::optional<MapOptionValues> Library::options() const {
    std::lock_guard<std::mutex> g(mutex_);
    if (finalised_)
        return std::nullopt;
    return options_;
}

void Library::setOptions(const MapOptionValues& values) {
    std::lock_guard<std::mutex> g(mutex_);
    // finalised_ is not tested: values set after finalise() still steer autoMap and
    // channelHistogram, though options() answers nothing.
    options_ = values;
}

void Library::saveOptions() {
    MapOptionValues values;
    {
        std::lock_guard<std::mutex> g(mutex_);
        if (finalised_)
            return;
        // Copied so that the file is written without holding mutex_.
        values = options_;
    }
    SaveMapOptions(config_.settingsFile, values);
}

void Library::setSaturationLevel(double level) {
    MapOptionValues values;
    {
        std::lock_guard<std::mutex> g(mutex_);
        if (finalised_)
            return;
        options_.saturationLevel = level;
        // The whole set is saved, so values taken by setOptions but not yet saved reach the file
        // as well.
        values = options_;
    }
    SaveMapOptions(config_.settingsFile, values);
}

int Library::getSwitch(Switch s) const {
    std::lock_guard<std::mutex> g(mutex_);
    if (finalised_)
        return 0;
    switch (s) {
    case Switch::Contrast:
        return switches_.contrast ? 1 : 0;
    case Switch::Smooth:
        return switches_.smooth ? 1 : 0;
    case Switch::UseROI:
        return switches_.useROI ? 1 : 0;
    case Switch::MapOnMouseUp:
        return switches_.mapOnMouseUp ? 1 : 0;
    }
    return 0;
}

bool Library::setSwitch(Switch s, int value) {
    std::unique_lock<std::mutex> g(mutex_);
    if (finalised_)
        return false;
    // Only 1 means on; 2 or -1 turns the switch off.
    const bool on = value == 1;
    switch (s) {
    case Switch::Contrast:
        switches_.contrast = on;
        break;
    case Switch::Smooth:
        switches_.smooth = on;
        break;
    case Switch::UseROI:
        switches_.useROI = on;
        break;
    case Switch::MapOnMouseUp:
        switches_.mapOnMouseUp = on;
        break;
    }
    // The callback below locks mutex_ itself, and a std::mutex cannot be locked twice by one
    // thread, so it must be free should onGui run the callback directly.
    g.unlock();
    // Both dialogs (grey first) show the switches alike.
    windows_.onGui([this]() {
        // Read again when the callback runs rather than captured, so a queued callback shows the
        // newest switches even if another setSwitch came in between.
        AutoMapSwitches shown;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            shown = switches_;
        }
        for (bool colour : {false, true})
            if (MappingDialog* d = windows_.dialog(colour, false))
                d->showSwitches(shown);
    });
    return true;
}

int Library::autoMap(MM_IMAGE_HANDLE image, const MM_VECTOR& position, const void* plane,
                     HRGN region, bool live) {
    AutoMapEnvironment env;
    std::shared_ptr<HistogramContainer> container;
    {
        std::lock_guard<std::mutex> g(mutex_);
        env.options = options_;
        // After finalise() the threshold and fixSaturationLevel keep the defaults of
        // AutoMapEnvironment; the options and the sampling density are still passed on.
        if (!finalised_) {
            env.switches = switches_;
            // Turns a percentage into a fraction: 5 becomes 0.05.
            env.threshold = options_.smoothingThreshold * 0.01;
            // setSaturationLevel locks mutex_, so this may be called only after the block has
            // ended, as AutoMapDataBuffer does.
            env.fixSaturationLevel = [this](double level) { setSaturationLevel(level); };
        } else {
            // Without the dialogs every switch reads as off.
            env.switches = AutoMapSwitches{false, false, false, false};
        }
        env.sampling.density = SamplingDensity(options_.samplingDensityIndex);
        // Sharing ownership keeps the container alive for the whole mapping even if finalise()
        // runs meanwhile on another thread. After finalise() the copy, and so env.container, is
        // null.
        container = container_;
    }
    env.container = container.get();
    env.sampling.random = config_.random;
    // Fetching the thread inside the callback means that mapping without a saturation notice does
    // not start it.
    env.postSaturation = [this](const std::string& caption, const std::string& text) {
        updateThread().postSaturation(caption, text);
    };
    return AutoMapDataBuffer(image, position, plane, region, live, env);
}

int Library::channelHistogram(MM_IMAGE_HANDLE image, const MM_VECTOR& position, HRGN region,
                              std::uint32_t* histogram, double* min, double* max) {
    SamplingSetup setup;
    {
        std::lock_guard<std::mutex> g(mutex_);
        // Same density and generator as autoMap, so the dialog's histogram is sampled by the same
        // settings.
        setup.density = SamplingDensity(options_.samplingDensityIndex);
    }
    setup.random = config_.random;
    return CalculateChannelHistogram(image, position, region, histogram, setup, min, max);
}

UpdateThread& Library::updateThread() {
    // A mutex of its own makes racing first callers share one thread without holding up readers of
    // the settings. The reference stays valid until the destructor, since nothing else resets
    // thread_.
    std::lock_guard<std::mutex> g(threadMutex_);
    if (!thread_) {
        UpdateSinks sinks;
        sinks.reloadDialogs = [this](MM_IMAGE_HANDLE image, const MM_VECTOR& position) {
            windows_.reloadVisible(image, position);
        };
        sinks.showNotice = [this](const std::string& caption, const std::string& text) {
            windows_.showNotice(caption, text);
        };
        sinks.hideNotice = [this]() { windows_.hideNotice(); };
        thread_ = std::make_unique<UpdateThread>(std::move(sinks), config_.clock);
    }
    return *thread_;
}

HistogramContainer* Library::container() {
    std::lock_guard<std::mutex> g(mutex_);
    // A borrowed pointer: it does not keep the container alive, so it must not be used past
    // finalise(). autoMap copies the shared_ptr for that reason.
    return container_.get();
}

void Library::mapping(HWND parent, MM_IMAGE_HANDLE image, const MM_VECTOR& position) {
    // The position is captured by value because the callback may run after the caller's reference
    // has gone.
    windows_.onGui([this, parent, image, position]() {
        // Hidden before the type is checked, so a refused image does not leave the dialog of an
        // earlier one open.
        for (bool colour : {false, true})
            if (MappingDialog* d = windows_.dialog(colour, false))
                d->hide();
        const int type = MM_GetImageType(image);
        if (type == MM_8_BIT_BINARY) {
            Warn("Cannot modify contrast of a binary image.");
            return;
        }
        const bool grey = pixel::kToolGreyTypes.contains(type);
        if (!grey && !pixel::IsColourType(type)) {
            Warn("Unknown image type. Cannot define mapping.");
            return;
        }
        if (MappingDialog* d = windows_.dialog(!grey, true)) {
            // Loaded before it is shown, so the dialog does not appear with the previous image's
            // values.
            d->load(image, position, true);
            d->show(parent);
        }
    });
}

bool Library::closeDialogue() {
    auto hideVisible = [this]() {
        // Stops at the first visible dialog; if both are visible, a second call is needed for the
        // colour one.
        for (bool colour : {false, true}) {
            MappingDialog* d = windows_.dialog(colour, false);
            if (d && d->visible()) {
                d->hide();
                return true;
            }
        }
        return false;
    };
    if (windows_.onGuiThread())
        return hideVisible();
    // From another thread the dialog is hidden later, on the GUI thread.
    windows_.onGui([hideVisible]() { hideVisible(); });
    return false;
}

void Library::imageUpdate(MM_IMAGE_HANDLE image, const MM_VECTOR& position) {
    windows_.reloadVisible(image, position);
}

void Library::setAutoMapState(bool on) {
    windows_.onGui([this, on]() {
        for (bool colour : {false, true})
            if (MappingDialog* d = windows_.dialog(colour, false))
                d->setAutoMapState(on);
    });
}

void Library::finalise() {
    // Called before mutex_ is taken, since callbacks on the GUI thread, such as setSwitch's, need
    // that mutex.
    windows_.onGui([this]() { windows_.releaseWindows(); });
    std::lock_guard<std::mutex> g(mutex_);
    finalised_ = true;
    // Drops only the library's share; an autoMap call in progress still holds its own.
    container_.reset();
}

bool Library::finalised() const {
    std::lock_guard<std::mutex> g(mutex_);
    return finalised_;
}

} // namespace tonescale
