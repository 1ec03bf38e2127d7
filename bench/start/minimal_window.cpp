// The reference of the start benchmark: the least a Qt widgets program does
// to show a window. In the first event-loop turn after the show it writes
// one line to standard output (the benchmark's mark of the shown window, as
// slidebank's --quit-when-shown writes what it opened) and ends.
#include <QApplication>
#include <QMainWindow>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(800, 600);
    window.show();
    QTimer::singleShot(0, &window, [&window] {
        std::puts("shown");
        std::fflush(stdout);
        window.close();
        QApplication::exit(0);
    });
    return app.exec();
}
