// Importing LUT files and saving a channel's table, with every box answered
// by the test.

#include <filesystem>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <testsupport/testsupport.h>

#include "editcell/TfrmEditCell.h"
#include "gui_fixture.h"
#include "lut_ini_file.h"
#include "platform/msgbox_script.h"

using testsupport::TempDir;

namespace lut_files_gui_test {

// Replaces the file picker and the name prompt with fixed answers and keeps all files in a
// temporary directory. The LUT folder itself is not created here, so its absence shows that a
// refused operation wrote nothing.
class LutFiles : public LutGui {
protected:
    void SetUp() override {
        LutGui::SetUp();
        // The path ends in a slash because file names are appended to it directly.
        folder = (dir.path() / "luts").string() + "/";
        LUT_SetPath(folder.c_str());
        // The braces fill blue, green, red and reserved in that order. Entry 90 is blue 90, green
        // 30 and red 165, so swapped channels would show up in a comparison.
        for (int i = 0; i < 256; ++i)
            mine.Entry[i] = {std::uint8_t(i), std::uint8_t(i / 3), std::uint8_t(255 - i), 0};
        source = (dir / "Import Me.lut").string();
        ASSERT_TRUE(palettes::writeLutIniFile(source, mine));
    }
    void choose(const std::string& path) {
        // The path is captured by value because the callback runs later, inside LUT_LoadLUT.
        palettes::lutDialogs().chooseImportFile = [path] {
            return std::optional<QString>(QString::fromStdString(path));
        };
    }
    void type(const QString& name) {
        palettes::lutDialogs().askName = [name](HWND) { return std::optional<QString>(name); };
    }
    bool inFolder(const std::string& name) const {
        return std::filesystem::exists(folder + name + ".lut");
    }

    TempDir dir;
    std::string folder;
    std::string source;
    MM_LUT mine{};
};

TEST_F(LutFiles, ImportWritesIntoTheFolderAndAsksBeforeOverwriting) {
    platform::MessageBoxScript script;
    choose(source);
    // The LUT folder doesn't exist yet, so the import has to create it. No file of that name is
    // there either, so nothing is asked.
    ASSERT_EQ(LUT_LoadLUT(), 1);
    ASSERT_TRUE(inFolder("Import Me"));
    EXPECT_TRUE(sameLut(palettes::readLutIniFile(folder + "Import Me.lut").lut, mine));
    EXPECT_TRUE(script.Shown().empty());

    // The answer is queued before the call that shows the box. No gives 0, and Yes on the next
    // import gives 1.
    script.Answer(IDNO);
    EXPECT_EQ(LUT_LoadLUT(), 0);
    script.Answer(IDYES);
    EXPECT_EQ(LUT_LoadLUT(), 1);
    const auto shown = script.Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "A LUT with the name Import Me already exists!  Okay to overwrite?");
    EXPECT_EQ(shown[0].caption, "Load LUT");
    EXPECT_EQ(shown[0].flags, UINT(MB_TASKMODAL | MB_ICONQUESTION | MB_YESNO));
    // Both queued answers were used, so each repeated import asked its question.
    EXPECT_EQ(script.Unanswered(), 0);

    // An empty optional stands for a cancelled file picker, which makes the import return 0.
    palettes::lutDialogs().chooseImportFile = [] { return std::optional<QString>(); };
    EXPECT_EQ(LUT_LoadLUT(), 0);
}

TEST_F(LutFiles, ImportRefusals) {
    struct Case {
        const char* what;
        std::string path;
        std::string text;
        std::string caption;
        UINT flags;
    };
    const std::string unreadable = (dir / "bad.lut").string();
    // The marker is present but the table section is missing, so the file fails on reading.
    testsupport::writeFile(unreadable, "[Description]\r\nASCII LUT File=TRUE\r\n");
    // This file holds a good table, so the refusal can come only from its name.
    const std::string reserved = (dir / "Grey.lut").string();
    ASSERT_TRUE(palettes::writeLutIniFile(reserved, mine));
    // Without its extension this name is "..", which is not usable. The file is never created, yet
    // the expected box speaks of saving and not of reading, so the name has to be refused before
    // the file is opened.
    const std::string dots = (dir / "...lut").string();
    const Case cases[] = {
        {"reserved", reserved, "Grey is a reserved LUT name.  Cannot create this LUT.", "Load LUT",
         MB_TASKMODAL | MB_ICONQUESTION | MB_OK},
        {"unreadable", unreadable, "Unable to read LUT from " + unreadable, "Load LUT",
         MB_TASKMODAL | MB_ICONSTOP | MB_OK},
        {"name of dots", dots, "Unable to save LUT ..", "Load LUT",
         MB_TASKMODAL | MB_ICONSTOP | MB_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::MessageBoxScript script;
        choose(c.path);
        EXPECT_EQ(LUT_LoadLUT(), 0);
        const auto shown = script.Shown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, c.text);
        EXPECT_EQ(shown[0].caption, c.caption);
        EXPECT_EQ(shown[0].flags, c.flags);
        EXPECT_EQ(shown[0].owner, 0u);
    }
    // None of the refusals may leave the LUT folder behind.
    EXPECT_FALSE(std::filesystem::exists(folder));

    // No folder, and a folder that cannot be made: the save box, no file.
    for (const std::string& where : {std::string(), source + "/sub/"}) {
        platform::MessageBoxScript script;
        LUT_SetPath(where.c_str());
        choose(source);
        EXPECT_EQ(LUT_LoadLUT(), 0);
        ASSERT_EQ(script.Shown().size(), 1u);
        EXPECT_EQ(script.Shown()[0].text, "Unable to save LUT Import Me");
    }
    // With an empty folder setting the LUT must not end up in the current directory instead.
    EXPECT_FALSE(std::filesystem::exists("Import Me.lut"));
}

TEST_F(LutFiles, SaveStoresTheChannelUnderTheBareTypedName) {
    ASSERT_EQ(MM_SetChannelLUT(image, position, mine.Entry), 1);
    platform::MessageBoxScript script;
    // Folder parts and extension are stripped from what is typed, leaving Saved, and the file goes
    // into the LUT folder.
    type("../elsewhere/Saved.txt");
    ASSERT_EQ(LUT_SaveLUT(host.handle, image, &position), 1);
    ASSERT_TRUE(inFolder("Saved"));
    EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere"));
    EXPECT_TRUE(sameLut(palettes::readLutIniFile(folder + "Saved.lut").lut, mine));
    QStringList names;
    ASSERT_EQ(LUT_GetLUTNames(&names), 1);
    // Nine built-in names come first and the saved file makes ten.
    EXPECT_EQ(names.size(), 10);
    EXPECT_EQ(names.last(), "Saved");

    // Lower case is not reserved.
    type("grey");
    EXPECT_EQ(LUT_SaveLUT(host.handle, image, &position), 1);
    EXPECT_TRUE(inFolder("grey"));

    // Saved exists by now, so this save asks first and No leaves the result at 0. The two saves
    // before it showed no box, hence the single one recorded.
    script.Answer(IDNO);
    type("Saved");
    EXPECT_EQ(LUT_SaveLUT(host.handle, image, &position), 0);
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Shown()[0].caption, "Save LUT");
    EXPECT_EQ(script.Unanswered(), 0);
    // Saving reads the channel without changing it, so the host window gets no message at all.
    EXPECT_EQ(host.received.size(), 0u);

    palettes::lutDialogs().askName = [](HWND) { return std::optional<QString>(); };
    EXPECT_EQ(LUT_SaveLUT(host.handle, image, &position), 0);
}

TEST_F(LutFiles, SaveRefusals) {
    struct Case {
        const char* typed;
        std::string text;
        UINT flags;
    };
    // The box shows the name after stripping: ".." loses its last dot as if an extension began
    // there and becomes ".", while "sub/" has nothing after the slash and becomes empty.
    const Case cases[] = {
        {"Grey", "Grey is a reserved LUT name.  Cannot save this LUT.",
         MB_TASKMODAL | MB_ICONQUESTION | MB_OK},
        {"..", "Unable to save LUT .", MB_TASKMODAL | MB_ICONSTOP | MB_OK},
        {"", "Unable to save LUT ", MB_TASKMODAL | MB_ICONSTOP | MB_OK},
        {"sub/", "Unable to save LUT ", MB_TASKMODAL | MB_ICONSTOP | MB_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        platform::MessageBoxScript script;
        type(c.typed);
        EXPECT_EQ(LUT_SaveLUT(host.handle, image, &position), 0);
        ASSERT_EQ(script.Shown().size(), 1u);
        EXPECT_EQ(script.Shown()[0].text, c.text);
        EXPECT_EQ(script.Shown()[0].caption, "Save LUT");
        EXPECT_EQ(script.Shown()[0].flags, c.flags);
    }
    EXPECT_FALSE(std::filesystem::exists(folder));

    platform::MessageBoxScript script;
    type("Fine");
    // A handle that doesn't belong to the image made by the fixture is refused, even though the
    // name is fine. This accounts for the first of the two boxes.
    EXPECT_EQ(LUT_SaveLUT(host.handle, image + 77, &position), 0);
    // Here the folder path names a regular file, so the write fails and the second box appears.
    LUT_SetPath((source + "/").c_str());
    EXPECT_EQ(LUT_SaveLUT(host.handle, image, &position), 0);
    ASSERT_EQ(script.Shown().size(), 2u);
    EXPECT_EQ(script.Shown()[1].text, "Unable to save LUT Fine");
}

// The name is asked with the one-line entry dialog; the test types into it.
TEST_F(LutFiles, SaveAsksWithTheEntryDialog) {
    QString caption, prompt;
    // LUT_SaveLUT does not return while its modal dialog is open, so the dialog has to be answered
    // from a timer that fires in the dialog's own event loop.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The cast gives null until the entry dialog is the active modal window, and the timer
        // then simply tries again 10 ms later.
        auto* ask = qobject_cast<TfrmEditCell*>(QApplication::activeModalWidget());
        if (ask == nullptr)
            return;
        // The timer is stopped before the dialog is answered, so that no later tick can answer it
        // twice.
        poll.stop();
        caption = ask->windowTitle();
        prompt = ask->Label1->text();
        ask->editUserName->setText("Typed");
        ask->OKClick();
    });
    poll.start(10);
    ASSERT_EQ(LUT_SaveLUT(host.handle, image, &position), 1);
    EXPECT_EQ(caption, "Save LUT");
    EXPECT_EQ(prompt, "Enter name for LUT");
    EXPECT_TRUE(inFolder("Typed"));
}

} // namespace lut_files_gui_test
