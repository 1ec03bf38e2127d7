// "Show Database" of the views a database window owns or reads: brings that
// window forward, through its frame when it sits in the main window's MDI
// area.
#pragma once

class QWidget;

void ShowDatabaseWindow(QWidget* window);
