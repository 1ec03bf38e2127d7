// The image gallery of the chosen datasets of one open database. At
// construction the rows of the chosen datasets are copied into a temporary
// database of the gallery's own (step 1 of 2) and the images of the copy
// are measured from their headers (step 2 of 2); from then on the gallery
// reads only the copy. Cell i of the grid, its caption (the record's ID),
// the field list shown when it is clicked and its exclusion mark all belong
// to the i-th record, in key order, of the copy's records that have an
// image. Images are JPEG blobs of a table named "DATA", or JPEG files in the
// folder AutoImages beside the database, named by the record.
#pragma once

#include <QPointer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/db/database_comp.h"
#include "core/gallery/gallery_records.h"

class QAction;
class QFrame;
class QPlainTextEdit;
class Tfrm_DatabaseComp;
class Tfrm_ImageDisplay;

namespace slidebank::db {
class PrivateFolder;
}

class Tfrm_DatabaseGallery : public QWidget {
    Q_OBJECT
public:
    // owner: the database window (it adopts the gallery); dataTable: its
    // measurement table; filterValues: the values of filterField that make
    // the chosen datasets; datasetNames: the chosen names, or none; userName:
    // printed after "Printed By: ".
    Tfrm_DatabaseGallery(Tfrm_DatabaseComp* owner, const slidebank::db::Table& dataTable,
                         const std::vector<std::string>& filterValues,
                         const std::vector<std::string>* datasetNames,
                         const std::string& filterField, const std::string& userName);
    ~Tfrm_DatabaseGallery() override;

    // The grid events.
    void GetImage(int index, QString& caption, QImage& image);
    void ShowImageRecord(int index);
    void ImageSelected(int index, bool state);
    void MarkExcludedImages(int lastVisible);

    void Print1Click();
    void ImageNumbers1Click();
    void ShowDatabase1Click();
    // The header line of the printout.
    QString PrintHeader() const;

    // The view's close handler, set by the launcher.
    std::function<void(QWidget* view)> OnClose;

    Tfrm_ImageDisplay* ImageGrid = nullptr;
    QPointer<Tfrm_DatabaseComp> DatabaseWindow;
    std::unique_ptr<slidebank::db::DatabaseComp> TempDatabase;
    std::filesystem::path TempFileName;
    QString PrintedBy;
    bool ExclusionsMarked = false;
    // The copy's records that have an image, in key order.
    const std::vector<slidebank::GalleryRecord>& Records() const { return images_.records; }

    QFrame* pnl_images;
    QPlainTextEdit* memo_cell;
    QAction* Print1;
    QAction* ImageNumbers1;
    QAction* ShowDatabase1;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool CreateTempDatabase(const slidebank::db::Table& source);
    void CopyRows(const slidebank::db::Table& source, const std::vector<std::string>& values,
                  const std::string& filterField);
    void PrepareImages();
    void RemoveTempDatabase();
    // Ends the view when it cannot show anything: the message, then a close
    // once the launcher has shown it.
    void Fail(const QString& message);
    const slidebank::db::Connection* Copy() const;

    std::unique_ptr<slidebank::db::PrivateFolder> tempFolder_;
    slidebank::db::Table* tempTable_ = nullptr;
    slidebank::GalleryFields fields_;
    slidebank::GalleryImages images_;
    std::string databaseFolder_;
    // The caption after "Gallery of " in its two parts: the table and the
    // database's path, then ";" and each dataset name. The printed title
    // shortens the path only: dataset names may hold any character.
    std::string captionSource_;
    std::string captionDatasets_;
    bool ready_ = false;
};
