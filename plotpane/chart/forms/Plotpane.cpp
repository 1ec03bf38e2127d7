/*
 * Implements the entry points through which a host drives one shared chart window and its options
 * form. Calls that need the window build it on first use, while frame updates and events are
 * dropped when there is none. The window's destructor clears both global pointers, so a later call
 * can build a new pair. PLOTPANE_SetWizardParent lends the options form to a host window and
 * PLOTPANE_ResetWizardParent takes it back, sharing the saved position.
 */
#include "plotpane/plotpane.h"

#include <QPushButton>
#include <QWidget>

#include "chart_measure.h"
#include "platform/msgbox.h"
#include "platform/window_handles.h"
#include "plotpane/ChartOptions.h"
#include "plotpane/OnLineChart.h"
#include "plotpane/ZQImageViewWithOverlay.h"

Tfrm_OnLineChart* frm_OnLineChart = nullptr;
Tfrm_ChartOptions* frm_ChartOptions = nullptr;

namespace {

int SavedOptionsLeft = 0;
int SavedOptionsTop = 0;

// Only the low byte counts: 0x100 is false, while 1 and -1 are true.
bool Flag(int32_t value) {
    return (value & 0xFF) != 0;
}

// Sets both globals together, so callers may invoke it just to make frm_ChartOptions usable.
Tfrm_OnLineChart* Chart() {
    if (frm_OnLineChart == nullptr) {
        frm_OnLineChart = new Tfrm_OnLineChart(nullptr);
        frm_ChartOptions = frm_OnLineChart->Options;
    }
    return frm_OnLineChart;
}

} // namespace

int PLOTPANE_SetOptions(const char* settingsFolder, const char* secondSettingsFolder,
                        int32_t saveToBoth) {
    Tfrm_OnLineChart* chart = Chart();
    const std::string first = settingsFolder ? settingsFolder : "";
    const std::string second = secondSettingsFolder ? secondSettingsFolder : "";
    chart->SettingsFolder = first;
    chart->SecondSettingsFolder = second;
    frm_ChartOptions->SettingsFolder = first;
    frm_ChartOptions->SecondSettingsFolder = second;
    frm_ChartOptions->SaveToBothFolders = Flag(saveToBoth);
    // LoadDefaults builds its paths from the folders, so they must be set before this.
    chart->LoadDefaults();
    frm_ChartOptions->LoadLastSession();
    return 1;
}

int PLOTPANE_AddChannels(const char* names, const int* colours, int count) {
    Chart();
    frm_ChartOptions->AddChannels(names, colours, count);
    return 1;
}

int PLOTPANE_ReadFromFile(const char* path) {
    Chart();
    return frm_ChartOptions->ReadFromFile(path ? path : "") ? 1 : 0;
}

int PLOTPANE_Charting(HWND, void* view, MM_IMAGE_HANDLE image, MM_VECTOR* position,
                      int32_t acquisition) {
    const int32_t type = MM_GetImageType(image);
    // Tested before Chart(), so a refused image does not create the window. The result is 1 here
    // too and does not tell whether anything was charted.
    if (type == MM_8_BIT_BINARY)
        return 1;
    if (!chart::IsChartedPixelType(type)) {
        MessageBox(0, "Unknown image type. Cannot plot this image type.", "On-Line Chart",
                   MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
        return 1;
    }
    Tfrm_OnLineChart* chart = Chart();
    chart->SetTarvineImage(static_cast<TZQImageViewWithOverlay*>(view));
    // setParent hides the widget, hence the show() at the end.
    chart->setParent(nullptr, chart->windowFlags());
    chart->SetChartImage(image);
    chart->UpdateChart(image, position ? *position : MM_VECTOR{}, Flag(acquisition), 0);
    chart->show();
    return 1;
}

void PLOTPANE_ImageUpdate(MM_IMAGE_HANDLE image, MM_VECTOR* position, int32_t acquisition,
                          int steppedDimension) {
    if (frm_OnLineChart != nullptr)
        frm_OnLineChart->UpdateChart(image, position ? *position : MM_VECTOR{}, Flag(acquisition),
                                     steppedDimension);
}

void PLOTPANE_EventInFrame() {
    if (frm_OnLineChart != nullptr)
        frm_OnLineChart->EventInFrame();
}

int PLOTPANE_ShowOptionsDialog() {
    Chart();
    frm_ChartOptions->cmd_Ok->setVisible(true);
    frm_ChartOptions->cmd_Cancel->setVisible(true);
    frm_ChartOptions->cmd_Close->setVisible(false);
    // Ends any modeless showing before exec() opens the form as a modal dialog.
    frm_ChartOptions->close();
    const int result = frm_ChartOptions->exec();
    frm_ChartOptions->cmd_Ok->setVisible(false);
    frm_ChartOptions->cmd_Cancel->setVisible(false);
    frm_ChartOptions->cmd_Close->setVisible(true);
    return result == 1 ? 1 : 0;
}

void PLOTPANE_SetWizardParent(HWND parent) {
    Chart();
    Tfrm_ChartOptions* options = frm_ChartOptions;
    // Read before setParent, after which the coordinates would be relative to the host.
    SavedOptionsTop = options->y();
    SavedOptionsLeft = options->x();
    options->cmd_Close->setVisible(false);
    options->hide();
    // Null when the handle belongs to no QWidget; the form then becomes a frameless dialog of its
    // own.
    auto* host = qobject_cast<QWidget*>(platform::ObjectOf(parent));
    options->setParent(host, host ? Qt::Widget : Qt::Dialog | Qt::FramelessWindowHint);
    options->move(0, 0);
    options->show();
}

void PLOTPANE_ResetWizardParent() {
    if (frm_OnLineChart == nullptr)
        return;
    Tfrm_ChartOptions* options = frm_ChartOptions;
    options->hide();
    options->setParent(frm_OnLineChart, Qt::Dialog | Qt::WindowStaysOnTopHint);
    options->move(SavedOptionsLeft, SavedOptionsTop);
    options->cmd_Close->setVisible(true);
}

int PLOTPANE_WriteToFile(const char* path) {
    Chart();
    frm_ChartOptions->WriteToFile(path ? path : "");
    return 1;
}

int PLOTPANE_CloseDialogue() {
    // Tests the pointer instead of calling Chart(), so closing never creates a window.
    if (frm_ChartOptions != nullptr)
        frm_ChartOptions->hide();
    return 1;
}

void PLOTPANE_ClearChannels() {}

void PLOTPANE_ReadOptions(int32_t, int32_t) {}

void PLOTPANE_WriteOptions(int32_t, int32_t) {}
