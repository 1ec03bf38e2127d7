// The icons of a tab bar's buttons, set when their tab is first shown: the
// style's standard icons are read from image files when they are made, and
// at start only the first tab is seen. Each kind of icon is read once.
#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QStyle>

#include <map>
#include <vector>

class QTabWidget;
class QToolButton;

class TabButtonIcons : public QObject {
public:
    explicit TabButtonIcons(QTabWidget* tabs);

    // The button, on page `tab` of the tab widget, gets the standard icon
    // once its page is shown; at once when it is shown now.
    void Add(QWidget* tab, QToolButton* button, QStyle::StandardPixmap icon);

private:
    void ShowPage(int index);

    struct Pending {
        QPointer<QWidget> tab;
        QPointer<QToolButton> button;
        QStyle::StandardPixmap icon;
    };
    QTabWidget* tabs_;
    std::vector<Pending> pending_;
    std::map<QStyle::StandardPixmap, QIcon> read_;
};
