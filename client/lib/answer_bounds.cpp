#include "client/answer_bounds.h"

#include <array>

#include "client/server_channel.h"
#include "common/pbuf.h"
#include "records/command_records.h"

namespace {

// The encoded size of an answer of codec C, whose records all have the same size.
template <class C> uint32_t clbound_fixed() {
    typename C::record rec{};
    pbuf_t pb;
    pbuf_init(&pb);
    uint32_t size = vqx_record_encode<C>(&pb, &rec) == 0 ? pb.length : VQXC_REPLY_MAX;
    pbuf_free(&pb);
    return size;
}

struct clbound_row {
    const vqx_command_record_t *command;
    uint32_t bound;
};

// Every command the client sends whose answer has a bound below the general cap.
std::array<uint32_t, 256> clbound_table() {
    std::array<uint32_t, 256> t;
    t.fill(VQXC_REPLY_MAX);
    // Commands whose record names no answer and whose answer no module of its own writes: the
    // server's final packet is empty.
    const vqx_command_record_t *const empty[] = {
        &vqx_cmd_end_session,       &vqx_cmd_config_write,   &vqx_cmd_device_alarm_test,
        &vqx_cmd_set_variable,      &vqx_cmd_messages_clear, &vqx_cmd_var_alarm_test,
        &vqx_cmd_cache_delete,      &vqx_cmd_odbc_test,      &vqx_cmd_alarm_delete,
        &vqx_cmd_alarm_postpone,    &vqx_cmd_db_alarm_test,  &vqx_cmd_alarm_terminate,
        &vqx_cmd_lease_take_long,   &vqx_cmd_lease_release,  &vqx_cmd_general_alarm_test,
        &vqx_cmd_db_copy,           &vqx_cmd_password_set,   &vqx_cmd_cache_write,
        &vqx_cmd_report_alarm_test, &vqx_cmd_sheet_store,    &vqx_cmd_sheet_delete,
        &vqx_cmd_note_store,        &vqx_cmd_note_delete,    &vqx_cmd_note_def_store,
        &vqx_cmd_note_def_delete,   &vqx_cmd_log_alarm_test, &vqx_cmd_lease_take_short,
        &vqx_cmd_watering_group,    &vqx_cmd_screen_save,    &vqx_cmd_screen_delete,
        &vqx_cmd_file_write,        &vqx_cmd_file_delete,
    };
    for (const vqx_command_record_t *c : empty)
        t[c->command] = 0;
    const clbound_row rows[] = {
        {&vqx_cmd_identity, VQXC_REPLY_TEXT_MAX},
        {&vqx_cmd_login, clbound_fixed<vqx_login_answer>()},
        {&vqx_cmd_db_path, VQXC_REPLY_TEXT_MAX},
        // The file's size and one chunk.
        {&vqx_cmd_file_read, 4 + VQX_FILE_CHUNK_SIZE},
        {&vqx_cmd_client_count, clbound_fixed<vqx_client_count_answer>()},
        {&vqx_cmd_password_check, clbound_fixed<vqx_password_check_answer>()},
        {&vqx_cmd_data_dir_test, clbound_fixed<vqx_dir_test_answer>()},
        {&vqx_cmd_device_counts, clbound_fixed<vqx_device_counts_answer>()},
        {&vqx_cmd_cache_check, clbound_fixed<vqx_cache_file_info_answer>()},
    };
    for (const clbound_row &r : rows)
        t[r.command->command] = r.bound;
    return t;
}

} // namespace

uint32_t vqxc_answer_bound(uint32_t command) {
    static const std::array<uint32_t, 256> table = clbound_table();
    return command < table.size() ? table[command] : VQXC_REPLY_MAX;
}
