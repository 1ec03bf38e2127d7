#include "forms/TabButtonIcons.h"

#include <QTabWidget>
#include <QToolButton>

#include <algorithm>

TabButtonIcons::TabButtonIcons(QTabWidget* tabs) : QObject(tabs), tabs_(tabs) {
    connect(tabs_, &QTabWidget::currentChanged, this, &TabButtonIcons::ShowPage);
}

void TabButtonIcons::Add(QWidget* tab, QToolButton* button, QStyle::StandardPixmap icon) {
    pending_.push_back({tab, button, icon});
    if (tabs_->currentWidget() == tab)
        ShowPage(tabs_->currentIndex());
}

void TabButtonIcons::ShowPage(int index) {
    QWidget* page = tabs_->widget(index);
    if (page == nullptr)
        return;
    const auto shown = [page](const Pending& p) { return p.tab == page; };
    for (const Pending& p : pending_) {
        if (!shown(p) || !p.button)
            continue;
        auto it = read_.find(p.icon);
        if (it == read_.end())
            it = read_.emplace(p.icon, tabs_->style()->standardIcon(p.icon)).first;
        p.button->setIcon(it->second);
    }
    pending_.erase(std::remove_if(pending_.begin(), pending_.end(), shown), pending_.end());
}
