// The dialog openers and the dialog procedures that route stand-in
// messages to the dialogs.
#include <exception>

#include <QWidget>

#include "DiskOptionsDialog.h"
#include "GalleryDialog.h"
#include "ImageDataDialog.h"
#include "ImageDeleteDialog.h"
#include "ImageDiskDialog.h"
#include "ImageListDialog.h"
#include "ReviewIconDialog.h"
#include "image_walk.h"
#include "imagelists/imagelists.h"

namespace {

// Null when the handle's object is no widget; the dialog is then built without a parent.
QWidget* OwnerWidget(HWND owner) {
    return qobject_cast<QWidget*>(platform::ObjectOf(owner));
}

// The cast selects by type: a handle that belongs to some other kind of object gives null and the
// answer 0, so a procedure cannot drive another dialog's window. A nonzero result from
// WindowMessage is reduced to 1, so its actual value does not reach the caller.
template <class Dialog> LRESULT Route(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* dialog = dynamic_cast<Dialog*>(platform::ObjectOf(hDlg));
    return dialog ? (dialog->WindowMessage(message, wParam, lParam) ? 1 : 0) : 0;
}

} // namespace

extern "C" {

IMAGELISTS_EXPORT int32_t ID_IList(HWND owner, uint32_t image) {
    // Standard exceptions end here instead of crossing the C interface. The caller gets 1 whether
    // the dialog ran or failed.
    try {
        // Set before the dialog is built, so that code run by its constructor already sees this
        // image as the current one.
        imagelists::SetCurrentImage(image);
        imagelists::ImageListDialog dialog(owner, OwnerWidget(owner));
        dialog.exec();
    } catch (const std::exception&) {
    }
    return 1;
}

IMAGELISTS_EXPORT LRESULT ID_ImageList(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        return Route<imagelists::ImageListDialog>(hDlg, message, wParam, lParam);
    } catch (const std::exception&) {
        return 0;
    }
}

IMAGELISTS_EXPORT HWND ID_IGallery(HWND owner, uint32_t image, HWND open) {
    try {
        imagelists::SetCurrentImage(image);
        // A nonzero handle makes this a close request. The current image has changed by then all
        // the same.
        if (open != 0) {
            // A handle of another type casts to null, and deleting null does nothing, so the
            // answer is 0 in that case too.
            delete dynamic_cast<imagelists::GalleryDialog*>(platform::ObjectOf(open));
            return 0;
        }
        // On the heap because show() returns at once: a local dialog would be destroyed on leaving
        // this function. The caller keeps the returned handle and passes it back as open to
        // destroy the window.
        auto* gallery = new imagelists::GalleryDialog(owner, OwnerWidget(owner));
        gallery->show();
        return gallery->Handle();
    } catch (const std::exception&) {
        // The same answer as after closing; 0 means that no window is open through this call.
        return 0;
    }
}

IMAGELISTS_EXPORT LRESULT ID_ImageGallery(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        return Route<imagelists::GalleryDialog>(hDlg, message, wParam, lParam);
    } catch (const std::exception&) {
        return 0;
    }
}

IMAGELISTS_EXPORT int32_t ID_IReviewIcon(HWND owner, uint32_t image) {
    try {
        imagelists::SetCurrentImage(image);
        imagelists::ReviewIconDialog dialog(OwnerWidget(owner));
        // The constructor decides whether there is an image. Without one the modal loop is not
        // entered, and the caller still gets 1.
        if (dialog.HasImage())
            dialog.exec();
    } catch (const std::exception&) {
    }
    return 1;
}

IMAGELISTS_EXPORT LRESULT ID_IReviewImageIcon(HWND hDlg, UINT message, WPARAM wParam,
                                              LPARAM lParam) {
    try {
        return Route<imagelists::ReviewIconDialog>(hDlg, message, wParam, lParam);
    } catch (const std::exception&) {
        return 0;
    }
}

IMAGELISTS_EXPORT int32_t ID_IDelete(HWND owner, uint32_t image) {
    try {
        imagelists::SetCurrentImage(image);
        imagelists::ImageDeleteDialog dialog(owner, OwnerWidget(owner));
        dialog.exec();
    } catch (const std::exception&) {
    }
    return 1;
}

IMAGELISTS_EXPORT LRESULT ID_ImageDelete(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        return Route<imagelists::ImageDeleteDialog>(hDlg, message, wParam, lParam);
    } catch (const std::exception&) {
        return 0;
    }
}

IMAGELISTS_EXPORT int32_t ID_IData(HWND owner, uint32_t image) {
    try {
        imagelists::SetCurrentImage(image);
        // This dialog is given the image itself as well, so it does not depend on the current
        // image staying the same while it is open.
        imagelists::ImageDataDialog dialog(image, OwnerWidget(owner));
        dialog.exec();
    } catch (const std::exception&) {
    }
    return 1;
}

IMAGELISTS_EXPORT LRESULT ID_ImageData(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        return Route<imagelists::ImageDataDialog>(hDlg, message, wParam, lParam);
    } catch (const std::exception&) {
        return 0;
    }
}

IMAGELISTS_EXPORT HWND ID_IComment(HWND owner, uint32_t image, HWND open) {
    try {
        imagelists::SetCurrentImage(image);
        if (open != 0) {
            // Works as in ID_IGallery: the cast restricts the deletion to comment dialogs, and 0
            // tells the caller to forget the handle.
            delete dynamic_cast<imagelists::ImageCommentDialog*>(platform::ObjectOf(open));
            return 0;
        }
        auto* dialog = new imagelists::ImageCommentDialog(image, OwnerWidget(owner));
        dialog->show();
        return dialog->Handle();
    } catch (const std::exception&) {
        return 0;
    }
}

IMAGELISTS_EXPORT LRESULT ID_ImageComment(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        return Route<imagelists::ImageCommentDialog>(hDlg, message, wParam, lParam);
    } catch (const std::exception&) {
        return 0;
    }
}

IMAGELISTS_EXPORT int32_t ID_DiskU(HWND owner) {
    try {
        // Takes no image, so the current image stays what an earlier call made it.
        imagelists::DiskOptionsDialog dialog(OwnerWidget(owner), owner);
        dialog.exec();
    } catch (const std::exception&) {
    }
    return 1;
}

IMAGELISTS_EXPORT LRESULT ID_DiskUtils(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        return Route<imagelists::DiskOptionsDialog>(hDlg, message, wParam, lParam);
    } catch (const std::exception&) {
        return 0;
    }
}

IMAGELISTS_EXPORT int32_t ID_IDisk(HWND owner, uint32_t image) {
    try {
        imagelists::SetCurrentImage(image);
        imagelists::ImageDiskDialog dialog(owner, OwnerWidget(owner));
        dialog.exec();
    } catch (const std::exception&) {
    }
    return 1;
}

IMAGELISTS_EXPORT LRESULT ID_ImageDisk(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        return Route<imagelists::ImageDiskDialog>(hDlg, message, wParam, lParam);
    } catch (const std::exception&) {
        return 0;
    }
}

} // extern "C"
