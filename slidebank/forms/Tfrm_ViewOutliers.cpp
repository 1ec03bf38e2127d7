/*
 * Lists the measurement rows whose value of one parameter is an outlier, shows the images of the
 * current row over a distance scale, and can exclude the listed cells from the database. The
 * constructor makes a temporary database holding an empty table with the source's fields;
 * FindOutliers refills it, and the grid and images read from it. A new criterion or parameter, or
 * an exclusion, runs the search again. The temporary table's cursor is shared state: selecting a
 * grid row moves it, and ShowRecordImages draws whatever record it stands on.
 */
#include "forms/Tfrm_ViewOutliers.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPixmap>
#include <QScrollArea>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>

#include "core/db/sql_text.h"
#include "core/db/working_copy.h"
#include "core/records/data_exclusion.h"
#include "core/records/outlier_search.h"
#include "core/records/session_records.h"
#include "core/session/identity.h"
#include "forms/DatabaseWindowFront.h"
#include "forms/ScaleBar.h"
#include "forms/TableGridModel.h"
#include "forms/Tfrm_DatabaseComp.h"
#include "forms/Tfrm_MessageBox.h"
#include "platform/msgbox.h"

using slidebank::db::FieldType;
using slidebank::db::Table;
namespace records = slidebank::records;

namespace {

std::string QuotedName(const std::string& name) {
    return slidebank::db::QuoteIdentifier(name);
}

// Image controls start 50 pixels square; the scale row under them is 25 high.
constexpr int kOutlierImageSide = 50;
constexpr int kOutlierScaleHeight = 25;

// These columns are still copied into the temporary table and are just left out of the grid. The
// comparison is case-sensitive.
bool HiddenColumn(const std::string& name) {
    return name == "SETTINGS" || name == "NUMBER" || name == "SIGNATURE" || name == "CHECKSUM";
}

bool IsBlob(FieldType t) {
    return t == FieldType::Blob || t == FieldType::Binary;
}

// An image name is a plain file name inside the AutoImages folder: anything
// that would lead elsewhere is no image.
bool PlainFileName(const std::string& name) {
    // Both kinds of slash are refused whatever the platform: "cell1.jpg" passes, while
    // "sub/cell1.jpg" and "..\cell1.jpg" do not.
    return !name.empty() && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name != "." && name != "..";
}

} // namespace

Tfrm_ViewOutliers::Tfrm_ViewOutliers(Tfrm_DatabaseComp* owner, const Table& dataTable,
                                     const std::vector<std::string>& parameters,
                                     const std::string& parameter,
                                     const std::vector<std::string>& datasets,
                                     const std::string& datasetField)
    : DatabaseWindow(owner) {
    setObjectName("frm_ViewOutliers");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* menu = new QMenuBar(this);
    layout->setMenuBar(menu);
    QMenu* criterion = menu->addMenu("Exclusion Criterion");
    criterion->setObjectName("ExclusionCriterion1");
    auto* sd = new QActionGroup(this);
    N2SD1 = criterion->addAction("2 SD", this, &Tfrm_ViewOutliers::N2SD1Click);
    N2SD1->setObjectName("N2SD1");
    N3SD1 = criterion->addAction("3 SD", this, &Tfrm_ViewOutliers::N3SD1Click);
    N3SD1->setObjectName("N3SD1");
    for (QAction* a : {N2SD1, N3SD1}) {
        a->setCheckable(true);
        sd->addAction(a);
    }
    // setChecked does not send triggered, so this sets the tick without starting a search before
    // the temporary table exists.
    N3SD1->setChecked(true);
    Parameter1 = criterion->addMenu("Parameter");
    Parameter1->setObjectName("Parameter1");
    ExcludeData1 = menu->addAction("Exclude Data", this, &Tfrm_ViewOutliers::ExcludeData1Click);
    ExcludeData1->setObjectName("ExcludeData1");
    ShowDatabase1 = menu->addAction("Show &Database", this, &Tfrm_ViewOutliers::ShowDatabase1Click);
    ShowDatabase1->setObjectName("ShowDatabase1");

    // Set before CreateTempDatabase, which uses the name both to create the temporary table and to
    // open it.
    dataTableName_ = dataTable.TableName();
    if (!CreateTempDatabase(dataTable)) {
        platform::ShowMessageBox("Creation failed", "", MB_OK);
        // Nothing to show: the view goes once the launcher has shown it.
        QTimer::singleShot(0, this, [this] { close(); });
        // tempTable_ is empty on this path. FindOutliers, ShowRecordImages and ListedCells test
        // for that, so a menu click before the view closes finds nothing to work on.
        return;
    }
    datasets_ = datasets;
    datasetField_ = datasetField;
    parameter_ = parameter;
    multiplier_ = 3;
    parameterGroup_ = new QActionGroup(this);
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        QAction* item = Parameter1->addAction(QString::fromStdString(parameters[i]));
        item->setObjectName(QString("item%1").arg(i));
        item->setCheckable(true);
        item->setChecked(parameters[i] == parameter);
        parameterGroup_->addAction(item);
    }
    connect(parameterGroup_, &QActionGroup::triggered, this,
            &Tfrm_ViewOutliers::ParameterItemClick);

    resize(500, 380);
    if (DatabaseWindow != nullptr) {
        const std::filesystem::path file = DatabaseWindow->Db.FilePath();
        fileName_ = file.filename().string();
        imageFolder_ = DatabaseWindow->Db.DatabaseFolder;
    }
    UpdateCaption();
    // BuildLayout takes its columns from the opened temporary table, and FindOutliers then reloads
    // the model and selects the first row in the grid. The three steps from CreateTempDatabase on
    // must keep this order.
    BuildLayout();
    FindOutliers();
}

// Things go in the order reader before source. The grid is a child widget that outlives this body,
// so it lets go of the model first; the model reads the temporary table, the table uses the
// connection, and the connection holds the file inside the folder.
Tfrm_ViewOutliers::~Tfrm_ViewOutliers() {
    if (Grid != nullptr)
        Grid->setModel(nullptr);
    delete model_;
    tempTable_.reset();
    temp_.reset();
    tempFolder_.reset(); // the folder goes with the temporary file
}

// Makes the table's structure without rows; FindOutliers fills it. Returns false without an owner
// window or on an exception, after releasing whatever was already made, again table before
// connection before folder.
bool Tfrm_ViewOutliers::CreateTempDatabase(const Table& source) {
    if (DatabaseWindow == nullptr)
        return false;
    try {
        tempFolder_ = std::make_unique<slidebank::db::PrivateFolder>();
        temp_ = std::make_unique<slidebank::db::Connection>(
            tempFolder_->Path() / "outliers.qdb", slidebank::db::Connection::Mode::Create);
        // The source's fields as it defines them: floating-point values are
        // kept exactly.
        std::string sql = "CREATE TABLE " + QuotedName(dataTableName_) + " (";
        // FindOutliers copies rows by column position, so the columns must be created in the
        // source's own order.
        const auto& fields = source.Fields();
        for (std::size_t i = 0; i < fields.size(); ++i)
            sql += (i ? ", " : "") + QuotedName(fields[i].name) + " " +
                   slidebank::db::DeclaredType(fields[i]);
        temp_->Exec(sql + ")");
        tempTable_ = std::make_unique<Table>(*temp_, dataTableName_);
        // This object serves for reading. FindOutliers writes with SQL through temp_ and then
        // calls Refresh so that the table sees the new rows.
        tempTable_->SetReadOnly(true);
        tempTable_->Open();
        return true;
    } catch (const std::exception&) {
        tempTable_.reset();
        temp_.reset();
        tempFolder_.reset();
        return false;
    }
}

std::filesystem::path Tfrm_ViewOutliers::TempFileName() const {
    return temp_ ? temp_->File() : std::filesystem::path();
}

void Tfrm_ViewOutliers::UpdateCaption() {
    setWindowTitle(QString::fromStdString(
        records::OutlierCaption(parameter_, multiplier_, fileName_, datasets_)));
}

// Searches the owner's database for the current parameter, multiplier and datasets, then copies
// the row of each cell found into the temporary table. An exception skips the commit and shows a
// message; the grid, caption and images are still refreshed afterwards from what the table holds.
void Tfrm_ViewOutliers::FindOutliers() {
    if (!tempTable_ || DatabaseWindow == nullptr)
        return;
    // The model lets go before the rows under it are replaced, and takes them up again with reload
    // once the table has been refreshed.
    if (model_ != nullptr)
        model_->detach();
    try {
        records::OutlierRequest request;
        request.dataTable = dataTableName_;
        request.parameter = parameter_;
        request.multiplier = multiplier_;
        request.datasets = datasets_;
        request.datasetField = datasetField_;
        const records::OutlierResult found =
            records::FindOutliers(DatabaseWindow->ChartData(), request);
        // The field name the search reports is kept and goes into the next request.
        datasetField_ = found.datasetField;
        // The deletion and the inserts share one transaction, so the old list is replaced as a
        // whole by the new one.
        slidebank::db::Transaction tx(*temp_);
        temp_->Exec("DELETE FROM " + QuotedName(dataTableName_));
        if (!found.cells.empty()) {
            const slidebank::db::Connection& source = *DatabaseWindow->Db.EngineDatabase();
            // Both statements are prepared once and then reset and bound again for each cell.
            auto read = source.Prepare("SELECT * FROM " + QuotedName(dataTableName_) + " WHERE " +
                                       QuotedName(found.keyField) + " = ?");
            const int columns = static_cast<int>(tempTable_->Fields().size());
            // One placeholder per column: three columns give "?, ?, ?".
            std::string marks;
            for (int i = 0; i < columns; ++i)
                marks += i ? ", ?" : "?";
            auto write = temp_->Prepare("INSERT INTO " + QuotedName(dataTableName_) + " VALUES (" +
                                        marks + ")");
            for (const auto& cell : found.cells) {
                read.Reset();
                read.Bind(1, cell.key);
                // A key with no row in the source is passed over, so the list can be shorter than
                // found.cells.
                if (!read.Step())
                    continue;
                write.Reset();
                // Columns count from 0 but parameters from 1, so column 0 goes to parameter 1. The
                // values pass over as read, with no conversion to text.
                for (int i = 0; i < columns; ++i)
                    write.Bind(i + 1, read.Column(i));
                write.Execute();
            }
        }
        tx.Commit();
    } catch (const std::exception& e) {
        GetMessageBox()->Execute(std::string(e.what()), std::string("Error"), 0x2010);
    }
    tempTable_->Refresh();
    if (model_ != nullptr) {
        model_->reload();
        FitColumns();
    }
    UpdateCaption();
    // With no rows there is nothing to select, but ShowRecordImages must still run to clear the
    // pictures and the scale of the previous list.
    if (Grid != nullptr && tempTable_->RecordCount() > 0)
        SelectCell(0);
    else
        ShowRecordImages();
}

// Sorts the fields into grid columns and image fields, then builds the grid and, if there are
// image fields, a scrolling picture area beneath it.
void Tfrm_ViewOutliers::BuildLayout() {
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName("pnl_main");
    layout()->addWidget(splitter);
    std::vector<TableGridModel::Column> columns;
    const auto& fields = tempTable_->Fields();
    for (const auto& f : fields) {
        // A blob counts as a picture unless it is SIGNATURE. Outside the table "DATA", ImageName
        // counts too: it names a picture file, and as a text field it also keeps its grid column.
        const bool image = (IsBlob(f.type) && f.name != "SIGNATURE") ||
                           (dataTableName_ != "DATA" && f.name == "ImageName");
        if (image)
            imageFields_.push_back(f.name);
        // Blobs get no grid column, so a SIGNATURE blob appears neither in the grid nor among the
        // pictures.
        if (IsBlob(f.type) || HiddenColumn(f.name))
            continue;
        const int width = f.type == FieldType::Memo ? 120 : 100;
        columns.push_back({f.name, f.type, width});
    }
    model_ = new TableGridModel(*tempTable_, columns);
    Grid = new QTableView(splitter);
    Grid->setObjectName("Grid");
    Grid->setModel(model_);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // A number is read whole on one line, never broken between its digits.
    Grid->setWordWrap(false);
    for (std::size_t i = 0; i < columns.size(); ++i)
        Grid->setColumnWidth(static_cast<int>(i), columns[i].width);
    // Kept as the lower limits that FitColumns applies after each search.
    designedWidths_.clear();
    for (const auto& column : columns)
        designedWidths_.push_back(column.width);
    // setModel gives the grid a new selection model, so this connection has to be made after it
    // and would be lost if another model were set later.
    connect(Grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid() && tempTable_ && tempTable_->RecordCount() > 0) {
                    // MoveBy is relative, so the cursor goes back to the first record before it
                    // moves: grid row 3 is three steps from the start.
                    tempTable_->First();
                    tempTable_->MoveBy(current.row());
                }
                ShowRecordImages();
            });
    // Without image fields images_ stays empty, which makes ShowRecordImages return at once, so
    // the scale widgets left unmade here are not touched by it.
    if (imageFields_.empty()) {
        GrowForm(0, 2);
        return;
    }
    imageArea_ = new QScrollArea(splitter);
    imageArea_->setObjectName("ScrollBox");
    auto* inner = new QWidget;
    imageLayout_ = new QVBoxLayout(inner);
    imageLayout_->setContentsMargins(5, 2, 0, 0);
    imageLayout_->setSpacing(2);
    // images_ runs parallel to imageFields_, and label i is also item i of the layout.
    // ShowRecordImages relies on both when it fills the labels and places the scale row.
    for (const auto& name : imageFields_) {
        auto* label = new QLabel(inner);
        label->setObjectName(QString::fromStdString(name));
        label->setFixedSize(kOutlierImageSide, kOutlierImageSide);
        imageLayout_->addWidget(label);
        images_.push_back(label);
    }
    // The form grows by each image control, by the scale row and by the gaps
    // between them.
    const int count = static_cast<int>(images_.size());
    // Two images give 50 * 2 + 25 + 2 * 2 + 2 = 131 pixels.
    GrowForm(0, kOutlierImageSide * count + kOutlierScaleHeight + 2 * count + 2);
    // The scale chart with its label to the right, kept under the last image
    // that is not the background.
    scaleRow_ = new QWidget(inner);
    auto* row = new QHBoxLayout(scaleRow_);
    row->setContentsMargins(2, 0, 0, 0);
    row->setSpacing(5);
    scaleChart_ = new ScaleBar(scaleRow_, ScaleBar::Marks::EndPoints);
    scaleChart_->setObjectName("ScaleChart");
    scaleChart_->setFixedSize(kOutlierImageSide + 3, kOutlierScaleHeight);
    scaleLabel_ = new QLabel(scaleRow_);
    scaleLabel_->setObjectName("ScaleLabel");
    row->addWidget(scaleChart_);
    row->addWidget(scaleLabel_);
    row->addStretch(1);
    imageLayout_->addWidget(scaleRow_);
    imageLayout_->addStretch();
    imageArea_->setWidget(inner);
    imageArea_->setWidgetResizable(true);
    // The grid gets a third of the height and the pictures the rest, so no pixel is lost to
    // rounding: 400 splits into 133 and 267.
    splitter->setSizes({height() / 3, height() - height() / 3});
}

// Fits each column to its contents but not below its designed width: with a design of 100,
// contents of 80 give 100 and contents of 140 give 140. It runs after each search, so widths the
// user dragged are replaced.
void Tfrm_ViewOutliers::FitColumns() {
    if (Grid == nullptr)
        return;
    for (std::size_t i = 0; i < designedWidths_.size(); ++i) {
        const int column = static_cast<int>(i);
        Grid->resizeColumnToContents(column);
        Grid->setColumnWidth(column, std::max(designedWidths_[i], Grid->columnWidth(column)));
    }
}

void Tfrm_ViewOutliers::SelectCell(int row) {
    if (Grid == nullptr || model_ == nullptr || row < 0 || row >= model_->rowCount())
        return;
    Grid->setCurrentIndex(model_->index(row, 0));
    // Setting an index that is already current sends no currentRowChanged, so the cursor is moved
    // and the images drawn here as well.
    tempTable_->First();
    tempTable_->MoveBy(row);
    ShowRecordImages();
}

// Draws the record at the table's cursor, so callers place the cursor first. An empty table, or a
// picture that cannot be read, blanks the label, which then keeps its last size.
void Tfrm_ViewOutliers::ShowRecordImages() {
    if (images_.empty() || !tempTable_)
        return;
    const bool haveRow = !tempTable_->IsEmpty();
    // Stays -1 when the background is the sole image; the scale is then left as it was.
    int scaleWidth = -1;
    for (std::size_t i = 0; i < imageFields_.size(); ++i) {
        const std::string& field = imageFields_[i];
        QImage picture;
        if (haveRow) {
            const slidebank::Variant& v = tempTable_->FieldValue(field);
            // A picture comes either from JPEG bytes in the field itself or, for ImageName, from a
            // file of that name in the AutoImages folder.
            if (v.is<slidebank::Blob>()) {
                const auto& bytes = v.get<slidebank::Blob>();
                if (!bytes.empty())
                    picture.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "JPEG");
            } else if (field == "ImageName" && v.is<std::string>() &&
                       PlainFileName(v.get<std::string>())) {
                const std::filesystem::path file =
                    std::filesystem::path(imageFolder_) / "AutoImages" / v.get<std::string>();
                std::error_code ec;
                // The error_code form does not throw when the file or folder is missing; the
                // picture simply stays null.
                if (std::filesystem::is_regular_file(file, ec))
                    picture.load(QString::fromStdString(file.string()), "JPEG");
            }
        }
        QLabel* control = images_[i];
        control->setPixmap(picture.isNull() ? QPixmap() : QPixmap::fromImage(picture));
        if (!picture.isNull()) {
            // A picture of another height moves everything under it; for the
            // measurement table the form grows with it.
            const int growth = picture.height() - control->height();
            // The growth has to be taken before this line changes the label's height. Going from
            // 50 to 200 gives 150; a following picture 120 high gives -80, and the form shrinks
            // again.
            control->setFixedSize(picture.size());
            if (dataTableName_ == "DATA")
                GrowForm(0, growth);
            // Room for the picture, the scale's label beside it and 21 pixels more. The width is
            // raised but not reduced: a need of 400 on a form 360 wide adds 40, while a need of
            // 300 changes nothing.
            const int needed = control->width() + scaleLabel_->sizeHint().width() + 21;
            if (FormWidth() < needed)
                GrowForm(needed - FormWidth(), 0);
        }
        // The scale stands under the last image that is not the background.
        std::string upper = field;
        std::transform(upper.begin(), upper.end(), upper.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        // The name is compared in upper case, so "Background" counts as well. Each later image
        // that passes takes the scale over from the one before.
        if (upper != "BACKGROUND") {
            scaleWidth = picture.isNull() ? control->width() : picture.width();
            // Once the scale row is out, label i is item i of the layout again, so inserting at i
            // + 1 puts the row directly beneath it. Without the removal an earlier position of the
            // row would shift the count.
            imageLayout_->removeWidget(scaleRow_);
            imageLayout_->insertWidget(static_cast<int>(i) + 1, scaleRow_);
        }
    }
    if (scaleWidth >= 0)
        DrawDistanceScale(scaleWidth);
}

// Sets the scale to the given picture width and labels it from the current record's calibration
// and length unit. An empty table leaves the calibration at 0 and so shows "No calibration".
void Tfrm_ViewOutliers::DrawDistanceScale(int imageWidth) {
    double calibration = 0;
    std::string units;
    if (!tempTable_->IsEmpty()) {
        // The field may be spelt either way; the first spelling present decides, even if its value
        // turns out not to be a number.
        for (const char* name : {"X_CALIBRATION", "X_Calibration"})
            if (tempTable_->HasField(name)) {
                const slidebank::Variant& v = tempTable_->FieldValue(name);
                // Whole numbers are accepted besides floating-point ones. Null or text counts as
                // 0, which means no calibration.
                calibration = v.is<double>()         ? v.get<double>()
                              : v.is<std::int64_t>() ? double(v.get<std::int64_t>())
                                                     : 0.0;
                break;
            }
        for (const char* name : {"LENGTHS", "Lengths"})
            if (tempTable_->HasField(name)) {
                units = tempTable_->FieldText(name);
                break;
            }
    }
    scaleChart_->setFixedWidth(imageWidth + 3);
    // Cleared first, so that a record without calibration does not keep the scale of the one shown
    // before.
    scaleChart_->clear();
    if (calibration != 0) {
        if (units.empty())
            units = "No units";
        scaleLabel_->setText("distance " + QString::fromStdString(units));
        // The scale's extent: the image's width in calibrated units.
        scaleChart_->setLength(imageWidth * calibration);
    } else {
        scaleLabel_->setText("No calibration");
    }
}

// The window to resize: the MDI frame when the view sits directly in one, otherwise the view
// itself. Resizing the view inside a frame would not enlarge the frame.
QWidget* Tfrm_ViewOutliers::Form() {
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        return frame;
    return this;
}

int Tfrm_ViewOutliers::FormWidth() {
    return Form()->width();
}

// Either amount may be negative, as when a lower picture follows a higher one.
void Tfrm_ViewOutliers::GrowForm(int dx, int dy) {
    QWidget* form = Form();
    form->resize(form->width() + dx, form->height() + dy);
}

QString Tfrm_ViewOutliers::ScaleText() const {
    return scaleLabel_ != nullptr ? scaleLabel_->text() : QString();
}

// Collects the keys of all listed rows, not of the selected one, since ExcludeData1Click works on
// the whole list.
std::vector<std::int64_t> Tfrm_ViewOutliers::ListedCells() const {
    std::vector<std::int64_t> keys;
    if (!tempTable_)
        return keys;
    // ID is preferred to IDENTIFIER. With neither field the result is empty, which the exclusion
    // passes on as having no cells.
    const int key = tempTable_->FieldIndex("ID") >= 0 ? tempTable_->FieldIndex("ID")
                                                      : tempTable_->FieldIndex("IDENTIFIER");
    if (key < 0)
        return keys;
    tempTable_->ForEachRow([&](const std::vector<slidebank::Variant>& row) {
        const auto& v = row.at(static_cast<std::size_t>(key));
        // A row whose key is not an integer is left out of the result.
        if (v.is<std::int64_t>())
            keys.push_back(v.get<std::int64_t>());
    });
    return keys;
}

void Tfrm_ViewOutliers::SetCriterion(int n) {
    // Choosing the criterion already in force does not repeat the search.
    if (multiplier_ == n && tempTable_)
        return;
    multiplier_ = n;
    (n == 2 ? N2SD1 : N3SD1)->setChecked(true);
    FindOutliers();
}

void Tfrm_ViewOutliers::N2SD1Click() {
    SetCriterion(2);
}

void Tfrm_ViewOutliers::N3SD1Click() {
    SetCriterion(3);
}

// The menu text is itself the parameter name used in the search, so an item must carry the name
// exactly as the constructor received it.
void Tfrm_ViewOutliers::ParameterItemClick(QAction* item) {
    const std::string chosen = item->text().toStdString();
    item->setChecked(true);
    if (chosen == parameter_)
        return;
    parameter_ = chosen;
    FindOutliers();
}

// Gathers what could forbid the exclusion, asks the user, writes through ExcludeCells and searches
// again. The keys are read before the question, so the cells written are those listed when it was
// asked.
void Tfrm_ViewOutliers::ExcludeData1Click() {
    const std::string caption = records::kExcludeCaption;
    if (DatabaseWindow == nullptr)
        return;
    slidebank::db::DatabaseComp& db = DatabaseWindow->Db;
    const std::vector<std::int64_t> cells = ListedCells();
    std::vector<std::string> dataFields;
    if (const Table* data = db.FindTable(dataTableName_))
        for (const auto& f : data->Fields())
            dataFields.push_back(f.name);
    // The layout is empty when the fields do not fit. The *layout below depends on
    // ExclusionRefusal returning a text in that case, so the refusal check must stay ahead of it.
    const auto layout = records::FindExclusionLayout(dataFields);
    const Table* audit = db.FindTable("DATA_AUDIT");
    // The audit table counts as present only when its name is exactly DATA_AUDIT, even if the
    // lookup returned a table.
    const std::string refusal =
        records::ExclusionRefusal(cells.empty(), db.IsReadOnly(), layout.has_value(),
                                  audit != nullptr && audit->TableName() == "DATA_AUDIT");
    if (!refusal.empty()) {
        GetMessageBox()->Execute(refusal, caption, records::kRefusalFlags);
        return;
    }
    // Any answer other than Yes, closing the box included, leaves the data alone.
    if (GetMessageBox()->Execute(std::string(records::kExcludeQuestion), caption,
                                 records::kQuestionFlags) != IDYES)
        return;
    records::ExclusionRequest request;
    request.dataTable = dataTableName_;
    request.parameter = parameter_;
    request.multiplier = multiplier_;
    request.cells = cells;
    request.user = slidebank::GetDomainUserName();
    request.now = records::LocalNow();
    try {
        records::ExcludeCells(db, *layout, request);
    } catch (const std::exception& e) {
        GetMessageBox()->Execute(std::string(e.what()), caption, records::kRefusalFlags);
        // After a failure the list stays as it was, with the same cells still shown.
        return;
    }
    // The data has changed, so the statistics are worked out anew, and the new list may hold other
    // cells than the old one.
    FindOutliers();
}

void Tfrm_ViewOutliers::ShowDatabase1Click() {
    if (DatabaseWindow != nullptr)
        ShowDatabaseWindow(DatabaseWindow);
}

// OnClose comes last and receives the view, so the handler may arrange for its deletion; nothing
// here uses the view after that call. The close set off by a failed construction takes this way
// too.
void Tfrm_ViewOutliers::closeEvent(QCloseEvent* event) {
    event->accept();
    if (OnClose)
        OnClose(this);
}
