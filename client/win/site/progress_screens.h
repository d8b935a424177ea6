// CSiteProgressScreens: the wait dialog's operations on the user screens: their names, uploads and
// commands. A handle on the dialog (CSiteProgress::Screens()): each runs one operation of the
// client library on the dialog's site behind the dialog.
#pragma once

#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

#include "client/commands.h"
#include "client/site_data.h"
#include "common/cfg.h"
#include "common/log_reader.h"

class CSiteProgress;

class CSiteProgressScreens {
  public:
    explicit CSiteProgressScreens(CSiteProgress &progress) : progress_(progress) {}

    int SetScreenName(const char *name);
    int UploadFiles(const char *name, const QStringList &ids, cfg_node_t *tree);
    int ScreenCommand(const char *name, uint8_t folder);
    int RunScreenCommand(const char *name, uint8_t folder, const char *local_path);

  private:
    CSiteProgress &progress_;
};
