/*
 * Runs the print setup dialog and owns the QPrinter that goes with it. Setup stores the image
 * count and size and may propose a grid; the user's changes to either spin box pass through a
 * limit and then refresh the page count. The printer is created lazily by printer(), which the
 * name look-up, the layout proposal and the first show all go through. Loading and saving exchange
 * only the two grid values with an ini file. GetPrintSetup hands out one shared instance through
 * frm_printsetup, which the destructor clears.
 */
#include "forms/Tfrm_printsetup.h"

#include "forms/StartFolder.h"

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <exception>
#include <system_error>

#include "core/gallery/print_layout.h"
#include "platform/ini/ini_file.h"

Tfrm_printsetup* frm_printsetup = nullptr;

namespace {

constexpr const char* kSection = "Print Setup";
constexpr const char* kColumns = "Columns";
constexpr const char* kRows = "Rows";
constexpr int kMaxPerSide = 100;

// Appends the extension instead of replacing one, so a base of "data/run.1" gives
// "data/run.1.ini".
std::filesystem::path IniPath(const std::filesystem::path& base) {
    std::filesystem::path file = base;
    file += ".ini";
    return file;
}

QSpinBox* UpDown(const char* name, QWidget* parent) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    box->setRange(1, kMaxPerSide);
    box->setValue(1);
    box->setWrapping(false);
    return box;
}

} // namespace

// The dialog works on the caller's QPrinter itself, so an accepted choice needs no copying back.
std::function<bool(QPrinter&, QWidget*)> Tfrm_printsetup::RunPrinterSetup = [](QPrinter& printer,
                                                                               QWidget* parent) {
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
};

Tfrm_printsetup::Tfrm_printsetup(QWidget* owner) : QDialog(owner) {
    setObjectName("frm_printsetup");
    setWindowTitle("Image Print Setup");
    resize(384, 325);
    auto* layout = new QVBoxLayout(this);

    auto* GroupBox2 = new QGroupBox("Select Layout for Images", this);
    auto* grid = new QGridLayout(GroupBox2);
    lbl_number = new QLabel("0", GroupBox2);
    lbl_number->setObjectName("lbl_number");
    cols = UpDown("cols", GroupBox2);
    rows = UpDown("rows", GroupBox2);
    lbl_pages = new QLabel("0", GroupBox2);
    lbl_pages->setObjectName("lbl_pages");
    grid->addWidget(new QLabel("Total Number of Images: ", GroupBox2), 0, 0);
    grid->addWidget(lbl_number, 0, 1);
    grid->addWidget(new QLabel("Number of Columns per page:", GroupBox2), 1, 0);
    grid->addWidget(cols, 1, 1);
    grid->addWidget(new QLabel("Number of Rows per page:", GroupBox2), 2, 0);
    grid->addWidget(rows, 2, 1);
    grid->addWidget(new QLabel("Number of Pages:", GroupBox2), 3, 0);
    grid->addWidget(lbl_pages, 3, 1);
    layout->addWidget(GroupBox2);

    auto* grpboxPrinterOptions = new QGroupBox("Printer", this);
    auto* printerRow = new QHBoxLayout(grpboxPrinterOptions);
    // This text stands only until printer() first runs and writes the real name over it.
    txtPrinterName = new QLineEdit("...printer name...", grpboxPrinterOptions);
    txtPrinterName->setObjectName("txtPrinterName");
    txtPrinterName->setReadOnly(true);
    txtPrinterName->setFrame(false);
    txtPrinterName->setToolTip("Name of the current printer");
    btnPrinterSetup = new QPushButton("&Setup...", grpboxPrinterOptions);
    btnPrinterSetup->setObjectName("btnPrinterSetup");
    btnPrinterSetup->setToolTip("Choose and configure a printer that will print images");
    printerRow->addWidget(txtPrinterName, 1);
    printerRow->addWidget(btnPrinterSetup);
    layout->addWidget(grpboxPrinterOptions);

    auto* buttons = new QHBoxLayout();
    cmd_okay = new QPushButton("&Print", this);
    cmd_okay->setObjectName("cmd_okay");
    cmd_okay->setToolTip("Print the images using the selected printer");
    cmd_okay->setDefault(true);
    cmd_cancel = new QPushButton("&Cancel", this);
    cmd_cancel->setObjectName("cmd_cancel");
    buttons->addStretch(1);
    buttons->addWidget(cmd_okay);
    buttons->addWidget(cmd_cancel);
    layout->addLayout(buttons);

    connect(cmd_okay, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmd_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Both boxes already hold 1 when these connections are made, so building the dialog runs
    // neither rowsClick nor colsClick.
    connect(rows, &QSpinBox::valueChanged, this, &Tfrm_printsetup::rowsClick);
    connect(cols, &QSpinBox::valueChanged, this, &Tfrm_printsetup::colsClick);
    connect(btnPrinterSetup, &QPushButton::clicked, this, &Tfrm_printsetup::btnPrinterSetupClick);
}

QPrinter& Tfrm_printsetup::printer() const {
    if (printer_)
        return *printer_;
    // Made on first use: the print system's printers and their engines are
    // looked up then, not at the program's start.
    printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // No printer installed: the PDF printer, writing into the documents
    // folder (the home folder when there is none) unless told otherwise.
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        printer_->setOutputFormat(QPrinter::PdfFormat);
        const QString folder = ExistingStartFolder(QStandardPaths::DocumentsLocation);
        printer_->setOutputFileName(QDir(folder).filePath("Slidebank Images.pdf"));
    }
    // GetPrinterName calls printer() again. That ends at the early return above because printer_
    // is already set; moving this line before the assignment would recurse without end.
    txtPrinterName->setText(GetPrinterName());
    return *printer_;
}

Tfrm_printsetup::~Tfrm_printsetup() {
    // Compares first, so that destroying some other instance leaves the shared pointer alone.
    if (frm_printsetup == this)
        frm_printsetup = nullptr;
}

QString Tfrm_printsetup::GetPrinterName() const {
    // Goes by the output format rather than by the installed printers, so a printer set to PDF
    // output shows the same name as the fallback. Calling this creates the printer if there is
    // none yet.
    if (printer().outputFormat() == QPrinter::PdfFormat)
        return kPdfPrinterName;
    return printer().printerName();
}

// The count and size must be stored before SuggestLayout, which reads them. If a layout other than
// 1 by 1 is already set, no proposal is made and the page label waits for showEvent or the next
// change.
void Tfrm_printsetup::Setup(int count, int width, int height) {
    lbl_number->setText(QString::number(count));
    ImageCount = count;
    ImageWidth = width;
    ImageHeight = height;
    SuggestLayout();
}

void Tfrm_printsetup::GetLayout(int& rowCount, int& columnCount) const {
    rowCount = rows->value();
    columnCount = cols->value();
}

void Tfrm_printsetup::SuggestLayout() {
    // A layout that differs from 1 by 1, whether loaded, typed or proposed earlier, is kept. A
    // stored 1 by 1 counts as no choice and is replaced.
    if (rows->value() != 1 || cols->value() != 1)
        return;
    // The orientation comes before the measurements because width() and height() follow it; read
    // earlier, they could describe an upright page.
    printer().setPageOrientation(QPageLayout::Landscape);
    const slidebank::PageLayout layout =
        slidebank::SuggestLayout(ImageCount, MaxLayoutImages, ImageWidth, ImageHeight,
                                 printer().width(), printer().height());
    // Without the blockers, setting the rows would run rowsClick while the columns still hold 1,
    // and the limit could alter half of the proposal. As the slots stay silent, the page count is
    // refreshed by hand below.
    const QSignalBlocker quietRows(rows);
    const QSignalBlocker quietColumns(cols);
    rows->setValue(layout.rows);
    cols->setValue(layout.columns);
    UpdatePageCount();
}

void Tfrm_printsetup::UpdatePageCount() {
    lbl_pages->setText(
        QString::number(slidebank::PageCount(ImageCount, rows->value(), cols->value())));
}

// Runs after the box has already changed: the new row count is checked against the current columns
// and the image count, and written back only if the limit differs.
void Tfrm_printsetup::rowsClick() {
    const int limited = slidebank::LimitRows(rows->value(), cols->value(), ImageCount);
    if (limited != rows->value()) {
        // Keeps the correction from calling this slot again; the blocker ends with the block, and
        // the page count is then updated once for the final value.
        const QSignalBlocker quiet(rows);
        rows->setValue(limited);
    }
    UpdatePageCount();
}

void Tfrm_printsetup::colsClick() {
    // The same limit with the roles swapped: the columns are passed as the side to limit and the
    // rows as the fixed side.
    const int limited = slidebank::LimitRows(cols->value(), rows->value(), ImageCount);
    if (limited != cols->value()) {
        const QSignalBlocker quiet(cols);
        cols->setValue(limited);
    }
    UpdatePageCount();
}

void Tfrm_printsetup::btnPrinterSetupClick() {
    // Cancelling leaves the name field as it was, and an empty RunPrinterSetup makes the button do
    // nothing.
    if (RunPrinterSetup && RunPrinterSetup(printer(), this))
        txtPrinterName->setText(GetPrinterName());
}

// Setup and LoadSettings can change the numbers without refreshing the label, so the page count is
// worked out afresh at each show.
void Tfrm_printsetup::showEvent(QShowEvent* event) {
    printer(); // the printer's name in its field
    UpdatePageCount();
    QDialog::showEvent(event);
}

bool Tfrm_printsetup::LoadSettings(const std::filesystem::path& base) {
    const auto file = IniPath(base);
    std::error_code ec;
    // With an error code, a path that cannot be examined counts as missing instead of throwing.
    if (!std::filesystem::exists(file, ec))
        return false;
    try {
        const platform::MemIniFile ini(file, platform::TextEncoding::Utf8);
        // Both values are read before either box is touched, so an exception while reading leaves
        // the layout unchanged. A missing key gives 1.
        const int columns = ini.ReadInteger(kSection, kColumns, 1);
        const int rowCount = ini.ReadInteger(kSection, kRows, 1);
        // Stored values set the up-downs as they are (within their range);
        // the limits for an image count apply to the user's changes.
        const QSignalBlocker quietRows(rows);
        const QSignalBlocker quietColumns(cols);
        // The spin box clamps to its range: a stored 0 becomes 1 and a stored 250 becomes 100.
        cols->setValue(columns);
        rows->setValue(rowCount);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void Tfrm_printsetup::SaveSettings(const std::filesystem::path& base) {
    try {
        const auto file = IniPath(base);
        // Creates the folder if needed; one that already exists is no error.
        std::filesystem::create_directories(file.parent_path());
        platform::MemIniFile ini(file, platform::TextEncoding::Utf8);
        ini.WriteInteger(kSection, kColumns, cols->value());
        ini.WriteInteger(kSection, kRows, rows->value());
        ini.UpdateFile();
    } catch (const std::exception&) {
        // Saving the print setup never troubles the user.
        return;
    }
}

Tfrm_printsetup* GetPrintSetup() {
    if (frm_printsetup == nullptr) {
        QWidget* owner = nullptr;
        // The loop does not stop at a match, so with several main windows the last one listed
        // becomes the owner. With none, the dialog has no parent.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QMainWindow*>(w))
                owner = w;
        // A main window as parent deletes the dialog along with itself; the destructor then resets
        // the pointer, and a later call builds a new instance instead of returning a dangling one.
        frm_printsetup = new Tfrm_printsetup(owner);
    }
    return frm_printsetup;
}
