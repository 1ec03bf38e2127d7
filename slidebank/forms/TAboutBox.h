// The about box: which build of slidebank is running (product, version,
// legal notice, build time), the maker's regional offices and links to its
// web pages. Created on first use and shown modally:
//
//     GetAboutBox()->exec();
#pragma once

#include <QDialog>
#include <QLabel>

class QPushButton;
class QTabWidget;
class QPlainTextEdit;

// A panel whose caption is a link: blue, underlined, opening a page when
// clicked.
class TLinkPanel : public QLabel {
    Q_OBJECT
public:
    explicit TLinkPanel(QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* owner = nullptr);

    // Read once, when the box is made; "Unknown" when the build has none.
    QString FPRODUCT;
    QString FCURRENTVERSION;
    QString FLEGALNOTICE;

    QLabel* ProgramIcon;
    QLabel* Comments;
    QLabel* lbl_ProductName;
    QLabel* lbl_CopyrightPrefix;
    QLabel* lbl_Copyright;
    QLabel* lbl_Build;
    QLabel* lbl_Version;
    TLinkPanel* Panel4;
    QTabWidget* PageControl1;
    QWidget* TabSheet1;
    QWidget* TabSheet2;
    QWidget* TabSheet3;
    QPlainTextEdit* Memo1;
    QPlainTextEdit* Memo2;
    QPlainTextEdit* Memo3;
    QPlainTextEdit* Memo4;
    TLinkPanel* Panel2;
    TLinkPanel* Panel3;
    TLinkPanel* Panel8;
    QPushButton* OKButton;

    void OKButtonClick();
    void Panel4Click();
    void Panel2Click();
    void Panel3Click();
    void Panel8Click();

private:
    void FormCreate();
};

extern TAboutBox* AboutBox;
TAboutBox* GetAboutBox();
