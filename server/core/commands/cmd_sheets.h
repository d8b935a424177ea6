// Handlers of the report-sheet, note and alarm-test commands. Report sheets (PDF report
// layouts), notes and note record definitions live in the main configuration under "sheet",
// "note" and "note_record_def"; clients store (52, 58, 60) and delete (53, 59, 61) them and
// read a sheet back (55). Operators ask for an output test of an alarm action by name (16, 24,
// 33, 39, 46, 63); the alarm manager runs it at its next evaluation.
//
// Rendering a sheet to PDF (51), the default sheet of a device (55 with a device number) and
// the sheet of an info pack (56) go to the report sheets (alarms/sheet.h) with the caller's
// view of the stored tables: 51 renders only a sheet whose every variable ("var_name",
// "graph_var_name") the caller may see (else 0x30000002 naming the first refused one, nothing
// rendered), into a new temporary file "vqx_report" (unique name, mode 0600) that is deleted
// after its bytes went into the answer and after any failure; the ready-made sheets of 55 and
// 56 leave out the tables the caller may not see, and 56 refuses an info-pack table the caller
// may not see with 0x30000002.
//
// Definitions in a request are a configuration text: the request's bytes from the cursor, up to
// the first NUL. A sheet or note whose "id" is the section's "new" value (65536 for sheets, 0
// for notes, also when the key is missing) gets a fresh id: the current time in seconds,
// lowered by one while another item of the section has it. An item with the same key replaces
// the stored one. Every change backs up the configuration files first (vqxs_config_backup).
//
// Locks: the handlers run under the shared server lock the dispatcher took. Definitions are
// read and changed only under the configuration mutex (the fresh-id search too, so two
// clients storing at once get different ids); the alarm tests only under the alarm manager's
// lock. Neither is taken inside the other.
#pragma once

#include <cstdint>
#include <string>

#include "alarms/sheet.h"
#include "common/pbuf.h"
#include "core/dispatch.h"

namespace vqxs {
class config;
class alarm_manager;
} // namespace vqxs
struct vqxs_users_t;
struct cfg_node_t;

// The sections of the stored definitions.
enum {
    VQXS_DEF_SHEET = 0,       // "sheet", keyed by "id"
    VQXS_DEF_NOTE = 1,        // "note", keyed by "id"
    VQXS_DEF_NOTE_RECORD = 2, // "note_record_def", keyed by "name"
};

// The "new" ids of sheets and notes (also the value of a missing "id").
#define VQXS_SHEET_ID_NEW VQXS_SHEET_NEW_ID
#define VQXS_NOTE_ID_NEW VQX_NOTE_NEW_ID
// Numbers below this one asked of command 55 are device numbers (the device's default sheet).
#define VQXS_SHEET_STORED_FIRST VQXS_SHEET_STORED_FIRST_ID
// The name of a new empty sheet.
#define VQXS_SHEET_DEFAULT_NAME VQXS_SHEET_NEW_NAME
// Longest note record definition name command 61 reads, and table name command 56 reads.
#define VQXS_NOTE_RECORD_NAME_MAX 127
#define VQXS_SHEET_TABLE_NAME_MAX 80

// Dispatcher rows; the rows of several commands tell them apart by the call's number.
int vqxs_cmd_alarm_test(const vqxs_dispatch_ctx_t *ctx);        // 16, 24, 33, 39, 46, 63
int vqxs_cmd_sheet_pdf(const vqxs_dispatch_ctx_t *ctx);         // 51
int vqxs_cmd_definition_store(const vqxs_dispatch_ctx_t *ctx);  // 52, 58, 60
int vqxs_cmd_definition_delete(const vqxs_dispatch_ctx_t *ctx); // 53, 59
int vqxs_cmd_sheet_get(const vqxs_dispatch_ctx_t *ctx);         // 55
int vqxs_cmd_sheet_info_pack(const vqxs_dispatch_ctx_t *ctx);   // 56
int vqxs_cmd_note_def_delete(const vqxs_dispatch_ctx_t *ctx);   // 61

// An alarm test request of source kind (VQXS_ALARM_SOURCE_*): the sized name record, or with
// with_flag the sized name-and-flag record (the flag marks every action of the name). A
// record whose size does not match answers 0x30000002 (reported). The database kind also asks
// for a database check now. A name no action has answers 0. user: who asked (NULL: nobody).
int vqxs_alarm_test_request(vqxs::alarm_manager *manager, int kind, pbuf_t *request, bool with_flag,
                            const char *user);

// Stores the last item of the section in the configuration text (see above); *key receives
// the key it was stored under (the id in decimal, or the name; may be NULL). 0 or a status. A
// text without an item, or a note record definition without a name, answers 0x30000002; a
// text that does not parse is thrown with the parser's code, as are failures of the
// configuration mutex and of its write.
int vqxs_definition_store(vqxs::config *cfg, int section, const char *text,
                          std::string *key = nullptr);
// The merge of vqxs_definition_store on a tree whose lock the caller holds: request is the
// parsed text, now the time fresh ids count down from. 0 or a status (reported); a failing
// copy leaves no part of the item behind.
int vqxs_definition_merge(cfg_node_t *tree, int section, const cfg_node_t *request, uint32_t now,
                          std::string *key = nullptr);

// Deletes the first item of the section with that key: id for sheets and notes (a missing
// "id" reads as the section's "new" value), name for note record definitions. A missing item
// is not an error. 0 or a status; mutex failures are thrown.
int vqxs_definition_delete(vqxs::config *cfg, int section, uint32_t id, const char *name);

// Command 55's tree for number: a new empty sheet for 65536 (vqxs_sheet_create_default), a
// copy of the stored sheet of that id from 65535 up (empty when none has it), and below it the
// default sheet of that device (vqxs_sheet_create_for_device with work) when login may see the
// device (empty when not). Its text form goes to *text. 0 or a status.
int vqxs_sheet_definition(vqxs::config *cfg, vqxs_sheet_t *work, vqxs_users_t *users,
                          const char *login, uint32_t number, std::string *text);
