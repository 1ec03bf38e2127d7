// The icons of a tab bar's buttons, set when each button is first painted:
// the style's standard icons are read from image files when they are made,
// and at start only the first tab's buttons are seen, after the window's
// first paint. Each kind of icon is read once.
#pragma once

#include <QIcon>
#include <QObject>
#include <QStyle>

#include <map>

class QToolButton;

class TabButtonIcons : public QObject {
public:
    explicit TabButtonIcons(QObject* owner);

    // The button gets the standard icon just before it is first painted.
    void Add(QToolButton* button, QStyle::StandardPixmap icon);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::map<QObject*, QStyle::StandardPixmap> pending_;
    std::map<QStyle::StandardPixmap, QIcon> read_;
};
