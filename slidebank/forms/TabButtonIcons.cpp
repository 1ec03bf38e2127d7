/*
 * Delays each button's icon until it is needed: Add notes the wanted kind and watches the button,
 * and the first paint event sets the icon and ends the watch.
 */
#include "forms/TabButtonIcons.h"

#include <QEvent>
#include <QToolButton>

TabButtonIcons::TabButtonIcons(QObject* owner) : QObject(owner) {}

void TabButtonIcons::Add(QToolButton* button, QStyle::StandardPixmap icon) {
    pending_[button] = icon;
    button->installEventFilter(this);
    // A button destroyed unpainted must leave the map, or a new object at its address could match
    // the old entry.
    connect(button, &QObject::destroyed, this, [this](QObject* gone) { pending_.erase(gone); });
}

bool TabButtonIcons::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Paint)
        return false;
    const auto it = pending_.find(watched);
    if (it == pending_.end())
        return false;
    auto* button = static_cast<QToolButton*>(watched);
    auto icon = read_.find(it->second);
    if (icon == read_.end())
        icon = read_.emplace(it->second, button->style()->standardIcon(it->second)).first;
    pending_.erase(it);
    button->removeEventFilter(this);
    // Set before the button's own paint handler draws it, in this paint.
    button->setIcon(icon->second);
    return false;
}
