// The boxes of the configuration file on the windows' side: the over-long key or value warning
// through the layer's message box, and the read and write errors through the client's error box.
#include <QString>

#include <atomic>

#include "controls/config_tree.h"
#include "controls/error_box.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {
std::atomic<bool> config_boxes_quiet{false};
} // namespace

void ConfigSetBoxesQuiet(bool quiet) {
    config_boxes_quiet.store(quiet);
}

void ConfigShowWarningBox(unsigned string_id, const char *argument) {
    if (config_boxes_quiet.load()) return;
    vqxw::message_box(nullptr, vqxw::format_string(string_id, argument), QString(),
                      vqxw::MB_OK | vqxw::MB_ICONWARNING);
}

void ConfigShowErrorBox(unsigned code, unsigned string_id, const char *argument) {
    if (config_boxes_quiet.load()) return;
    ShowErrorMessage(code, string_id, argument);
}
