// The wait dialog's operations on the reports and notes: report sheets and their PDF, notes and
// their record definitions (progress_reports.h).
#include "site/progress_reports.h"

#include <cstdlib>

#include "client/commands.h"
#include "client/site.h"
#include "site/progress_dialog.h"

int CSiteProgressReports::GetReport(const char *sheet, int fd) {
    return progress_.run_call(true, [&](vqxc::site *s, const vqxs_host_sink_t *p) {
        return vqxc_cmd_make_report(s->channel(), p, sheet, fd);
    });
}

int CSiteProgressReports::GetSheetReport(uint32_t id, cfg_node_t *tree) {
    return progress_.run_call(true, [&](vqxc::site *s, const vqxs_host_sink_t *p) {
        return vqxc_cmd_get_sheet_report(s->channel(), p, id, tree);
    });
}

int CSiteProgressReports::GetFile(uint32_t id, const char *table, cfg_node_t *tree) {
    return progress_.run_call(true, [&](vqxc::site *s, const vqxs_host_sink_t *p) {
        return vqxc_cmd_download_file(s->channel(), p, id, table, tree);
    });
}

int CSiteProgressReports::DeleteNote(uint32_t id) {
    return progress_.run_call(true, [&](vqxc::site *s, const vqxs_host_sink_t *p) {
        return vqxc_cmd_delete_definition(s->channel(), p, VQXC_CMD_DELETE_NOTE, id);
    });
}

int CSiteProgressReports::DeleteNoteRecordDef(const char *name) {
    return progress_.run_call(true, [&](vqxc::site *s, const vqxs_host_sink_t *p) {
        return vqxc_cmd_delete_note_record_def(s->channel(), p, name);
    });
}

int CSiteProgressReports::DeleteSheet(uint32_t id) {
    return progress_.run_call(true, [&](vqxc::site *s, const vqxs_host_sink_t *p) {
        return vqxc_cmd_delete_definition(s->channel(), p, VQXC_CMD_DELETE_SHEET, id);
    });
}

int CSiteProgressReports::SetNote(const char *text) {
    return progress_.run_call(true, [&](vqxc::site *s, const vqxs_host_sink_t *p) {
        return vqxc_cmd_set_definition(s->channel(), p, VQXC_CMD_SET_NOTE, text);
    });
}

int CSiteProgressReports::SetNoteRecordDef(const char *text) {
    return progress_.run_call(true, [&](vqxc::site *s, const vqxs_host_sink_t *p) {
        return vqxc_cmd_set_definition(s->channel(), p, VQXC_CMD_SET_NOTE_RECORD_DEF, text);
    });
}

int CSiteProgressReports::SetSheet(const char *text) {
    return progress_.run_call(true, [&](vqxc::site *s, const vqxs_host_sink_t *p) {
        return vqxc_cmd_set_definition(s->channel(), p, VQXC_CMD_SET_SHEET, text);
    });
}
