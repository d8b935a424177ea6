// The options command of the application (shell/options_dialog.h holds the sheet).
#include "controls/client_config.h"
#include "shell/app.h"
#include "shell/main_frame.h"
#include "shell/options_dialog.h"

void CApp::OpenOptions(int page) {
    if (!CheckAdministrator()) return;
    CClientConfig *config = GetClientConfig();
    if (!OptionsSheetRun(*config, page, main_frame_)) return;
    config->Save(false);
    PostRefreshToViews();
    if (main_frame_ != nullptr) main_frame_->UpdateTitle();
}

void CApp::OnOptions() {
    OpenOptions(0);
}
