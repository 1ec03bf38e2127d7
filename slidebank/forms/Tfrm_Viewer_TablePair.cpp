// The handlers of the Graphs and Data menus: when either menu opens, the
// table of the active database window's active tab chooses the current pair
// of measurement and setup tables, which the analysis commands use on a
// database without tables named exactly "DATA" and "SETUP".
#include "forms/Tfrm_Viewer.h"

#include <QTabWidget>

#include "core/datasets/table_pair.h"
#include "core/session/identity.h"
#include "forms/Tfrm_DatabaseComp.h"
#include "forms/Tfrm_MessageBox.h"
#include "forms/ViewerMessages.h"

namespace {

void showStop(const char* text, const char* caption) {
    GetMessageBox()->Execute(std::string(text), std::string(caption), viewer_messages::kStopBox);
}

} // namespace

void Tfrm_Viewer::Graphs1Click() {
    chooseTablePair("Error", "Graphs Tab Error");
}

void Tfrm_Viewer::Data1Click() {
    chooseTablePair("Histogram", "Data Tab Error");
}

// A refusal leaves the current pair as it was.
void Tfrm_Viewer::chooseTablePair(const char* noDatabaseCaption, const char* tabErrorCaption) {
    if (ActiveDatabase == nullptr) {
        showStop(viewer_messages::kNoActiveDatabase, noDatabaseCaption);
        return;
    }
    const QTabWidget* tabs = ActiveDatabase->Page_Database;
    const int active = tabs != nullptr ? tabs->currentIndex() : -1;
    const std::string caption = active >= 0 ? tabs->tabText(active).toStdString() : std::string();
    const std::optional<slidebank::TablePair> pair = slidebank::ChooseTablePair(
        ActiveDatabase->Db.DataTables, ActiveDatabase->Db.SetupTables, caption);
    if (!pair) {
        showStop(viewer_messages::kNotDataTable, tabErrorCaption);
        return;
    }
    slidebank::CurrentDataTable = pair->dataTable;
    slidebank::CurrentSetupTable = pair->setupTable;
}
