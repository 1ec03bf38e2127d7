/*
 * Creates the shared dialogs by calling their Get functions and ignoring the results.
 * PostSharedDialogsAfterShow puts the larger group off with a zero timer, which fires only once
 * control is back in the event loop.
 */
#include "forms/SharedDialogs.h"

#include <QTimer>

#include "forms/Tfrm_AssignIDs.h"
#include "forms/Tfrm_Decoder.h"
#include "forms/Tfrm_EditSlideIDs.h"
#include "forms/Tfrm_MessageBox.h"
#include "forms/Tfrm_NewDose.h"
#include "forms/Tfrm_SelectStats.h"
#include "forms/Tfrm_UpdateIDs.h"
#include "forms/Tfrm_WaitMessage.h"
#include "forms/Tfrm_printsetup.h"

void MakeSharedDialogsBeforeShow() {
    GetMessageBox();
}

void MakeSharedDialogsAfterShow() {
    GetSelectStats();
    GetWaitMessage();
    GetDecoder();
    GetNewDose();
    GetAssignIDs();
    GetEditSlideIDs();
    GetUpdateIDs();
    GetPrintSetup();
}

void PostSharedDialogsAfterShow(QObject* context) {
    QTimer::singleShot(0, context, [] { MakeSharedDialogsAfterShow(); });
}
