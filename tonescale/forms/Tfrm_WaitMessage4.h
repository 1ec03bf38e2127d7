// The saturation notice: an always-on-top box that tells the user a live
// image is saturated. Shown and hidden on the GUI thread only; each change
// first waits until no other holder (in any process) has the named mutex
// "SaturationMessage".
#pragma once

#include "histogram_container.h"

#include <QDialog>
#include <QLabel>

#include <memory>
#include <string>

class Tfrm_WaitMessage4 : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_WaitMessage4(QWidget* parent = nullptr);
    ~Tfrm_WaitMessage4() override;

    // Throws tonescale::MutexError when the mutex could not be had.
    void ShowSaturation(const QString& caption, const QString& text);
    void HideSaturation();

    QLabel* lbl_message = nullptr;
    QLabel* lbl_wait = nullptr;

private:
    std::unique_ptr<platform::ipc::NamedMutex> FSaturationMutex;
};
