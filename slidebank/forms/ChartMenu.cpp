/*
 * Builds the frame shared by the chart views: a menu bar whose actions run the caller's commands,
 * with an empty panel below it.
 */
#include "forms/ChartMenu.h"

#include <QMenuBar>
#include <QVBoxLayout>

namespace {

QAction* AddChartCommand(QWidget* view, QMenuBar* bar, const char* text, const char* name,
                         const std::function<void()>& command) {
    QAction* action = bar->addAction(text);
    action->setObjectName(name);
    // The view is the connection's context, so a command that captures the view is no longer
    // called once the view is destroyed.
    QObject::connect(action, &QAction::triggered, view, command);
    return action;
}

} // namespace

ChartMenu BuildChartMenu(QWidget* view, const ChartMenuCommands& commands) {
    ChartMenu menu;
    menu.bar = new QMenuBar(view);
    // Without this command menu.options stays null, so callers must check it before use.
    if (commands.options)
        menu.options = AddChartCommand(view, menu.bar, "&Options", "Options1", commands.options);
    menu.seriesColour =
        AddChartCommand(view, menu.bar, "Series &Colour", "SeriesColour1", commands.seriesColour);
    menu.print = AddChartCommand(view, menu.bar, "&Print", "Print1", commands.print);
    menu.showDatabase =
        AddChartCommand(view, menu.bar, "Show Database", "ShowDatabase1", commands.showDatabase);

    menu.panel = new QWidget(view);
    menu.panel->setObjectName("Panel1");
    // Constructed on the view, this becomes the view's own layout; the view must not have one
    // already.
    menu.layout = new QVBoxLayout(view);
    menu.layout->setMenuBar(menu.bar);
    menu.layout->setContentsMargins(0, 0, 0, 0);
    menu.layout->addWidget(menu.panel);
    return menu;
}
