// The command senders. Each request and answer goes through its command's codec
// (records/command_records.h), the one the engine's handler uses; the command's number and
// rights bit come from its record.
#include "client/commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "client/last_error.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "db/table_types.h"
#include "db/vqxdb.h"

namespace {

// A reply released through the channel (the engine's free in process) when it leaves scope.
struct clcmd_reply {
    // Kept because the buffer has to go back through the channel that filled it. The destructor
    // does this on each way out, so the senders below can return early without releasing anything
    // themselves.
    vqxc_server_t *ch;
    pbuf_t pb{};
    explicit clcmd_reply(vqxc_server_t *c) : ch(c) { pbuf_init(&pb); }
    ~clcmd_reply() { vqxc_server_free_reply(ch, &pb); }
    clcmd_reply(const clcmd_reply &) = delete;
    clcmd_reply &operator=(const clcmd_reply &) = delete;
};

// A request buffer owned by this side, so plain pbuf_free releases it, unlike the memory of
// clcmd_reply, which belongs to the channel. Copying is deleted in both, since two copies would
// release one buffer twice.
struct clcmd_request {
    pbuf_t pb{};
    clcmd_request() { pbuf_init(&pb); }
    ~clcmd_request() { pbuf_free(&pb); }
    clcmd_request(const clcmd_request &) = delete;
    clcmd_request &operator=(const clcmd_request &) = delete;
};

// The command's number goes into the error text, so that a malformed answer can be traced to the
// command that brought it.
int clcmd_bad_answer(const vqx_command_record_t &cmd) {
    return vqxc_error(VQXC_E_INVALID_DATA, SYS_E_INTERNAL, "command %u: invalid answer",
                      cmd.command);
}

// rc, the failure code of the encoder or of a list, is kept as the detail under the general
// VQXC_E_SYSTEM. The senders return this before anything has been sent.
int clcmd_encode_failed(int rc) {
    return vqxc_error(VQXC_E_SYSTEM, rc, "cannot create the request");
}

int clcmd_no_memory() {
    return vqxc_error(VQXC_E_COPY_MEMORY, VQXC_E_LIST_MEMORY, "no memory");
}

int clcmd_no_channel() {
    return vqxc_error(VQXC_E_SYSTEM, SYS_ERROR_INVALID_PARAMETER, "no channel");
}

int clcmd_bad_argument(const char *what) {
    return vqxc_error(VQXC_E_SYSTEM, SYS_ERROR_INVALID_PARAMETER, "%s", what);
}

// The common sender: progress report, local rights check, the call. right is the command's
// bit from its record unless the client asks for a stricter one (clcmd_send_as).
int clcmd_send_as(vqxc_server_t *ch, const vqxs_host_sink_t *host, const vqx_command_record_t &cmd,
                  uint8_t right, int priority, int progress, pbuf_t *request, pbuf_t *reply) {
    // The channel is tested first because its rights are read below. The progress report comes
    // before the rights check, so a host sees it even for a command that is then denied.
    if (ch == nullptr) return clcmd_no_channel();
    if (progress != 0 && host != nullptr && host->callback != nullptr)
        host->callback(host->user_data, VQXC_HOST_INFO, progress, 0, nullptr);
    // A right of 0 skips the local check. With several bits in right, holding one of them is
    // enough: channel rights 4 pass for right 6, channel rights 1 do not.
    if (right != 0 && (ch->rights & right) == 0) return vqxc_error_access_denied();
    // The request was just written, so its position is set back to the start before the channel
    // takes it.
    if (request != nullptr) pbuf_rewind(request);
    return vqxc_server_call(ch, host, cmd.command, request, reply, priority);
}

int clcmd_send(vqxc_server_t *ch, const vqxs_host_sink_t *host, const vqx_command_record_t &cmd,
               int priority, int progress, pbuf_t *request, pbuf_t *reply) {
    return clcmd_send_as(ch, host, cmd, cmd.rights, priority, progress, request, reply);
}

// A text cut to capacity - 1 characters.
std::string clcmd_cut(const char *text, size_t capacity) {
    // capacity counts the NUL and must be at least 1, since 0 would wrap around in capacity - 1.
    // strnlen stops at that limit and does not scan a long text to its end. With capacity 8,
    // "temperature" gives "tempera"; NULL gives an empty string.
    if (text == nullptr) return {};
    return std::string(text, strnlen(text, capacity - 1));
}

// Copies text cut to the buffer's capacity - 1 characters.
template <size_t N> void clcmd_copy(char (&buf)[N], const char *text) {
    // The cut leaves at most N - 1 characters, so the size + 1 bytes copied below include the NUL
    // and never pass the end of buf. A NULL text stores an empty string, which lets the senders
    // hand optional names straight through.
    std::string cut = clcmd_cut(text, N);
    std::memcpy(buf, cut.c_str(), cut.size() + 1);
}

// The request record rec encoded with the codec C.
template <class C> int clcmd_encode(clcmd_request *req, typename C::record *rec) {
    int rc = vqx_record_encode<C>(&req->pb, rec);
    return rc != 0 ? clcmd_encode_failed(rc) : 0;
}

// The answer read with the codec C: a bare answer that does not read is an invalid answer of
// the command; a framed one a buffer of the wrong size (or memory).
template <class C>
int clcmd_decode(const vqx_command_record_t &cmd, pbuf_t *reply, typename C::record *rec) {
    // The framing of the codec decides how a failure is told. For a bare record each failure, even
    // a lack of memory, counts as an invalid answer; for a framed one a lack of memory is told
    // apart and the rest is a wrong buffer size.
    int rc = vqx_record_decode<C>(reply, rec);
    if (rc == 0) return 0;
    if (C::codec.framing != VQX_RECORD_FRAMED) return clcmd_bad_answer(cmd);
    if (rc == SYS_ERROR_NOT_ENOUGH_MEMORY) return clcmd_no_memory();
    return vqxc_error_buffer_size(VQXC_E_SYSTEM);
}

// A command with the request of codec C and no answer.
template <class C>
int clcmd_order(vqxc_server_t *ch, const vqxs_host_sink_t *host, const vqx_command_record_t &cmd,
                int progress, typename C::record *rec) {
    // The record is encoded before the call, so one that cannot be encoded costs no request. The
    // reply's content is not looked at, but the channel still needs a buffer to put its answer in,
    // and clcmd_reply gives that back on return.
    clcmd_request req;
    int rc = clcmd_encode<C>(&req, rec);
    if (rc != 0) return rc;
    clcmd_reply reply(ch);
    return clcmd_send(ch, host, cmd, VQXC_PRIORITY_FOREGROUND, progress, &req.pb, &reply.pb);
}

// A command with the answer of codec C (and the request of codec R unless it is NULL). The
// answer's fields read by reference point into reply, which the caller keeps while it uses them.
template <class C, class R = vqx_number_request>
int clcmd_query(vqxc_server_t *ch, const vqxs_host_sink_t *host, const vqx_command_record_t &cmd,
                uint8_t right, int priority, int progress, clcmd_reply &reply,
                typename C::record *answer, typename R::record *request = nullptr) {
    // R matters only when a request is given; its default lets callers without one leave it out,
    // and the channel then gets nullptr, not this empty buffer. right is a parameter because some
    // callers replace the record's bit. reply belongs to the caller because answer may point into
    // it.
    clcmd_request req;
    if (request != nullptr) {
        int rc = clcmd_encode<R>(&req, request);
        if (rc != 0) return rc;
    }
    int rc = clcmd_send_as(ch, host, cmd, right, priority, progress,
                           request != nullptr ? &req.pb : nullptr, &reply.pb);
    if (rc != 0) return rc;
    return clcmd_decode<C>(cmd, &reply.pb, answer);
}

// The answer of a command read with the codec C, with the reply it was read from: fields read
// by reference point into the reply, which lives as long as this.
template <class C> struct clcmd_answer {
    // The order of the two members matters: members are destroyed in reverse, so record goes
    // first, while the reply its fields may point into still exists.
    clcmd_reply reply;
    typename C::record record;
    explicit clcmd_answer(vqxc_server_t *ch) : reply(ch) {}
};

// A command asked with its record's rights bit in the foreground, with no request or the
// request of codec R.
template <class C>
int clcmd_ask(vqxc_server_t *ch, const vqxs_host_sink_t *host, const vqx_command_record_t &cmd,
              int progress, clcmd_answer<C> &a) {
    return clcmd_query<C>(ch, host, cmd, cmd.rights, VQXC_PRIORITY_FOREGROUND, progress, a.reply,
                          &a.record);
}
// C is deduced from a, but R cannot be deduced from request, so R comes first and is the one codec
// a caller has to name, as in clcmd_ask<vqx_lists_request>(...).
template <class R, class C>
int clcmd_ask(vqxc_server_t *ch, const vqxs_host_sink_t *host, const vqx_command_record_t &cmd,
              int progress, clcmd_answer<C> &a, typename R::record *request) {
    return clcmd_query<C, R>(ch, host, cmd, cmd.rights, VQXC_PRIORITY_FOREGROUND, progress, a.reply,
                             &a.record, request);
}

// An answer's configuration text parsed into tree.
int clcmd_parse_config(const vqx_config_text::record &answer, cfg_node_t *tree) {
    // The text may point into the reply, so the clcmd_answer it came from must still be alive
    // here. A parse failure keeps the parser's own code as the detail.
    int rc = cfg_parse_text(tree, answer.text);
    if (rc != 0) return vqxc_error(VQXC_E_SYSTEM, rc, "invalid configuration text");
    return 0;
}

// A command without request and answer.
int clcmd_plain(vqxc_server_t *ch, const vqxs_host_sink_t *host, const vqx_command_record_t &cmd,
                uint8_t right, int progress) {
    // The rights bit is passed in, not taken from cmd, because vqxc_cmd_clear_messages asks for a
    // stricter one than the record does. The reply only serves the call and is dropped on return.
    clcmd_reply reply(ch);
    return clcmd_send_as(ch, host, cmd, right, VQXC_PRIORITY_FOREGROUND, progress, nullptr,
                         &reply.pb);
}

// Each item of a list of items of type T, in order.
template <class T, class Fn> void clcmd_each(const list_t *items, Fn fn) {
    // The next node is looked up after fn has returned, so fn must not remove or free the item it
    // is given.
    for (list_node_t *n = list_first(items); n != nullptr; n = list_node_next(items, n))
        fn(static_cast<const T *>(list_node_data(items, n)));
}

// The record of the command numbered command among rows; NULL, reported ("command <n> <what>"),
// when it is none of them.
template <size_t N>
const vqx_command_record_t *clcmd_one_of(const vqx_command_record_t *const (&rows)[N],
                                         uint32_t command, const char *what) {
    // rows is taken by reference to the array, so its length comes from the type and a table can
    // grow without a count to keep in step.
    for (const vqx_command_record_t *r : rows)
        if (r->command == command) return r;
    vqxc_error(VQXC_E_SYSTEM, SYS_ERROR_INVALID_PARAMETER, "command %u %s", command, what);
    return nullptr;
}

// A definition command among rows, the one numbered command, with the request of codec C.
template <class C, size_t N>
int clcmd_order_one_of(vqxc_server_t *ch, const vqxs_host_sink_t *host,
                       const vqx_command_record_t *const (&rows)[N], uint32_t command,
                       const char *what, typename C::record *rec) {
    const vqx_command_record_t *cmd = clcmd_one_of(rows, command, what);
    // clcmd_one_of has already recorded the error under this same code. For a command outside rows
    // nothing is encoded or sent.
    if (cmd == nullptr) return VQXC_E_SYSTEM;
    return clcmd_order<C>(ch, host, *cmd, VQXC_REPORT_SET_CONFIG, rec);
}

} // namespace

int vqxc_cmd_get_config(vqxc_server_t *ch, const vqxs_host_sink_t *host, cfg_node_t *tree,
                        bool by_caller) {
    // The client's own rule: a caller reads the configuration with the administer bit.
    clcmd_answer<vqx_config_text> a(ch);
    // clcmd_query is called directly because clcmd_ask would use the record's own bit. With
    // by_caller false the right is 0, so the request goes out whatever bits the channel holds.
    int rc = clcmd_query<vqx_config_text>(
        ch, host, vqx_cmd_config_read, by_caller ? VQXC_RIGHT_ADMIN : 0, VQXC_PRIORITY_FOREGROUND,
        VQXC_REPORT_GET_CONFIG, a.reply, &a.record);
    if (rc != 0) return rc;
    return clcmd_parse_config(a.record, tree);
}

int vqxc_cmd_set_config(vqxc_server_t *ch, const vqxs_host_sink_t *host, uint8_t mode,
                        const char *text) {
    vqx_config_write_request_t rec;
    rec.mode = mode;
    rec.text = text;
    return clcmd_order<vqx_config_write_request>(ch, host, vqx_cmd_config_write,
                                                 VQXC_REPORT_SET_CONFIG, &rec);
}

int vqxc_cmd_get_sessions(vqxc_server_t *ch, const vqxs_host_sink_t *host,
                          std::vector<vqxc_session_entry_t> *out) {
    clcmd_answer<vqx_client_list_answer> a(ch);
    int rc = clcmd_ask(ch, host, vqx_cmd_client_list, VQXC_REPORT_SESSIONS, a);
    if (rc != 0) return rc;
    // The sessions go behind whatever out already holds, and only after the whole answer was read,
    // so a failed call leaves out unchanged.
    out->insert(out->end(), a.record.sessions.begin(), a.record.sessions.end());
    return 0;
}

int vqxc_cmd_test_alarm(vqxc_server_t *ch, const vqxs_host_sink_t *host, uint32_t command,
                        const char *alarm_name) {
    static const vqx_command_record_t *const tests[] = {
        &vqx_cmd_device_alarm_test, &vqx_cmd_var_alarm_test, &vqx_cmd_db_alarm_test,
        &vqx_cmd_log_alarm_test, &vqx_cmd_report_alarm_test};
    // The command arrives as a bare number, so it is matched against the alarm tests first. Any
    // other number is refused here and cannot be sent through this function by mistake.
    const vqx_command_record_t *cmd = clcmd_one_of(tests, command, "is no alarm test");
    if (cmd == nullptr) return VQXC_E_SYSTEM;
    vqx_alarm_test_request::record rec;
    clcmd_copy(rec.text, alarm_name);
    return clcmd_order<vqx_alarm_test_request>(ch, host, *cmd, 0, &rec);
}

int vqxc_cmd_test_alarm_list(vqxc_server_t *ch, const vqxs_host_sink_t *host,
                             const char *alarm_name, bool flag) {
    vqx_general_alarm_test_request_t rec;
    clcmd_copy(rec.name, alarm_name);
    rec.flag = flag;
    return clcmd_order<vqx_general_alarm_test_request>(ch, host, vqx_cmd_general_alarm_test, 0,
                                                       &rec);
}

int vqxc_cmd_get_list(vqxc_server_t *ch, const vqxs_host_sink_t *host, uint8_t kind,
                      uint32_t parameter, const char *argument, char **text) {
    *text = nullptr;
    // The argument goes as a text with its NUL.
    const char *arg = argument != nullptr ? argument : "";
    vqx_lists_request_t request;
    request.kind = kind;
    request.number = parameter;
    request.block = arg;
    // The size includes the NUL: "abc" goes as 4 bytes, and a missing argument as 1 byte, the NUL
    // alone.
    request.block_size = static_cast<uint32_t>(std::strlen(arg) + 1);
    clcmd_answer<vqx_lists_answer> a(ch);
    int rc = clcmd_ask<vqx_lists_request>(ch, host, vqx_cmd_server_lists, VQXC_REPORT_GET_LIST, a,
                                          &request);
    if (rc != 0) return rc;
    // An empty list is a success that leaves *text NULL, so the caller must test the pointer as
    // well as the return code.
    if (a.record.text == nullptr || a.record.length == 0) return 0;
    *text = static_cast<char *>(std::malloc(a.record.length + 1));
    // The text is copied because the reply is released on return. The copy comes from malloc, one
    // byte longer than the text for the NUL, and belongs to the caller, who releases it with free.
    if (*text == nullptr) return clcmd_no_memory();
    std::memcpy(*text, a.record.text, a.record.length);
    (*text)[a.record.length] = '\0';
    return 0;
}

int vqxc_cmd_list_archive_files(vqxc_server_t *ch, const vqxs_host_sink_t *host,
                                std::vector<vqxc_archive_file_t> *out) {
    clcmd_answer<vqx_archive_files_answer> a(ch);
    int rc = clcmd_ask(ch, host, vqx_cmd_db_files, VQXC_REPORT_DOWNLOAD, a);
    if (rc != 0) return rc;
    // The entries are collected here first and appended to out in one step at the end, so out
    // never holds part of a list.
    std::vector<vqxc_archive_file_t> got;
    for (const vqx_archive_file_t &f : a.record.files) {
        vqxc_archive_file_t item{};
        item.size = f.size;
        // The + 1 makes room for the NUL in the capacity, so up to VQXC_FILE_NAME_MAX characters
        // of the name are kept. The rest of item.name stays zero from the initialisation above.
        std::string name = clcmd_cut(f.name.c_str(), VQXC_FILE_NAME_MAX + 1);
        std::memcpy(item.name, name.c_str(), name.size() + 1);
        got.push_back(item);
    }
    out->insert(out->end(), got.begin(), got.end());
    return 0;
}

int vqxc_cmd_set_variable(vqxc_server_t *ch, const vqxs_host_sink_t *host, const char *name,
                          const uint8_t value[VQXC_VARIABLE_VALUE_SIZE], bool flag) {
    vqx_set_variable_request_t rec;
    clcmd_copy(rec.name, name);
    // value is a plain pointer despite its array form, so the caller must supply all the bytes of
    // rec.value; a shorter array would be read past its end.
    std::memcpy(rec.value, value, sizeof rec.value);
    rec.flag = flag;
    return clcmd_order<vqx_set_variable_request>(ch, host, vqx_cmd_set_variable, 0, &rec);
}

int vqxc_cmd_get_messages(vqxc_server_t *ch, const vqxs_host_sink_t *host, int32_t level,
                          int32_t start, bool since_start, log_list_t *out) {
    vqx_log_request_t request;
    request.query.level = level;
    request.query.start = start;
    request.query.since_start = since_start ? 1 : 0;
    clcmd_answer<vqx_log_answer> a(ch);
    int rc =
        clcmd_ask<vqx_log_request>(ch, host, vqx_cmd_log_read, VQXC_REPORT_MESSAGES, a, &request);
    if (rc != 0) return rc;
    // The lines are exchanged, not appended: whatever out held before ends up in the local record,
    // and out holds the lines of this answer alone.
    std::swap(*out, a.record.lines);
    return 0;
}

int vqxc_cmd_clear_messages(vqxc_server_t *ch, const vqxs_host_sink_t *host) {
    // The server serves every reader here; the service bit is the client's own rule.
    return clcmd_plain(ch, host, vqx_cmd_messages_clear, VQXC_RIGHT_SERVICE,
                       VQXC_REPORT_CLEAR_MESSAGES);
}

int vqxc_cmd_get_odbc_info(vqxc_server_t *ch, const vqxs_host_sink_t *host,
                           std::vector<std::pair<std::string, std::string>> *out) {
    clcmd_answer<vqx_odbc_sources_answer> a(ch);
    int rc = clcmd_ask(ch, host, vqx_cmd_odbc_sources, 0, a);
    if (rc != 0) return rc;
    // Both texts of a pair are copied into strings, because the list they come from belongs to the
    // answer and goes with it.
    clcmd_each<call_data_string_pair_t>(
        &a.record.sources.pairs, [out](const auto *p) { out->emplace_back(p->first, p->second); });
    return 0;
}

namespace {

// 30 and 34: the comment and the active alarms' numbers.
int clcmd_alarm_list(vqxc_server_t *ch, const vqxs_host_sink_t *host,
                     const vqx_command_record_t &cmd, const char *comment,
                     const std::vector<uint32_t> &alarms) {
    // The request's total size is a u32.
    if (alarms.size() > (UINT32_MAX - sizeof(vqx_alarm_list_request_t)) / 4)
        return clcmd_encode_failed(SYS_ERROR_INVALID_PARAMETER);
    // Each number takes 4 bytes after the fixed part. The bound above takes the fixed part off the
    // u32 limit before dividing, so the check cannot overflow as a sum or a product could.
    vqx_alarm_list_request_t rec;
    clcmd_copy(rec.comment, comment);
    rec.numbers = alarms;
    return clcmd_order<vqx_alarm_list_request>(ch, host, cmd, 0, &rec);
}

} // namespace

// Removing and disabling alarms share one request layout through clcmd_alarm_list; only the
// command differs, vqx_cmd_alarm_delete here and vqx_cmd_alarm_terminate below.
int vqxc_cmd_alarm_remove(vqxc_server_t *ch, const vqxs_host_sink_t *host, const char *comment,
                          const std::vector<uint32_t> &alarms) {
    return clcmd_alarm_list(ch, host, vqx_cmd_alarm_delete, comment, alarms);
}

int vqxc_cmd_alarm_disable(vqxc_server_t *ch, const vqxs_host_sink_t *host, const char *comment,
                           const std::vector<uint32_t> &alarms) {
    return clcmd_alarm_list(ch, host, vqx_cmd_alarm_terminate, comment, alarms);
}

int vqxc_cmd_alarm_defer(vqxc_server_t *ch, const vqxs_host_sink_t *host, uint32_t alarm,
                         uint32_t seconds, const char *comment) {
    vqx_alarm_postpone_request_t rec;
    rec.number = alarm;
    rec.seconds = seconds;
    clcmd_copy(rec.comment, comment);
    return clcmd_order<vqx_alarm_postpone_request>(ch, host, vqx_cmd_alarm_postpone, 0, &rec);
}

int vqxc_cmd_get_session_count(vqxc_server_t *ch, const vqxs_host_sink_t *host, uint16_t *count) {
    clcmd_answer<vqx_client_count_answer> a(ch);
    int rc = clcmd_ask(ch, host, vqx_cmd_client_count, 0, a);
    if (rc != 0) return rc;
    *count = static_cast<uint16_t>(a.record.count);
    return 0;
}

// Sends vqx_cmd_lease_take_long and returns without waiting for the other sessions to leave.
// vqxc_cmd_disconnect_users_now takes the short lease instead and watches the session count.
int vqxc_cmd_disconnect_users(vqxc_server_t *ch, const vqxs_host_sink_t *host) {
    return clcmd_plain(ch, host, vqx_cmd_lease_take_long, vqx_cmd_lease_take_long.rights, 0);
}

// Sends vqx_cmd_lease_release, the counterpart of the two calls that take a lease.
int vqxc_cmd_disconnect_session(vqxc_server_t *ch, const vqxs_host_sink_t *host) {
    return clcmd_plain(ch, host, vqx_cmd_lease_release, vqx_cmd_lease_release.rights, 0);
}

int vqxc_cmd_disconnect_users_now(vqxc_server_t *ch, const vqxs_host_sink_t *host) {
    int rc = clcmd_plain(ch, host, vqx_cmd_lease_take_short, vqx_cmd_lease_take_short.rights, 0);
    if (rc != 0) return rc;
    // The count is asked for at most six times, with a sleep after each one above 1. Running out
    // of rounds is no error: 0 means that the lease was taken and the counts were answered, not
    // that the other sessions are gone. A failed count ends the wait with its code.
    for (int i = 0; i < 6; ++i) {
        uint16_t count = 0;
        rc = vqxc_cmd_get_session_count(ch, host, &count);
        if (rc != 0) return rc;
        if (count <= 1) break;
        sys_sleep(500);
    }
    return 0;
}

// Sends only the password check and stores nothing itself; the new password is set by
// vqxc_cmd_set_password. *reused is the inverse of the answer's fresh field and is written only on
// success, so the caller must look at the return code first.
int vqxc_cmd_change_password(vqxc_server_t *ch, const vqxs_host_sink_t *host, const char *login,
                             const char *password, bool *reused) {
    vqx_login_request_t request;
    request.user = login;
    request.password = password;
    clcmd_answer<vqx_password_check_answer> a(ch);
    int rc = clcmd_ask<vqx_login_request>(ch, host, vqx_cmd_password_check, 0, a, &request);
    if (rc != 0) return rc;
    // The server answers "not stored yet".
    *reused = !a.record.fresh;
    return 0;
}

int vqxc_cmd_set_password(vqxc_server_t *ch, const vqxs_host_sink_t *host, const char *login,
                          const char *password) {
    vqx_login_request_t rec;
    rec.user = login;
    rec.password = password;
    return clcmd_order<vqx_login_request>(ch, host, vqx_cmd_password_set, 0, &rec);
}

int vqxc_cmd_test_folder(vqxc_server_t *ch, const vqxs_host_sink_t *host,
                         uint8_t result[VQXC_TEST_FOLDER_SIZE]) {
    clcmd_answer<vqx_dir_test_answer> a(ch);
    int rc = clcmd_ask(ch, host, vqx_cmd_data_dir_test, 0, a);
    if (rc != 0) return rc;
    // As many bytes are copied as the record holds, so result must have room for them all. On
    // failure it is left as it was.
    std::memcpy(result, a.record.bytes, sizeof a.record.bytes);
    return 0;
}

int vqxc_cmd_set_definition(vqxc_server_t *ch, const vqxs_host_sink_t *host, uint32_t command,
                            const char *text) {
    // The store commands this function may send. They share one request, the definition as a text,
    // so a further command with that layout needs only a new entry here.
    static const vqx_command_record_t *const stores[] = {&vqx_cmd_sheet_store, &vqx_cmd_note_store,
                                                         &vqx_cmd_note_def_store};
    vqx_definition_text::record rec;
    rec.text = text;
    return clcmd_order_one_of<vqx_definition_text>(ch, host, stores, command, "sends no definition",
                                                   &rec);
}

int vqxc_cmd_delete_definition(vqxc_server_t *ch, const vqxs_host_sink_t *host, uint32_t command,
                               uint32_t id) {
    // Only definitions named by a number are deleted here. The note record definitions are named
    // by a text and have their own function, vqxc_cmd_delete_note_record_def.
    static const vqx_command_record_t *const deletes[] = {&vqx_cmd_sheet_delete,
                                                          &vqx_cmd_note_delete};
    vqx_number_request_t rec;
    rec.number = id;
    return clcmd_order_one_of<vqx_number_request>(ch, host, deletes, command,
                                                  "deletes no definition", &rec);
}

int vqxc_cmd_delete_note_record_def(vqxc_server_t *ch, const vqxs_host_sink_t *host,
                                    const char *name) {
    vqx_note_def_name_request::record rec;
    rec.text = name;
    return clcmd_order<vqx_note_def_name_request>(ch, host, vqx_cmd_note_def_delete,
                                                  VQXC_REPORT_SET_CONFIG, &rec);
}

int vqxc_cmd_list_images(vqxc_server_t *ch, const vqxs_host_sink_t *host,
                         std::vector<std::string> *out) {
    clcmd_answer<vqx_image_list_answer> a(ch);
    int rc = clcmd_ask(ch, host, vqx_cmd_cache_images, 0, a);
    if (rc != 0) return rc;
    // A NULL name becomes an empty string and is not skipped, since a std::string cannot be built
    // from NULL; out thus gains one entry for each entry of the answer.
    clcmd_each<char>(&a.record.names.strings,
                     [out](const char *name) { out->emplace_back(name != nullptr ? name : ""); });
    return 0;
}

int vqxc_cmd_get_sheet_report(vqxc_server_t *ch, const vqxs_host_sink_t *host, uint32_t id,
                              cfg_node_t *tree) {
    vqx_number_request_t request;
    request.number = id;
    // The answer has to outlive the parsing below, because its text may point into the reply it
    // holds.
    clcmd_answer<vqx_config_text> a(ch);
    int rc = clcmd_ask<vqx_number_request>(ch, host, vqx_cmd_sheet_get, VQXC_REPORT_GET_CONFIG, a,
                                           &request);
    if (rc != 0) return rc;
    return clcmd_parse_config(a.record, tree);
}

// The command sent is vqx_cmd_screen_delete, with name as its whole request; go by that, not by
// the function's name, when calling it.
int vqxc_cmd_set_screen_name(vqxc_server_t *ch, const vqxs_host_sink_t *host, const char *name) {
    vqx_screen_name_request::record rec;
    rec.text = name;
    return clcmd_order<vqx_screen_name_request>(ch, host, vqx_cmd_screen_delete,
                                                VQXC_REPORT_SET_CONFIG, &rec);
}

// The command sent is vqx_cmd_file_delete, for the file called name in the given folder. The name
// is cut to the request's field, so a longer one goes out shortened.
int vqxc_cmd_screen_command(vqxc_server_t *ch, const vqxs_host_sink_t *host, const char *name,
                            uint8_t folder) {
    vqx_file_delete_request_t rec;
    clcmd_copy(rec.name, name);
    rec.folder = folder;
    return clcmd_order<vqx_file_delete_request>(ch, host, vqx_cmd_file_delete,
                                                VQXC_REPORT_SCREEN_FILE, &rec);
}

namespace {

// Writes all of len bytes to fd.
int clcmd_write_all(int fd, const uint8_t *p, uint32_t len) {
    while (len > 0) {
        // write may take fewer bytes than asked, so the loop goes on from where it stopped: if 600
        // of 1000 bytes are taken, the next round offers the other 400. An interrupted call is
        // repeated. A result of 0 counts as a failure, since repeating it might never end.
        ssize_t n = write(fd, p, len);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            return vqxc_error(VQXC_E_SYSTEM, SYS_ERROR_FILE_INVALID, "cannot write the file");
        p += n;
        len -= static_cast<uint32_t>(n);
    }
    return 0;
}

// The kind-2 percentage report of a chunk transfer; true when the host cancels.
bool clcmd_chunk_progress(const vqxs_host_sink_t *host, uint64_t done, uint64_t total) {
    if (host == nullptr || host->callback == nullptr) return false;
    // A total of 0 counts as complete, which also avoids a division by zero. The division rounds
    // down, so 999 of 1000 bytes give 99 and 100 appears only at the end. Only VQXC_ANSWER_NO
    // cancels; other answers, or a host without a callback, let the transfer go on.
    int percent = total == 0 ? 100 : static_cast<int>(done * 100 / total);
    return host->callback(host->user_data, VQXC_HOST_PROGRESS, percent, 0, nullptr) ==
           VQXC_ANSWER_NO;
}

// A progress report of code with the file name as its data.
void clcmd_report_name(const vqxs_host_sink_t *host, int code, const char *name) {
    if (host == nullptr || host->callback == nullptr) return;
    // The size passed with the name counts its NUL, so "a.txt" gives 6. name must not be NULL
    // here; both callers put "" in its place.
    host->callback(host->user_data, VQXC_HOST_INFO, code,
                   static_cast<uint32_t>(std::strlen(name) + 1), name);
}

} // namespace

int vqxc_cmd_read_file(vqxc_server_t *ch, const vqxs_host_sink_t *host, const char *name,
                       uint8_t folder, int fd) {
    clcmd_report_name(host, VQXC_REPORT_FILE, name != nullptr ? name : "");
    vqx_file_read_request_t request;
    clcmd_copy(request.name, name);
    request.folder = folder;
    uint64_t received = 0;
    // The request carries the chunk number in 16 bits, so the loop runs over 0 to 65535. Its own
    // counter is 32 bits wide, because a 16-bit one would wrap to 0 and never pass the limit.
    for (uint32_t chunk = 0; chunk <= UINT16_MAX; ++chunk) {
        request.chunk = static_cast<uint16_t>(chunk);
        // Made anew in each round, so that the memory of one chunk is given back before the next
        // one is asked for and a large file never sits in memory as a whole.
        clcmd_answer<vqx_file_chunk_answer> a(ch);
        int rc = clcmd_ask<vqx_file_read_request>(ch, host, vqx_cmd_file_read, 0, a, &request);
        if (rc != 0) return rc;
        const vqx_file_chunk_answer_t &answer = a.record;
        // A chunk beyond the total or an empty chunk before the end would never finish.
        if (answer.length > answer.total - received ||
            (answer.length == 0 && received < answer.total))
            return clcmd_bad_answer(vqx_cmd_file_read);
        // The data is written before the next request, straight from the reply. After a later
        // failure the chunks written so far stay in fd, and the caller has to discard them.
        rc = clcmd_write_all(fd, answer.data, answer.length);
        if (rc != 0) return rc;
        received += answer.length;
        // For a total of 10 in chunks of 4, 4 and 2 this returns after the third. An empty file
        // passes the check above with length 0 and total 0 and ends in the first round. The test
        // stands before the progress report, so a host cannot cancel a file that is already
        // complete.
        if (received >= answer.total) return 0;
        if (clcmd_chunk_progress(host, received, answer.total)) return vqxc_error_cancelled();
    }
    // Reached only when all 65536 chunk numbers are used up and the announced total was still not
    // reached.
    return clcmd_bad_answer(vqx_cmd_file_read);
}

int vqxc_cmd_screen_transfer(vqxc_server_t *ch, const vqxs_host_sink_t *host, const char *name,
                             uint8_t folder, const char *local_path) {
    clcmd_report_name(host, VQXC_REPORT_FILE, name != nullptr ? name : "");
    // Channel and rights are checked here, although clcmd_order checks them again for each chunk,
    // so that a caller without the right gets that error before the local file is opened or read.
    if (ch == nullptr) return clcmd_no_channel();
    if ((ch->rights & vqx_cmd_file_write.rights) == 0) return vqxc_error_access_denied();
    int fd = local_path != nullptr ? ::open(local_path, O_RDONLY | O_CLOEXEC) : -1;
    if (fd < 0) return vqxc_error(VQXC_E_ACCESS, errno, "cannot open the local file");
    // Closes the file on each of the many returns below.
    struct fd_close {
        int fd;
        ~fd_close() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (fstat(fd, &st) != 0) return vqxc_error(VQXC_E_ACCESS, errno, "cannot size the local file");
    // The size is taken once and fixes the transfer. Bytes added to the file later are not sent; a
    // file that shrinks meanwhile ends in the read error below.
    const uint64_t total = static_cast<uint64_t>(st.st_size);
    // Chunk numbers have 16 bits, so 65536 chunks are the most that can be told apart. The product
    // is formed in 64 bits, where it cannot overflow.
    if (total > static_cast<uint64_t>(VQXC_FILE_CHUNK) * (UINT16_MAX + 1u))
        return vqxc_error(VQXC_E_ACCESS, 0, "the local file is too large");
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[VQXC_FILE_CHUNK]);
    if (!block) return clcmd_no_memory();
    vqx_file_write_request_t rec;
    clcmd_copy(rec.name, name);
    rec.folder = folder;
    // The record points at the one block that is refilled in each round, so the bytes have to be
    // read before the record is encoded.
    rec.data = block.get();
    uint64_t sent = 0;
    uint32_t chunk = 0;
    // An empty file still goes as one empty chunk, so that the server makes it.
    do {
        // Full chunks until less than one is left: a file of two and a half chunks goes as two
        // full ones and a half. The minimum is taken in 64 bits, since the rest of the file may
        // not fit in 32.
        uint32_t len = static_cast<uint32_t>(std::min<uint64_t>(VQXC_FILE_CHUNK, total - sent));
        uint32_t got = 0;
        // read may return less than asked. The block is filled up first, so that only the last
        // chunk of a file can be shorter than VQXC_FILE_CHUNK.
        while (got < len) {
            ssize_t n = ::read(fd, block.get() + got, len - got);
            if (n < 0 && errno == EINTR) continue;
            // A result of 0 is the end of the file before the size taken at the start. It is
            // reported with detail 0, because errno says nothing in that case.
            if (n <= 0) return vqxc_error(VQXC_E_ACCESS, n < 0 ? errno : 0, "cannot read the file");
            got += static_cast<uint32_t>(n);
        }
        // The cast loses nothing: the size check above keeps the number at 65535 or below.
        rec.chunk = static_cast<uint16_t>(chunk);
        rec.length = len;
        int rc = clcmd_order<vqx_file_write_request>(ch, host, vqx_cmd_file_write, 0, &rec);
        if (rc != 0) return rc;
        sent += len;
        ++chunk;
        // The report comes after the chunk was accepted. A cancel on the last chunk therefore
        // changes nothing, as the server already has the whole file, and the call still succeeds.
        if (clcmd_chunk_progress(host, sent, total))
            return sent < total ? vqxc_error_cancelled() : 0;
    } while (sent < total);
    return 0;
}

int vqxc_cmd_test_odbc(vqxc_server_t *ch, const vqxs_host_sink_t *host,
                       const char *const settings[6]) {
    // settings must have six entries in exactly this order: data source, user, password, database,
    // workstation, prefix. A NULL entry is sent as an empty text.
    vqx_odbc_test_request_t rec;
    clcmd_copy(rec.data_source, settings[0]);
    clcmd_copy(rec.user, settings[1]);
    clcmd_copy(rec.password, settings[2]);
    clcmd_copy(rec.database, settings[3]);
    clcmd_copy(rec.workstation, settings[4]);
    clcmd_copy(rec.prefix, settings[5]);
    // The steps of clcmd_order are written out here, because the encoded request has to be at hand
    // after the call to be wiped, and clcmd_order would already have freed it.
    clcmd_request req;
    int rc = clcmd_encode<vqx_odbc_test_request>(&req, &rec);
    // Wiped before rc is looked at, so that the password does not stay on the stack when the
    // encoding fails either. explicit_bzero is used because a plain memset of a variable not read
    // again may be optimised away.
    explicit_bzero(&rec, sizeof rec);
    if (rc != 0) return rc;
    clcmd_reply reply(ch);
    rc = clcmd_send(ch, host, vqx_cmd_odbc_test, VQXC_PRIORITY_FOREGROUND, 0, &req.pb, &reply.pb);
    // The request holds the password.
    if (req.pb.data != nullptr) explicit_bzero(req.pb.data, req.pb.length);
    return rc;
}

// A command whose answer is a file's bytes, written to fd as the channel takes them (see
// vqxc_server_call_to_file). The record is the packet's data as it is, without a length of its
// own, so the packet's data size is the file's size and its data CRC the file's check.
static_assert(vqx_file_bytes::codec.framing == VQX_RECORD_BARE,
              "a file answer is written to its file as the packet's data, unframed");
static int clcmd_fetch_file(vqxc_server_t *ch, const vqxs_host_sink_t *host,
                            const vqx_command_record_t &cmd, uint8_t right, int progress,
                            pbuf_t *request, int fd) {
    // The same steps in the same order as clcmd_send_as. They are repeated because the answer goes
    // to fd, not into a reply buffer, which needs the channel's other call. A change to the checks
    // there belongs here too.
    if (ch == nullptr) return clcmd_no_channel();
    if (progress != 0 && host != nullptr && host->callback != nullptr)
        host->callback(host->user_data, VQXC_HOST_INFO, progress, 0, nullptr);
    if (right != 0 && (ch->rights & right) == 0) return vqxc_error_access_denied();
    if (request != nullptr) pbuf_rewind(request);
    return vqxc_server_call_to_file(ch, host, cmd.command, request, fd, VQXC_PRIORITY_FOREGROUND);
}

int vqxc_cmd_get_diagnostic_files(vqxc_server_t *ch, const vqxs_host_sink_t *host, int fd) {
    // The client's own rule: the archive is asked for with the operate bit.
    return clcmd_fetch_file(ch, host, vqx_cmd_diag_archive, VQXC_RIGHT_OPERATE, 0, nullptr, fd);
}

int vqxc_cmd_backup_database(vqxc_server_t *ch, const vqxs_host_sink_t *host, const char *target) {
    // The order goes out through clcmd_order, so no data comes back here: target is only a text
    // for the server, and success means that the command was accepted without an error.
    vqx_db_copy_request::record rec;
    clcmd_copy(rec.text, target);
    return clcmd_order<vqx_db_copy_request>(ch, host, vqx_cmd_db_copy, VQXC_REPORT_MESSAGES, &rec);
}

int vqxc_cmd_make_report(vqxc_server_t *ch, const vqxs_host_sink_t *host, const char *sheet,
                         int fd) {
    vqx_definition_text::record request;
    request.text = sheet;
    // The sheet is encoded completely before the call, and req stays alive until the file has been
    // written, since clcmd_fetch_file only borrows its buffer.
    clcmd_request req;
    int rc = clcmd_encode<vqx_definition_text>(&req, &request);
    if (rc != 0) return rc;
    return clcmd_fetch_file(ch, host, vqx_cmd_sheet_pdf, vqx_cmd_sheet_pdf.rights,
                            VQXC_REPORT_DOWNLOAD, &req.pb, fd);
}

int vqxc_cmd_download_file(vqxc_server_t *ch, const vqxs_host_sink_t *host, uint32_t id,
                           const char *table, cfg_node_t *tree) {
    // The answer is a configuration text that ends up in tree; no file is written here. The
    // request names the wanted content by both the pack number and the table.
    vqx_info_pack_sheet_request_t request;
    request.pack = id;
    request.table = table;
    clcmd_answer<vqx_config_text> a(ch);
    int rc = clcmd_ask<vqx_info_pack_sheet_request>(ch, host, vqx_cmd_sheet_info_pack,
                                                    VQXC_REPORT_SET_CONFIG, a, &request);
    if (rc != 0) return rc;
    return clcmd_parse_config(a.record, tree);
}

int vqxc_cmd_upload_screens(vqxc_server_t *ch, const vqxs_host_sink_t *host, const char *name,
                            const std::vector<std::string> &ids, cfg_node_t *tree) {
    vqx_screen_save_request_t rec;
    clcmd_copy(rec.site.name, name);
    for (const std::string &id : ids) {
        // The list takes over each string once it is appended. A string that could not be appended
        // has no owner yet and is freed here; after a failed strdup, free gets NULL, which does
        // nothing.
        char *s = strdup(id.c_str());
        if (s == nullptr || list_append(&rec.site.ids, s) == nullptr) {
            std::free(s);
            return clcmd_encode_failed(SYS_ERROR_NOT_ENOUGH_MEMORY);
        }
    }
    rec.site.config = tree;
    return clcmd_order<vqx_screen_save_request>(ch, host, vqx_cmd_screen_save,
                                                VQXC_REPORT_SET_CONFIG, &rec);
}

int vqxc_cmd_delete_data(vqxc_server_t *ch, const vqxs_host_sink_t *host, int32_t from, int32_t to,
                         const std::vector<vqxc_table_ref_t> &tables) {
    vqx_delete_data_request_t rec;
    // The bounds travel as unsigned numbers with their bits unchanged, so -1 goes as 4294967295.
    rec.tables.first = static_cast<uint32_t>(from);
    rec.tables.second = static_cast<uint32_t>(to);
    for (const vqxc_table_ref_t &t : tables) {
        // VQXC_TABLE_NAME_MAX is used as a capacity that counts the NUL, so one character less
        // than that is kept.
        std::string name = clcmd_cut(t.name.c_str(), VQXC_TABLE_NAME_MAX);
        call_data_pair_item_t *item = call_data_pair_item_create(t.type, name.c_str());
        // An item that did not get into the list is still owned here and must be freed. Nothing
        // has been sent at this point, so a shortage of memory cannot lead to a deletion in only
        // some of the tables.
        if (item == nullptr || list_append(&rec.tables.items, item) == nullptr) {
            std::free(item);
            return clcmd_encode_failed(SYS_ERROR_NOT_ENOUGH_MEMORY);
        }
    }
    return clcmd_order<vqx_delete_data_request>(ch, host, vqx_cmd_cache_delete, 0, &rec);
}

int vqxc_cmd_add_record(vqxc_server_t *ch, const vqxs_host_sink_t *host, uint32_t type,
                        const char *table, bool append, bool remove, uint32_t record_size,
                        const void *records, uint32_t count) {
    // A count of 0 is allowed, even with records NULL, and sends an empty list. A record size of 0
    // is refused, because all records would then start at the same address.
    if (record_size == 0 || (count > 0 && records == nullptr))
        return clcmd_bad_argument("add records: no records");
    vqx_cache_records_request_t rec;
    rec.record_size = record_size;
    // The list refers to the caller's records; it frees nothing.
    list_init(&rec.list.blocks, false);
    rec.list.u32 = type;
    // The name is cut twice: first to the limit for table names, then to the size of the field.
    // The smaller of the two decides.
    clcmd_copy(rec.list.string, clcmd_cut(table, VQXC_TABLE_NAME_MAX).c_str());
    rec.list.flag1 = append;
    rec.list.flag2 = remove;
    const auto *p = static_cast<const uint8_t *>(records);
    for (uint32_t i = 0; i < count; ++i) {
        // Record i starts at i * record_size; with records of 24 bytes the third one, i = 2, is at
        // offset 48. The product is formed as size_t, so that 32 bits cannot overflow on large
        // batches. The const_cast is there only because the list holds non-const pointers.
        if (list_append(&rec.list.blocks, const_cast<uint8_t *>(p + size_t{i} * record_size)) ==
            nullptr)
            return clcmd_encode_failed(SYS_ERROR_NOT_ENOUGH_MEMORY);
    }
    clcmd_request req;
    int rc = clcmd_encode<vqx_cache_records_request>(&req, &rec);
    if (rc != 0) return rc;
    clcmd_reply reply(ch);
    // Sent at neutral priority, unlike the cache queries below, which run in the background.
    return clcmd_send(ch, host, vqx_cmd_cache_write, VQXC_PRIORITY_NEUTRAL, 0, &req.pb, &reply.pb);
}

namespace {

// The records of a list of record_size bytes each, appended to got.
void clcmd_take_records(const list_t *records, uint32_t record_size, vqxc_cache_result_t *got) {
    // Both lines of the lambda belong together: count rises by one for each record_size bytes
    // added, so readers can find record i at i * record_size.
    clcmd_each<uint8_t>(records, [&](const uint8_t *b) {
        got->records.insert(got->records.end(), b, b + record_size);
        ++got->count;
    });
}

void clcmd_take_lists(const vqx_cache_lists_t &lists, vqxc_cache_result_t *got) {
    clcmd_take_records(&lists.records, lists.record_size, got);
    // The items are raw bytes of the answer with no promise of alignment, so each value is copied
    // out with memcpy; reading through a uint32_t pointer would not be allowed.
    clcmd_each<uint8_t>(&lists.values, [got](const uint8_t *b) {
        uint32_t v = 0;
        std::memcpy(&v, b, sizeof v);
        got->values.push_back(v);
    });
}

// A cache query (background priority): the request of codec R, the answer of codec C, whose
// records take(answer, got) adds; out gets them only when all of it was read.
template <class C, class R, class Take>
int clcmd_cache_query(vqxc_server_t *ch, const vqxs_host_sink_t *host,
                      const vqx_command_record_t &cmd, uint32_t record_size,
                      typename R::record *request, typename C::record *answer,
                      vqxc_cache_result_t *out, Take take) {
    // The reply lives only inside this function, while answer belongs to the caller and outlives
    // it. After the return the caller may therefore read only fields held by value, such as more
    // or complete, and none that point into the reply.
    clcmd_reply reply(ch);
    int rc = clcmd_query<C, R>(ch, host, cmd, cmd.rights, VQXC_PRIORITY_BACKGROUND,
                               VQXC_REPORT_DOWNLOAD, reply, answer, request);
    if (rc != 0) return rc;
    // take fills this local result first. If memory runs out halfway, it is dropped and out does
    // not show a part of the answer.
    vqxc_cache_result_t got;
    got.record_size = record_size;
    try {
        take(*answer, &got);
    } catch (const std::bad_alloc &) {
        return clcmd_no_memory();
    }
    // The record size is overwritten while the records are appended, so out must be empty or
    // already hold records of this same size. clcmd_read_split relies on the appending: its pieces
    // line up in one result in the order of the reads.
    out->record_size = record_size;
    out->records.insert(out->records.end(), got.records.begin(), got.records.end());
    out->values.insert(out->values.end(), got.values.begin(), got.values.end());
    out->count += got.count;
    return 0;
}

void clcmd_take_cache_lists(const vqx_cache_lists_t &answer, vqxc_cache_result_t *got) {
    clcmd_take_lists(answer, got);
}

} // namespace

int vqxc_cmd_get_cache_info_entity(vqxc_server_t *ch, const vqxs_host_sink_t *host,
                                   const char *table, uint32_t id, const char *key,
                                   vqxc_cache_result_t *out) {
    vqx_pack_request::record request;
    clcmd_copy(request.table, table);
    request.id = id;
    clcmd_copy(request.key, key);
    vqx_cache_lists_t answer;
    return clcmd_cache_query<vqx_pack_answer, vqx_pack_request>(
        ch, host, vqx_cmd_cache_packs, VQXC_ENTITY_RECORD_SIZE, &request, &answer, out,
        clcmd_take_cache_lists);
}

int vqxc_cmd_get_cache_info_pack(vqxc_server_t *ch, const vqxs_host_sink_t *host, const char *table,
                                 uint32_t id, int32_t from, int32_t to, const void *filters,
                                 uint32_t filter_count, bool *more, vqxc_cache_result_t *out) {
    *more = false;
    // Checked before the copying below reads from filters. With a count of 0 the pointer is not
    // used and may be NULL.
    if (filter_count > 0 && filters == nullptr)
        return clcmd_bad_argument("info pack query: no filters");
    vqx_info_pack_request_t request;
    clcmd_copy(request.table, table);
    request.id = id;
    request.from = from;
    request.to = to;
    const auto *f = static_cast<const uint8_t *>(filters);
    // Only this allocation is guarded here, and its failure counts as a request that could not be
    // made. Memory for the answer is handled in clcmd_cache_query.
    try {
        request.filters.resize(filter_count);
    } catch (const std::bad_alloc &) {
        return clcmd_encode_failed(SYS_ERROR_NOT_ENOUGH_MEMORY);
    }
    // The filters lie one after another without gaps, VQXC_INFO_PACK_FILTER_SIZE bytes each, and
    // are copied into the request's own array.
    for (uint32_t i = 0; i < filter_count; ++i)
        std::memcpy(request.filters[i].bytes, f + size_t{i} * VQXC_INFO_PACK_FILTER_SIZE,
                    VQXC_INFO_PACK_FILTER_SIZE);
    vqx_info_pack_answer_t answer;
    int rc = clcmd_cache_query<vqx_info_pack_answer, vqx_info_pack_request>(
        ch, host, vqx_cmd_cache_info_packs, VQXC_INFO_PACK_RECORD_SIZE, &request, &answer, out,
        [](const vqx_info_pack_answer_t &a, vqxc_cache_result_t *got) {
            clcmd_take_lists(a.packs, got);
        });
    // more is a plain value in answer and can still be read after the reply is gone. On failure it
    // keeps the false set at the start, so a caller that loops on it stops.
    if (rc == 0) *more = answer.more;
    return rc;
}

int vqxc_cmd_get_cache_note(vqxc_server_t *ch, const vqxs_host_sink_t *host, const char *table,
                            uint32_t id, const char *key, bool *complete,
                            vqxc_cache_result_t *out) {
    *complete = false;
    vqx_note_entity_request::record request;
    clcmd_copy(request.table, table);
    request.id = id;
    clcmd_copy(request.key, key);
    vqx_note_entity_answer_t answer;
    // This answer brings records but no values, so the lambda takes the record list alone and
    // out->values gains nothing.
    int rc = clcmd_cache_query<vqx_note_entity_answer, vqx_note_entity_request>(
        ch, host, vqx_cmd_cache_note_entities, VQXC_NOTE_RECORD_SIZE, &request, &answer, out,
        [](const vqx_note_entity_answer_t &a, vqxc_cache_result_t *got) {
            clcmd_take_records(&a.entities.records, a.entities.record_size, got);
        });
    // Set only after a full answer, so a failed query never looks complete.
    if (rc == 0) *complete = answer.complete;
    return rc;
}

namespace {

// The entity and the info query by time share the request and the shape of the answer. They differ
// in the codec C, the command and the record size, and these three have to match each other.
template <class C>
int clcmd_notes_by_time(vqxc_server_t *ch, const vqxs_host_sink_t *host,
                        const vqx_command_record_t &cmd, uint32_t record_size, const char *table,
                        int32_t from, int32_t to, vqxc_cache_result_t *out) {
    vqx_notes_by_time_request_t request;
    clcmd_copy(request.table, table);
    request.from = from;
    request.to = to;
    vqx_cache_lists_t answer;
    return clcmd_cache_query<C, vqx_notes_by_time_request>(ch, host, cmd, record_size, &request,
                                                           &answer, out, clcmd_take_cache_lists);
}

} // namespace

int vqxc_cmd_get_cache_note_by_time(vqxc_server_t *ch, const vqxs_host_sink_t *host,
                                    const char *table, int32_t from, int32_t to,
                                    vqxc_cache_result_t *out) {
    return clcmd_notes_by_time<vqx_note_entities_by_time_answer>(
        ch, host, vqx_cmd_cache_note_entities_by_time, VQXC_NOTE_RECORD_SIZE, table, from, to, out);
}

int vqxc_cmd_get_cache_note_info_by_time(vqxc_server_t *ch, const vqxs_host_sink_t *host,
                                         const char *table, int32_t from, int32_t to,
                                         vqxc_cache_result_t *out) {
    return clcmd_notes_by_time<vqx_note_infos_by_time_answer>(
        ch, host, vqx_cmd_cache_notes_by_time, VQXC_NOTE_INFO_RECORD_SIZE, table, from, to, out);
}

int vqxc_cmd_get_device_sn_list(vqxc_server_t *ch, const vqxs_host_sink_t *host, const char *prefix,
                                vqxc_cache_result_t *out) {
    // A NULL prefix is sent as an empty text.
    vqx_device_sn_request::record request;
    clcmd_copy(request.text, prefix);
    vqx_record_list_t answer;
    return clcmd_cache_query<vqx_device_sn_answer, vqx_device_sn_request>(
        ch, host, vqx_cmd_cache_device_sn, VQXC_DEVICE_SN_RECORD_SIZE, &request, &answer, out,
        [](const vqx_record_list_t &a, vqxc_cache_result_t *got) {
            clcmd_take_records(&a.records, a.record_size, got);
        });
}

int vqxc_cmd_get_cache_table_info(vqxc_server_t *ch, const vqxs_host_sink_t *host,
                                  uint8_t info[VQXC_TABLE_INFO_SIZE]) {
    // Cleared before anything can fail, so that after an error the caller finds zeros and not old
    // content.
    std::memset(info, 0, VQXC_TABLE_INFO_SIZE);
    clcmd_answer<vqx_cache_file_info_answer> a(ch);
    // clcmd_ask always sends in the foreground; the direct call is what gives this check
    // background priority.
    int rc = clcmd_query<vqx_cache_file_info_answer>(
        ch, host, vqx_cmd_cache_check, vqx_cmd_cache_check.rights, VQXC_PRIORITY_BACKGROUND, 0,
        a.reply, &a.record);
    if (rc != 0) return rc;
    std::memcpy(info, a.record.bytes, sizeof a.record.bytes);
    return 0;
}

int vqxc_cmd_calibration(vqxc_server_t *ch, const vqxs_host_sink_t *host,
                         std::vector<vqxc_calibration_cert_t> *certificates,
                         std::vector<vqxc_calibration_in_use_t> *in_use) {
    // Both lists replace what the caller's vectors held, unlike the calls that append to their
    // output. They are moved only after a complete answer, so a failure changes neither.
    clcmd_answer<vqx_calibration_answer> a(ch);
    int rc = clcmd_ask(ch, host, vqx_cmd_calibration_lists, 0, a);
    if (rc != 0) return rc;
    *certificates = std::move(a.record.certificates);
    *in_use = std::move(a.record.in_use);
    return 0;
}

int vqxc_cmd_watering(vqxc_server_t *ch, const vqxs_host_sink_t *host,
                      const std::vector<vqx_water_command_t> &commands) {
    vqx_water_command_request_t rec;
    rec.commands = commands;
    return clcmd_order<vqx_water_command_request>(ch, host, vqx_cmd_watering_group, 0, &rec);
}

namespace {

// The table requests of commands 15 and 36 sent as cmd into reply.
int clcmd_send_tables(vqxc_server_t *ch, const vqxs_host_sink_t *host,
                      const vqx_command_record_t &cmd, int priority, int progress,
                      const std::vector<vqx_cache_table_request_t> &tables, pbuf_t *reply) {
    // Only sends: decoding is left to the caller, because commands 15 and 36 take the same request
    // but bring different answers, the data and the counts.
    vqx_cache_tables_request_t request;
    request.tables = tables;
    clcmd_request req;
    int rc = clcmd_encode<vqx_cache_tables_request>(&req, &request);
    if (rc != 0) return rc;
    return clcmd_send(ch, host, cmd, priority, progress, &req.pb, reply);
}

// The record counts of the ranges of one table (command 36 at background priority, no report).
int clcmd_count_ranges(vqxc_server_t *ch, const vqxs_host_sink_t *host,
                       const std::vector<vqx_cache_table_request_t> &ranges,
                       std::vector<uint32_t> *counts) {
    clcmd_reply reply(ch);
    int rc = clcmd_send_tables(ch, host, vqx_cmd_cache_counts, VQXC_PRIORITY_BACKGROUND, 0, ranges,
                               &reply.pb);
    if (rc != 0) return rc;
    vqx_cache_counts_answer_t answer;
    rc = clcmd_decode<vqx_cache_counts_answer>(vqx_cmd_cache_counts, &reply.pb, &answer);
    if (rc != 0) return rc;
    // counts[i] belongs to ranges[i], and callers index it without a check of their own. Too few
    // counts are therefore an invalid answer, and surplus ones are cut off.
    if (answer.counts.size() < ranges.size()) return clcmd_bad_answer(vqx_cmd_cache_counts);
    answer.counts.resize(ranges.size());
    *counts = std::move(answer.counts);
    return 0;
}

// Seconds in a day. Dividing a time that is not negative gives its UTC day: 86399 is in day 0,
// 86400 in day 1.
constexpr int32_t clcmd_day = 86400;
// The most parts one count of a range is split into, and the most times a part is split again.
constexpr int64_t clcmd_range_parts = 64;
// Real ranges stay well below this. The longest, 0 to INT32_MAX, covers 24856 days; it is split
// into parts of 389 days, those into parts of 7 days and those into single days, three levels in
// all.
constexpr int clcmd_range_depth = 8;
// The most requests one table range may take: far more than any range of a real store needs
// (a piece a day for years), so that a server whose counts lie cannot hold the caller for long.
constexpr uint32_t clcmd_range_requests = 1024;

// One more request of a range; the refusal once its requests are used up.
int clcmd_range_request(uint32_t *left) {
    // left is one budget shared by all levels of the recursion, so deep splitting cannot multiply
    // the limit.
    if (*left == 0)
        return vqxc_error(VQXC_E_INVALID_DATA, 0, "table range takes more than %u requests",
                          clcmd_range_requests);
    --*left;
    return 0;
}

// A table range read by command 15: its records and day values appended to got.
int clcmd_read_range(vqxc_server_t *ch, const vqxs_host_sink_t *host,
                     const vqx_cache_table_request_t &range, uint32_t record_size,
                     vqxc_cache_result_t *got) {
    vqx_cache_tables_request_t request;
    request.tables.push_back(range);
    // The answer holds one such part per requested table: here one.
    vqx_cache_lists_t answer;
    // Filled in before the call because clcmd_take_lists takes the record length from the answer
    // itself, not from the result it fills.
    answer.record_size = record_size;
    return clcmd_cache_query<vqx_cache_lists, vqx_cache_tables_request>(
        ch, host, vqx_cmd_cache_data, record_size, &request, &answer, got, clcmd_take_cache_lists);
}

// The answer bytes of count records of record_size bytes.
uint64_t clcmd_range_bytes(uint32_t count, uint32_t record_size) {
    // Each record is counted with 4 bytes on top of its own size: 100 records of 12 bytes make
    // 1600. The 64-bit product cannot overflow for any pair of 32-bit inputs.
    return uint64_t{count} * (4u + uint64_t{record_size});
}

// The range [from, to] (both real times) of a table whose records are read by the time of a
// point: read in pieces of whole UTC days whose records take at most the channel's piece size
// each, in time order, so that every record and every day's value comes exactly once. A piece
// within one day is read as it is, whatever its size (the channel's cap still holds).
int clcmd_read_split(vqxc_server_t *ch, const vqxs_host_sink_t *host,
                     const vqx_cache_table_request_t &whole, uint32_t record_size,
                     uint32_t whole_count, int depth, uint32_t *left, vqxc_cache_result_t *got) {
    // A channel without a piece size counts as one with pieces of 1 byte: each part that has
    // records is then too large and gets split down towards single days.
    const uint64_t piece = ch->cache_piece_max != 0 ? ch->cache_piece_max : 1;
    // Rounding down gives the right day only for times that are not negative, which the caller
    // ensures by raising from to 0.
    const int64_t first_day = whole.from / clcmd_day, last_day = whole.to / clcmd_day;
    // This charge covers the one request that follows in either case, the direct read or the
    // counting of the parts.
    int rc = clcmd_range_request(left);
    if (rc != 0) return rc;
    if (clcmd_range_bytes(whole_count, record_size) <= piece || first_day == last_day ||
        depth >= clcmd_range_depth)
        return clcmd_read_range(ch, host, whole, record_size, got);
    const int64_t days = last_day - first_day + 1;
    // Rounded up, so that there are never more than 64 parts: 64 days give steps of 1 day and 64
    // parts, 65 days give steps of 2 days and 33 parts.
    const int64_t step = (days + clcmd_range_parts - 1) / clcmd_range_parts;
    std::vector<vqx_cache_table_request_t> parts;
    for (int64_t day = first_day; day <= last_day; day += step) {
        vqx_cache_table_request_t p = whole;
        // Inner borders fall on midnight, and each part ends one second before the next begins, so
        // no record is read twice or missed. The range 90000 to 300000 gives 90000-172799,
        // 172800-259199 and 259200-300000: the outer ends stay as asked.
        p.from = static_cast<int32_t>(std::max<int64_t>(whole.from, day * clcmd_day));
        p.to = static_cast<int32_t>(std::min<int64_t>(whole.to, (day + step) * clcmd_day - 1));
        parts.push_back(p);
    }
    std::vector<uint32_t> counts;
    // One request counts all the parts together, so a level of splitting costs a single extra
    // round trip.
    rc = clcmd_count_ranges(ch, host, parts, &counts);
    if (rc != 0) return rc;
    // Neighbouring parts that fit together go as one piece; a part too large alone is split.
    size_t i = 0;
    while (i < parts.size()) {
        if (clcmd_range_bytes(counts[i], record_size) > piece) {
            // The part's own count goes along, so the next level need not ask for it again.
            // Recursing right here, before later parts are read, keeps the records in time order.
            // The next level charges its own requests to left.
            rc = clcmd_read_split(ch, host, parts[i], record_size, counts[i], depth + 1, left, got);
            if (rc != 0) return rc;
            ++i;
            continue;
        }
        // Joining saves requests: with pieces of 1000 bytes, parts of 400, 500 and 300 bytes go as
        // one read of 900 and one of 300. Parts without records add 0 bytes and always join.
        // Moving only the end is enough, because the parts are adjacent.
        vqx_cache_table_request_t joined = parts[i];
        uint64_t bytes = clcmd_range_bytes(counts[i], record_size);
        size_t j = i + 1;
        while (j < parts.size() && bytes + clcmd_range_bytes(counts[j], record_size) <= piece) {
            bytes += clcmd_range_bytes(counts[j], record_size);
            joined.to = parts[j].to;
            ++j;
        }
        // Only joined reads are charged here; a part that was split further has been charged
        // inside its own call.
        rc = clcmd_range_request(left);
        if (rc == 0) rc = clcmd_read_range(ch, host, joined, record_size, got);
        if (rc != 0) return rc;
        i = j;
    }
    return 0;
}

// A range this short is asked for whole without counting it first, when even this many records
// a second would fit its piece: a refresh of the last minutes costs one request, as it did. A
// store denser than that still meets the channel's cap.
constexpr uint64_t clcmd_uncounted_per_second = 16;

// Whether the ranges of a table type are read by the time of a point, so that the records of
// neighbouring ranges are those of the range they make up together.
bool clcmd_range_splits(int32_t type) {
    // Cutting a range is allowed only for a known type that is read by the time of a point and has
    // times at all. For other types the pieces might not add up to the whole, so they are read in
    // one request.
    const vqxdb_type_row_t *row = vqxdb_type_row(type);
    return row != nullptr && row->read == VQXDB_RANGE_POINT &&
           (row->flags & VQXDB_TYPE_F_UNTIMED) == 0;
}

} // namespace

int vqxc_cmd_get_cache_data(vqxc_server_t *ch, const vqxs_host_sink_t *host, int32_t type,
                            const char *table, int32_t from, int32_t to, uint32_t record_size,
                            vqxc_cache_result_t *out) {
    // This type is no error but brings nothing: the call succeeds without a request and leaves out
    // as it was.
    if (type == VQXDB_TYPE_INFO) return 0;
    if (record_size == 0) return clcmd_bad_argument("cache data: no record size");
    // The senders test the channel as well, but its cache_piece_max is read below before any of
    // them runs.
    if (ch == nullptr) return clcmd_no_channel();
    vqx_cache_table_request_t r{};
    r.type = type;
    clcmd_copy(r.name, table);
    r.from = from;
    r.to = to;
    vqxc_cache_result_t got;
    got.record_size = record_size;
    int rc = 0;
    try {
        // A range whose records fit one piece (or of a type read otherwise) goes as it was
        // asked; a longer one in pieces. A server that cannot count the range is asked for it
        // whole.
        vqx_cache_table_request_t whole = r;
        // Open ends are made real times here, since the day arithmetic needs them: a negative from
        // becomes 0, and a to of 0 or less becomes INT32_MAX. r keeps the values as given and is
        // what goes out when the range is not split.
        whole.from = from < 0 ? 0 : from;
        whole.to = to <= 0 ? INT32_MAX : to;
        std::vector<uint32_t> count;
        // Computed in 64 bits, because the full range holds 2147483648 seconds, one more than an
        // int32_t can hold. For a reversed range the value means nothing, but splits is then false
        // already.
        const uint64_t span = static_cast<uint64_t>(int64_t{whole.to} - whole.from + 1);
        // With a piece size of 1048576 and records of 12 bytes the limit is 1048576 / (16 * 16) =
        // 4096 seconds; only a longer range is counted first.
        const bool splits = clcmd_range_splits(type) && whole.from <= whole.to &&
                            span > ch->cache_piece_max /
                                       (clcmd_uncounted_per_second * (4u + uint64_t{record_size}));
        if (splits) rc = clcmd_count_ranges(ch, host, {whole}, &count);
        // A cancel must end the call. Any other failure of the count is passed over: rc is not 0,
        // so the range is read whole below and that read sets rc again.
        if (rc == VQXC_E_CANCELLED) return rc;
        uint32_t left = clcmd_range_requests;
        if (splits && rc == 0 && clcmd_range_bytes(count[0], record_size) > ch->cache_piece_max)
            rc = clcmd_read_split(ch, host, whole, record_size, count[0], 0, &left, &got);
        else
            rc = clcmd_read_range(ch, host, r, record_size, &got);
    } catch (const std::bad_alloc &) {
        return clcmd_no_memory();
    }
    // Pieces read before a failure are in got alone and are dropped with it, so out receives the
    // whole range or nothing.
    if (rc != 0) return rc;
    out->record_size = record_size;
    out->records.insert(out->records.end(), got.records.begin(), got.records.end());
    out->values.insert(out->values.end(), got.values.begin(), got.values.end());
    out->count += got.count;
    return 0;
}

int vqxc_cmd_get_cache_batch(vqxc_server_t *ch, const vqxs_host_sink_t *host,
                             const std::vector<vqx_cache_table_request_t> &tables,
                             const std::function<int(pbuf_t *answer)> &take) {
    // The reply is released when this function returns, so take must copy what it wants to keep
    // and must not store pointers into the answer.
    clcmd_reply reply(ch);
    int rc = clcmd_send_tables(ch, host, vqx_cmd_cache_data, VQXC_PRIORITY_BACKGROUND, 0, tables,
                               &reply.pb);
    if (rc != 0) return rc;
    // take gets the undecoded answer from its first byte, and its result becomes the result of the
    // call. It runs only when the request succeeded.
    pbuf_rewind(&reply.pb);
    return take(&reply.pb);
}

int vqxc_cmd_get_cache_size(vqxc_server_t *ch, const vqxs_host_sink_t *host,
                            const std::vector<vqx_cache_table_request_t> &tables,
                            std::vector<uint32_t> *counts) {
    // Does the same work as clcmd_count_ranges, but for a waiting user: in the foreground and with
    // progress reports.
    clcmd_reply reply(ch);
    int rc = clcmd_send_tables(ch, host, vqx_cmd_cache_counts, VQXC_PRIORITY_FOREGROUND,
                               VQXC_REPORT_DOWNLOAD, tables, &reply.pb);
    if (rc != 0) return rc;
    // This second report tells the host that the counts have arrived. It comes before they are
    // decoded, so an error can still follow it.
    if (host != nullptr && host->callback != nullptr)
        host->callback(host->user_data, VQXC_HOST_INFO, VQXC_REPORT_CACHE_COUNT, 0, nullptr);
    vqx_cache_counts_answer_t answer;
    rc = clcmd_decode<vqx_cache_counts_answer>(vqx_cmd_cache_counts, &reply.pb, &answer);
    if (rc != 0) return rc;
    // One count per table asked for; the answer may carry more.
    if (answer.counts.size() < tables.size()) return clcmd_bad_answer(vqx_cmd_cache_counts);
    answer.counts.resize(tables.size());
    *counts = std::move(answer.counts);
    return 0;
}
