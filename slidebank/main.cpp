#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("slidebank");
    QMainWindow window;
    window.setWindowTitle("slidebank");
    window.resize(1024, 768);
    window.show();
    return app.exec();
}
