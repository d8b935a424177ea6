// CSiteProgressReports: the wait dialog's operations on the reports and notes: report sheets and
// their PDF, notes and their record definitions. A handle on the dialog (CSiteProgress::Reports()):
// each runs one operation of the client library on the dialog's site behind the dialog.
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

class CSiteProgressReports {
  public:
    explicit CSiteProgressReports(CSiteProgress &progress) : progress_(progress) {}

    int GetReport(const char *sheet, int fd);
    int GetSheetReport(uint32_t id, cfg_node_t *tree);
    int GetFile(uint32_t id, const char *table, cfg_node_t *tree);
    int DeleteNote(uint32_t id);
    int DeleteNoteRecordDef(const char *name);
    int DeleteSheet(uint32_t id);
    int SetNote(const char *text);
    int SetNoteRecordDef(const char *text);
    int SetSheet(const char *text);

  private:
    CSiteProgress &progress_;
};
