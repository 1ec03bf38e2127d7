// The entry in a program without a GUI application: initialisation needs
// none, viewers cannot be made.
#include "platform/window_classes.h"
#include "volrender/volrender.h"
#include "volrender_entry.h"

namespace entry_headless_test {

TEST(VolrenderMessageHeadless, InitialisesButMakesNoViewer) {
    EXPECT_EQ(VolrenderMessage(0, VRM_INITIALISE, 0), 1u);
    EXPECT_TRUE(platform::IsWindowClassRegistered(VOLRENDER_TSN_FRAME_CLASS));
    EXPECT_TRUE(platform::IsWindowClassRegistered(VOLRENDER_CUBE_CLASS));
    EXPECT_EQ(VolrenderMessage(0, VRM_CREATE_3D_VIEWER, 0), 0u);
    EXPECT_EQ(VolrenderMessage(0, VRM_CREATE_ORTHO_VIEWER, 0), 0u);
    EXPECT_EQ(volrender::InitialisationCount(), 1);
}

} // namespace entry_headless_test
