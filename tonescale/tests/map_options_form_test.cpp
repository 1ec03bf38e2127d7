// The "Map Options" form over a library of its own (settings in a test
// folder): confirmed values take effect at once, Cancel puts back what the
// form was shown with, Ok saves only a change.
#include "Tfrm_MapOptions.h"

#include "testsupport/testsupport.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

using namespace tonescale;

namespace map_options_form_test {

// Each test starts from the same settings file, library and shown form. The file holds values that
// the tests rely on later, such as density index 3, and an [Other] section that no test edits.
class MapOptionsForm : public ::testing::Test {
protected:
    MapOptionsForm() {
        const std::string ini = "[Map Options]\r\nSmoothing Threshold=5\r\nSaturation "
                                "Level=-1\r\nSaturation Count=10\r\nSampling Density "
                                "Index=3\r\n[Other]\r\nKeep=1\r\n";
        testsupport::writeFile(file(), ini);
        Library::Config config;
        config.settingsFile = file();
        library_ = std::make_unique<Library>(std::move(config));
        form_ = std::make_unique<Tfrm_MapOptions>(*library_);
        form_->show();
    }
    std::filesystem::path file() const { return dir_ / "ZQ.INI"; }
    MapOptionValues values() const { return *library_->options(); }
    // Typing alone does not confirm an entry; the Return key at the end does. The field is cleared
    // first so that the text does not join what is already shown.
    void type(QLineEdit* edit, const QString& text) {
        edit->clear();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    // Members are destroyed in reverse order: the form goes before the library it was built on,
    // and the folder with the settings file goes last. Keep this order when adding members.
    testsupport::TempDir dir_;
    std::unique_ptr<Library> library_;
    std::unique_ptr<Tfrm_MapOptions> form_;
};

TEST_F(MapOptionsForm, ShowsTheValues) {
    EXPECT_EQ(form_->windowTitle(), "Map Options");
    EXPECT_EQ(form_->size(), QSize(314, 213));
    EXPECT_EQ(form_->txt_SaturationLevel->text(), "-1");
    EXPECT_EQ(form_->txt_SaturationCount->text(), "10");
    EXPECT_EQ(form_->txt_smoothingThreshold->text(), "5%");
    // Index 3 from the settings file appears as 128K, which is 131072 / 1024.
    EXPECT_EQ(form_->cbo_SamplingDensity->currentText(), "128K");
}

TEST_F(MapOptionsForm, ThresholdIsLimitedAndLettersKeepIt) {
    // The cases run in order on one form, so each depends on the one before. "abc" expects 1
    // because "0" has just been raised to 1; moved behind "42" it would have to expect 42.
    const struct {
        const char* typed;
        const char* shown;
        int value;
    } cases[] = {{"250%", "99%", 99}, {"0", "1%", 1}, {"abc", "1%", 1}, {"42", "42%", 42}};
    for (const auto& c : cases) {
        type(form_->txt_smoothingThreshold, c.typed);
        EXPECT_EQ(form_->txt_smoothingThreshold->text(), c.shown) << c.typed;
        EXPECT_EQ(values().smoothingThreshold, c.value) << c.typed;
    }
    EXPECT_TRUE(form_->isVisible()); // Enter does not close the form
}

TEST_F(MapOptionsForm, ConfirmedEntriesTakeEffectAtOnce) {
    // The count is whole and its fraction is cut, not rounded: 12.7 gives 12. The level below
    // keeps its fraction.
    type(form_->txt_SaturationCount, "12.7");
    EXPECT_EQ(values().saturationCount, 12);
    EXPECT_EQ(form_->txt_SaturationCount->text(), "12");
    type(form_->txt_SaturationCount, "many");
    EXPECT_EQ(form_->txt_SaturationCount->text(), "12");
    type(form_->txt_SaturationLevel, "4000.5");
    EXPECT_EQ(values().saturationLevel, 4000.5);
    type(form_->txt_SaturationLevel, "x");
    EXPECT_EQ(form_->txt_SaturationLevel->text(), "4000.5");
    EXPECT_TRUE(form_->isVisible());
    form_->cmd_Ok->click();
    EXPECT_FALSE(form_->isVisible());
    // A second library on the same file shows that Ok wrote the values to disk and did not only
    // change the first library.
    Library::Config config;
    config.settingsFile = file();
    Library reread(config);
    EXPECT_EQ(reread.options()->saturationCount, 12);
    EXPECT_EQ(reread.options()->saturationLevel, 4000.5);
}

TEST_F(MapOptionsForm, CancelRestoresAndOkWithoutChangeWritesNothing) {
    form_->cbo_SamplingDensity->setCurrentIndex(5);
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so the test emits it
    // by hand.
    emit form_->cbo_SamplingDensity->activated(5);
    EXPECT_EQ(values().samplingDensityIndex, 5);
    // A 9 without Return leaves the field waiting for confirmation; Cancel has to end that state
    // as well.
    QTest::keyClick(form_->txt_SaturationCount, Qt::Key_9);
    form_->cmd_Cancel->click();
    EXPECT_EQ(values().samplingDensityIndex, 3);
    EXPECT_FALSE(form_->txt_SaturationCount->IsWaitingForInput());

    const std::string before = testsupport::readFile(file());
    form_->show();
    form_->cmd_Ok->click();
    EXPECT_EQ(testsupport::readFile(file()), before);
}

} // namespace map_options_form_test
