// The outlier view of one open database: the cells of the chosen datasets
// whose value of one parameter lies outside their dataset's mean plus or
// minus n standard deviations, listed from a temporary database of the
// view's own, with the current cell's images and distance scale. For a
// decoded database the listed cells can be excluded for good.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/db/connection.h"
#include "core/db/table.h"

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QScrollArea;
class QTableView;
class QVBoxLayout;
class ScaleBar;
class TableGridModel;
class Tfrm_DatabaseComp;

namespace slidebank::db {
class PrivateFolder;
}

class Tfrm_ViewOutliers : public QWidget {
    Q_OBJECT
public:
    // owner: the database window (it adopts the view); dataTable: its
    // measurement table; parameters: the Parameter menu; parameter: the one
    // examined first; datasets: the chosen names; datasetField: the dataset
    // field before the first search. The caller keeps its lists.
    Tfrm_ViewOutliers(Tfrm_DatabaseComp* owner, const slidebank::db::Table& dataTable,
                      const std::vector<std::string>& parameters, const std::string& parameter,
                      const std::vector<std::string>& datasets, const std::string& datasetField);
    ~Tfrm_ViewOutliers() override;

    void N2SD1Click();
    void N3SD1Click();
    void ParameterItemClick(QAction* item);
    void ExcludeData1Click();
    void ShowDatabase1Click();

    // The listed cells' keys, in list order.
    std::vector<std::int64_t> ListedCells() const;
    int Multiplier() const { return multiplier_; }
    const std::string& Parameter() const { return parameter_; }
    // Whether the view holds its outlier table ("Creation failed" leaves it
    // without one).
    bool HasOutlierTable() const { return tempTable_ != nullptr; }
    // The current cell's image controls and the scale's text.
    const std::vector<QLabel*>& ImageControls() const { return images_; }
    QString ScaleText() const;
    // The distance scale under the images (none without image fields).
    ScaleBar* ScaleChart() const { return scaleChart_; }
    // Selects a listed cell (0-based) and shows its images.
    void SelectCell(int row);
    // The temporary database's file.
    std::filesystem::path TempFileName() const;

    std::function<void(QWidget* view)> OnClose;

    QPointer<Tfrm_DatabaseComp> DatabaseWindow;
    QAction* N2SD1 = nullptr;
    QAction* N3SD1 = nullptr;
    QMenu* Parameter1 = nullptr;
    QAction* ExcludeData1 = nullptr;
    QAction* ShowDatabase1 = nullptr;
    QTableView* Grid = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool CreateTempDatabase(const slidebank::db::Table& source);
    void UpdateCaption();
    void FindOutliers();
    void BuildLayout();
    // Each column at least as wide as its widest text and its title.
    void FitColumns();
    void ShowRecordImages();
    void DrawDistanceScale(int imageWidth);
    void SetCriterion(int n);
    // The window the view is shown in: its MDI frame once it has one.
    QWidget* Form();
    int FormWidth();
    void GrowForm(int dx, int dy);

    std::vector<std::string> datasets_;
    std::string datasetField_;
    std::string parameter_;
    int multiplier_ = 3;
    std::string fileName_;
    std::string imageFolder_;
    std::string dataTableName_;
    std::unique_ptr<slidebank::db::PrivateFolder> tempFolder_;
    std::unique_ptr<slidebank::db::Connection> temp_;
    std::unique_ptr<slidebank::db::Table> tempTable_;
    TableGridModel* model_ = nullptr;
    QScrollArea* imageArea_ = nullptr;
    QVBoxLayout* imageLayout_ = nullptr;
    std::vector<QLabel*> images_;
    std::vector<std::string> imageFields_;
    std::vector<int> designedWidths_; // the grid's columns as designed
    QWidget* scaleRow_ = nullptr;
    ScaleBar* scaleChart_ = nullptr;
    QLabel* scaleLabel_ = nullptr;
    QActionGroup* parameterGroup_ = nullptr;
};
