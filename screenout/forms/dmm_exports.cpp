// The DMM_ exports: display objects behind 32-bit handles. A deleted or
// unknown handle gives each export's null result. No exception leaves them.
#include <QWidget>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "DmmDisp.h"
#include "TDisplayForm.h"
#include "display_bitmaps.h"
#include "plane_to_dib.h"

namespace {

// Owns the display objects. The mutex guards the map only: find returns a bare pointer after
// releasing it, so a handle must not be deleted while another thread is using its object.
class Objects {
public:
    DMM_HANDLE add(std::unique_ptr<DmmDisp> object) {
        std::lock_guard lock(mutex_);
        // After handle 0xFFFFFFFF the counter wraps to 0 and stays there, so handles are never
        // reused; the refused object is destroyed.
        if (next_ == 0)
            return 0;
        const DMM_HANDLE h = next_++;
        objects_.emplace(h, std::move(object));
        return h;
    }
    DmmDisp* find(DMM_HANDLE h) {
        std::lock_guard lock(mutex_);
        const auto it = objects_.find(h);
        return it == objects_.end() ? nullptr : it->second.get();
    }
    // Moves the object out, so that its destructor runs in the caller, outside the lock.
    std::unique_ptr<DmmDisp> take(DMM_HANDLE h) {
        std::lock_guard lock(mutex_);
        const auto it = objects_.find(h);
        if (it == objects_.end())
            return nullptr;
        auto object = std::move(it->second);
        objects_.erase(it);
        return object;
    }

private:
    std::mutex mutex_;
    std::map<DMM_HANDLE, std::unique_ptr<DmmDisp>> objects_;
    DMM_HANDLE next_ = 0x100;
};

// Created on first use and never destroyed, so objects still registered at exit do not have their
// destructors run during static teardown.
Objects& objects() {
    static Objects* o = new Objects;
    return *o;
}

// The null result serves both an unknown handle and an exception. Each export picks it: 1 where 1
// means failure, 0 where the result is a value or handle.
template <class R, class F> R WithObject(DMM_HANDLE h, R nullResult, F&& f) noexcept {
    try {
        DmmDisp* d = objects().find(h);
        return d ? f(*d) : nullResult;
    } catch (...) {
        return nullResult;
    }
}

} // namespace

extern "C" {

DMM_HANDLE DMM_New() {
    try {
        return objects().add(std::make_unique<DmmDisp>());
    } catch (...) {
        return 0;
    }
}

int32_t DMM_Delete(DMM_HANDLE handle) {
    try {
        // Once taken, the handle is unknown to any call made during the unbinding. The object is
        // destroyed on leaving this block, even if bind throws.
        auto object = objects().take(handle);
        if (!object)
            return 1;
        object->bind(0);
        return 0;
    } catch (...) {
        return 1;
    }
}

int32_t DMM_SetImage(DMM_HANDLE handle, MM_IMAGE_HANDLE image) {
    return WithObject(handle, 1, [&](DmmDisp& d) {
        d.bind(image);
        return 0;
    });
}

int32_t DMM_SetVector(DMM_HANDLE handle, MM_VECTOR* position) {
    return WithObject(handle, 1, [&](DmmDisp& d) {
        // A null position reports failure and leaves the current one unchanged.
        if (!position)
            return 1;
        d.position = *position;
        d.refresh();
        return 0;
    });
}

int32_t DMM_SetParentWnd(DMM_HANDLE handle, HWND parent) {
    return WithObject(handle, 1, [&](DmmDisp& d) {
        // The parent is stored even when there is no form and the call reports failure.
        d.parent = parent;
        TDisplayForm* form = d.form();
        if (!form)
            return 1;
        // QWidget::setParent hides the widget, so its state is read before and restored after. If
        // the parent's object is not a widget, the cast gives null and the form becomes a
        // top-level window.
        const bool wasHidden = form->isHidden();
        form->setParent(qobject_cast<QWidget*>(platform::ObjectOf(parent)),
                        Qt::FramelessWindowHint);
        form->setHidden(wasHidden);
        return 0;
    });
}

int32_t DMM_ShowDialog(DMM_HANDLE handle, int32_t show) {
    return WithObject(handle, 1, [&](DmmDisp& d) {
        TDisplayForm* form = d.form();
        if (!form)
            return 1;
        form->setVisible(show != 0);
        return 0;
    });
}

int32_t DMM_SetMultiChannel(DMM_HANDLE handle, int32_t multi) {
    return WithObject(handle, 1, [&](DmmDisp& d) {
        TDisplayForm* form = d.shownForm();
        if (!form)
            return 1;
        // Stored as exactly 0 or 1, which DMM_GetMultiChannel returns as it is.
        d.multi = multi != 0 ? 1 : 0;
        form->CheckBox1->setChecked(d.multi != 0);
        // setChecked does not emit clicked(), so the click handler is called directly.
        form->CheckBox1Click();
        // SendMessage waits, so the parent has handled the notice before this call returns.
        SendMessage(d.parent, DMM_NOTIFY_REDRAW, 0, 0);
        return 0;
    });
}

int32_t DMM_GetMultiChannel(DMM_HANDLE handle) {
    return WithObject(handle, 0, [](DmmDisp& d) { return d.multi; });
}

HWND DMM_GetDialogHwnd(DMM_HANDLE handle) {
    return WithObject(handle, HWND{0}, [](DmmDisp& d) -> HWND {
        TDisplayForm* form = d.form();
        return form ? form->handle() : 0;
    });
}

int32_t DMM_Refresh(DMM_HANDLE handle) {
    return WithObject(handle, 0, [](DmmDisp& d) {
        if (d.hasForm())
            d.refresh();
        return 0;
    });
}

// Only a query: 1 when the channel is not shown. A shown channel, one out of range and an unknown
// handle all give 0.
int32_t DMM_Hide(DMM_HANDLE handle, int32_t channel) {
    return WithObject(handle, 0, [&](DmmDisp& d) {
        if (channel < 0 || channel >= screenout::kMaxChannels)
            return 0;
        return d.shown[channel] == 0 ? 1 : 0;
    });
}

int32_t DMM_SetCallback(DMM_HANDLE handle, DMM_CHANNEL_CALLBACK callback, int32_t user) {
    return WithObject(handle, 0, [&](DmmDisp& d) {
        d.callback = callback;
        d.user = user;
        return 0;
    });
}

int32_t DMM_IsChannelSelected(DMM_HANDLE handle, int32_t channel) {
    return WithObject(handle, 0, [&](DmmDisp& d) {
        // Selection counts only in multi-channel mode; in single-channel mode every channel
        // reports 0.
        if (!d.multi || channel < 0 || channel >= screenout::kMaxChannels)
            return 0;
        return d.selected[channel];
    });
}

int32_t DMM_RemoveLUTOption(DMM_HANDLE handle) {
    return WithObject(handle, 0, [](DmmDisp& d) {
        // The flag is kept on the object, whether or not there is a form to update.
        d.lutOption = false;
        if (TDisplayForm* form = d.form())
            form->RemoveLutOption();
        return 0;
    });
}

HGLOBAL DMM_UpdateBitmap(DMM_HANDLE handle, HGLOBAL dib) {
    return WithObject(handle, HGLOBAL{0}, [&](DmmDisp& d) -> HGLOBAL {
        // Single-channel mode converts the plane at the current position; multi-channel mode
        // composes the channels from source(). Both are passed the caller's former block.
        if (!d.multi)
            return screenout::UpdateCurrentDib(d.image, d.position, dib);
        return screenout::ComposeBitmap(d.source(), dib);
    });
}

HGLOBAL DMM_ScaledBitmap(DMM_HANDLE handle, RECT* source, int32_t zoom, RECT* size) {
    return WithObject(handle, HGLOBAL{0}, [&](DmmDisp& d) -> HGLOBAL {
        // The size is required because it is passed on by reference; the source rectangle goes on
        // as a pointer, null included.
        if (!size)
            return 0;
        return screenout::ScaledBitmap(d.source(), source, zoom, *size);
    });
}

int32_t DMM_SbmapFree(HGLOBAL dib) {
    if (dib == 0)
        return 1;
    GlobalFree(dib);
    return 0;
}

// On success the block stays locked and the row pointer holds until DMM_SbmapUnlock, so each
// success needs one unlock. Failures leave no lock behind, and either output may be null.
int32_t DMM_SbmapLock(HGLOBAL dib, void** rows, uint32_t* bytes) {
    if (dib == 0)
        return 1;
    auto* p = static_cast<std::byte*>(GlobalLock(dib));
    if (!p)
        return 1;
    const std::size_t size = GlobalSize(dib);
    BITMAPINFOHEADER h{};
    if (size >= sizeof h)
        std::memcpy(&h, p, sizeof h);
    // A width of 5 gives (15 + 3) rounded down to 16 bytes a row, so height 2 needs 32 bytes after
    // the 40-byte header. A zero or negative width or height counts as no rows: the lock succeeds
    // with 0 bytes. The product is 64-bit so that large sizes do not wrap, and the header size is
    // tested before it is subtracted.
    const std::uint64_t want =
        h.biWidth > 0 && h.biHeight > 0
            ? screenout::Stride24(std::uint32_t(h.biWidth)) * std::uint64_t(h.biHeight)
            : 0;
    // Only a block that holds the rows its header claims is handed out.
    if (size < sizeof h || want > size - sizeof h) {
        GlobalUnlock(dib);
        return 1;
    }
    if (rows)
        *rows = p + sizeof h;
    if (bytes)
        *bytes = uint32_t(want);
    return 0;
}

int32_t DMM_SbmapUnlock(HGLOBAL dib) {
    if (dib == 0)
        return 1;
    GlobalUnlock(dib);
    return 0;
}

// Only the bottom margin is ever set: the form's height while it is not hidden, otherwise 0.
int32_t DMM_GetMargin(DMM_HANDLE handle, RECT* margin) {
    return WithObject(handle, 1, [&](DmmDisp& d) {
        TDisplayForm* form = d.form();
        if (!form || !margin)
            return 1;
        *margin = RECT{0, 0, 0, 0};
        if (!form->isHidden())
            margin->bottom = form->height();
        return 0;
    });
}

} // extern "C"
