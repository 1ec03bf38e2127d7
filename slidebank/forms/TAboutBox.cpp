/*
 * Builds the about dialog from code and opens the maker's web pages from its link panels. The
 * constructor creates and places the widgets, then calls FormCreate, which fills the build labels
 * from the version resource and the build stamp. The regional memos and support links are made
 * without a parent and handed to regionPage, which puts them on a tab sheet. A click on a panel
 * travels as TLinkPanel's clicked signal to a Panel handler, which passes an address to the
 * desktop. GetAboutBox keeps a single dialog in AboutBox and returns it again on later calls.
 */
#include "forms/TAboutBox.h"

#include "core/about/about_texts.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

// Null until the first GetAboutBox call, which takes null as the sign to build the dialog.
TAboutBox* AboutBox = nullptr;

namespace {

QString fromStd(const std::string& s) {
    return QString::fromStdString(s);
}

// With a null parent the memo belongs to nobody until regionPage adopts it.
QPlainTextEdit* memo(QWidget* parent, const char* name, const std::string& text) {
    auto* m = new QPlainTextEdit(fromStd(text), parent);
    m->setObjectName(QString::fromLatin1(name));
    m->setReadOnly(true);
    m->setFrameShape(QFrame::NoFrame);
    return m;
}

// Reparenting gives the page ownership of the memos and the link, so they are deleted with it. The
// memos are stacked in list order and the link goes beneath them.
QWidget* regionPage(QWidget* parent, const char* name, std::initializer_list<QWidget*> memos,
                    TLinkPanel* link) {
    auto* page = new QWidget(parent);
    page->setObjectName(QString::fromLatin1(name));
    auto* column = new QVBoxLayout(page);
    for (QWidget* m : memos) {
        m->setParent(page);
        column->addWidget(m);
    }
    link->setParent(page);
    column->addWidget(link);
    return page;
}

// The program's picture: its window icon, or its name drawn on a panel when
// it has none.
QPixmap programPicture() {
    QPixmap picture(160, 90);
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull())
        return icon.pixmap(160, 90);
    // A new pixmap has undefined contents, so the whole area is filled before the name is drawn on
    // it.
    picture.fill(QColor(0, 64, 128));
    QPainter p(&picture);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(24);
    f.setBold(true);
    p.setFont(f);
    p.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("Slidebank"));
    return picture;
}

} // namespace

TLinkPanel::TLinkPanel(QWidget* parent) : QLabel(parent) {
    QFont f = font();
    f.setPixelSize(13);
    f.setUnderline(true);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, Qt::blue);
    setPalette(p);
    setAlignment(Qt::AlignCenter);
    setFrameShape(QFrame::Panel);
    setCursor(Qt::PointingHandCursor);
}

// QLabel has no clicked signal, so a click is taken as a left-button release inside the panel.
// Pressing on the link and letting go outside it does nothing.
void TLinkPanel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

TAboutBox::TAboutBox(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));
    // The children are placed by pixel positions with no layout to move them, so the dialog must
    // keep this size.
    setFixedSize(478, 438);
    const auto maker = slidebank::ProgramMakerTexts();

    ProgramIcon = new QLabel(this);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setGeometry(16, 16, 160, 90);
    ProgramIcon->setScaledContents(true);
    ProgramIcon->setFrameShape(QFrame::Panel);
    ProgramIcon->setFrameShadow(QFrame::Raised);
    ProgramIcon->setPixmap(programPicture());

    // Makes one label of the column right of the picture. It starts at 192 and is 270 wide, so it
    // ends at 462, which leaves the same 16 pixel margin to the 478 wide dialog as on the left.
    // Plain text format shows characters such as "<" as they are instead of reading them as
    // markup.
    auto centred = [this](const char* name, int y, int height) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(192, y, 270, height);
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
        l->setTextFormat(Qt::PlainText);
        return l;
    };
    Comments = centred("Comments", 16, 24);
    QFont big = Comments->font();
    big.setPixelSize(16);
    Comments->setFont(big);
    Comments->setText(fromStd(maker.name));
    lbl_ProductName = centred("lbl_ProductName", 44, 40);

    lbl_CopyrightPrefix = new QLabel(QStringLiteral("Copyright : "), this);
    lbl_CopyrightPrefix->setGeometry(16, 122, 80, 18);
    lbl_Copyright = new QLabel(this);
    lbl_Copyright->setObjectName(QStringLiteral("lbl_Copyright"));
    lbl_Copyright->setTextFormat(Qt::PlainText);
    lbl_Copyright->setGeometry(96, 122, 366, 18);
    lbl_Build = new QLabel(this);
    lbl_Build->setObjectName(QStringLiteral("lbl_Build"));
    lbl_Build->setGeometry(16, 144, 300, 18);
    lbl_Version = new QLabel(this);
    lbl_Version->setObjectName(QStringLiteral("lbl_Version"));
    lbl_Version->setGeometry(16, 166, 300, 18);

    Panel4 = new TLinkPanel(this);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    // The maker's main address; the product page opens on a click.
    Panel4->setText(QUrl(fromStd(maker.productUrl))
                        .adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
                        .toString());
    Panel4->setGeometry(192, 88, 270, 22);
    connect(Panel4, &TLinkPanel::clicked, this, &TAboutBox::Panel4Click);

    // The link is made without a parent because its page does not exist yet; regionPage takes it
    // over below. The member pointer lets each panel keep its own handler while sharing this
    // setup.
    auto supportLink = [&](const char* name, void (TAboutBox::*handler)()) {
        auto* link = new TLinkPanel;
        link->setObjectName(QString::fromLatin1(name));
        link->setText(fromStd(maker.supportUrl));
        connect(link, &TLinkPanel::clicked, this, handler);
        return link;
    };
    Panel2 = supportLink("Panel2", &TAboutBox::Panel2Click);
    Panel3 = supportLink("Panel3", &TAboutBox::Panel3Click);
    Panel8 = supportLink("Panel8", &TAboutBox::Panel8Click);
    Memo1 = memo(nullptr, "Memo1", maker.officeUs);
    Memo2 = memo(nullptr, "Memo2", maker.officeRow);
    Memo3 = memo(nullptr, "Memo3", maker.officeApac);
    Memo4 = memo(nullptr, "Memo4", maker.officeApac2);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setTabPosition(QTabWidget::East);
    PageControl1->setGeometry(16, 192, 446, 190);
    TabSheet3 = regionPage(PageControl1, "TabSheet3", {Memo2}, Panel3);
    TabSheet2 = regionPage(PageControl1, "TabSheet2", {Memo1}, Panel2);
    TabSheet1 = regionPage(PageControl1, "TabSheet1", {Memo3, Memo4}, Panel8);
    // The order of this table is the order of the tabs, and each hint becomes its tab's tooltip.
    struct Page {
        QWidget* sheet;
        const char* caption;
        const char* hint;
    } pages[] = {{TabSheet3, "ROW", "Europe/Africa/Middle East"},
                 {TabSheet2, "US", "Americas"},
                 {TabSheet1, "APAC", "Asia Pacific"}};
    for (const auto& page : pages) {
        int index = PageControl1->addTab(page.sheet, QString::fromLatin1(page.caption));
        PageControl1->setTabToolTip(index, QString::fromLatin1(page.hint));
    }
    // Opens on the last tab: with three pages the index is 2, the "APAC" sheet. Reordering the
    // table above changes which region is shown first.
    PageControl1->setCurrentIndex(PageControl1->count() - 1);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    OKButton->setGeometry(202, 398, 75, 25);
    connect(OKButton, &QPushButton::clicked, this, &TAboutBox::OKButtonClick);

    // Must stay last, since it writes into labels that have to exist by then.
    FormCreate();
}

// Asks for the texts once and spreads them over the fields and labels. Product and legal notice
// are kept in fields as well as shown, the version line and build line come ready made, and
// FCURRENTVERSION is stored without being displayed itself.
void TAboutBox::FormCreate() {
    const auto texts = slidebank::MakeAboutTexts(slidebank::ProgramVersionResource(),
                                                 slidebank::BuildTime(), slidebank::BuildDate());
    FPRODUCT = fromStd(texts.product);
    FCURRENTVERSION = fromStd(texts.currentVersion);
    FLEGALNOTICE = fromStd(texts.legalNotice);
    lbl_Build->setText(fromStd(texts.buildLine));
    lbl_ProductName->setText(FPRODUCT);
    lbl_Version->setText(fromStd(texts.versionLine));
    lbl_Copyright->setText(FLEGALNOTICE);
}

// The result 1 equals QDialog::Accepted, so exec() returns that for OK and 0 when the box is
// dismissed with Escape.
void TAboutBox::OKButtonClick() {
    done(1);
}

// Opens the full product address, although the panel's caption shows it without path, query or
// fragment.
void TAboutBox::Panel4Click() {
    QDesktopServices::openUrl(QUrl(fromStd(slidebank::ProgramMakerTexts().productUrl)));
}

void TAboutBox::Panel2Click() {
    QDesktopServices::openUrl(QUrl(fromStd(slidebank::ProgramMakerTexts().supportUrl)));
}

// The regions share one support page, so this handler and Panel8Click forward to Panel2Click; a
// change there reaches all three links.
void TAboutBox::Panel3Click() {
    Panel2Click();
}

void TAboutBox::Panel8Click() {
    Panel2Click();
}

// Needs a running QApplication. The loop does not stop at a match, so with several main windows
// the last one listed becomes the owner; with none the box has no owner. An owner also deletes the
// dialog along with itself.
TAboutBox* GetAboutBox() {
    if (!AboutBox) {
        QWidget* owner = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QMainWindow*>(w))
                owner = w;
        AboutBox = new TAboutBox(owner);
    }
    return AboutBox;
}
