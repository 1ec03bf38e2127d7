/*
 * Checks the texts and pages of the About box and where its links lead. The link test registers a
 * Browser object as Qt's handler for web addresses, so clicks end up in a list instead of a real
 * browser. Because Browser declares Q_OBJECT in a .cpp file, the moc output has to be included at
 * the end.
 */
#include "forms/TAboutBox.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

namespace about_box_test {

// Stands in for the default web browser.
class Browser : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // setUrlHandler calls this by its name through the meta-object, so it has to stay an invokable
    // method called open that takes a QUrl.
    void open(const QUrl& url) { opened << url; }
};

TEST(AboutBoxForm, ShowsTheBuild) {
    TAboutBox* box = GetAboutBox();
    EXPECT_EQ(GetAboutBox(), box);
    EXPECT_EQ(box->windowTitle(), "About");
    EXPECT_EQ(box->lbl_Version->text(), QStringLiteral("Build Number : ") + EXPECTED_VERSION);
    EXPECT_EQ(box->FCURRENTVERSION, EXPECTED_VERSION);
    EXPECT_EQ(box->lbl_ProductName->text(), box->FPRODUCT);
    EXPECT_NE(box->FPRODUCT, "Unknown");
    EXPECT_NE(box->lbl_Copyright->text(), "Unknown");
    EXPECT_TRUE(box->lbl_Build->text().startsWith("Build Time : "));
    ASSERT_EQ(box->PageControl1->count(), 3);
    EXPECT_EQ(box->PageControl1->tabText(0), "ROW");
    EXPECT_EQ(box->PageControl1->tabToolTip(0), "Europe/Africa/Middle East");
    EXPECT_EQ(box->PageControl1->tabText(1), "US");
    EXPECT_EQ(box->PageControl1->tabText(2), "APAC");
    EXPECT_EQ(box->PageControl1->currentIndex(), 2);
    EXPECT_TRUE(box->Memo1->isReadOnly());
}

TEST(AboutBoxForm, LinksOpenInTheBrowserAndLeaveTheBoxOpen) {
    Browser browser;
    QDesktopServices::setUrlHandler("https", &browser, "open");
    QDesktopServices::setUrlHandler("http", &browser, "open");
    // A box of its own, so closing it does not touch the shared one from GetAboutBox.
    TAboutBox box;
    box.show();
    QTest::mouseClick(box.Panel4, Qt::LeftButton);
    // Panel4 was clicked on the page shown at the start; Panel3 needs the first page in front.
    box.PageControl1->setCurrentIndex(0);
    QTest::mouseClick(box.Panel3, Qt::LeftButton);
    box.Panel2Click();
    box.Panel8Click();
    EXPECT_TRUE(box.isVisible());
    ASSERT_EQ(browser.opened.size(), 4);
    EXPECT_TRUE(browser.opened[0].isValid());
    EXPECT_NE(browser.opened[0], browser.opened[1]);
    EXPECT_EQ(browser.opened[1], browser.opened[2]);
    EXPECT_EQ(browser.opened[1], browser.opened[3]);
    EXPECT_EQ(browser.opened[1].toString(), box.Panel2->text());
    // The handlers point to a local object, so they are removed before it goes out of scope.
    QDesktopServices::unsetUrlHandler("https");
    QDesktopServices::unsetUrlHandler("http");
    QTest::mouseClick(box.OKButton, Qt::LeftButton);
    EXPECT_FALSE(box.isVisible());
    // 1 is QDialog::Accepted.
    EXPECT_EQ(box.result(), 1);
}

} // namespace about_box_test

#include "about_box_test.moc"
