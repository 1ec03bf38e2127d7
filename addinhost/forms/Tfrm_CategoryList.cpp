/*
 * Presents the inherited plug-in list as a modal dialog of tickable rows. ShowModalOver refills
 * the list box from CheckList() at each showing and in the same order, so a row number is also the
 * index given to CheckListClicked. A changed tick travels from the item signal through
 * ListBox1Click to that call.
 */
#include "Tfrm_CategoryList.h"

#include <QFont>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>
#include <QWindow>

#include "platform/window_handles.h"

Tfrm_CategoryList::Tfrm_CategoryList(QWidget* owner) : QDialog(owner), addinhost::PlugInList() {
    setObjectName("frm_CategoryList");
    setWindowTitle("Plug-in List");
    QFont font("MS Sans Serif");
    font.setPixelSize(11);
    setFont(font);
    setFixedSize(319, 195);
    move(377, 146);

    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName("ListBox1");
    ListBox1->setGeometry(12, 8, 297, 125);
    connect(ListBox1, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (filling_)
            return;
        // Ticking a box need not make its row current, and ListBox1Click works on the current row.
        ListBox1->setCurrentItem(item);
        ListBox1Click();
    });

    Button1 = new QPushButton("Ok", this);
    Button1->setObjectName("Button1");
    Button1->setGeometry(112, 152, 75, 25);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
}

void Tfrm_CategoryList::fillListBox() {
    // Each item joins the list box in its constructor, so setting its flags and tick emits
    // itemChanged; without this flag the refill would report every row as a click.
    filling_ = true;
    ListBox1->clear();
    for (const addinhost::CheckItem& entry : CheckList()) {
        auto* item = new QListWidgetItem(QString::fromStdString(entry.text), ListBox1);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(entry.checked ? Qt::Checked : Qt::Unchecked);
        item->setSizeHint(QSize(item->sizeHint().width(), 13));
    }
    filling_ = false;
}

void Tfrm_CategoryList::ListBox1Click() {
    const int row = ListBox1->currentRow();
    if (row < 0)
        return;
    CheckListClicked(row, ListBox1->item(row)->checkState() == Qt::Checked);
}

bool Tfrm_CategoryList::ShowModalOver(HWND owner) {
    fillListBox();
    setWindowModality(Qt::ApplicationModal);
    // Modal over the owner's window without becoming its child: the list
    // lives as long as the process, the owner may not.
    auto* ownerWidget = qobject_cast<QWidget*>(platform::ObjectOf(owner));
    // Forces the native window into being; before that windowHandle() is null and no transient
    // parent could be set ahead of exec().
    winId();
    if (ownerWidget && ownerWidget->window()->windowHandle() && windowHandle())
        windowHandle()->setTransientParent(ownerWidget->window()->windowHandle());
    return exec() == QDialog::Accepted;
}
