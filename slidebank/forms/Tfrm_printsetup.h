// The image print setup: how many rows and columns of images go on one
// printed page, the pages that makes, and the printer. One instance lives
// for the whole run; its rows and columns are kept in the session settings
// (section "Print Setup"). When both are 1 it suggests a layout by itself.
// Without any printer installed, the printer is the PDF printer, which
// writes a PDF file.
#pragma once

#include <QDialog>
#include <QPrinter>

#include <memory>

#include <filesystem>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

class Tfrm_printsetup : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_printsetup(QWidget* owner = nullptr);
    ~Tfrm_printsetup() override;

    void Setup(int count, int width, int height);
    void GetLayout(int& rows, int& columns) const;
    QPrinter* GetPrinter() { return &printer(); }
    QString GetPrinterName() const;
    // base: the settings file's path without ".ini". Loading a missing
    // file returns false and changes nothing; neither ever reports an error.
    bool LoadSettings(const std::filesystem::path& base);
    void SaveSettings(const std::filesystem::path& base);
    void UpdatePageCount();
    // Only while rows and columns are both 1: turns the page to landscape
    // and proposes a layout for MaxLayoutImages images.
    void SuggestLayout();
    // The row and column limits after a change by the user.
    void rowsClick();
    void colsClick();
    void btnPrinterSetupClick();

    int ImageCount = 0;
    int ImageWidth = 0;
    int ImageHeight = 0;
    int MaxLayoutImages = 20;

    QLabel* lbl_number;
    QLabel* lbl_pages;
    QSpinBox* cols; // the up-down with its edit
    QSpinBox* rows;
    QLineEdit* txtPrinterName;
    QPushButton* btnPrinterSetup;
    QPushButton* cmd_okay;
    QPushButton* cmd_cancel;

    // The platform's printer dialog; tests replace it.
    static std::function<bool(QPrinter&, QWidget*)> RunPrinterSetup;
    // Shown when no printer is installed.
    static constexpr const char* kPdfPrinterName = "PDF printer";

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPrinter& printer() const;
    mutable std::unique_ptr<QPrinter> printer_;
};

extern Tfrm_printsetup* frm_printsetup;
// The program's print setup, created on first use.
Tfrm_printsetup* GetPrintSetup();
