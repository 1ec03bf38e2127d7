// What the library needs of its windows, without Qt: the mapping dialogs
// (grey and colour), the saturation notice, and a way to run work on the
// GUI thread. The forms install the real ones; tests install doubles.
#pragma once

#include "imagestore/imagestore.h"
#include "map_options.h"
#include "platform/wintypes.h"

#include <functional>
#include <memory>
#include <string>

namespace tonescale {

class MappingDialog {
public:
    virtual ~MappingDialog() = default;
    // Takes the image at the position; keepRestore: remember the maps so
    // that Cancel can go back to them.
    virtual void load(MM_IMAGE_HANDLE image, const MM_VECTOR& position, bool keepRestore) = 0;
    virtual void show(HWND parent) = 0;
    virtual void hide() = 0;
    virtual bool visible() const = 0;
    // Shows automatic mapping as on or off.
    virtual void setAutoMapState(bool on) = 0;
    // Shows the switches of automatic mapping as the library holds them.
    virtual void showSwitches(const AutoMapSwitches&) {}
};

class SaturationNotice {
public:
    virtual ~SaturationNotice() = default;
    virtual void show(const std::string& caption, const std::string& text) = 0;
    virtual void hide() = 0;
    virtual bool visible() const = 0;
};

// Runs work on the GUI thread.
class GuiPoster {
public:
    virtual ~GuiPoster() = default;
    virtual bool onGuiThread() const = 0;
    // Queues the work to the GUI thread and returns at once.
    virtual void post(std::function<void()> work) = 0;
};

// How the windows are made, on the GUI thread, when first needed. An empty
// function (or a null result) means the window does not exist.
struct WindowFactory {
    std::function<std::unique_ptr<MappingDialog>(bool colour)> mappingDialog;
    std::function<std::unique_ptr<SaturationNotice>()> saturationNotice;
};

} // namespace tonescale
