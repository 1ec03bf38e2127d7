// The overlay view's tool bar with its region editor: made once, bound to
// the view, and asked for its tool menu.
#include "plotpane/EditRegion.h"
#include "plotpane/ImageToolBar.h"
#include "plotpane/ZQImageViewWithOverlay.h"

bool TZQImageViewWithOverlay::ShowImageToolBar(QWidget* parent, const std::string& settingsFolder,
                                               const std::string& secondSettingsFolder,
                                               bool saveToBothFolders) {
    if (!FToolBar) {
        QWidget* owner = parentWidget() != nullptr ? parentWidget() : this;
        FToolBar = new Tfrm_ImageToolBar(owner);
        // The tool bar may outlive the view (it belongs to the view's
        // owner): a freed view takes no more choices.
        const QPointer<TZQImageViewWithOverlay> view(this);
        FToolBar->MouseSelectionHandler = [view](ZQOverlayMouseSelection tool) {
            return view && view->SetMouseSelection(tool);
        };
        FToolBar->SetOptions(parent, settingsFolder, secondSettingsFolder, saveToBothFolders);
        auto* editor = new Tfrm_EditRegion(owner, this);
        FToolBar->RegionEditor = editor;
        const QPointer<Tfrm_EditRegion> editorAlive(editor);
        OverlayHandler->OnUpdateEditRegion = [editorAlive] {
            if (editorAlive)
                editorAlive->ShowRegionDetails();
        };
        editor->FOnRegionChanged = [view](QObject* sender) {
            if (view)
                view->RefreshOverlays(sender);
        };
        editor->FOnStampNameSelected = [view](const char* name) {
            if (view)
                view->GetOverlayHandler()->SetDefaultStampName(name);
        };
        FToolBar->SetOnUserDefinedZoom([view](QObject* sender) {
            if (view)
                view->UserDefinedZoom(sender);
        });
    }
    FToolBar->show();
    return true;
}

bool TZQImageViewWithOverlay::ShowToolSelection(int x, int y) {
    if (!FToolBar)
        return false;
    FToolBar->ShowMenu(x, y);
    return true;
}

Tfrm_ImageToolBar* TZQImageViewWithOverlay::ImageToolBar() const {
    return FToolBar.data();
}
