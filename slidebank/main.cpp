// slidebank: the assay database viewer. Creates the main window and the
// program's shared services, opens the database named on the command line
// and runs until the main window closes.
#include <QFileInfo>
#include <exception>

#include "core/integrity/crypt_utility.h"
#include "core/session/session_settings.h"
#include "forms/DatabaseServices.h"
#include "forms/SlidebankApplication.h"
#include "forms/Tfrm_MessageBox.h"
#include "forms/Tfrm_Viewer.h"
#include "forms/Tfrm_WaitMessage.h"
#include "platform/msgbox.h"
#include "userutility/userutility.h"

int main(int argc, char** argv) {
    SlidebankApplication app(argc, argv);
    try {
        Tfrm_Viewer viewer(slidebank::settingsBasePath(UserUtility::GetWindowsUserDir()));
        // The shared dialogs that exist, in their order.
        GetMessageBox();
        GetWaitMessage();
        slidebank::TCryptUtility crypt(
            slidebank::TCryptUtility::kContainerName, slidebank::TCryptUtility::kProviderName,
            slidebank::TCryptUtility::kProviderType, 0,
            [](const std::string& caption, const std::string& text) {
                platform::ShowMessageBox(text, caption, MB_OK | MB_ICONSTOP);
            });
        CryptUtility = &crypt;

        // One database path on the command line, taken in its full form.
        if (argc > 1)
            viewer.OpenDatabaseFile(QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath());
        viewer.showMaximized();
        const int rc = app.exec();
        CryptUtility = nullptr;
        return rc;
    } catch (const std::exception& e) {
        SlidebankApplication::ShowException(e.what());
    }
    return 0;
}
