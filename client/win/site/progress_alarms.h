// CSiteProgressAlarms: the wait dialog's operations on the operations on the active alarms. A
// handle on the dialog (CSiteProgress::Alarms()): each runs one operation of the client library on
// the dialog's site behind the dialog.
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

class CSiteProgressAlarms {
  public:
    explicit CSiteProgressAlarms(CSiteProgress &progress) : progress_(progress) {}

    int AlarmDisable(const char *comment, const std::vector<uint32_t> &alarms);
    int AlarmDefer(uint32_t alarm, uint32_t seconds, const char *comment);
    int AlarmRemove(const char *comment, const std::vector<uint32_t> &alarms);

  private:
    CSiteProgress &progress_;
};
