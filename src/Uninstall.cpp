// Trovamix Uninstaller: removes the catalog's per-user data folder.
#include "Unit1.h"
#include "platform/Application.h"

int ProgramMain() {
    BuildMainWindow(Form1, nullptr);
    toolkit::Run(Form1->Window);
    return 0;
}
