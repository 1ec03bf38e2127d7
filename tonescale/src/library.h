// The library's state between calls: the settings of automatic mapping
// (read when the library loads), the histogram container, the update thread
// (started on first need) and the windows. The exports reach one instance;
// tests make their own.
#pragma once

#include "auto_map.h"
#include "histogram_container.h"
#include "map_options.h"
#include "update_thread.h"
#include "window_host.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

namespace tonescale {

enum class Switch { Contrast, Smooth, UseROI, MapOnMouseUp };

class Library {
public:
    struct Config {
        std::filesystem::path settingsFile; // ZQ.INI
        Clock clock;                        // the update thread's clock
        std::function<int()> random;        // the sampling grid's generator
    };

    explicit Library(Config config);
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // The instance of the exports, made when the library loads.
    static Library& instance();

    WindowHost& windows() { return windows_; }
    const std::filesystem::path& settingsFile() const { return config_.settingsFile; }

    // The options form's values; nothing after finalise().
    std::optional<MapOptionValues> options() const;
    // Takes a value the user confirmed in the options form (not saved).
    void setOptions(const MapOptionValues& values);
    // Saves the four values (the options form's Ok after a change).
    void saveOptions();
    // Sets the saturation level and saves the four values.
    void setSaturationLevel(double level);

    // A switch as 1 or 0; 0 after finalise().
    int getSwitch(Switch s) const;
    // Sets it (value 1: on); false after finalise().
    bool setSwitch(Switch s, int value);

    int autoMap(MM_IMAGE_HANDLE image, const MM_VECTOR& position, const void* plane, HRGN region,
                bool live);
    int channelHistogram(MM_IMAGE_HANDLE image, const MM_VECTOR& position, HRGN region,
                         std::uint32_t* histogram, double* min, double* max);

    // The update thread, started when it does not run yet.
    UpdateThread& updateThread();
    // The histogram container; null after finalise().
    HistogramContainer* container();

    // The mapping dialog for the image (GUI thread; queued there otherwise).
    void mapping(HWND parent, MM_IMAGE_HANDLE image, const MM_VECTOR& position);
    // Hides the visible dialog, grey first; true when one was hidden. From
    // a thread other than the GUI thread the hiding is queued there and the
    // answer is false.
    bool closeDialogue();
    void imageUpdate(MM_IMAGE_HANDLE image, const MM_VECTOR& position);
    // Both dialogs (grey first) show automatic mapping as on or off.
    void setAutoMapState(bool on);

    // Releases the windows and the container, as at unload.
    void finalise();
    bool finalised() const;

private:
    Config config_;
    mutable std::mutex mutex_; // guards the fields below
    MapOptionValues options_;
    AutoMapSwitches switches_;
    bool finalised_ = false;
    std::shared_ptr<HistogramContainer> container_;
    std::unique_ptr<UpdateThread> thread_;
    std::mutex threadMutex_;
    WindowHost windows_;
};

} // namespace tonescale
