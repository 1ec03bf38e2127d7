// The program's shared dialogs, made at start in their order. The message
// box comes before the main window is shown (every box the start may raise
// goes through the program's own message box); the others, the statistic
// choice first, which nobody sees before the main window appears, are made
// in the first event-loop turn after it is shown, or earlier on first use.
#pragma once

class QObject;

// The message box.
void MakeSharedDialogsBeforeShow();

// Posts the making of the remaining shared dialogs, in their order, to the
// event loop; `context` ends the post when it is destroyed first.
void PostSharedDialogsAfterShow(QObject* context);

// Makes the remaining shared dialogs at once (those not made yet).
void MakeSharedDialogsAfterShow();
