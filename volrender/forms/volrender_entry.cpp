// The library's one export. Initialisation registers the window classes
// once per process. The keyboard hook that fed keys to the viewers' modeless
// dialogs is not needed: Qt dialogs move their focus by keyboard themselves.
#include "volrender_entry.h"

#include <atomic>

#include "platform/window_classes.h"
#include "viewer_windows.h"
#include "volrender/volrender.h"

namespace volrender {
namespace {

std::atomic<int> g_initialisations{0};
std::atomic<bool> g_initialised{false};

} // namespace

void InitialiseVolrender() {
    if (g_initialised.exchange(true))
        return;
    RegisterViewerClasses();
    ++g_initialisations;
}

int InitialisationCount() {
    return g_initialisations;
}

} // namespace volrender

extern "C" VOLRENDER_EXPORT uint32_t VolrenderMessage(uint32_t, uint32_t code, uint32_t parent) {
    try {
        switch (code) {
        case VRM_INITIALISE:
            volrender::InitialiseVolrender();
            return 1;
        case VRM_CREATE_ORTHO_VIEWER:
        case VRM_CREATE_3D_VIEWER:
            volrender::InitialiseVolrender();
            // A frame is a child window: without a parent there is none.
            if (!IsWindow(parent))
                return 0;
            return platform::CreateWindowOfClass(code == VRM_CREATE_3D_VIEWER
                                                     ? VOLRENDER_TSN_FRAME_CLASS
                                                     : VOLRENDER_ORT_FRAME_CLASS,
                                                 parent, nullptr);
        default:
            return 0;
        }
    } catch (...) {
        return 0;
    }
}
