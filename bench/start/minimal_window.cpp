// The reference of the start benchmark: the least a Qt widgets program does
// to show a window, ending as soon as the window is shown, as slidebank does
// with --quit-when-shown.
#include <QApplication>
#include <QMainWindow>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(800, 600);
    window.show();
    QTimer::singleShot(0, &window, [&window] {
        window.close();
        QApplication::exit(0);
    });
    return app.exec();
}
