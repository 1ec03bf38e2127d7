// The application object: an exception that escapes a command is shown to
// the user and the program goes on.
#pragma once

#include <QApplication>

class SlidebankApplication : public QApplication {
    Q_OBJECT
public:
    SlidebankApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // Shows an exception's text in a plain stop box.
    static void ShowException(const char* what);
};
