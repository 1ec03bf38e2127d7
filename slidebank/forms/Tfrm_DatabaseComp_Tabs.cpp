// The tab of each table: its grid, the current record's cell images with
// their distance scale, or the audit memos.
#include "forms/Tfrm_DatabaseComp.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <filesystem>
#include <sqlite3.h>

#include "core/db/table.h"
#include "core/tabs/auto_image.h"
#include "core/tabs/field_class.h"
#include "forms/GridHeader.h"
#include "forms/ScaleBar.h"
#include "forms/TableGridModel.h"

using slidebank::FieldShow;
using slidebank::Variant;
using slidebank::db::FieldType;
using slidebank::db::Table;

namespace {

// Dynamic property set on the labels that hold a record's image. The audit headings and the scale
// label are also QLabel children of the same contents widget, so the class alone cannot tell them
// apart.
constexpr const char* kCellImage = "cellImage";
constexpr const char* kPanelContents = "panelContents";
constexpr const char* kScaleChart = "scaleChart";
constexpr const char* kScaleLabel = "scaleLabel";

// The cell-image controls of a tab's panel, in field order.
QList<QLabel*> cellImages(const QWidget* contents) {
    QList<QLabel*> controls;
    // Direct children come back in the order they were created, which is the field order in
    // buildTabContent. showRecordImages relies on this to pair images with fields by position.
    for (QLabel* label : contents->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (label->property(kCellImage).toBool())
            controls.append(label);
    return controls;
}

// One scale control per panel with cell images, after an empty place for
// each of its other images.
template <typename Control>
QList<Control*> scaleControls(const QList<QWidget*>& panels, const char* name) {
    QList<Control*> controls;
    for (const QWidget* contents : panels) {
        const qsizetype images = cellImages(contents).size();
        if (images == 0)
            continue;
        // Pads with null pointers so that the list runs parallel to ImageControls(), the scale
        // control standing at the index of its panel's last image. Panels with 3, 0 and 2 images
        // give null, null, A, null, B. Callers must expect the nulls.
        controls.resize(controls.size() + images - 1);
        controls.append(contents->findChild<Control*>(name));
    }
    return controls;
}

// Reads a calibration stored as a real, an integer or text. Text is parsed from its start, so
// "0.65 um" gives 0.65, while text that is no number or is out of range gives 0.0, as do null and
// other types. DrawScaleBar treats 0.0 as no calibration.
double numberOf(const Variant& value) {
    if (value.is<double>())
        return value.get<double>();
    if (value.is<std::int64_t>())
        return double(value.get<std::int64_t>());
    if (value.is<std::string>()) {
        try {
            return std::stod(value.get<std::string>());
        } catch (const std::exception&) {
            return 0.0;
        }
    }
    return 0.0;
}

// The value of the first of two spellings of a field that the table has.
const Variant* fieldOf(const Table& table, const char* first, const char* second) {
    // Shared result for a table with neither spelling, so callers can dereference the pointer
    // without a check.
    static const Variant null;
    for (const char* name : {first, second}) {
        const int index = table.FieldIndex(name);
        // The name is compared again exactly, so a field that FieldIndex might match in another
        // letter case is not accepted for this spelling.
        if (index >= 0 && table.Fields()[std::size_t(index)].name == name)
            return &table.FieldValue(index);
    }
    return &null;
}

// Fits the label to the picture, so that its width() is the picture's width at once;
// showRecordImages uses that width for the frame and the scale bar. A null picture clears the
// label but keeps its last size.
void showPicture(QLabel* control, const QImage& picture) {
    if (picture.isNull()) {
        control->clear();
        return;
    }
    control->setPixmap(QPixmap::fromImage(picture));
    control->setFixedSize(picture.width(), picture.height());
}

// Empty or undecodable bytes give a null image, which showPicture turns into a cleared label.
QImage decodeJpeg(const slidebank::Blob& bytes) {
    QImage picture;
    if (!bytes.empty())
        picture.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), int(bytes.size()),
                             "JPEG");
    return picture;
}

} // namespace

// Tabs are found by object name, which is the table's name, and not by the visible caption: the
// SETUP tab is captioned SESSION_RECORD. Returns null for an unknown table.
QWidget* Tfrm_DatabaseComp::tabNamed(const QString& table) const {
    for (int i = 0; i < Page_Database->count(); ++i)
        if (Page_Database->widget(i)->objectName() == table)
            return Page_Database->widget(i);
    return nullptr;
}

// Gives null for a tab that is not built yet and for one whose panel was dropped because its grid
// is enough.
QWidget* Tfrm_DatabaseComp::panelOf(const QWidget* tab) {
    return tab->findChild<QWidget*>(kPanelContents);
}

// Builds the tab on first request, so callers find its controls in place. An unknown table passes
// null through buildTab, which finds nothing pending for it, and null is returned.
QWidget* Tfrm_DatabaseComp::TabOf(const QString& table) {
    QWidget* tab = tabNamed(table);
    buildTab(tab);
    return tab;
}

// Null also for a table with fewer than two grid columns, since buildTabContent makes no grid for
// it.
QTableView* Tfrm_DatabaseComp::GridOf(const QString& table) {
    QWidget* tab = TabOf(table);
    return tab != nullptr ? tab->findChild<QTableView*>("grid") : nullptr;
}

// Adds the tab as an empty page and remembers its table for later building. The table must outlive
// the tab, because the pending entry and the row handler of a grid with images keep its address.
void Tfrm_DatabaseComp::ShowTable(Table& table) {
    const std::string name = table.TableName();
    const QString qname = QString::fromStdString(name);
    auto* tab = new QWidget();
    tab->setObjectName(qname);
    const int index =
        Page_Database->addTab(tab, name == "SETUP" ? QString("SESSION_RECORD") : qname);
    // The hidden tab still counts as a page: it is found by name and is built by BuildAllTabs like
    // the others.
    if (name == "DetailList")
        Page_Database->setTabVisible(index, false);
    // Must be registered before the check below, because buildTab does nothing for a tab that has
    // no pending entry.
    unbuilt_.insert(tab, &table);
    // The tab shown at open is built at once; the others wait until they
    // are shown or asked for.
    if (Page_Database->currentWidget() == tab)
        buildTab(tab);
}

void Tfrm_DatabaseComp::BuildAllTabs() {
    for (int i = 0; i < Page_Database->count(); ++i)
        buildTab(Page_Database->widget(i));
}

void Tfrm_DatabaseComp::buildTab(QWidget* tab) {
    const auto pending = unbuilt_.constFind(tab);
    if (pending == unbuilt_.cend())
        return;
    // The reference is taken before the entry is erased, as the iterator is invalid afterwards.
    Table& table = **pending;
    // Marked first: building shows the record's images, which looks the
    // tab up again.
    unbuilt_.erase(pending);
    buildTabContent(tab, table);
}

void Tfrm_DatabaseComp::buildTabContent(QWidget* tab, Table& table) {
    const std::string name = table.TableName();
    // Remembers the connection's running count of changed rows as of this build. RefreshTab
    // compares against it to decide whether the contents are out of date.
    if (Db.EngineDatabase() != nullptr)
        tab->setProperty("changesShown",
                         qlonglong(sqlite3_total_changes64(Db.EngineDatabase()->Handle())));
    auto* tabLayout = new QVBoxLayout(tab);
    tabLayout->setContentsMargins(0, 0, 0, 0);
    auto* splitter = new QSplitter(Qt::Vertical, tab);
    splitter->setObjectName("splitter");
    tabLayout->addWidget(splitter);

    auto* contents = new QWidget();
    contents->setObjectName(kPanelContents);
    auto* panelLayout = new QVBoxLayout(contents);
    panelLayout->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    panelLayout->setContentsMargins(5, 2, 5, 2);

    std::vector<TableGridModel::Column> columns;
    int images = 0;
    bool memos = false;
    bool reasonColumn = false;
    for (const auto& field : table.Fields()) {
        const auto presentation = slidebank::presentField(name, field);
        const QString fieldName = QString::fromStdString(field.name);
        // One pass over the fields sorts them into image labels, memo panes and grid columns.
        // Labels and panes go straight into the panel, while columns are collected first because
        // the grid is made only if there are enough of them.
        switch (presentation.show) {
        case FieldShow::Image: {
            auto* image = new QLabel(contents);
            image->setObjectName(fieldName);
            image->setProperty(kCellImage, true);
            // A placeholder size until a picture is shown; without a picture it is also the width
            // that the scale is drawn for.
            image->setFixedSize(50, 50);
            panelLayout->addWidget(image);
            ++images;
            break;
        }
        case FieldShow::AuditMemo: {
            // Each pane is headed by its field's name, so that the four
            // texts of an audit entry are told apart.
            auto* heading = new QLabel(fieldName, contents);
            heading->setObjectName(fieldName + kAuditHeadingSuffix);
            QFont bold = heading->font();
            bold.setBold(true);
            heading->setFont(bold);
            auto* memo = new QPlainTextEdit(contents);
            memo->setObjectName(fieldName);
            memo->setReadOnly(true);
            memo->setLineWrapMode(QPlainTextEdit::NoWrap);
            memo->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(memo, &QWidget::customContextMenuRequested, this,
                    [this, memo](const QPoint& at) { memoContextMenu(memo, at); });
            memos = true;
            break;
        }
        case FieldShow::Column:
            columns.push_back({field.name, field.type, presentation.width});
            if (name == "DATA" && slidebank::upperCase(field.name) == "REASON")
                reasonColumn = true;
            break;
        case FieldShow::Hidden:
            break;
        }
    }

    QTableView* grid = nullptr;
    if (columns.size() >= 2) {
        grid = new QTableView(splitter);
        grid->setObjectName("grid");
        grid->setHorizontalHeader(new GridHeader(Qt::Horizontal, grid));
        grid->setVerticalHeader(new GridHeader(Qt::Vertical, grid));
        // The grid is the model's parent, which frees the model with it and lets AddGridColumn,
        // RefreshTab and SetTableDisplay find it through findChild.
        auto* model = new TableGridModel(table, columns, grid);
        grid->setModel(model);
        // SetTableDisplay switches this off while the grid is detached, and the row handler below
        // then leaves the table's cursor alone.
        grid->setProperty("attached", true);
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // A text wider than its column ends in "…", so that a cut value
        // never passes for a whole one.
        grid->setTextElideMode(Qt::ElideRight);
        grid->setWordWrap(false);
        grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 4);
        for (std::size_t c = 0; c < columns.size(); ++c)
            grid->setColumnWidth(int(c), columns[c].width);
        if (reasonColumn)
            connect(grid, &QTableView::clicked, this, &Tfrm_DatabaseComp::ReasonCellClick);
        if (images > 0) {
            Table* cursor = &table;
            // Connected after setModel, since setting a model gives the view a new selection model
            // and a connection to the former one would be lost.
            connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                    [this, cursor, grid](const QModelIndex& current) {
                        if (!current.isValid() || !grid->property("attached").toBool())
                            return;
                        // Turns the grid row into a cursor position counted from the first record:
                        // row 0 stays on it, row 4 moves four further. This moves the table's own
                        // cursor, which other users of the table share.
                        cursor->First();
                        cursor->MoveBy(current.row());
                        ShowRecordImages(*cursor);
                    });
        }
    }

    auto* panel = new QScrollArea(splitter);
    panel->setObjectName("panel");
    panel->setWidgetResizable(true);
    panel->setWidget(contents);

    // A plain data table needs only its grid, so the empty panel is removed. Images and audit
    // texts need the panel, and so does a table without a grid, which would otherwise show
    // nothing.
    if (images == 0 && grid != nullptr && !slidebank::isSystemAuditTable(name)) {
        delete panel;
    } else if (images > 0) {
        auto* scaleRow = new QHBoxLayout();
        auto* chart = new ScaleBar(contents);
        chart->setObjectName(kScaleChart);
        auto* label = new QLabel(contents);
        label->setObjectName(kScaleLabel);
        scaleRow->addWidget(chart);
        scaleRow->addWidget(label);
        scaleRow->addStretch(1);
        panelLayout->addLayout(scaleRow);
        // Equal sizes are scaled to the space available, so grid and images each start with half
        // the height.
        if (grid != nullptr)
            splitter->setSizes({1, 1});
    }
    if (memos)
        contents->installEventFilter(this);

    // Comes after the scale row is made, because showRecordImages looks up the chart and its label
    // in the panel and draws no scale if they are absent.
    if (images > 0)
        showOpeningRecordImages(table);
    if (memos)
        FillAuditMemos(table);
}

void Tfrm_DatabaseComp::showOpeningRecordImages(Table& table) {
    // A tab shows the first record's images until a row is chosen, however
    // late it is built; the cursor of the table stays where it was. A window
    // is widened for them while it opens, before the main window's area
    // gives its frame a size; a tab built later in that area leaves the
    // frame as it is.
    const bool widen = qobject_cast<QMdiSubWindow*>(parentWidget()) == nullptr;
    const int at = table.RecNo();
    // With no position to restore, or in a state other than Browse, the cursor is not moved and
    // the current record's images are shown.
    if (at <= 0 || table.GetState() != Table::State::Browse) {
        showRecordImages(table, widen);
        return;
    }
    table.First();
    showRecordImages(table, widen);
    // Returns to the remembered position by counting from the first record: with a RecNo of 3,
    // First and MoveBy(3) undo the move made for the images.
    table.First();
    table.MoveBy(at);
}

QList<QWidget*> Tfrm_DatabaseComp::panelContents() {
    // A tab has no panel until it is built, so all are built before the panels are gathered. The
    // result follows the tab order.
    BuildAllTabs();
    QList<QWidget*> panels;
    for (int i = 0; i < Page_Database->count(); ++i)
        if (QWidget* contents = panelOf(Page_Database->widget(i)))
            panels.append(contents);
    return panels;
}

QList<QLabel*> Tfrm_DatabaseComp::ImageControls() {
    QList<QLabel*> controls;
    for (QWidget* contents : panelContents())
        controls.append(cellImages(contents));
    return controls;
}

QList<ScaleBar*> Tfrm_DatabaseComp::ScaleCharts() {
    return scaleControls<ScaleBar>(panelContents(), kScaleChart);
}

QList<QLabel*> Tfrm_DatabaseComp::ScaleLabels() {
    return scaleControls<QLabel>(panelContents(), kScaleLabel);
}

QList<QPlainTextEdit*> Tfrm_DatabaseComp::AuditMemos() {
    QList<QPlainTextEdit*> memos;
    for (QWidget* contents : panelContents())
        memos.append(AuditMemosOf(contents));
    return memos;
}

void Tfrm_DatabaseComp::ShowRecordImages(Table& table) {
    // Callers from outside may widen the window; only the opening display of a tab built inside
    // the main window's area passes false.
    showRecordImages(table, true);
}

void Tfrm_DatabaseComp::showRecordImages(Table& table, bool widen) {
    if (Db.ControlsDisabled || table.IsEmpty())
        return;
    // May build the tab, which shows the opening record's images itself. When called from that
    // build, the tab is no longer pending, so the lookup does not start a second one.
    QWidget* tab = TabOf(QString::fromStdString(table.TableName()));
    if (tab == nullptr)
        return;
    QWidget* contents = panelOf(tab);
    if (contents == nullptr)
        return;
    const QList<QLabel*> controls = cellImages(contents);
    auto* chart = contents->findChild<ScaleBar*>(kScaleChart);
    auto* scaleLabel = contents->findChild<QLabel*>(kScaleLabel);

    const std::string name = table.TableName();
    // Counts the image fields met so far, which is the index of the matching label. The pairing
    // holds as long as carriesRecordImage picks the same fields that presentField shows as images.
    int k = 0;
    const auto& fields = table.Fields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (!slidebank::carriesRecordImage(name, fields[i]))
            continue;
        if (k >= controls.size()) {
            ++k;
            continue;
        }
        QLabel* control = controls[k++];
        const Variant& value = table.FieldValue(int(i));
        // Blob fields hold the JPEG itself; other image fields hold text from which the path of a
        // file is worked out.
        if (fields[i].type == FieldType::Blob) {
            showPicture(control, value.is<slidebank::Blob>()
                                     ? decodeJpeg(value.get<slidebank::Blob>())
                                     : QImage());
        } else if (!value.isNull()) {
            const auto file =
                slidebank::autoImagePath(Db.DatabaseFolder, slidebank::VariantToText(value));
            // The error code overload keeps an unreachable path from throwing; it then counts as
            // no file.
            std::error_code ec;
            if (file && std::filesystem::is_regular_file(*file, ec)) {
                QImage picture;
                picture.load(QString::fromStdString(file->string()), "JPEG");
                showPicture(control, picture);
            }
        }

        // Room for the picture, the scale label and 21 pixels more: a picture of 640 and a label
        // of 120 need 781. The frame is only ever made wider here, never narrower.
        const int needed =
            control->width() + (scaleLabel != nullptr ? scaleLabel->width() : 0) + 21;
        // Inside the main window's area the sub-window is what has to be resized; a free-standing
        // window resizes itself.
        QWidget* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
        if (frame == nullptr)
            frame = this;
        if (widen && frame->width() < needed)
            frame->resize(needed, frame->height());
        // The panel has one scale, redrawn for each image, so the width of the last one stands.
        // That is why scaleControls places the control at the last image.
        if (chart != nullptr && scaleLabel != nullptr)
            DrawScaleBar(chart, scaleLabel, table, control->width());
    }
}

// The bar's length is the image width in pixels times the calibration: 400 pixels at 0.5 per pixel
// give 200 units. The chart is cleared first, so an uncalibrated record does not keep the previous
// record's bar.
void Tfrm_DatabaseComp::DrawScaleBar(ScaleBar* chart, QLabel* label, Table& table, int imageWidth) {
    const double calibration = numberOf(*fieldOf(table, "X_CALIBRATION", "X_Calibration"));
    std::string units = slidebank::VariantToText(*fieldOf(table, "LENGTHS", "Lengths"));
    chart->setFixedWidth(imageWidth + 3);
    chart->clear();
    if (calibration != 0.0) {
        if (units.empty())
            units = "No units";
        label->setText(QString::fromStdString("distance " + units));
        chart->setLength(imageWidth * calibration);
    } else {
        label->setText("No calibration");
    }
}

void Tfrm_DatabaseComp::AddGridColumn(const QString& tableName, const QString& field) {
    Table* table = Db.FindOpenTable(tableName.toStdString());
    QTableView* grid = GridOf(tableName);
    if (table == nullptr || grid == nullptr)
        return;
    auto* model = grid->findChild<TableGridModel*>();
    if (model == nullptr)
        return;
    // Rereads the table first so that a newly added field is among its definitions; a field still
    // not found is treated as text.
    table->Refresh();
    FieldType type = FieldType::Text;
    for (const auto& def : table->Fields())
        if (def.name == field.toStdString())
            type = def.type;
    model->appendColumn({field.toStdString(), type, type == FieldType::Text ? 100 : 90});
    // The appended column is the last one, so its width is set at the last index.
    grid->setColumnWidth(model->columnCount() - 1, model->columns().back().width);
}

void Tfrm_DatabaseComp::RefreshTab(QWidget* tab) {
    if (tab == nullptr || Db.EngineDatabase() == nullptr)
        return;
    slidebank::db::Table* table = Db.FindTable(tab->objectName().toStdString());
    if (table == nullptr)
        return;
    const qlonglong changes = qlonglong(sqlite3_total_changes64(Db.EngineDatabase()->Handle()));
    const QVariant shown = tab->property("changesShown");
    // The new count is stored before any return, so the same changes do not cause a second reload.
    tab->setProperty("changesShown", changes);
    // Without an earlier count there is nothing to compare and only the count is noted. Otherwise
    // equal counts mean that this connection has written nothing since: 120 against 120 returns,
    // 125 against 120 reloads.
    if (!shown.isValid() || shown.toLongLong() == changes)
        return;
    if (QTableView* grid = tab->findChild<QTableView*>("grid");
        grid != nullptr && grid->property("attached").toBool())
        if (auto* model = grid->findChild<TableGridModel*>())
            model->reload();
    if (QWidget* contents = panelOf(tab); contents != nullptr && !AuditMemosOf(contents).isEmpty())
        FillAuditMemos(*table);
}

void Tfrm_DatabaseComp::SetTableDisplay(const QString& tableName, bool attach) {
    // A tab not built yet reads its table when it is built.
    if (attach && unbuilt_.contains(tabNamed(tableName)))
        return;
    // Detaching an unbuilt tab builds it first, so that there is a grid to carry the detached
    // state.
    QTableView* grid = GridOf(tableName);
    if (grid == nullptr)
        return;
    auto* model = grid->findChild<TableGridModel*>();
    // Set before the model changes, so that a change of current row during detach is already
    // ignored by the row handler.
    grid->setProperty("attached", attach);
    if (model == nullptr)
        return;
    if (attach)
        model->reload();
    else
        model->detach();
}
