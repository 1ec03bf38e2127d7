// The view commands of the main window (gallery, summary table, outliers)
// and the traces that commands leave in the active database.
#include "forms/Tfrm_Viewer.h"

#include <QDialog>

#include "core/charts/connection_chart_database.h"
#include "core/datasets/dataset_filter_values.h"
#include "core/datasets/dataset_names.h"
#include "core/records/session_records.h"
#include "core/session/identity.h"
#include "forms/Tfrm_DatabaseComp.h"
#include "forms/Tfrm_DatabaseGallery.h"
#include "forms/Tfrm_MessageBox.h"
#include "forms/Tfrm_SelectDataset.h"
#include "forms/Tfrm_SelectField.h"
#include "forms/Tfrm_SummaryTable.h"
#include "forms/Tfrm_ViewOutliers.h"
#include "forms/Tfrm_printsetup.h"
#include "forms/ViewerCommandHelpers.h"
#include "forms/ViewerMessages.h"

namespace {

using namespace viewer_commands;

// The dataset names of the setup table in the dataset dialog; the ticked
// names, or nothing when the user cancelled.
std::optional<std::vector<std::string>> chooseDatasets(Tfrm_Viewer& viewer,
                                                       Tfrm_DatabaseComp& window,
                                                       slidebank::db::Table& setup,
                                                       bool orderButtons, const char* label) {
    std::optional<std::vector<std::string>> decodeFields;
    if (slidebank::db::Table* decode = decodeTable(window))
        decodeFields = fieldNames(*decode);
    const slidebank::DatasetNames names = slidebank::GetDatasetNames(
        lastRecord(setup), true, decodeFields, viewer.DatasetFieldName.toStdString(),
        viewer.DatasetTypeChoice, [&viewer](const slidebank::DatasetTypeButtons& buttons) {
            return Tfrm_Viewer::ChooseDatasetType(buttons, &viewer);
        });
    viewer.DatasetFieldName = QString::fromStdString(names.fieldName);
    Tfrm_SelectDataset dialog(&viewer);
    dialog.setMessageFunction([](const std::string& text, const std::string& box, unsigned flags) {
        return GetMessageBox()->Execute(text, box, flags);
    });
    dialog.Clear();
    for (const std::string& name : slidebank::SplitDatasetNames(names.names))
        dialog.AddDataset(name);
    dialog.Setup(1, orderButtons, label, "");
    if (!Tfrm_Viewer::RunDatasetDialog(dialog))
        return std::nullopt;
    std::vector<std::pair<std::string, QObject*>> selected;
    dialog.GetSelected(selected);
    std::vector<std::string> ticked;
    for (const auto& [name, object] : selected)
        ticked.push_back(name);
    return ticked;
}

// A view the command made: owned by its database window, handed back to the
// main window for deletion when it closes.
template <class View>
void showAdoptedView(Tfrm_Viewer& viewer, Tfrm_DatabaseComp& window, View* view) {
    view->OnClose = [&viewer](QWidget* closing) { viewer.PostDeleteRequest(closing); };
    window.AdoptView(view);
    view->show();
}

void showDatasetError(const slidebank::DatasetError& error) {
    GetMessageBox()->Execute(std::string(error.what()), error.caption(), viewer_messages::kStopBox);
}

} // namespace

std::function<bool(Tfrm_SelectField&)> Tfrm_Viewer::RunFieldDialog = [](Tfrm_SelectField& dialog) {
    return dialog.exec() == QDialog::Accepted;
};

void Tfrm_Viewer::Gallery1Click() {
    if (ActiveDatabase == nullptr || ActiveDatabase->Db.EngineDatabase() == nullptr) {
        showStop(viewer_messages::kNoActiveDatabase, "Image Gallery");
        return;
    }
    Data1Click();
    Tfrm_DatabaseComp* window = ActiveDatabase;
    slidebank::db::Table* setup = window->Db.FindTable("SETUP");
    if (setup == nullptr || setup->TableName() != "SETUP") {
        if (slidebank::CurrentSetupTable.empty() || slidebank::CurrentSetupTable == "0")
            return;
        setup = window->Db.FindTable(slidebank::CurrentSetupTable);
    }
    slidebank::db::Table* data = tableByRule(*window, "DATA", slidebank::CurrentDataTable);
    if (setup == nullptr || data == nullptr) {
        showStop(viewer_messages::kNotDataTable, "Image Gallery");
        return;
    }
    try {
        const std::string user = slidebank::GetDomainUserName();
        const auto ticked = chooseDatasets(*this, *window, *setup, false, "Gallery");
        if (!ticked)
            return;
        const slidebank::DatasetFilterValues values = slidebank::GetSelectionFilterValues(
            window->ChartData(), *ticked, DatasetFieldName.toStdString(),
            slidebank::CurrentDataTable);
        DatasetFieldName = QString::fromStdString(values.fieldName);
        if (PrintSetupPending) {
            Tfrm_printsetup* printSetup = GetPrintSetup();
            printSetup->MaxLayoutImages = 100;
            printSetup->LoadSettings(SettingsBase());
            PrintSetupPending = false;
        }
        auto* gallery = new Tfrm_DatabaseGallery(window, *data, values.values, &*ticked,
                                                 values.fieldName, user);
        showAdoptedView(*this, *window, gallery);
    } catch (const slidebank::DatasetError& error) {
        showDatasetError(error);
    }
}

void Tfrm_Viewer::Summary1Click() {
    const auto tables = analysisTables(ActiveDatabase, "Summary Table");
    if (!tables)
        return;
    auto [window, setup, data] = *tables;
    try {
        ParameterList = parameterList(*data);
        const auto ticked = chooseDatasets(*this, *window, *setup, true, "Summary Table");
        if (!ticked)
            return;
        auto* view = new Tfrm_SummaryTable(window, data->TableName(), ParameterList, *ticked,
                                           DatasetFieldName.toStdString());
        showAdoptedView(*this, *window, view);
    } catch (const slidebank::DatasetError& error) {
        showDatasetError(error);
    }
}

void Tfrm_Viewer::ViewOutliers1Click() {
    const auto tables = analysisTables(ActiveDatabase, "Histogram");
    if (!tables)
        return;
    auto [window, setup, data] = *tables;
    try {
        ParameterList = parameterList(*data);
        Tfrm_SelectField fieldDialog(this);
        fieldDialog.SetFields(ParameterList);
        if (!RunFieldDialog(fieldDialog))
            return;
        const std::string parameter = fieldDialog.GetSelectedField();
        const auto ticked = chooseDatasets(*this, *window, *setup, false, "View Outliers");
        if (!ticked)
            return;
        auto* view = new Tfrm_ViewOutliers(window, *data, ParameterList, parameter, *ticked,
                                           DatasetFieldName.toStdString());
        showAdoptedView(*this, *window, view);
    } catch (const slidebank::DatasetError& error) {
        showDatasetError(error);
    }
}

void Tfrm_Viewer::AddSessionRecord(const std::string& action) {
    if (ActiveDatabase != nullptr)
        slidebank::records::AddSessionRecord(ActiveDatabase->Db, action,
                                             slidebank::GetDomainUserName(),
                                             slidebank::records::LocalNow());
}

void Tfrm_Viewer::AddSystemAuditRecord(const std::string& user, const slidebank::DateTime& when) {
    if (ActiveDatabase != nullptr)
        slidebank::records::AddSystemAuditRecord(ActiveDatabase->Db, user, when);
}
