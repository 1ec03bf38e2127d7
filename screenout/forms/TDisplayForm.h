// The display form: a borderless strip with a colour button per channel, a
// "Multi" box for multi-channel composition and a channel menu with the
// channel's LUT, its mapping dialog and automatic mapping.
#pragma once

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QMenu>
#include <QToolButton>
#include <QWidget>

#include <vector>

#include "platform/window_handles.h"

struct DmmDisp;

class TDisplayForm : public QWidget, public platform::MessageReceiver {
    Q_OBJECT
public:
    explicit TDisplayForm(DmmDisp* owner);
    ~TDisplayForm() override;

    HWND handle() const { return handle_; }
    void detach() { owner_ = nullptr; }
    // True while one of the form's handlers runs (the form must then not be
    // deleted at once: the handler still uses it).
    bool busy() const { return busy_ > 0; }

    // Rebuilds the channel controls for the owner's image, then refreshes.
    void BuildChannelButtons();
    void DestroyChannelControls();
    // Redraws the colour glyphs and sets buttons and markers from the
    // owner's state (part of the owner's refresh).
    void UpdateChannels();
    void RemoveLutOption();

    // The handlers of the controls.
    void CheckBox1Click();
    void ChannelClick(int channel);
    void ChannelRightClick(int channel, const QPoint& screen);
    void LUT1Click();
    void Mapping1Click();
    void AutoMap1Click();

    LRESULT WindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    QCheckBox* CheckBox1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* LUT1 = nullptr;
    QAction* Mapping1 = nullptr;
    QAction* AutoMap1 = nullptr;
    // The channel that was right-clicked (the menu's tag).
    int menuChannel = 0;

    struct ChannelControls {
        QFrame* marker = nullptr;
        QToolButton* button = nullptr;
    };
    std::vector<ChannelControls> channels;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool imageValid() const;

    struct Busy {
        explicit Busy(TDisplayForm* f) : form(f) { ++form->busy_; }
        ~Busy() { --form->busy_; }
        TDisplayForm* form;
    };

    DmmDisp* owner_;
    HWND handle_ = 0;
    int busy_ = 0;
};
