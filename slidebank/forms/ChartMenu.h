// The window menu of the chart views, over the view's control panel:
// Options (on the views that have chart options), Series Colour, Print and
// Show Database, each action named after its field for tests and plug-ins.
#pragma once

#include <functional>

class QAction;
class QMenuBar;
class QVBoxLayout;
class QWidget;

struct ChartMenuCommands {
    // Empty on a view without chart options: the menu then has no Options.
    std::function<void()> options = {};
    std::function<void()> seriesColour;
    std::function<void()> print;
    std::function<void()> showDatabase;
};

struct ChartMenu {
    QMenuBar* bar = nullptr;
    QAction* options = nullptr;
    QAction* seriesColour = nullptr;
    QAction* print = nullptr;
    QAction* showDatabase = nullptr;
    // The control panel the view fills ("Panel1").
    QWidget* panel = nullptr;
    // The view's layout, menu bar and panel in place: the view adds its
    // chart under them.
    QVBoxLayout* layout = nullptr;
};

// Builds the menu bar with the commands connected, the empty control panel
// and the view's layout that holds both.
ChartMenu BuildChartMenu(QWidget* view, const ChartMenuCommands& commands);
