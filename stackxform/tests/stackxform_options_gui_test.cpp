// The calcium transforms' option dialogs, offscreen: the profile's values
// or the defaults at opening, OK's ordering, checks and beeps, what OK and
// Cancel write, and "ZQ.INI" read by Python's configparser and written by
// it for us.
#include "stackxform/stackxform_dialogs.h"

#include "platform/msgbox_script.h"
#include "testsupport/testsupport.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace stacktest {

// The option calls block until their dialog closes, so a test first queues its actions with
// OnDialog and then makes the call. Widgets are found by number: "1" is OK, "2" is Cancel, 102 and
// 103 are the bounds, 101 the constant, 104 and 105 Sf2 and Sb2, 106 and 107 name and units.
class StackxformOptions : public ::testing::Test {
protected:
    // Runs `act` on the dialog once it is shown.
    static void OnDialog(std::function<void(QDialog&)> act) {
        // A timer of 0 waits for an event loop, and the first one to run is that of the modal
        // dialog, so `act` finds it open.
        QTimer::singleShot(0, [act] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            act(*dialog);
            // Without this, a refused OK or an `act` that presses nothing would leave the blocking
            // call waiting for ever. It makes the call end as a Cancel.
            if (dialog->isVisible())
                dialog->reject();
        });
    }
    static QLineEdit* Edit(QDialog& dialog, int id) {
        return dialog.findChild<QLineEdit*>(QString::number(id));
    }
    static void Press(QDialog& dialog, const char* id) {
        dialog.findChild<QPushButton*>(id)->click();
    }
    std::string Ini() const { return testsupport::readFile((dir_.path() / "ZQ.INI").string()); }
    // The profile's values as configparser reads them, "section/key=value".
    std::string Parsed() const {
        // configparser lowers the case of keys and expands percent signs by default. Both are
        // switched off so that the output shows keys and values as they stand in the file.
        auto run = testsupport::runPython(R"PY(
import configparser, sys
p = configparser.ConfigParser(interpolation=None)
p.optionxform = str
p.read(sys.argv[1])
for s in p.sections():
    for k, v in p[s].items():
        print(f'{s}/{k}={v}')
)PY",
                                          {(dir_.path() / "ZQ.INI").string()});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return run.out;
    }

    // The folder must be declared before the variable that points the profile to it, as members
    // are built in this order. Each test thus starts without a ZQ.INI.
    testsupport::TempDir dir_;
    testsupport::ScopedEnv profiles_{"TARVINE_PROFILE_DIR", dir_.path().string()};
    platform::MessageBoxScript boxes_;
    // -7 is neither a default nor a value typed in any test, so finding it afterwards shows that
    // the call did not write the variable.
    double r0 = -7, r1 = -7, k = -7, sf2 = -7, sb2 = -7;
    // Room for 11 characters and the closing zero, which limits what the dialog can hand back.
    char name[12] = "old", units[12] = "old";
};

TEST_F(StackxformOptions, AnOpensOnTheDefaultsAndCancelWritesNothing) {
    QStringList shown;
    OnDialog([&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "AN transform");
        for (int id : {102, 103, 101, 106, 107})
            shown << Edit(d, id)->text();
        Press(d, "2");
    });
    EXPECT_EQ(ND_ANTransformOptions(nullptr, &r0, &r1, &k, name, units), 0);
    EXPECT_EQ(shown, (QStringList{"0.0", "2.0", "244", "Calcium", "nM"}));
    EXPECT_EQ(r0, -7);
    EXPECT_STREQ(name, "old");
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "ZQ.INI"));
}

// The bounds are typed the wrong way round and OK swaps them. The caller gets the full
// 0.000012345678 while the profile keeps six digits, 1.23457e-05. The name goes the other way: the
// profile stores all 12 characters and the caller's buffer gets 11.
TEST_F(StackxformOptions, AnOkOrdersTheBoundsStoresThemAndHandsThemOver) {
    TARVINE_REQUIRE_PYTHON_MODULE("configparser");
    OnDialog([&](QDialog& d) {
        Edit(d, 102)->setText("2");
        Edit(d, 103)->setText("0.000012345678");
        Edit(d, 106)->setText("Calcium ions");
        Press(d, "1");
    });
    EXPECT_EQ(ND_ANTransformOptions(nullptr, &r0, &r1, &k, name, units), 1);
    EXPECT_EQ(r0, 0.000012345678);
    EXPECT_EQ(r1, 2.0);
    EXPECT_EQ(k, 244.0);
    EXPECT_STREQ(name, "Calcium ion"); // 11 characters
    EXPECT_STREQ(units, "nM");
    const std::string parsed = Parsed();
    for (const char* line :
         {"AN Transform/R0=1.23457e-05\n", "AN Transform/R1=2\n", "AN Transform/KStar=244\n",
          "AN Transform/Name=Calcium ions\n", "AN Transform/Units=nM\n"})
        EXPECT_NE(parsed.find(line), std::string::npos) << line << parsed;
    // The next opening shows the whole stored text.
    QString low;
    OnDialog([&](QDialog& d) { low = Edit(d, 102)->text(); });
    ND_ANTransformOptions(nullptr, &r0, &r1, &k, name, units);
    EXPECT_EQ(low, "1.23457e-05");
}

// The first OK orders 5 and 3 but fails on the constant 0, the second fails on the bounds 5 and 5.
// Each attempt leaves in the variables what it had read so far, and the Cancel that follows does
// not restore them.
TEST_F(StackxformOptions, RefusedValuesBeepKeepTheDialogOpenAndStayInTheVariables) {
    OnDialog([&](QDialog& d) {
        Edit(d, 102)->setText("5");
        Edit(d, 103)->setText("3");
        Edit(d, 101)->setText("0");
        Press(d, "1");
        EXPECT_TRUE(d.isVisible());
        Edit(d, 101)->setText("10");
        Edit(d, 103)->setText("5"); // equal bounds
        Press(d, "1");
        EXPECT_TRUE(d.isVisible());
        Press(d, "2");
    });
    EXPECT_EQ(ND_ANTransformOptions(nullptr, &r0, &r1, &k, name, units), 0);
    EXPECT_EQ(boxes_.Beeps().size(), 2u);
    EXPECT_EQ(r0, 5.0);
    EXPECT_EQ(r1, 5.0);
    // Still the 0 of the first attempt, although 10 was typed before the second: equal bounds are
    // refused before the constant is taken over.
    EXPECT_EQ(k, 0.0);
    // The profile is written only by an accepted OK, unlike the variables.
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "ZQ.INI"));
}

TEST_F(StackxformOptions, GptChecksEachEnteredConstantOnce) {
    TARVINE_REQUIRE_PYTHON_MODULE("configparser");
    const struct {
        const char* sf2;
        const char* sb2;
        const char* kd;
        bool accepted;
    } table[] = {
        {"1", "-1", "244", false},
        {"0", "10", "244", false},
        {"1", "10", "0", false},
        // The caller's own Sb2 (-7) is not what is checked.
        {"10", "1", "3", true},
    };
    for (const auto& t : table) {
        // The script collects beeps over the whole test, so each row compares with the count
        // before it.
        const std::size_t beeps = boxes_.Beeps().size();
        // Reset for each row, since a refused OK may already have changed it. In the last row a
        // check of this -7 in place of the typed 1 would refuse the dialog.
        sb2 = -7;
        OnDialog([&](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), "GPT transform");
            Edit(d, 104)->setText(t.sf2);
            Edit(d, 105)->setText(t.sb2);
            Edit(d, 101)->setText(t.kd);
            Edit(d, 103)->setText("0.5");
            Press(d, "1");
        });
        EXPECT_EQ(ND_GPTTransformOptions(nullptr, &r0, &r1, &sf2, &sb2, &k, name, units),
                  t.accepted ? 1 : 0)
            << t.sf2 << " " << t.sb2 << " " << t.kd;
        EXPECT_EQ(boxes_.Beeps().size(), beeps + (t.accepted ? 0 : 1));
    }
    // 102 was not touched, so the lower bound is its default 0. Only the last row was accepted,
    // and its values are the ones in the variables and in the profile.
    EXPECT_EQ(r0, 0.0);
    EXPECT_EQ(r1, 0.5);
    EXPECT_EQ(sf2, 10.0);
    EXPECT_EQ(sb2, 1.0);
    const std::string parsed = Parsed();
    for (const char* line :
         {"GPT Transform/RMin=0\n", "GPT Transform/RMax=0.5\n", "GPT Transform/Sf2=10\n",
          "GPT Transform/Sb2=1\n", "GPT Transform/Kd=3\n"})
        EXPECT_NE(parsed.find(line), std::string::npos) << line << parsed;
}

// configparser writes "key = value" with blanks around the sign, which the dialog has to read like
// its own "key=value". Sb2, Kd and Units are left out and fall back to their defaults.
TEST_F(StackxformOptions, AProfileWrittenByConfigparserIsRead) {
    auto run = testsupport::runPython(R"PY(
import configparser, sys
p = configparser.ConfigParser()
p.optionxform = str
p['GPT Transform'] = {'RMin': '0.25', 'RMax': '-1.23457e-05', 'Sf2': '3', 'Name': 'Fura'}
with open(sys.argv[1], 'w') as f:
    p.write(f)
)PY",
                                      {(dir_.path() / "ZQ.INI").string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    QStringList shown;
    OnDialog([&](QDialog& d) {
        for (int id : {102, 103, 104, 105, 101, 106, 107})
            shown << Edit(d, id)->text();
    });
    ND_GPTTransformOptions(nullptr, &r0, &r1, &sf2, &sb2, &k, name, units);
    // The stored texts are shown unchanged. An upper bound below the lower one is neither swapped
    // nor refused at opening; that happens at OK.
    EXPECT_EQ(shown, (QStringList{"0.25", "-1.23457e-05", "3", "10.0", "244", "Fura", "nM"}));
}

} // namespace stacktest
