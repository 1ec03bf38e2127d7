// Turns the manual's source (HTML) into the PDF that Help opens:
// make_manual SOURCE.html OUTPUT.pdf
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <cstdio>
#include <cstring>

// The exit status tells a build step what happened: 0 for a finished PDF or requested help, 1 when
// the source cannot be opened or no output file exists after printing, 2 for a wrong number of
// arguments.
int main(int argc, char** argv) {
    constexpr const char* kUsage = "usage: %s SOURCE.html OUTPUT.pdf\n"
                                   "Turns the manual's HTML source into the PDF that Help opens.\n";
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf(kUsage, argv[0]);
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, kUsage, argv[0]);
        return 2;
    }
    // Fonts and text layout need the application object, so it must exist before the document is
    // made.
    QGuiApplication app(argc, argv);
    QFile source(QString::fromLocal8Bit(argv[1]));
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "make_manual: cannot read %s\n", argv[1]);
        return 1;
    }
    QTextDocument document;
    document.setDefaultFont(QFont("DejaVu Sans", 10));
    document.setHtml(QString::fromUtf8(source.readAll()));

    QPdfWriter writer(QString::fromLocal8Bit(argv[2]));
    // The title comes from the HTML's title element, so this must follow setHtml.
    writer.setTitle(document.metaInformation(QTextDocument::DocumentTitle));
    writer.setCreator("make_manual");
    // A4 is 210 by 297 mm, so margins of 20 mm leave 170 by 257 mm for text.
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter));
    writer.setResolution(300);
    document.print(&writer);
    if (!QFile::exists(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "make_manual: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
