// Both viewers keep a band this many pixels high along their frame's
// bottom for the docked display dialog.
#pragma once

namespace volrender {

inline constexpr int kDisplayBand = 44;

} // namespace volrender
