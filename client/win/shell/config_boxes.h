// The windows' side of the configuration file's boxes (ConfigShowWarningBox,
// ConfigShowErrorBox of shell/config_tree.h) and of the warnings' texts.
#pragma once

#include <functional>
#include <string>

// One box as it would be shown: the error box carries the code.
struct ConfigBoxCall {
    bool error;
    unsigned code;
    unsigned stringId;
    std::string text; // the message with its argument
};

// Tests: every box goes to recorder instead of the screen (an empty function restores).
void ConfigBoxesSetRecorder(std::function<void(const ConfigBoxCall &)> recorder);
