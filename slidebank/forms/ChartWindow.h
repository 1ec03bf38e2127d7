// What the single-dataset chart views share: the database window that owns
// them and the measurement table they read through it, the window menu
// (series colour, print, show database), the series colour, the print
// header and the close protocol.
//
// Closing: a view is never deleted inside its own close handling. Its close
// event hands the view to OnClose, which the launcher sets; the main window's
// handler (PostDeletion) posts WM_MDIDESTROY with the view's window handle,
// and the main window deletes the view once the close has returned.
#pragma once

#include <QColor>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/charts/dataset_rows.h"
#include "platform/wintypes.h"

class QAction;
class QChart;
class QChartView;
class QMenuBar;

// The measurement table a view draws from, and the database that answers
// its queries. The database outlives the view: the database window that
// owns both frees its views before it closes the database.
struct ChartDataTable {
    const slidebank::ChartDatabase* database = nullptr;
    std::string name;
};

class ChartWindow : public QWidget {
    Q_OBJECT
public:
    // The view's close handler, set by the launcher.
    std::function<void(QWidget* view)> OnClose;
    // A close handler that asks the main window to delete the closing view.
    static std::function<void(QWidget*)> PostDeletion(HWND mainWindow);

    // The database window that owns the view; null once it is gone.
    QWidget* OwnerWindow() const { return owner_; }
    // The file path of the owner window's caption.
    const std::string& DatabasePath() const { return path_; }
    QChart* Chart() const { return chart_; }
    QChartView* ChartView() const { return chartView_; }
    QColor SeriesColour() const { return seriesColour_; }

    // The print header for the owner window: who prints, the study of its
    // setup table, and when.
    QString GetPrintHeader() const;

    // Menu commands.
    void SeriesColour1Click();
    void Print1Click();
    void ShowDatabase1Click();

    // The colour dialog; nothing when it was cancelled. Tests replace it.
    static std::function<std::optional<QColor>(const QColor& start, QWidget* parent)> ChooseColour;

    QWidget* Panel1 = nullptr;
    QMenuBar* MainMenu = nullptr;
    QAction* SeriesColour1 = nullptr;
    QAction* Print1 = nullptr;
    QAction* ShowDatabase1 = nullptr;

protected:
    // Builds the menu, the empty control panel (Panel1, which the view
    // fills) and the chart under it. Remembers the owner and narrows the
    // table to the dataset.
    ChartWindow(QWidget* owner, const ChartDataTable& dataTable, const std::string& datasetName,
                const std::optional<std::vector<std::string>>& values,
                const std::string& datasetFieldName, const QString& previewTitle);

    virtual void Redraw() = 0;
    // Removes every series and axis of the chart.
    void ClearChart();
    // The chart's title line over the sub-title (the path and dataset).
    void SetChartTitle(const std::string& title);
    // The labels as axis categories: escaped, since the axis draws them as
    // rich text, and made distinct, since equal categories collapse into
    // one (equal labels get zero-width spaces appended, which draw nothing).
    static QStringList DistinctLabels(const std::vector<std::string>& labels);
    // Shows a stop message (caption as given) through the program's message box.
    void ShowError(const std::string& text, const std::string& caption);
    // The user's decimal separator.
    static char DecimalSeparator();

    void closeEvent(QCloseEvent* event) override;

    const slidebank::ChartDatabase& Database() const { return *database_; }
    const slidebank::DatasetRows& Rows() const { return rows_; }
    const std::string& TableName() const { return rows_.table; }

    QColor seriesColour_{255, 0, 0};

private:
    QPointer<QWidget> owner_;
    const slidebank::ChartDatabase* database_;
    slidebank::DatasetRows rows_;
    std::string path_;
    std::string subTitle_;
    QChart* chart_ = nullptr;
    QChartView* chartView_ = nullptr;
    QString previewTitle_;
};
