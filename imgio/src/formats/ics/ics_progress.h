// Progress of the ICS plane loops.
#pragma once

namespace imgio {

// Shows "text done of total" (or the text alone once done reaches total)
// and the percentage, handles waiting window events, and answers 1 when
// the host asks to abort.
int IcsProgress(const char* text, int done, int total);

} // namespace imgio
