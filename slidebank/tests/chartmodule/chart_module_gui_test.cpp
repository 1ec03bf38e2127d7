// The chart commands of a program that links the forms without the chart
// views: the first chart loads the module beside the program; a missing or
// foreign module is reported under the command's caption and the program
// goes on.
#include <QListWidget>
#include <QMdiSubWindow>
#include <dlfcn.h>
#include <fstream>
#include <gtest/gtest.h>

#include "forms/ChartModuleLoader.h"
#include "forms/Tfrm_SelectDataset.h"
#include "mainwin_fixture.h"

using mainwin_test::ViewerFixture;

namespace chart_module_gui_test {

bool moduleInProcess(const std::string& folder) {
    void* handle = dlopen((folder + '/' + chart_module::kFileName).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return false;
    dlclose(handle);
    return true;
}

// Ticks the first dataset and answers OK.
struct FirstDataset {
    FirstDataset() : saved_(Tfrm_Viewer::RunDatasetDialog) {
        Tfrm_Viewer::RunDatasetDialog = [](Tfrm_SelectDataset& dialog) {
            dialog.clb_dataset->item(0)->setCheckState(Qt::Checked);
            return true;
        };
    }
    ~FirstDataset() { Tfrm_Viewer::RunDatasetDialog = saved_; }

private:
    std::function<bool(Tfrm_SelectDataset&)> saved_;
};

// Points the loader at another folder while it lives.
struct ModuleFolder {
    explicit ModuleFolder(std::string folder) : saved_(chart_module::Folder) {
        chart_module::Folder = [folder] { return folder; };
    }
    ~ModuleFolder() { chart_module::Folder = saved_; }

private:
    std::function<std::string()> saved_;
};

// One process, in order: the module is not loaded before a chart is asked
// for; a missing module and a file that is no module are refused with a
// message and no view; then the module beside the program makes the views.
TEST(ChartModule, LoadedOnTheFirstChartAndRefusedWhenMissingOrForeign) {
    const std::string programFolder = chart_module::Folder();
    ViewerFixture f;
    f.viewer->OpenDatabaseFile(QString::fromStdString(f.Sample("c.qdb").string()));
    Tfrm_DatabaseComp* database = f.viewer->ActiveDatabase;
    ASSERT_NE(database, nullptr);
    ASSERT_TRUE(f.boxes.Shown().empty());
    EXPECT_FALSE(moduleInProcess(programFolder));
    FirstDataset choice;

    // No module; a file that is no library; a module for another layout of
    // the factory table.
    const testsupport::TempDir empty;
    const testsupport::TempDir notLibrary;
    std::ofstream(notLibrary / chart_module::kFileName) << "not a library";
    const testsupport::TempDir staleModule;
    std::filesystem::copy_file(TARVINE_STALE_CHART_MODULE, staleModule / chart_module::kFileName);
    const struct {
        const testsupport::TempDir& folder;
        std::string reason;
    } cases[] = {
        {empty, "cannot open shared object file"},
        {notLibrary, "file too short"},
        {staleModule, "does not belong to this program."},
    };
    for (const auto& [folder, reason] : cases) {
        SCOPED_TRACE(reason);
        const std::size_t before = f.boxes.Shown().size();
        {
            ModuleFolder elsewhere(folder.path().string());
            f.viewer->BarChart1Click();
            f.viewer->Histogram1Click();
        }
        ASSERT_EQ(f.boxes.Shown().size(), before + 2);
        EXPECT_EQ(f.boxes.Shown()[before].caption, "Bar Chart");
        EXPECT_EQ(f.boxes.Shown()[before + 1].caption, "Histogram");
        const std::string text = f.boxes.Shown()[before].text;
        EXPECT_TRUE(text.starts_with("The charts could not be loaded:\r")) << text;
        EXPECT_NE(text.find(reason), std::string::npos) << text;
        EXPECT_TRUE(database->Views().isEmpty());
    }
    EXPECT_FALSE(moduleInProcess(programFolder));

    const std::size_t refusals = f.boxes.Shown().size();
    f.viewer->BarChart1Click();
    f.viewer->Histogram1Click();
    ASSERT_EQ(f.boxes.Shown().size(), refusals) << f.boxes.Shown().back().text;
    EXPECT_TRUE(moduleInProcess(programFolder));
    ASSERT_EQ(database->Views().size(), 2);
    QPointer<QWidget> bar = database->Views()[0];
    EXPECT_STREQ(bar->metaObject()->className(), "Tfrm_Bar");
    EXPECT_STREQ(database->Views()[1]->metaObject()->className(), "Tfrm_Histogram");
    // The views are the program's chart windows, drawn by Qt Charts.
    EXPECT_TRUE(bar->inherits("ChartWindow"));
    QWidget* plot = bar->findChild<QWidget*>("DBChart1");
    ASSERT_NE(plot, nullptr);
    EXPECT_TRUE(plot->inherits("QChartView"));

    // The close protocol the program set on the module's view deletes it.
    auto* frame = qobject_cast<QMdiSubWindow*>(bar->parentWidget());
    ASSERT_NE(frame, nullptr);
    frame->close();
    QApplication::processEvents();
    EXPECT_TRUE(bar.isNull());
    EXPECT_EQ(database->Views().size(), 1);
}

} // namespace chart_module_gui_test
