// What the multi-database chart views share. They are owned by the main
// window, not by a database window, and may outlive the databases they read:
// before every redraw each database is checked, and one that has been closed
// is reported once and dropped from the view for good. The window menu
// (Options, Series Colour, Print, Show Database), the print header without
// a study and the close protocol of the other chart views.
#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/charts/chart_database.h"

class QAction;
class QMenuBar;
class QPainter;
class QPrinter;

// One database of a multi-database view, in the launcher's order.
struct ChartSource {
    QPointer<QWidget> window;          // its database window
    std::string name;                  // its display name
    std::string table;                 // its measurement table
    std::string datasetField;          // the field its dataset names select
    std::vector<std::string> datasets; // the chosen datasets, in order
};

class MultiChartWindow : public QWidget {
    Q_OBJECT
public:
    // The view's close handler, set by the launcher.
    std::function<void(QWidget* view)> OnClose;

    // What the view reads of a database window, or null once the window or
    // its database is closed. Tests replace it.
    static std::function<const slidebank::ChartDatabase*(QWidget* window)> DataOf;
    // The print preview; the user prints from it. Tests replace it to print
    // straight to a PDF file.
    static std::function<void(MultiChartWindow* view, const QString& title, const QString& foot)>
        RunPreview;

    // The databases still in the view, in order.
    const std::vector<ChartSource>& Sources() const { return sources_; }

    // "UserName: " + user, then the date and time: the view belongs to no
    // single database, so the header names no study.
    QString GetPrintHeader() const;

    // Menu commands.
    void Options1Click();
    virtual void SeriesColour1Click() = 0;
    void Print1Click();
    void ShowDatabase1Click();

    // Draws the chart into the rectangle: the screen, an image and the
    // printer share this one routine.
    virtual void PaintChart(QPainter& painter, const QRectF& area) = 0;
    // The chart on the printer's page, inside the print margins, with the
    // foot line under it.
    void PrintChart(QPrinter& printer, const QString& foot);

    QWidget* Panel1 = nullptr;
    QMenuBar* MainMenu = nullptr;
    QAction* Options1 = nullptr;
    QAction* SeriesColour1 = nullptr;
    QAction* Print1 = nullptr;
    QAction* ShowDatabase1 = nullptr;

protected:
    // caption: the caption of the view's messages.
    MultiChartWindow(QWidget* owner, std::vector<ChartSource> sources, const std::string& caption,
                     const QString& previewTitle);

    virtual void Redraw() = 0;
    // The chart options dialog over this view's settings.
    virtual void EditOptions() = 0;

    // Reports each database that has been closed ("Data no longer available!
    // Database '<name>' closed?") and drops it: Sources() then holds the
    // ones still open, in order.
    void DropClosedSources();
    // The parameter's values of one dataset of a database, NaN for a missing
    // measurement; none when the table lacks the parameter, or when the
    // database has closed since it was checked (a message box lets the user
    // act in between; the next redraw reports it). Throws DatasetError or an
    // engine error.
    static std::vector<double> DatasetValues(const ChartSource& source, const std::string& dataset,
                                             const std::string& parameter);

    // The colour the chart gives a series at a position when the user has
    // chosen none.
    static QColor AutomaticColour(int position);

    void ShowError(const std::string& text, const std::string& caption);
    // The user's decimal separator.
    static char DecimalSeparator();
    const std::string& Caption() const { return caption_; }
    int DatasetCount() const;

    void closeEvent(QCloseEvent* event) override;

private:
    std::vector<ChartSource> sources_;
    std::string caption_;
    QString previewTitle_;
};
