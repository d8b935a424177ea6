// The client's command senders: one function per server command the client uses (apart from
// the device calls of client/device.h and the periodic site-data exchanges). Each checks the
// channel's rights byte locally against the bit of the command's record (a refusal sends
// nothing; three senders ask for a stricter bit of their own), reports its progress code to the
// host, encodes the request with the command's codec (records/command_records.h, the one the
// engine's handler reads), calls through the site's channel, decodes the answer with its codec
// and copies what it hands back before the answer is released. Every failure is also recorded
// in the thread's last-error record.
//
// Ownership: results are the caller's (std containers, or malloc'ed where noted). The host
// sink may be NULL.
// Locks: the channel's; none of their own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "client/server_channel.h"
#include "common/cfg.h"
#include "common/log_reader.h"
#include "records/cache_request.h"
#include "records/calibration_lists.h"
#include "records/command_records.h"

// Rights bits of the channel's rights byte (a command's own bit comes from its record).
#define VQXC_RIGHT_READ VQX_RIGHT_READ
#define VQXC_RIGHT_OPERATE VQX_RIGHT_OPERATE
#define VQXC_RIGHT_SERVICE VQX_RIGHT_SERVICE
#define VQXC_RIGHT_ADMIN VQX_RIGHT_ADMIN

// Progress codes reported (kind 1) before a command is sent.
#define VQXC_REPORT_GET_CONFIG 1011
#define VQXC_REPORT_SET_CONFIG 1012
#define VQXC_REPORT_DOWNLOAD 1013
#define VQXC_REPORT_GET_LIST 1020
#define VQXC_REPORT_CACHE_COUNT 1022
// Kind 2, before each batch of a cache update: one byte, the percentage of ranges done.
#define VQXC_REPORT_CACHE_BATCH 1032
#define VQXC_REPORT_SESSIONS 1025
#define VQXC_REPORT_MESSAGES 1027
#define VQXC_REPORT_CLEAR_MESSAGES 1028
#define VQXC_REPORT_FILE 1026
#define VQXC_REPORT_SCREEN_FILE 1031

// The numbers of the commands a caller picks for the senders that serve several: the alarm
// tests, the definition stores and deletions.
#define VQXC_CMD_TEST_ALARM_DEVICE (vqx_cmd_device_alarm_test.command)
#define VQXC_CMD_TEST_ALARM_VAR (vqx_cmd_var_alarm_test.command)
#define VQXC_CMD_TEST_ALARM_DB (vqx_cmd_db_alarm_test.command)
#define VQXC_CMD_TEST_ALARM_PERIODICAL_REPORT (vqx_cmd_report_alarm_test.command)
#define VQXC_CMD_TEST_ALARM_LOG (vqx_cmd_log_alarm_test.command)
#define VQXC_CMD_SET_SHEET (vqx_cmd_sheet_store.command)
#define VQXC_CMD_SET_NOTE (vqx_cmd_note_store.command)
#define VQXC_CMD_SET_NOTE_RECORD_DEF (vqx_cmd_note_def_store.command)
#define VQXC_CMD_DELETE_SHEET (vqx_cmd_sheet_delete.command)
#define VQXC_CMD_DELETE_NOTE (vqx_cmd_note_delete.command)

// Sizes of the command records (records/command_records.h).
#define VQXC_TABLE_NAME_MAX VQX_CMD_TABLE_NAME_SIZE // table names are cut to 80 characters
#define VQXC_FILE_NAME_MAX 260
#define VQXC_VARIABLE_VALUE_SIZE VQX_VARIABLE_VALUE_SIZE
#define VQXC_TEST_FOLDER_SIZE VQX_DIR_TEST_SIZE
#define VQXC_ENTITY_RECORD_SIZE VQX_PACK_RECORD_SIZE
#define VQXC_INFO_PACK_RECORD_SIZE VQX_INFO_PACK_RECORD_SIZE
#define VQXC_INFO_PACK_FILTER_SIZE VQX_INFO_PACK_FILTER_SIZE
#define VQXC_NOTE_RECORD_SIZE VQX_NOTE_RECORD_SIZE
#define VQXC_NOTE_INFO_RECORD_SIZE VQX_NOTE_INFO_RECORD_SIZE
#define VQXC_DEVICE_SN_RECORD_SIZE VQX_DEVICE_SN_RECORD_SIZE
#define VQXC_TABLE_INFO_SIZE VQX_CACHE_FILE_INFO_SIZE
#define VQXC_FILE_CHUNK VQX_FILE_CHUNK_SIZE // bytes per chunk of commands 20 and 71

// One connected client of command 13.
typedef vqx_session_entry_t vqxc_session_entry_t;

// One entry of command 19: 268 bytes {size, name}.
typedef struct vqxc_archive_file_t {
    uint32_t size;
    char name[VQXC_FILE_NAME_MAX + 4];
} vqxc_archive_file_t;

// The configuration text parsed into *tree (which the caller has initialised). by_caller: the
// administer bit is required (none during the site's start).
int vqxc_cmd_get_config(vqxc_server_t *ch, const vqxs_host_sink_t *host, cfg_node_t *tree,
                        bool by_caller);
int vqxc_cmd_set_config(vqxc_server_t *ch, const vqxs_host_sink_t *host, uint8_t mode,
                        const char *text);
// Appends to *out.
int vqxc_cmd_get_sessions(vqxc_server_t *ch, const vqxs_host_sink_t *host,
                          std::vector<vqxc_session_entry_t> *out);
// Commands 16, 24, 33, 46 and 63: the alarm name as a counted block.
int vqxc_cmd_test_alarm(vqxc_server_t *ch, const vqxs_host_sink_t *host, uint32_t command,
                        const char *alarm_name);
int vqxc_cmd_test_alarm_list(vqxc_server_t *ch, const vqxs_host_sink_t *host,
                             const char *alarm_name, bool flag);
// *text: malloc'ed copy of the answer, NULL when the answer is empty.
int vqxc_cmd_get_list(vqxc_server_t *ch, const vqxs_host_sink_t *host, uint8_t kind,
                      uint32_t parameter, const char *argument, char **text);
// Entries up to the first whose size is 0.
int vqxc_cmd_list_archive_files(vqxc_server_t *ch, const vqxs_host_sink_t *host,
                                std::vector<vqxc_archive_file_t> *out);
int vqxc_cmd_set_variable(vqxc_server_t *ch, const vqxs_host_sink_t *host, const char *name,
                          const uint8_t value[VQXC_VARIABLE_VALUE_SIZE], bool flag);
// The server's log lines at or above level since start (or since the engine's start); the list
// is the caller's (log_list_init before, log_list_free after).
int vqxc_cmd_get_messages(vqxc_server_t *ch, const vqxs_host_sink_t *host, int32_t level,
                          int32_t start, bool since_start, log_list_t *out);
int vqxc_cmd_clear_messages(vqxc_server_t *ch, const vqxs_host_sink_t *host);
// Pairs {data source name, description}.
int vqxc_cmd_get_odbc_info(vqxc_server_t *ch, const vqxs_host_sink_t *host,
                           std::vector<std::pair<std::string, std::string>> *out);
// 30 and 34: comment and active-alarm identifiers; 31: identifier, seconds, comment.
int vqxc_cmd_alarm_remove(vqxc_server_t *ch, const vqxs_host_sink_t *host, const char *comment,
                          const std::vector<uint32_t> &alarms);
int vqxc_cmd_alarm_disable(vqxc_server_t *ch, const vqxs_host_sink_t *host, const char *comment,
                           const std::vector<uint32_t> &alarms);
int vqxc_cmd_alarm_defer(vqxc_server_t *ch, const vqxs_host_sink_t *host, uint32_t alarm,
                         uint32_t seconds, const char *comment);
int vqxc_cmd_get_session_count(vqxc_server_t *ch, const vqxs_host_sink_t *host, uint16_t *count);
int vqxc_cmd_disconnect_users(vqxc_server_t *ch, const vqxs_host_sink_t *host);
int vqxc_cmd_disconnect_session(vqxc_server_t *ch, const vqxs_host_sink_t *host);
// Takes the short lease, then asks the session count every 500 ms (sys_sleep), at most 6
// times, until at most one client is connected.
int vqxc_cmd_disconnect_users_now(vqxc_server_t *ch, const vqxs_host_sink_t *host);
// *reused: the server already holds this password for the login.
int vqxc_cmd_change_password(vqxc_server_t *ch, const vqxs_host_sink_t *host, const char *login,
                             const char *password, bool *reused);
int vqxc_cmd_set_password(vqxc_server_t *ch, const vqxs_host_sink_t *host, const char *login,
                          const char *password);
int vqxc_cmd_test_folder(vqxc_server_t *ch, const vqxs_host_sink_t *host,
                         uint8_t result[VQXC_TEST_FOLDER_SIZE]);
// 52, 58, 60: the definition as configuration text.
int vqxc_cmd_set_definition(vqxc_server_t *ch, const vqxs_host_sink_t *host, uint32_t command,
                            const char *text);
// 53, 59: by identifier.
int vqxc_cmd_delete_definition(vqxc_server_t *ch, const vqxs_host_sink_t *host, uint32_t command,
                               uint32_t id);
int vqxc_cmd_delete_note_record_def(vqxc_server_t *ch, const vqxs_host_sink_t *host,
                                    const char *name);
int vqxc_cmd_list_images(vqxc_server_t *ch, const vqxs_host_sink_t *host,
                         std::vector<std::string> *out);
int vqxc_cmd_get_sheet_report(vqxc_server_t *ch, const vqxs_host_sink_t *host, uint32_t id,
                              cfg_node_t *tree);
int vqxc_cmd_set_screen_name(vqxc_server_t *ch, const vqxs_host_sink_t *host, const char *name);
int vqxc_cmd_screen_command(vqxc_server_t *ch, const vqxs_host_sink_t *host, const char *name,
                            uint8_t folder);

// Command 20: the file name of the folder kind (0 archive, 1 camera, 2 screens) written to fd
// chunk by chunk; after each chunk a kind-2 report with the percentage (an answer of
// VQXC_ANSWER_NO cancels: 0x30000017).
int vqxc_cmd_read_file(vqxc_server_t *ch, const vqxs_host_sink_t *host, const char *name,
                       uint8_t folder, int fd);
// Command 71: the local file at local_path uploaded as name into the server's folder kind.
int vqxc_cmd_screen_transfer(vqxc_server_t *ch, const vqxs_host_sink_t *host, const char *name,
                             uint8_t folder, const char *local_path);
// Command 28: data source, user, password, database, workstation id, table prefix.
int vqxc_cmd_test_odbc(vqxc_server_t *ch, const vqxs_host_sink_t *host,
                       const char *const settings[6]);
// Command 40: the server's diagnostic archive written to fd (see vqxc_server_call_to_file:
// after a failure the file is incomplete and the caller discards it).
int vqxc_cmd_get_diagnostic_files(vqxc_server_t *ch, const vqxs_host_sink_t *host, int fd);
// Command 41: a copy of the database under target in the server's archive folder.
int vqxc_cmd_backup_database(vqxc_server_t *ch, const vqxs_host_sink_t *host, const char *target);
// Command 51: the sheet definition text; the report file's bytes written to fd (as for 40).
int vqxc_cmd_make_report(vqxc_server_t *ch, const vqxs_host_sink_t *host, const char *sheet,
                         int fd);
// Command 56: the sheet of info pack id for table, parsed into tree.
int vqxc_cmd_download_file(vqxc_server_t *ch, const vqxs_host_sink_t *host, uint32_t id,
                           const char *table, cfg_node_t *tree);
// Command 69: the collective screen name, its user ids and its configuration tree.
int vqxc_cmd_upload_screens(vqxc_server_t *ch, const vqxs_host_sink_t *host, const char *name,
                            const std::vector<std::string> &ids, cfg_node_t *tree);

// One table of command 25: its type byte and name.
typedef struct vqxc_table_ref_t {
    uint8_t type;
    std::string name;
} vqxc_table_ref_t;

// The records of a cache query: count records of record_size bytes each in records (a shorter
// record of the answer is padded with zeros), and the query's uint32 values.
typedef struct vqxc_cache_result_t {
    uint32_t record_size = 0;
    uint32_t count = 0;
    std::vector<uint8_t> records;
    std::vector<uint32_t> values;
} vqxc_cache_result_t;

// Command 25: the data of the tables between from and to deleted on the server.
int vqxc_cmd_delete_data(vqxc_server_t *ch, const vqxs_host_sink_t *host, int32_t from,
                         int32_t to, const std::vector<vqxc_table_ref_t> &tables);
// Command 44: records of record_size bytes each (records holds count * record_size bytes)
// appended (append), deleted (remove) or updated (neither) in the table.
int vqxc_cmd_add_record(vqxc_server_t *ch, const vqxs_host_sink_t *host, uint32_t type,
                        const char *table, bool append, bool remove, uint32_t record_size,
                        const void *records, uint32_t count);
// Commands 47 to 73, the cache queries (background priority). Results are appended to *out.
int vqxc_cmd_get_cache_info_entity(vqxc_server_t *ch, const vqxs_host_sink_t *host,
                                   const char *table, uint32_t id, const char *key,
                                   vqxc_cache_result_t *out);
// filters: count blocks of 321 bytes. *more: the server has more records than it sent.
int vqxc_cmd_get_cache_info_pack(vqxc_server_t *ch, const vqxs_host_sink_t *host,
                                 const char *table, uint32_t id, int32_t from, int32_t to,
                                 const void *filters, uint32_t filter_count, bool *more,
                                 vqxc_cache_result_t *out);
// *complete: the server sent every matching record.
int vqxc_cmd_get_cache_note(vqxc_server_t *ch, const vqxs_host_sink_t *host, const char *table,
                            uint32_t id, const char *key, bool *complete,
                            vqxc_cache_result_t *out);
int vqxc_cmd_get_cache_note_by_time(vqxc_server_t *ch, const vqxs_host_sink_t *host,
                                    const char *table, int32_t from, int32_t to,
                                    vqxc_cache_result_t *out);
int vqxc_cmd_get_cache_note_info_by_time(vqxc_server_t *ch, const vqxs_host_sink_t *host,
                                         const char *table, int32_t from, int32_t to,
                                         vqxc_cache_result_t *out);
int vqxc_cmd_get_device_sn_list(vqxc_server_t *ch, const vqxs_host_sink_t *host,
                                const char *prefix, vqxc_cache_result_t *out);
// *info is cleared first.
int vqxc_cmd_get_cache_table_info(vqxc_server_t *ch, const vqxs_host_sink_t *host,
                                  uint8_t info[VQXC_TABLE_INFO_SIZE]);

// Command 45: the calibration certificates and the devices measuring with calibrated inputs
// (the shared record of records/calibration_lists.h).
typedef vqx_calibration_cert_t vqxc_calibration_cert_t;
typedef vqx_calibration_in_use_t vqxc_calibration_in_use_t;
// Both lists replace *certificates and *in_use.
int vqxc_cmd_calibration(vqxc_server_t *ch, const vqxs_host_sink_t *host,
                         std::vector<vqxc_calibration_cert_t> *certificates,
                         std::vector<vqxc_calibration_in_use_t> *in_use);

// Command 68: the watering group's sub-commands in order (each a code byte, the plan entry with
// codes 1..3), ended by the request's 0 byte.
int vqxc_cmd_watering(vqxc_server_t *ch, const vqxs_host_sink_t *host,
                      const std::vector<vqx_water_command_t> &commands);

// Command 15 for one table: its records between from and to (record_size bytes each, as the
// table type has them) and the day values, appended to *out. Tables of type 12 (the information
// table) are never asked for (0 at once).
int vqxc_cmd_get_cache_data(vqxc_server_t *ch, const vqxs_host_sink_t *host, int32_t type,
                            const char *table, int32_t from, int32_t to, uint32_t record_size,
                            vqxc_cache_result_t *out);
// Command 15 for several tables in one call (the batches of a cache update), at background
// priority: take reads the answer from its start (one records-and-values part per table, in
// the order asked) and its result is returned.
int vqxc_cmd_get_cache_batch(vqxc_server_t *ch, const vqxs_host_sink_t *host,
                             const std::vector<vqx_cache_table_request_t> &tables,
                             const std::function<int(pbuf_t *answer)> &take);
// Command 36: the server's record count of each requested table, in order, into *counts.
int vqxc_cmd_get_cache_size(vqxc_server_t *ch, const vqxs_host_sink_t *host,
                            const std::vector<vqx_cache_table_request_t> &tables,
                            std::vector<uint32_t> *counts);
