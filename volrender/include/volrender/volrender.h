/* volrender: image stacks of the image store shown in an orthogonal
 * three-pane viewer and a ray-cast 3-D viewer, child windows of the host.
 * The one export initialises the library and opens viewers; everything after
 * that is window messages between the host's windows and the viewers' frames.
 *
 * The entry is also known on the original platform by a decorated name
 * carrying its stdcall argument bytes ("_VolrenderMessage@12"); ELF has no
 * calling-convention decorations and a symbol name cannot hold "@", so only
 * the plain name is exported. */
#ifndef VOLRENDER_VOLRENDER_H
#define VOLRENDER_VOLRENDER_H

#include <stdint.h>

#include "imagestore/images.h"

#ifndef VOLRENDER_EXPORT
#define VOLRENDER_EXPORT
#endif

/* Codes of VolrenderMessage. */
#define VRM_INITIALISE 1024
#define VRM_CREATE_ORTHO_VIEWER 1267
#define VRM_CREATE_3D_VIEWER 1268

/* Host (or display object) to a viewer's frame, with SendMessage. A frame
 * is made at position and size 0: the host sizes it. The host sends
 * VRM_SET_HOST before the first load. A load starts the work; the picture
 * is drawn afterwards on the frame's timers while the host's event loop
 * runs, with no notice when it is complete (docs/hosting.md).
 *   VRM_RENDER      wParam 0, lParam 0: draw again (after a map or LUT
 *                   change); answers 0.
 *   VRM_LOAD_3D     wParam not read, lParam the MM_IMAGE_HANDLE; 1 when
 *                   loaded.
 *   VRM_CLOSE_3D    closes the 3-D view before the host destroys the frame.
 *   VRM_LOAD_ORTHO  wParam not read, lParam the MM_IMAGE_HANDLE.
 *   VRM_HIDE_ORTHO  hides the dialogs and closes the orthogonal view.
 *   VRM_SET_HOST    wParam a SharedPosition* (the host's, kept for every
 *                   viewer), lParam the host window that receives the VRN_
 *                   notifications; answers 1 (3-D) or 0 (orthogonal).
 *   VRM_HIDE_3D     hides the 3-D viewer's dialogs; answers 1.
 *   VRM_STOP_3D     stops the running task (asking first for an
 *                   animation); 1 while a task still runs afterwards. */
#define VRM_RENDER 1040
#define VRM_LOAD_3D 1041
#define VRM_CLOSE_3D 1042
#define VRM_LOAD_ORTHO 1057
#define VRM_HIDE_ORTHO 1058
#define VRM_SET_HOST 1264
#define VRM_HIDE_3D 1265
#define VRM_STOP_3D 1266
/* Posted by the progress panel to the active frame. */
#define VRM_ABORT 54321

/* A viewer's frame to the host, sent synchronously; answers are ignored.
 *   VRN_SYNC_POSITION_ORTHO, _3D  (0, 0) before the viewer reads the
 *                   SharedPosition: the host may bring it up to date.
 *   VRN_DISPLAY_MODE    lParam 0 single slice, 1 maximum, 2 minimum.
 *   VRN_RENDER_METHOD   lParam the render method 0..3.
 *   VRN_SHOW_ANIMATION  lParam the animation result image (orthogonal).
 *   VRN_SHOW_RESULT     lParam the snapshot or animation image (3-D).
 *   VRN_POSITION_CHANGED (0, 0) the viewer wrote its position into the
 *                   SharedPosition. */
#define VRN_SYNC_POSITION_ORTHO 1269
#define VRN_SYNC_POSITION_3D 1270
#define VRN_DISPLAY_MODE 1271
#define VRN_RENDER_METHOD 1272
#define VRN_SHOW_ANIMATION 1273
#define VRN_SHOW_RESULT 1274
#define VRN_POSITION_CHANGED 1275

/* Host to an orientation cube window. */
#define VRM_CUBE_CLEAR 1024
#define VRM_CUBE_ADD_BOX 1025

/* The display object's LUT change notice, passed on as a WM_COMMAND. */
#define VRM_LUT_NOTIFY_CHANGED 1043

/* Window classes. */
#define VOLRENDER_TSN_FRAME_CLASS "VolrenderTsnFrame"
#define VOLRENDER_TSN_VIEW_CLASS "VolrenderTsnView"
#define VOLRENDER_ORT_FRAME_CLASS "VolrenderOrtFrame"
#define VOLRENDER_ORT_VIEW_CLASS "VolrenderOrtView"
#define VOLRENDER_CUBE_CLASS "TarvineCube"

#pragma pack(push, 1)
/* The position the host shares with its viewers (owned by the host, given by
 * address with VRM_SET_HOST, read and written in place). */
typedef struct SharedPosition {
    uint32_t image;    /* MM_IMAGE_HANDLE whose position this is */
    int32_t index[10]; /* one index per dimension, as an MM_VECTOR */
} SharedPosition;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(SharedPosition) == 44, "SharedPosition is a peer layout");
extern "C" {
#endif

/* reserved is ignored. 1024 initialises (1); 1267 and 1268 open an orthogonal
 * or a 3-D viewer under `parent` and answer its frame window, 0 when it cannot
 * be made (no GUI application on the calling thread, or a parent that reaches
 * nothing); any other code answers 0. */
VOLRENDER_EXPORT uint32_t VolrenderMessage(uint32_t reserved, uint32_t code, uint32_t parent);

#ifdef __cplusplus
}
#endif

#endif
