// The library's windows (the two mapping dialogs and the saturation
// notice) and the GUI thread they live on. Windows are made on the GUI
// thread when first needed; work for them from any other thread is queued
// to the GUI thread through the installed poster. Without a poster there
// are no windows and such work is dropped.
#pragma once

#include "gui_seam.h"

#include <memory>
#include <mutex>

namespace tonescale {

class WindowHost {
public:
    WindowHost() = default;
    ~WindowHost();
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    // Replaces the poster and the factory (windows already made stay).
    void install(std::shared_ptr<GuiPoster> poster, WindowFactory factory);

    // Runs the work at once on the GUI thread, else queues it there.
    void onGui(std::function<void()> work);
    bool onGuiThread() const;

    // GUI thread only: the window, made when `make` and not there yet.
    MappingDialog* dialog(bool colour, bool make);
    SaturationNotice* notice(bool make);
    // GUI thread only: releases the notice, then the colour and the grey
    // dialog.
    void releaseWindows();

    // Any thread: each visible dialog (grey first) reloads the image.
    void reloadVisible(MM_IMAGE_HANDLE image, const MM_VECTOR& position);
    void showNotice(const std::string& caption, const std::string& text);
    void hideNotice();

private:
    std::shared_ptr<GuiPoster> poster() const;

    mutable std::mutex mutex_; // guards poster_ and factory_
    std::shared_ptr<GuiPoster> poster_;
    WindowFactory factory_;
    // Touched on the GUI thread only.
    std::unique_ptr<MappingDialog> grey_;
    std::unique_ptr<MappingDialog> colour_;
    std::unique_ptr<SaturationNotice> notice_;
};

} // namespace tonescale
