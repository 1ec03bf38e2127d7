// The chart commands of the main window. The single-dataset ones find the
// tables of the active database, let the user choose datasets, and open one
// view per chosen dataset on the database window; the multi-database ones
// let the user choose databases and then datasets of each, and open views
// that the main window owns.
#include "forms/Tfrm_Viewer.h"

#include <QDialog>
#include <QFontMetrics>
#include <QMdiSubWindow>

#include "core/datasets/bound_sql.h"
#include "core/datasets/dataset_filter_values.h"
#include "core/datasets/dataset_names.h"
#include "core/datasets/minimize_name.h"
#include "core/datasets/parameter_list.h"
#include "core/db/field_def.h"
#include "core/db/table.h"
#include "core/session/identity.h"
#include "core/stats/chart_texts.h"
#include "core/stats/stat_choice.h"
#include "core/value/variant.h"
#include "forms/ChartModuleLoader.h"
#include "forms/ChartWindow.h"
#include "forms/Tfrm_3DHistogram.h"
#include "forms/Tfrm_DatabaseComp.h"
#include "forms/Tfrm_DatasetSelection.h"
#include "forms/Tfrm_MessageBox.h"
#include "forms/Tfrm_SelectDataset.h"
#include "forms/Tfrm_SelectStats.h"
#include "forms/ViewerCommandHelpers.h"
#include "forms/ViewerMessages.h"

namespace {

using namespace viewer_commands;

// The chart module's factories; null, once the user has been told why, when
// the module cannot be loaded.
const ChartFactories* chartFactories(const QString& caption) {
    // Load leaves its reason in error, and that text is shown here, so a caller that gets null
    // only has to return and must not show a second message.
    std::string error;
    const ChartFactories* factories = chart_module::Load(error);
    if (factories == nullptr)
        showStop(error, caption.toStdString());
    return factories;
}

} // namespace

// Any dialog result other than Accepted counts as a cancel. Each caller must test for false before
// it reads the selection.
std::function<bool(Tfrm_SelectDataset&)> Tfrm_Viewer::RunDatasetDialog =
    [](Tfrm_SelectDataset& dialog) { return dialog.exec() == QDialog::Accepted; };

std::function<bool(Tfrm_SelectStats&)> Tfrm_Viewer::RunStatsDialog = [](Tfrm_SelectStats& dialog) {
    return dialog.exec() == QDialog::Accepted;
};

// The dialog exists only for this one call. Its answer is an optional, handed back unchanged to
// GetDatasetNames, which receives this function as a callback.
std::function<std::optional<slidebank::DatasetType>(const slidebank::DatasetTypeButtons&, QWidget*)>
    Tfrm_Viewer::ChooseDatasetType =
        [](const slidebank::DatasetTypeButtons& buttons, QWidget* parent) {
            Tfrm_DatasetSelection dialog(parent);
            return dialog.Execute(buttons);
        };

// The factory is named by a pointer to member, so runChartCommand can pick it from the loaded
// module's table after it has checked that the module is there.
void Tfrm_Viewer::Histogram1Click() {
    runChartCommand("Histogram", false, &ChartFactories::histogram);
}

void Tfrm_Viewer::BarChart1Click() {
    runChartCommand("Bar Chart", true, &ChartFactories::bar);
}

// The bar chart reads its measurement table only once the dataset dialog has
// closed with OK, and always takes its values through the decode rule; the
// histogram reads the table first and decodes only in a decoded database.
void Tfrm_Viewer::runChartCommand(const QString& caption, bool decodeAlways,
                                  SingleChartMaker ChartFactories::*make) {
    // Tables and chart module are both checked before any dialog opens, so the user is never asked
    // to choose datasets for a chart that cannot be drawn.
    const auto tables = analysisTables(ActiveDatabase, caption.toStdString());
    if (!tables)
        return;
    const ChartFactories* factories = chartFactories(caption);
    if (factories == nullptr)
        return;
    auto [window, setup, data] = *tables;
    const std::string dataName = data->TableName();
    try {
        // The optional stays empty when there is no decode table, which keeps that case apart from
        // a decode table with an empty field list.
        std::optional<std::vector<std::string>> decodeFields;
        if (slidebank::db::Table* decode = decodeTable(*window))
            decodeFields = fieldNames(*decode);
        const slidebank::DatasetNames names = slidebank::GetDatasetNames(
            lastRecord(*setup), true, decodeFields, DatasetFieldName.toStdString(),
            DatasetTypeChoice, [this](const slidebank::DatasetTypeButtons& buttons) {
                return ChooseDatasetType(buttons, this);
            });
        // The field name goes into GetDatasetNames and its result comes back into the member, so
        // the field settled here is the starting point for the next chart or decode command.
        DatasetFieldName = QString::fromStdString(names.fieldName);

        Tfrm_SelectDataset dialog(this);
        dialog.setMessageFunction(
            [](const std::string& text, const std::string& box, unsigned flags) {
                return GetMessageBox()->Execute(text, box, flags);
            });
        dialog.Clear();
        for (const std::string& name : slidebank::SplitDatasetNames(names.names))
            dialog.AddDataset(name);
        // A cancelled histogram has already replaced ParameterList by the time the dialog opens,
        // while a cancelled bar chart leaves the previous list in place.
        if (!decodeAlways)
            ParameterList = parameterList(*data);
        // One ticked dataset is enough here because each gets a view of its own.
        dialog.Setup(1, false, caption.toStdString(), "");
        if (!RunDatasetDialog(dialog))
            return;
        if (decodeAlways)
            ParameterList = parameterList(*data);
        std::vector<std::pair<std::string, QObject*>> selected;
        dialog.GetSelected(selected);

        const slidebank::ConnectionChartDatabase& chartData = window->ChartData();
        const bool decode = decodeAlways || decodeTable(*window) != nullptr;
        // One view opens per ticked name. With A and B ticked in a database without a decode
        // table, the histogram makes two views with the value lists {A} and {B}. With decoding,
        // each list holds the values found for that name, while the view still receives the ticked
        // name itself.
        for (const auto& [name, object] : selected) {
            std::vector<std::string> values;
            if (decode) {
                slidebank::DatasetFilterValues found = slidebank::GetDatasetFilterValues(
                    chartData, name, DatasetFieldName.toStdString(), slidebank::CurrentDataTable);
                // The lookup may return another field name. It is stored before the factory call,
                // so this view gets the field its values belong to, and the next name in the loop
                // starts its lookup from it.
                DatasetFieldName = QString::fromStdString(found.fieldName);
                values = std::move(found.values);
            } else {
                values.push_back(name);
            }
            ChartWindow* view = (factories->*make)(window, {&chartData, dataName}, ParameterList,
                                                   name, values, DatasetFieldName.toStdString());
            // The handler is set before the view is shown, so every close reaches
            // PostDeleteRequest. It captures the main window, which must outlive the view.
            view->OnClose = [this](QWidget* closing) { PostDeleteRequest(closing); };
            window->AdoptView(view);
            view->show();
        }
    } catch (const slidebank::DatasetError& error) {
        // Views opened before the error stay open: if the third of three datasets fails, the first
        // two are already on screen. Other exception types pass through to the caller.
        showStop(error.what(), error.caption());
    }
}

void Tfrm_Viewer::N3DHistogram1Click() {
    std::vector<ChartSource> sources;
    if (!chooseChartSources("3D Histogram", sources))
        return;
    // This view is built directly, so the command works without the chart module. The sources are
    // moved because nothing here needs them afterwards.
    showMultiChart(new Tfrm_3DHistogram(this, std::move(sources), ParameterList));
}

void Tfrm_Viewer::ResponseCurve1Click() {
    std::vector<ChartSource> sources;
    if (!chooseChartSources("Dose Response Curve", sources))
        return;
    const ChartFactories* factories = chartFactories("Dose Response Curve");
    if (factories == nullptr)
        return;
    Tfrm_SelectStats* stats = GetSelectStats();
    if (!RunStatsDialog(*stats))
        return;
    const int errorBar = stats->GetErrorBarType();
    // One window opens per selected statistic, all over the same sources, which is why they are
    // passed on without a move. With two statistics selected there are two windows, with none
    // there is no window. The value -1 goes to the factory as it is unless IsStatisticSelected
    // writes a percentage.
    for (int statistic = 0; statistic < slidebank::kCurveStatisticCount; ++statistic) {
        int percent = -1;
        if (stats->IsStatisticSelected(statistic, percent))
            showMultiChart(factories->responseCurve(this, sources, ParameterList, statistic,
                                                    percent, errorBar));
    }
}

void Tfrm_Viewer::showMultiChart(QWidget* view) {
    // The cast gives null for a view that is not a MultiChartWindow. Such a view gets no close
    // handler here but is still framed and shown.
    if (auto* chart = qobject_cast<MultiChartWindow*>(view))
        chart->OnClose = [this](QWidget* closing) { PostDeleteRequest(closing); };
    AddMdiChild(view)->show();
}

// The databases, in the order the user leaves them, then per database the
// datasets (at least two in all); false when the user cancels any dialog or
// nothing can be charted.
bool Tfrm_Viewer::chooseChartSources(const QString& caption, std::vector<ChartSource>& sources) {
    if (OpenDatabases.isEmpty()) {
        showStop(viewer_messages::kNoDatabasesOpen, caption.toStdString());
        return false;
    }
    Tfrm_SelectDataset dialog(this);
    dialog.setMessageFunction([](const std::string& text, const std::string& box, unsigned flags) {
        return GetMessageBox()->Execute(text, box, flags);
    });
    dialog.Clear();
    // Each entry carries its window pointer, so the choice leads back to the right database even
    // when two display names are equal.
    for (Tfrm_DatabaseComp* window : OpenDatabases)
        dialog.AddDataset(slidebank::DatabaseDisplayName(window->windowTitle().toStdString()),
                          window);
    dialog.Setup(1, true, caption.toStdString(), "");
    if (!RunDatasetDialog(dialog))
        return false;
    std::vector<std::pair<std::string, QObject*>> chosen;
    dialog.GetSelected(chosen);
    const QFontMetrics metrics(font());
    std::vector<std::pair<Tfrm_DatabaseComp*, std::string>> windows;
    for (const auto& [name, object] : chosen) {
        // An entry is used only if its object is a database window that is still in OpenDatabases.
        // Others are dropped without a message and do not count in windows.size() below.
        auto* window = qobject_cast<Tfrm_DatabaseComp*>(object);
        if (window == nullptr || !OpenDatabases.contains(window))
            continue;
        // The width is measured in pixels with this window's font, so 150 is a pixel limit. The
        // shortened name serves both as the heading of the dataset dialog and as the source's
        // name.
        windows.emplace_back(window, slidebank::MinimizeName(name, 150, [&](const std::string& t) {
                                 return metrics.horizontalAdvance(QString::fromStdString(t));
                             }));
    }
    try {
        for (std::size_t k = 0; k < windows.size(); ++k) {
            Tfrm_DatabaseComp& window = *windows[k].first;
            slidebank::db::Table* data = tableByRule(window, "DATA", slidebank::CurrentDataTable);
            slidebank::db::Table* setup =
                tableByRule(window, "SETUP", slidebank::CurrentSetupTable);
            // One unsuitable database ends the whole command, even after datasets of earlier ones
            // were chosen. Sources may then be partly filled, so callers must ignore it when the
            // result is false.
            if (data == nullptr || setup == nullptr || window.Db.EngineDatabase() == nullptr) {
                showStop(viewer_messages::kNotDataTable, caption.toStdString());
                return false;
            }
            // The first database starts the parameter list afresh and later ones add to it, so
            // names from an earlier command do not linger.
            if (k == 0)
                ParameterList = parameterList(*data);
            else
                slidebank::AddParameterNames(ParameterList, fieldDefs(*data));
            std::optional<std::vector<std::string>> decodeFields;
            if (slidebank::db::Table* decode = decodeTable(window))
                decodeFields = fieldNames(*decode);
            const slidebank::DatasetNames names = slidebank::GetDatasetNames(
                lastRecord(*setup), true, decodeFields, DatasetFieldName.toStdString(),
                DatasetTypeChoice, [this](const slidebank::DatasetTypeButtons& buttons) {
                    return ChooseDatasetType(buttons, this);
                });
            DatasetFieldName = QString::fromStdString(names.fieldName);
            // The same dialog object served for choosing databases, so its entries must be cleared
            // before datasets are added.
            dialog.Clear();
            for (const std::string& name : slidebank::SplitDatasetNames(names.names))
                dialog.AddDataset(name);
            // A single database must supply two datasets itself. With more databases one from each
            // is enough: three databases give at least three datasets.
            dialog.Setup(windows.size() == 1 ? 2 : 1, true, caption.toStdString() + ":",
                         windows[k].second);
            if (!RunDatasetDialog(dialog))
                return false;
            std::vector<std::pair<std::string, QObject*>> ticked;
            dialog.GetSelected(ticked);
            ChartSource source;
            source.window = &window;
            source.name = windows[k].second;
            source.table = data->TableName();
            source.datasetField = names.fieldName;
            for (const auto& item : ticked)
                source.datasets.push_back(item.first);
            sources.push_back(std::move(source));
        }
    } catch (const slidebank::DatasetError& error) {
        showStop(error.what(), error.caption());
        return false;
    }
    // Sources stay empty when every chosen window was dropped above. The loop then never ran, and
    // the command ends without a view.
    return !sources.empty();
}
