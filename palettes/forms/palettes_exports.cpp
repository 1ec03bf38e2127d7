// The exported functions and the editor form they share. Nothing thrown
// inside crosses an export.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QStringList>

#include "Tfrm_LutEditor.h"
#include "lut_dialogs.h"
#include "lut_file_commands.h"
#include "lut_library.h"
#include "palettes/palettes.h"
#include "platform/window_handles.h"

// Null until editorForm makes the form and again after the application is about to quit, so the
// exports reach it through editorForm.
Tfrm_LutEditor* frm_LutEditor = nullptr;

namespace {

// The failure value has the body's own return type, so a body must return something even when its
// export returns void.
template <class Body> auto guarded(Body&& body, decltype(body()) failure) noexcept {
    try {
        return body();
    } catch (...) {
        return failure;
    }
}

// The form, made on first need; null without an application object.
Tfrm_LutEditor* editorForm() {
    // Widgets need a full QApplication; the cast gives null both for a plain QCoreApplication and
    // for no application at all.
    if (frm_LutEditor == nullptr && qobject_cast<QApplication*>(QCoreApplication::instance())) {
        frm_LutEditor = new Tfrm_LutEditor();
        // The form has to go while the application object still exists. Resetting the pointer
        // keeps later calls from using the deleted form.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] {
            delete frm_LutEditor;
            frm_LutEditor = nullptr;
        });
    }
    return frm_LutEditor;
}

// A null position stands for a value-initialised MM_VECTOR.
MM_VECTOR positionOf(const MM_VECTOR* position) {
    return position != nullptr ? *position : MM_VECTOR{};
}

// A table that rises from black to the colour.
MM_LUT rampTo(const QColor& colour) {
    // Multiplying before dividing matters in integer arithmetic, as i / 255 alone would be 0 up to
    // the last entry. For a red of 200, entry 0 gets 0, entry 128 gets 25600 / 255 = 100 and entry
    // 255 gets 200. The braces take blue first, then green and red.
    MM_LUT lut{};
    for (int i = 0; i < 256; ++i)
        lut.Entry[i] = {std::uint8_t(colour.blue() * i / 255),
                        std::uint8_t(colour.green() * i / 255),
                        std::uint8_t(colour.red() * i / 255), 0};
    return lut;
}

} // namespace

extern "C" {

int32_t LUT_SetPath(const char* folder) {
    return guarded(
        [&] {
            palettes::setLutFolder(folder != nullptr ? folder : "");
            return 1;
        },
        0);
}

int32_t LUT_GetLUTNames(QStringList* list) {
    return guarded(
        [&] {
            if (list == nullptr)
                return 0;
            // The names replace what the list held. If something throws on the way, the result is
            // 0 and the list may be partly filled.
            list->clear();
            for (const std::string& name : palettes::lutNames())
                list->append(QString::fromStdString(name));
            return 1;
        },
        0);
}

int32_t LUT_GetLUTBuffer(const char* name, MM_LUT* table) {
    return guarded(
        [&] {
            if (table == nullptr)
                return 0;
            *table = palettes::lutByName(name != nullptr ? name : "");
            return 1;
        },
        0);
}

int32_t LUT_LoadLUT(void) {
    return guarded([] { return palettes::importLutFile(); }, 0);
}

int32_t LUT_SaveLUT(HWND owner, MM_IMAGE_HANDLE image, MM_VECTOR* position) {
    return guarded([&] { return palettes::saveChannelLut(owner, image, positionOf(position)); }, 0);
}

void LUT_ShowLUTEditor(HWND owner, MM_IMAGE_HANDLE image, MM_VECTOR* position) {
    guarded(
        [&] {
            if (Tfrm_LutEditor* form = editorForm())
                form->ShowEditor(owner, image, positionOf(position));
            return 0;
        },
        0);
}

int32_t LUT_ShowLutMenu(HWND owner, int32_t x, int32_t y, MM_IMAGE_HANDLE image,
                        MM_VECTOR* position) {
    return guarded(
        [&] {
            Tfrm_LutEditor* form = editorForm();
            if (form == nullptr)
                return 0;
            QMenu LUTPopup;
            LUTPopup.setObjectName("LUTPopup");
            // The channel is handed over before the menu pops up, so the form already holds it
            // while the menu is open.
            form->TakeChannel(owner, platform::RegisterWindow(&LUTPopup), image,
                              positionOf(position));
            // This copy stays unchanged during the call, and nameItems runs parallel to it. The
            // chosen item is looked up by its index and not by its text, because a LUT called
            // "R&B" carries the text "R&&B".
            const std::vector<std::string> names = palettes::lutNames();
            std::vector<QAction*> nameItems;
            for (std::size_t i = 0; i < names.size(); ++i) {
                // A "&" in a user's LUT name is shown, not taken as a
                // shortcut mark.
                QAction* item = LUTPopup.addAction(
                    QString::fromStdString(names[i]).replace('&', QStringLiteral("&&")));
                item->setObjectName(QStringLiteral("no%1").arg(i));
                nameItems.push_back(item);
            }
            LUTPopup.addSeparator();
            QAction* selectColour = LUTPopup.addAction(QStringLiteral("Select &Colour"));
            LUTPopup.addSeparator();
            QAction* load = LUTPopup.addAction(QStringLiteral("&Load LUT"));
            QAction* edit = LUTPopup.addAction(QStringLiteral("&Edit LUT"));
            QAction* save = LUTPopup.addAction(QStringLiteral("&Save LUT"));

            const auto& popUp = palettes::lutDialogs().popUpMenu;
            QAction* chosen = popUp ? popUp(LUTPopup, QPoint(x, y)) : nullptr;
            // A dismissed menu still counts as success, and so does a failed import or save
            // further down; 0 means that there was no form or that something threw.
            if (chosen == nullptr)
                return 1;
            // Copies, since menuPosition returns a reference into the form, which another
            // TakeChannel would change.
            const MM_IMAGE_HANDLE menuImage = form->menuImage();
            const MM_VECTOR at = form->menuPosition();
            const HWND parent = form->menuParentWindow();
            const auto named = std::find(nameItems.begin(), nameItems.end(), chosen);
            if (named != nameItems.end()) {
                form->SetChannelTable(palettes::lutByName(names[named - nameItems.begin()]));
            } else if (chosen == selectColour) {
                const auto& choose = palettes::lutDialogs().chooseColour;
                // A cancelled colour dialog leaves the channel's table as it is and sends no
                // notice.
                if (const auto colour = choose ? choose() : std::nullopt)
                    form->SetChannelTable(rampTo(*colour));
            } else if (chosen == load) {
                palettes::importLutFile();
            } else if (chosen == edit) {
                form->ShowEditor(parent, menuImage, at);
            } else if (chosen == save) {
                MM_VECTOR where = at;
                palettes::saveChannelLut(parent, menuImage, where);
            }
            return 1;
        },
        0);
}

} // extern "C"
