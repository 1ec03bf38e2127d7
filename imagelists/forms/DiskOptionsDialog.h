// "DISKOPTIONS": compacting the store's disk and the percentage reserved for
// acquisition, with the disk bar the memory dialog shows.
#pragma once

#include <QDialog>

#include "platform/gdi.h"
#include "platform/window_handles.h"

class QLabel;
class QPushButton;
class QScrollBar;

namespace imagelists {

// The bar of the store's disk: red for the images, black for the free
// space, blue for the acquisition reserve. Nothing is drawn without a disk.
void DrawDiskBar(HDC dc, int width, int height);

class DiskOptionsDialog : public QDialog, public platform::MessageReceiver {
    Q_OBJECT
public:
    // owner: the dialog whose list of acquired images (119) follows "Set".
    explicit DiskOptionsDialog(QWidget* parent = nullptr, HWND owner = 0);

    HWND Handle() const { return handle_; }
    int Percentage() const;
    LRESULT WindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void SetPercentage(int value);
    void Set();

    HWND handle_ = 0;
    HWND owner_ = 0;
    QScrollBar* bar_ = nullptr;
    QLabel* text_ = nullptr;
    QPushButton* compact_ = nullptr;
};

} // namespace imagelists
