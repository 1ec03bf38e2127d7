/*
 * Shows the images of selected records in a grid, working on a private copy of the rows rather
 * than on the database window's own table. The constructor does the work in order: it creates a
 * temporary database, copies the filtered rows into it, measures the images and hands their number
 * and largest size to the grid. From then on the grid asks for each image through callbacks, which
 * read it from the copy by rowid. The flag ready_ guards those callbacks and is set only once the
 * measuring is done. Closing down and failing both go through RemoveTempDatabase, which may run
 * more than once.
 */
#include "forms/Tfrm_DatabaseGallery.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>
#include <system_error>

#include "core/datasets/minimize_name.h"
#include "core/db/batch_move.h"
#include "core/db/working_copy.h"
#include "core/gallery/record_memo.h"
#include "core/session/identity.h"
#include "forms/DatabaseWindowFront.h"
#include "forms/Tfrm_DatabaseComp.h"
#include "forms/Tfrm_ImageDisplay.h"
#include "forms/Tfrm_MessageBox.h"
#include "forms/Tfrm_WaitMessage.h"
#include "platform/msgbox.h"

using slidebank::db::Table;

namespace {

constexpr const char* kGalleryPrefix = "Gallery of ";
constexpr int kTitleWidth = 50;

} // namespace

// Fills the window before returning, with a wait message shown meanwhile. A failure does not throw
// to the caller: the window is left without images, and after a failed copy or measurement it also
// closes itself shortly afterwards. datasetNames may be null.
Tfrm_DatabaseGallery::Tfrm_DatabaseGallery(Tfrm_DatabaseComp* owner, const Table& dataTable,
                                           const std::vector<std::string>& filterValues,
                                           const std::vector<std::string>* datasetNames,
                                           const std::string& filterField,
                                           const std::string& userName)
    : DatabaseWindow(owner) {
    setObjectName("frm_DatabaseGallery");
    resize(636, 427);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* menu = new QMenuBar(this);
    layout->setMenuBar(menu);
    QMenu* options = menu->addMenu("&Options");
    Print1 = options->addAction("&Print", this, &Tfrm_DatabaseGallery::Print1Click);
    Print1->setObjectName("Print1");
    ImageNumbers1 =
        options->addAction("Image &Numbers", this, &Tfrm_DatabaseGallery::ImageNumbers1Click);
    ImageNumbers1->setObjectName("ImageNumbers1");
    ImageNumbers1->setCheckable(true);
    ImageNumbers1->setChecked(true);
    ShowDatabase1 =
        menu->addAction("Show Database", this, &Tfrm_DatabaseGallery::ShowDatabase1Click);
    ShowDatabase1->setObjectName("ShowDatabase1");

    auto* splitter = new QSplitter(Qt::Vertical, this);
    pnl_images = new QFrame(splitter);
    pnl_images->setObjectName("pnl_images");
    pnl_images->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    memo_cell = new QPlainTextEdit("memo_cell", splitter);
    memo_cell->setObjectName("memo_cell");
    memo_cell->setReadOnly(true);
    memo_cell->setMinimumHeight(60);
    // Extra height goes to the images, while the memo keeps its own.
    splitter->setStretchFactor(0, 1);
    splitter->setSizes({367, 60});
    layout->addWidget(splitter);

    ImageGrid = new Tfrm_ImageDisplay(pnl_images);
    auto* gridLayout = new QVBoxLayout(pnl_images);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->addWidget(ImageGrid);
    ImageGrid->SetOptions(1, true);
    // The callbacks are set before PrepareImages, so that they are in place when SetImages gives
    // the grid something to show.
    ImageGrid->OnImageClick = [this](int index) { ShowImageRecord(index); };
    ImageGrid->OnImageSelect = [this](int index, bool state) { ImageSelected(index, state); };
    ImageGrid->OnGetImage = [this](int index, QString& caption, QImage& image) {
        GetImage(index, caption, image);
    };
    ImageGrid->OnImagesArranged = [this](int last) { MarkExcludedImages(last); };

    Tfrm_WaitMessage* wait = GetWaitMessage();
    wait->Display(QString("Image Gallery"), QString("Image Gallery is being set up."), true);
    wait->SetPosition(0);
    // Kept as a copy so that later image reads do not have to go through the database window.
    if (DatabaseWindow != nullptr)
        databaseFolder_ = DatabaseWindow->Db.DatabaseFolder;

    if (!CreateTempDatabase(dataTable)) {
        platform::ShowMessageBox("Creation failed", "", MB_OK);
        wait->hide();
        return;
    }
    try {
        CopyRows(dataTable, filterValues, filterField);
    } catch (const std::exception& e) {
        wait->hide();
        Fail(QString::fromStdString(e.what()));
        return;
    }

    // Takes what follows the first colon and the character after it: "Database: Run 7" gives "Run
    // 7". A title without a colon is used whole.
    QString rest = DatabaseWindow != nullptr ? DatabaseWindow->windowTitle() : QString();
    if (const int colon = rest.indexOf(':'); colon >= 0)
        rest = rest.mid(colon + 2);
    // For table DATA this gives "DATA : Run 7", and datasets A and B add ";A;B". The two parts are
    // stored apart because PrintHeader passes them separately to be shortened.
    captionSource_ = dataTable.TableName() + " : " + rest.toStdString();
    if (datasetNames != nullptr)
        for (const auto& name : *datasetNames)
            captionDatasets_ += ";" + name;
    setWindowTitle(kGalleryPrefix + QString::fromStdString(captionSource_ + captionDatasets_));

    PrintedBy = QString::fromStdString(userName);
    wait->SetPosition(0);
    try {
        PrepareImages();
    } catch (const std::exception& e) {
        wait->hide();
        Fail(QString::fromStdString(e.what()));
        return;
    }
    wait->hide();
}

Tfrm_DatabaseGallery::~Tfrm_DatabaseGallery() {
    RemoveTempDatabase();
}

// Makes an empty one-table database with the source's field definitions in a private folder.
// Exceptions are turned into false, after whatever was already created has been removed.
bool Tfrm_DatabaseGallery::CreateTempDatabase(const Table& source) {
    if (DatabaseWindow == nullptr)
        return false;
    try {
        tempFolder_ = std::make_unique<slidebank::db::PrivateFolder>();
        TempFileName = tempFolder_->Path() / "temp.qdb";
        TempDatabase = std::make_unique<slidebank::db::DatabaseComp>();
        // Copied and captured by value, because the handler stays with TempDatabase and must not
        // depend on the source table remaining.
        const slidebank::db::FieldDefs definitions = source.Fields();
        // Every field as the source defines it, floating-point fields kept
        // as they are.
        TempDatabase->FieldDefinitionHandler = [definitions](Table& table) {
            table.FieldDefsToCreate() = definitions;
        };
        const std::vector<std::string> names = {source.TableName()};
        const std::vector<std::string> links;
        std::vector<std::string> keys;
        // ID is preferred as the key and IDENTIFIER is the fallback; with neither, the key list
        // stays empty.
        if (source.HasField("ID"))
            keys.push_back("ID");
        else if (source.HasField("IDENTIFIER"))
            keys.push_back("IDENTIFIER");
        // The copy is given the database window's own password, so its rows are not kept under a
        // different one.
        if (!TempDatabase->CreateOrOpenDatabase(TempFileName.string(), 1,
                                                DatabaseWindow->Db.DefaultPassword(), &keys, &links,
                                                names)) {
            RemoveTempDatabase();
            return false;
        }
        // Points into TempDatabase, so RemoveTempDatabase clears it before closing the database.
        tempTable_ = TempDatabase->FindTable(source.TableName());
        return tempTable_ != nullptr;
    } catch (const std::exception&) {
        RemoveTempDatabase();
        return false;
    }
}

void Tfrm_DatabaseGallery::CopyRows(const Table& source, const std::vector<std::string>& values,
                                    const std::string& filterField) {
    Tfrm_WaitMessage* wait = GetWaitMessage();
    wait->Display(QString("Image Gallery (Step 1 of 2)"), QString("Filtering gallery images."),
                  true);
    // A separate table object carries the filter, so the filter and cursor of the table shown in
    // the database window are not disturbed.
    auto original = DatabaseWindow->Db.OpenOwnTable(source.TableName());
    std::size_t done = 0;
    // The values are taken in chunks, each becoming one IN filter whose matching rows are appended
    // to the copy.
    for (const auto& chunk : slidebank::FilterChunks(values)) {
        std::vector<slidebank::Variant> bound;
        for (const auto& value : chunk) {
            bound.emplace_back(value);
            // Progress counts values and not rows: the 30th of 120 values sets the bar to 25.
            wait->SetPosition(static_cast<int>((++done) * 100 / values.size()));
        }
        original->SetFilter(slidebank::db::RowFilter::In(filterField, bound));
        slidebank::db::BatchMoveAppend(*original, *tempTable_);
    }
    original->SetFilter({});
    // The rows were appended by the batch move, so the table is reread before PrepareImages asks
    // whether it is empty and how many records it has.
    tempTable_->Refresh();
}

const slidebank::db::Connection* Tfrm_DatabaseGallery::Copy() const {
    return TempDatabase ? TempDatabase->EngineDatabase() : nullptr;
}

void Tfrm_DatabaseGallery::PrepareImages() {
    // With no rows ready_ stays false, and the grid's requests are then answered with nothing.
    if (tempTable_ == nullptr || tempTable_->IsEmpty())
        return;
    Tfrm_WaitMessage* wait = GetWaitMessage();
    wait->Display(QString("Image Gallery (Step 2 of 2)"), QString("Preparing gallery images."),
                  true);
    ImageGrid->ClearImages();
    fields_ = slidebank::ChooseGalleryFields(tempTable_->TableName(), tempTable_->Fields());
    // The bar moves (and lets the window events run) only when its
    // percentage changes, not once per record.
    int shown = -1;
    images_ =
        slidebank::MeasureGalleryImages(*Copy(), tempTable_->TableName(), fields_, databaseFolder_,
                                        tempTable_->RecordCount(), [&](int done, int total) {
                                            // With 200 records the first gives 0, the second and
                                            // third give 1 and the last gives 100. Starting shown
                                            // at -1 lets the first 0 through.
                                            const int percent =
                                                total > 0 ? (done + 1) * 100 / total : 0;
                                            if (percent != shown) {
                                                shown = percent;
                                                wait->SetPosition(percent);
                                            }
                                        });
    // Set before SetImages, because GetImage refuses every request until then and the grid may ask
    // at once.
    ready_ = true;
    ImageGrid->SetImages(images_.largest.width, images_.largest.height,
                         static_cast<int>(images_.records.size()));
}

// Reads one image when the grid wants it; between calls only captions, rowids and measurements are
// held, not the picture data. The caption is filled in even if the image cannot be read.
void Tfrm_DatabaseGallery::GetImage(int index, QString& caption, QImage& image) {
    if (!ready_ || index < 0 || index >= static_cast<int>(images_.records.size()))
        return;
    const auto& record = images_.records[static_cast<std::size_t>(index)];
    caption = QString::fromStdString(record.caption);
    const auto bytes = slidebank::ReadGalleryImage(*Copy(), tempTable_->TableName(), fields_,
                                                   record.rowid, databaseFolder_);
    // An image that cannot be decoded leaves its cell empty.
    if (bytes && !image.loadFromData(bytes->data(), static_cast<int>(bytes->size()), "JPEG"))
        image = QImage();
}

void Tfrm_DatabaseGallery::ShowImageRecord(int index) {
    // Cleared before the checks, so an invalid index leaves an empty memo and not the previous
    // record's text.
    memo_cell->clear();
    if (!ready_ || index < 0 || index >= static_cast<int>(images_.records.size()))
        return;
    const auto& definitions = tempTable_->Fields();
    const auto values =
        slidebank::ReadGalleryRecord(*Copy(), tempTable_->TableName(), definitions,
                                     images_.records[static_cast<std::size_t>(index)].rowid);
    // The line builder measures text through this window's font, as field names and values differ
    // in width on screen.
    const QFontMetrics metrics(font());
    const auto lines =
        slidebank::RecordMemoLines(definitions, values, [&metrics](const std::string& s) {
            return metrics.horizontalAdvance(QString::fromStdString(s));
        });
    QStringList text;
    for (const auto& line : lines)
        text << QString::fromStdString(line);
    memo_cell->setPlainText(text.join('\n'));
    memo_cell->moveCursor(QTextCursor::Start);
}

// Selecting and deselecting both show the record, so the state is not used.
void Tfrm_DatabaseGallery::ImageSelected(int index, bool) {
    ShowImageRecord(index);
}

void Tfrm_DatabaseGallery::MarkExcludedImages(int) {
    // Marks the excluded records on the first arrangement only, so that a later one does not undo
    // selections the user has changed since. The flag is set before the loop, which also keeps a
    // repeated call during it from starting over.
    if (ExclusionsMarked)
        return;
    ExclusionsMarked = true;
    for (std::size_t i = 0; i < images_.records.size(); ++i)
        if (images_.records[i].excluded && static_cast<int>(i) < ImageGrid->ImageCount)
            ImageGrid->SetImageSelected(static_cast<int>(i), true);
}

// Builds a line such as "Printed By: user1    Study: S1    Dataset: DATA : Run 7    ". Without a
// SETUP table or a study field, the title follows "Experiment: " instead.
QString Tfrm_DatabaseGallery::PrintHeader() const {
    const QFontMetrics metrics(font());
    const QString title = QString::fromStdString(slidebank::MinimizeName(
        captionSource_, kTitleWidth,
        [&metrics](const std::string& s) {
            return metrics.horizontalAdvance(QString::fromStdString(s));
        },
        captionDatasets_));

    QString header = "Printed By: " + PrintedBy;
    Table* setup = nullptr;
    if (DatabaseWindow != nullptr)
        DatabaseWindow->Db.GetTable("SETUP", setup);
    // The name is checked as well as the pointer, so the study is read from no table but SETUP.
    if (setup != nullptr && setup->TableName() == "SETUP") {
        // The study is taken from the first record, which moves the cursor of the database
        // window's SETUP table.
        setup->First();
        const std::string study = setup->HasField("STUDY_ID") ? "STUDY_ID" : "Study_ID";
        if (setup->HasField(study)) {
            return header + "    Study: " + QString::fromStdString(setup->FieldText(study)) +
                   "    Dataset: " + title + "    ";
        }
    }
    return header + "    Experiment: " + title + "    ";
}

void Tfrm_DatabaseGallery::Print1Click() {
    ImageGrid->PrintImages(PrintHeader());
}

void Tfrm_DatabaseGallery::ImageNumbers1Click() {
    ImageGrid->ShowCaptions(ImageNumbers1->isChecked());
}

void Tfrm_DatabaseGallery::ShowDatabase1Click() {
    if (DatabaseWindow != nullptr)
        ShowDatabaseWindow(DatabaseWindow);
}

void Tfrm_DatabaseGallery::showEvent(QShowEvent* event) {
    // Checked on showing and not in the constructor, because the window gets its sub-window frame
    // only after it has been made. Outside such a frame the menu entry is hidden.
    if (qobject_cast<QMdiSubWindow*>(parentWidget()) == nullptr)
        ShowDatabase1->setVisible(false);
    QWidget::showEvent(event);
}

void Tfrm_DatabaseGallery::closeEvent(QCloseEvent* event) {
    event->accept();
    // Called last, since the handler receives the window itself and no member is used after it.
    if (OnClose)
        OnClose(this);
}

// Clears ready_ before the copy is removed, so that a repaint while the message is open does not
// read from a closed database.
void Tfrm_DatabaseGallery::Fail(const QString& message) {
    ready_ = false;
    RemoveTempDatabase();
    GetMessageBox()->Execute(message, QString("Image Gallery"), 0x2010);
    // Deferred to the event loop because this can run inside the constructor; by then the window
    // is complete and its creator has had the chance to set OnClose. The timer is dropped if the
    // window is destroyed first.
    QTimer::singleShot(0, this, [this] { close(); });
}

// Works from the inside out: the table pointer, the database, its file, then the folder holding
// it. The database is closed first so that the file is no longer in use. Each step copes with
// something not created or already gone, so a half-finished creation can be cleaned up too.
void Tfrm_DatabaseGallery::RemoveTempDatabase() {
    tempTable_ = nullptr;
    if (TempDatabase) {
        TempDatabase->CloseDatabase();
        TempDatabase.reset();
    }
    if (!TempFileName.empty()) {
        // The destructor comes through here, so a file that cannot be removed is ignored instead
        // of throwing.
        std::error_code ec;
        std::filesystem::remove(TempFileName, ec);
    }
    tempFolder_.reset();
}
