// CSiteProgressConfig: the wait dialog's operations on the server configuration, its users and
// sessions, its lists and messages. A handle on the dialog (CSiteProgress::Config()): each runs one
// operation of the client library on the dialog's site behind the dialog.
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

class CSiteProgressConfig {
  public:
    explicit CSiteProgressConfig(CSiteProgress &progress) : progress_(progress) {}

    int ChangePassword(const char *login, const char *password, bool *reused);
    int GetSessions(std::vector<vqxc_session_entry_t> *out);
    int DisconnectUsers();
    int DisconnectSession();
    int DisconnectUsersNow();
    int GetList(uint8_t kind, uint32_t parameter, const char *argument, std::string *text,
                bool show_cancel);
    int GetCalibrationLists(std::vector<vqxc_calibration_cert_t> *certificates,
                            std::vector<vqxc_calibration_in_use_t> *in_use);
    int GetSessionCount(uint16_t *count);
    int GetConfig(cfg_node_t *tree, bool by_caller);
    int GetMessages(int32_t level, int32_t start, bool since_start, log_list_t *out);
    int ClearMessages();
    int SetConfig(const cfg_node_t *config, bool restart);
    int SetPassword(const char *login, const char *password);

  private:
    CSiteProgress &progress_;
};
