/*
 * Lets the user tick names in a list, move them up or down, and confirm once enough are ticked.
 * The caller fills it with AddDataset, sets the minimum and the title with Setup, shows it and
 * then reads GetSelected. The list items are the only store: name, tick and object pointer stay
 * together in each item, so the order on screen is the order returned. MaxItemWidth is gathered
 * while names are added and sets the dialog's width at showing.
 */
#include "forms/Tfrm_SelectDataset.h"

#include "core/datasets/bound_sql.h"
#include "core/datasets/minimize_name.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// The item data role of the object pointer: AddDataset writes it and GetSelected reads it back, so
// both must use this one.
constexpr int kObjectRole = Qt::UserRole + 1;

int ShowPlainMessage(const std::string& text, const std::string& caption, unsigned) {
    QMessageBox::critical(nullptr, QString::fromStdString(caption), QString::fromStdString(text));
    return QMessageBox::Ok;
}

} // namespace

Tfrm_SelectDataset::Tfrm_SelectDataset(QWidget* parent)
    : QDialog(parent), showMessage_(ShowPlainMessage) {
    setObjectName("frm_SelectDataset");
    setWindowTitle("Select Datasets");

    pnl_title = new QWidget(this);
    pnl_title->setObjectName("pnl_title");
    lbl_firstlabel = new QLabel("Database:", pnl_title);
    lbl_firstlabel->setObjectName("lbl_firstlabel");
    lbl_title = new QLabel(pnl_title);
    lbl_title->setObjectName("lbl_title");
    // The panel has no layout, as placeTitle positions its labels by hand, so the outer layout
    // learns the height they need only from this minimum.
    pnl_title->setMinimumHeight(lbl_firstlabel->sizeHint().height() + 8);

    clb_dataset = new QListWidget(this);
    clb_dataset->setObjectName("clb_dataset");

    Panel3 = new QWidget(this);
    Panel3->setObjectName("Panel3");
    cmd_up = new QPushButton("Move Up", Panel3);
    cmd_up->setObjectName("cmd_up");
    cmd_down = new QPushButton("Move Down", Panel3);
    cmd_down->setObjectName("cmd_down");
    auto* orderLayout = new QVBoxLayout(Panel3);
    orderLayout->addWidget(cmd_up);
    orderLayout->addWidget(cmd_down);
    orderLayout->addStretch();

    cmd_Select = new QPushButton("Select All", this);
    cmd_Select->setObjectName("cmd_Select");
    cmd_Deselect = new QPushButton("Deselect All", this);
    cmd_Deselect->setObjectName("cmd_Deselect");
    cmd_okay = new QPushButton("OK", this);
    cmd_okay->setObjectName("cmd_okay");
    cmd_okay->setDefault(true);
    cmd_cancel = new QPushButton("Cancel", this);
    cmd_cancel->setObjectName("cmd_cancel");

    auto* middle = new QHBoxLayout;
    middle->addWidget(clb_dataset, 1);
    middle->addWidget(Panel3);
    // The four buttons stand two by two, so that at the dialog's own width
    // each keeps its caption whole (four in a row would cut "Deselect All").
    auto* bottom = new QGridLayout;
    bottom->addWidget(cmd_Select, 0, 0);
    bottom->addWidget(cmd_Deselect, 0, 1);
    bottom->addWidget(cmd_okay, 1, 0);
    bottom->addWidget(cmd_cancel, 1, 1);
    for (auto* b : {cmd_Select, cmd_Deselect, cmd_okay, cmd_cancel})
        b->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pnl_title);
    layout->addLayout(middle, 1);
    layout->addLayout(bottom);

    connect(cmd_up, &QPushButton::clicked, this, [this] { moveCurrent(-1); });
    connect(cmd_down, &QPushButton::clicked, this, [this] { moveCurrent(1); });
    connect(cmd_Select, &QPushButton::clicked, this, [this] { setAllTicks(true); });
    connect(cmd_Deselect, &QPushButton::clicked, this, [this] { setAllTicks(false); });
    connect(cmd_okay, &QPushButton::clicked, this, &Tfrm_SelectDataset::okayClick);
    connect(cmd_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(clb_dataset, &QListWidget::currentRowChanged, this, [this] { updateOrderButtons(); });
}

void Tfrm_SelectDataset::Clear() {
    clb_dataset->clear();
    // AddDataset starts the width afresh with the first item anyway; the reset here matters for a
    // list shown empty.
    MaxItemWidth = 0;
}

void Tfrm_SelectDataset::AddDataset(const std::string& name, QObject* object) {
    // On a match the entry already listed keeps its tick and object, and the new object is not
    // stored.
    for (int i = 0; i < clb_dataset->count(); ++i) {
        if (slidebank::SameName(clb_dataset->item(i)->text().toStdString(), name))
            return;
    }
    auto* item = new QListWidgetItem(QString::fromStdString(name), clb_dataset);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    item->setData(kObjectRole, QVariant::fromValue(object));
    const int width = QFontMetrics(clb_dataset->font()).horizontalAdvance(item->text());
    // The item's constructor has already put it into the list, so a count of 1 means the first
    // name, whose width replaces the old value.
    if (clb_dataset->count() == 1 || width > MaxItemWidth)
        MaxItemWidth = width;
}

void Tfrm_SelectDataset::Setup(int minimum, bool showOrderButtons, const std::string& firstLabel,
                               const std::string& title) {
    MinimumSelected = minimum;
    Panel3->setVisible(showOrderButtons);
    pnl_title->setVisible(!firstLabel.empty());
    lbl_firstlabel->setText(QString::fromStdString(firstLabel));
    lbl_firstlabel->adjustSize();
    TitleText = title;
    placeTitle();
}

// Adds to the vector without clearing it, so a caller who reuses one keeps its earlier entries. An
// entry added without an object yields null.
void Tfrm_SelectDataset::GetSelected(
    std::vector<std::pair<std::string, QObject*>>& selected) const {
    for (int i = 0; i < clb_dataset->count(); ++i) {
        const auto* item = clb_dataset->item(i);
        if (item->checkState() == Qt::Checked)
            selected.emplace_back(item->text().toStdString(),
                                  item->data(kObjectRole).value<QObject*>());
    }
}

void Tfrm_SelectDataset::showEvent(QShowEvent* event) {
    resize(287, 315);
    MaxItemWidth += 25;
    // Widen the dialog until the list shows its widest name.
    layout()->activate();
    // The layout was activated just above so that this width belongs to the new dialog size. With
    // a list 180 wide and 240 needed, the dialog grows by 60, from 287 to 347.
    const int listWidth = clb_dataset->geometry().width();
    if (listWidth < MaxItemWidth)
        resize(width() + MaxItemWidth - listWidth, height());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    if (clb_dataset->count() > 0)
        clb_dataset->setCurrentRow(0);
    // Called directly because setCurrentRow sends no signal when row 0 is current already, and an
    // empty list skips it.
    updateOrderButtons();
    QDialog::showEvent(event);
}

void Tfrm_SelectDataset::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    placeTitle();
}

void Tfrm_SelectDataset::moveCurrent(int step) {
    const int row = clb_dataset->currentRow();
    const int other = row + step;
    if (row < 0 || other < 0 || other >= clb_dataset->count())
        return;
    // Exchange the two items whole: name, tick and object.
    QListWidgetItem* item = clb_dataset->takeItem(row);
    // takeItem gave up the list's ownership and insertItem gives it back. The index fits both
    // directions: when row 1 moves down, the old row 2 slides to 1 and inserting at 2 puts the
    // item behind it.
    clb_dataset->insertItem(other, item);
    clb_dataset->setCurrentRow(other);
    // Signals sent during the move may have seen a list one item short, so the buttons are set
    // again for the final state.
    updateOrderButtons();
}

void Tfrm_SelectDataset::setAllTicks(bool ticked) {
    for (int i = 0; i < clb_dataset->count(); ++i)
        clb_dataset->item(i)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

// An empty list has row -1, which disables both buttons; a single item at row 0 does the same.
void Tfrm_SelectDataset::updateOrderButtons() {
    const int row = clb_dataset->currentRow();
    cmd_up->setEnabled(row > 0);
    cmd_down->setEnabled(row >= 0 && row < clb_dataset->count() - 1);
}

// Works from the full TitleText and not from the label's present text, so a title shortened in a
// narrow dialog grows back when there is room. The geometry is set before MinimizeName runs, as
// the label's width is the limit passed to it.
void Tfrm_SelectDataset::placeTitle() {
    const int left = lbl_firstlabel->sizeHint().width() + 12;
    lbl_firstlabel->move(0, 4);
    // With a first label 60 wide the title starts at 72; a panel narrower than that gives width 0,
    // not a negative one.
    lbl_title->setGeometry(left, 4, std::max(0, pnl_title->width() - left),
                           lbl_title->sizeHint().height());
    const QFontMetrics metrics(lbl_title->font());
    lbl_title->setText(QString::fromStdString(
        slidebank::MinimizeName(TitleText, lbl_title->width(), [&metrics](const std::string& s) {
            return metrics.horizontalAdvance(QString::fromStdString(s));
        })));
}

// A minimum of 0 accepts an empty choice. With a minimum of 2 and one tick the text reads "At
// least 2 items must be selected!" and the dialog stays open.
void Tfrm_SelectDataset::okayClick() {
    int ticked = 0;
    for (int i = 0; i < clb_dataset->count(); ++i)
        ticked += clb_dataset->item(i)->checkState() == Qt::Checked;
    if (ticked < MinimumSelected) {
        const std::string text =
            "At least " + std::to_string(MinimumSelected) +
            (MinimumSelected == 1 ? " item must be selected!" : " items must be selected!");
        showMessage_(text, "Select Datasets", 0x2010);
        return;
    }
    accept();
}
