// Library-wide initialisation behind VolrenderMessage.
#pragma once

namespace volrender {

// Registers the window classes on the first call; later calls do nothing.
void InitialiseVolrender();
// How many times the classes were registered (1 once initialised).
int InitialisationCount();

} // namespace volrender
