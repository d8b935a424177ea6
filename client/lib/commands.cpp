// The command senders. Layouts follow the engine's handlers (server/core/commands).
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
#include "common/call_data.h"
#include "common/sys/error.h"
#include "common/sys/time.h"

namespace {

// A reply released through the channel (the engine's free in process) when it leaves scope.
struct clcmd_reply {
    vqxc_server_t *ch;
    pbuf_t pb{};
    explicit clcmd_reply(vqxc_server_t *c) : ch(c) { pbuf_init(&pb); }
    ~clcmd_reply() { vqxc_server_free_reply(ch, &pb); }
    clcmd_reply(const clcmd_reply &) = delete;
    clcmd_reply &operator=(const clcmd_reply &) = delete;
};

struct clcmd_request {
    pbuf_t pb{};
    clcmd_request() { pbuf_init(&pb); }
    ~clcmd_request() { pbuf_free(&pb); }
    clcmd_request(const clcmd_request &) = delete;
    clcmd_request &operator=(const clcmd_request &) = delete;
};

int clcmd_bad_answer(uint32_t command) {
    return vqxc_error(VQXC_E_INVALID_DATA, 0x20000002, "command %u: invalid answer", command);
}

int clcmd_encode_failed(int rc) {
    return vqxc_error(VQXC_E_SYSTEM, rc == SYS_ERROR_NOT_ENOUGH_MEMORY ? 8 : rc,
                      "cannot create the request");
}

// The common sender: progress report, local rights check, the call.
int clcmd_send(vqxc_server_t *ch, const vqxs_host_sink_t *host, uint32_t command, uint8_t right,
               int priority, int progress, pbuf_t *request, pbuf_t *reply) {
    if (ch == nullptr) return vqxc_error(VQXC_E_SYSTEM, 87, "no channel");
    if (progress != 0 && host != nullptr && host->callback != nullptr)
        host->callback(host->user_data, VQXC_HOST_INFO, progress, 0, nullptr);
    if (right != 0 && (ch->rights & right) == 0)
        return vqxc_error(VQXC_E_ACCESS, 0, "access denied");
    if (request != nullptr) pbuf_rewind(request);
    return vqxc_server_call(ch, host, command, request, reply, priority);
}

// A text cut to capacity - 1 characters.
std::string clcmd_cut(const char *text, size_t capacity) {
    if (text == nullptr) return {};
    return std::string(text, strnlen(text, capacity - 1));
}

// A string of the answer, checked against what is left of it.
int clcmd_get_text(pbuf_t *pb, std::string *out) {
    const char *s = nullptr;
    uint32_t len = 0;
    int rc = pbuf_get_string_ref(pb, &s, &len);
    if (rc != 0) return rc;
    out->assign(s != nullptr ? s : "", s != nullptr ? strnlen(s, len) : 0);
    return 0;
}

// A self-sized answer decoded with a call-data record function.
template <class R>
int clcmd_decode(pbuf_t *pb, int (*fn)(pbuf_t *, int, R *, uint32_t *), R *rec) {
    int rc = call_data_decode(pb, fn, rec);
    if (rc == SYS_ERROR_NOT_ENOUGH_MEMORY || rc == 8)
        return vqxc_error(VQXC_E_COPY_MEMORY, VQXC_E_LIST_MEMORY, "no memory");
    if (rc != 0) return vqxc_error(VQXC_E_SYSTEM, 0x20000002, "invalid buffer size");
    return 0;
}

// An answer's configuration text parsed into tree.
int clcmd_parse_config(uint32_t command, pbuf_t *reply, cfg_node_t *tree) {
    std::string text;
    if (clcmd_get_text(reply, &text) != 0) return clcmd_bad_answer(command);
    int rc = cfg_parse_text(tree, text.c_str());
    if (rc != 0) return vqxc_error(VQXC_E_SYSTEM, rc, "invalid configuration text");
    return 0;
}

// A command without request and answer.
int clcmd_plain(vqxc_server_t *ch, const vqxs_host_sink_t *host, uint32_t command, uint8_t right,
                int progress) {
    clcmd_reply reply(ch);
    return clcmd_send(ch, host, command, right, VQXC_PRIORITY_FOREGROUND, progress, nullptr,
                      &reply.pb);
}

} // namespace

int vqxc_cmd_get_config(vqxc_server_t *ch, const vqxs_host_sink_t *host, cfg_node_t *tree,
                        bool by_caller) {
    clcmd_reply reply(ch);
    int rc = clcmd_send(ch, host, VQXC_CMD_GET_CONFIG, by_caller ? VQXC_RIGHT_ADMIN : 0,
                        VQXC_PRIORITY_FOREGROUND, VQXC_REPORT_GET_CONFIG, nullptr, &reply.pb);
    if (rc != 0) return rc;
    return clcmd_parse_config(VQXC_CMD_GET_CONFIG, &reply.pb, tree);
}

int vqxc_cmd_set_config(vqxc_server_t *ch, const vqxs_host_sink_t *host, uint8_t mode,
                        const char *text) {
    clcmd_request req;
    int rc = pbuf_put_u8(&req.pb, mode);
    if (rc == 0) rc = pbuf_put_string(&req.pb, text != nullptr ? text : "");
    if (rc != 0) return clcmd_encode_failed(rc);
    clcmd_reply reply(ch);
    return clcmd_send(ch, host, VQXC_CMD_SET_CONFIG, VQXC_RIGHT_ADMIN, VQXC_PRIORITY_FOREGROUND,
                      VQXC_REPORT_SET_CONFIG, &req.pb, &reply.pb);
}

int vqxc_cmd_get_sessions(vqxc_server_t *ch, const vqxs_host_sink_t *host,
                          std::vector<vqxc_session_entry_t> *out) {
    clcmd_reply reply(ch);
    int rc = clcmd_send(ch, host, VQXC_CMD_GET_SESSIONS, VQXC_RIGHT_ADMIN,
                        VQXC_PRIORITY_FOREGROUND, VQXC_REPORT_SESSIONS, nullptr, &reply.pb);
    if (rc != 0) return rc;
    uint32_t count = 0;
    if (pbuf_get_u32(&reply.pb, &count) != 0) return clcmd_bad_answer(VQXC_CMD_GET_SESSIONS);
    // An entry takes at least two empty strings (5 bytes each) and its time.
    if (count > (reply.pb.length - reply.pb.cursor) / 14)
        return clcmd_bad_answer(VQXC_CMD_GET_SESSIONS);
    std::vector<vqxc_session_entry_t> got(count);
    for (vqxc_session_entry_t &e : got) {
        if (clcmd_get_text(&reply.pb, &e.user) != 0 || clcmd_get_text(&reply.pb, &e.host) != 0 ||
            pbuf_get_i32(&reply.pb, &e.login_time) != 0)
            return clcmd_bad_answer(VQXC_CMD_GET_SESSIONS);
    }
    out->insert(out->end(), got.begin(), got.end());
    return 0;
}

int vqxc_cmd_test_alarm(vqxc_server_t *ch, const vqxs_host_sink_t *host, uint32_t command,
                        const char *alarm_name) {
    if (command != VQXC_CMD_TEST_ALARM_DEVICE && command != VQXC_CMD_TEST_ALARM_VAR &&
        command != VQXC_CMD_TEST_ALARM_DB && command != VQXC_CMD_TEST_ALARM_LOG &&
        command != VQXC_CMD_TEST_ALARM_PERIODICAL_REPORT)
        return vqxc_error(VQXC_E_SYSTEM, 87, "command %u is no alarm test", command);
    call_data_string_t rec{};
    std::string name = clcmd_cut(alarm_name, VQXC_ALARM_NAME_MAX);
    std::memcpy(rec.string, name.c_str(), name.size() + 1);
    clcmd_request req;
    int rc = call_data_encode(&req.pb, call_data_string_b, &rec);
    if (rc != 0) return clcmd_encode_failed(rc);
    clcmd_reply reply(ch);
    return clcmd_send(ch, host, command, VQXC_RIGHT_ADMIN, VQXC_PRIORITY_FOREGROUND, 0, &req.pb,
                      &reply.pb);
}

int vqxc_cmd_test_alarm_list(vqxc_server_t *ch, const vqxs_host_sink_t *host,
                             const char *alarm_name, bool flag) {
    call_data_string_bool_t rec{};
    std::string name = clcmd_cut(alarm_name, VQXC_ALARM_NAME_MAX);
    std::memcpy(rec.string, name.c_str(), name.size() + 1);
    rec.flag = flag;
    clcmd_request req;
    int rc = call_data_encode(&req.pb, call_data_string_bool, &rec);
    if (rc != 0) return clcmd_encode_failed(rc);
    clcmd_reply reply(ch);
    return clcmd_send(ch, host, VQXC_CMD_TEST_ALARM_LIST, VQXC_RIGHT_ADMIN,
                      VQXC_PRIORITY_FOREGROUND, 0, &req.pb, &reply.pb);
}

int vqxc_cmd_get_list(vqxc_server_t *ch, const vqxs_host_sink_t *host, uint8_t kind,
                      uint32_t parameter, const char *argument, char **text) {
    *text = nullptr;
    clcmd_request req;
    int rc = pbuf_put_u8(&req.pb, kind);
    if (rc == 0) rc = pbuf_put_u32(&req.pb, parameter);
    if (rc == 0) rc = pbuf_put_string(&req.pb, argument != nullptr ? argument : "");
    if (rc != 0) return clcmd_encode_failed(rc);
    clcmd_reply reply(ch);
    rc = clcmd_send(ch, host, VQXC_CMD_GET_LIST, VQXC_RIGHT_READ, VQXC_PRIORITY_FOREGROUND,
                    VQXC_REPORT_GET_LIST, &req.pb, &reply.pb);
    if (rc != 0) return rc;
    if (reply.pb.length == 0) return 0;
    const char *p = reinterpret_cast<const char *>(reply.pb.data);
    size_t n = strnlen(p, reply.pb.length);
    if (n == 0) return 0;
    *text = static_cast<char *>(std::malloc(n + 1));
    if (*text == nullptr) return vqxc_error(VQXC_E_COPY_MEMORY, VQXC_E_LIST_MEMORY, "no memory");
    std::memcpy(*text, p, n);
    (*text)[n] = '\0';
    return 0;
}

int vqxc_cmd_list_archive_files(vqxc_server_t *ch, const vqxs_host_sink_t *host,
                                std::vector<vqxc_archive_file_t> *out) {
    clcmd_reply reply(ch);
    int rc = clcmd_send(ch, host, VQXC_CMD_LIST_ARCHIVE_FILES, VQXC_RIGHT_READ,
                        VQXC_PRIORITY_FOREGROUND, VQXC_REPORT_DOWNLOAD, nullptr, &reply.pb);
    if (rc != 0) return rc;
    std::vector<vqxc_archive_file_t> got;
    for (;;) {
        vqxc_archive_file_t item{};
        if (pbuf_get_u32(&reply.pb, &item.size) != 0)
            return clcmd_bad_answer(VQXC_CMD_LIST_ARCHIVE_FILES);
        if (item.size == 0) break;
        std::string name;
        if (clcmd_get_text(&reply.pb, &name) != 0)
            return clcmd_bad_answer(VQXC_CMD_LIST_ARCHIVE_FILES);
        name = clcmd_cut(name.c_str(), VQXC_FILE_NAME_MAX + 1);
        std::memcpy(item.name, name.c_str(), name.size() + 1);
        got.push_back(item);
    }
    out->insert(out->end(), got.begin(), got.end());
    return 0;
}

int vqxc_cmd_set_variable(vqxc_server_t *ch, const vqxs_host_sink_t *host, const char *name,
                          const uint8_t value[VQXC_VARIABLE_VALUE_SIZE], bool flag) {
    uint8_t block[VQXC_VARIABLE_VALUE_SIZE];
    std::memcpy(block, value, sizeof block);
    call_data_string_blob_bool_t rec{};
    std::string cut = clcmd_cut(name, sizeof rec.string);
    std::memcpy(rec.string, cut.c_str(), cut.size() + 1);
    rec.blob = block;
    rec.blob_size = sizeof block;
    rec.flag = flag;
    clcmd_request req;
    int rc = call_data_encode(&req.pb, call_data_string_blob_bool, &rec);
    if (rc != 0) return clcmd_encode_failed(rc);
    clcmd_reply reply(ch);
    return clcmd_send(ch, host, VQXC_CMD_SET_VARIABLE, VQXC_RIGHT_OPERATE,
                      VQXC_PRIORITY_FOREGROUND, 0, &req.pb, &reply.pb);
}

int vqxc_cmd_get_messages(vqxc_server_t *ch, const vqxs_host_sink_t *host, int32_t level,
                          int32_t start, bool since_start, log_list_t *out) {
    log_read_request_t query{};
    query.level = level;
    query.start = start;
    query.since_start = since_start ? 1 : 0;
    clcmd_request req;
    int rc = call_data_encode(&req.pb, log_entry_serialize, &query);
    if (rc != 0) return clcmd_encode_failed(rc);
    clcmd_reply reply(ch);
    rc = clcmd_send(ch, host, VQXC_CMD_GET_MESSAGES, VQXC_RIGHT_READ, VQXC_PRIORITY_FOREGROUND,
                    VQXC_REPORT_MESSAGES, &req.pb, &reply.pb);
    if (rc != 0) return rc;
    return clcmd_decode(&reply.pb, log_list_serialize, out);
}

int vqxc_cmd_clear_messages(vqxc_server_t *ch, const vqxs_host_sink_t *host) {
    // The server serves every reader here; the service bit is the client's own rule.
    return clcmd_plain(ch, host, VQXC_CMD_CLEAR_MESSAGES, VQXC_RIGHT_SERVICE,
                       VQXC_REPORT_CLEAR_MESSAGES);
}

int vqxc_cmd_get_odbc_info(vqxc_server_t *ch, const vqxs_host_sink_t *host,
                           std::vector<std::pair<std::string, std::string>> *out) {
    clcmd_reply reply(ch);
    int rc = clcmd_send(ch, host, VQXC_CMD_GET_ODBC_INFO, VQXC_RIGHT_ADMIN,
                        VQXC_PRIORITY_FOREGROUND, 0, nullptr, &reply.pb);
    if (rc != 0) return rc;
    call_data_string_pair_list_t rec;
    call_data_string_pair_list_init(&rec);
    rc = clcmd_decode(&reply.pb, call_data_string_pair_list, &rec);
    if (rc == 0) {
        list_node_t *it = list_first(&rec.pairs);
        while (it != nullptr) {
            auto *p = static_cast<call_data_string_pair_t *>(list_next(&rec.pairs, &it));
            out->emplace_back(p->first, p->second);
        }
    }
    call_data_string_pair_list_destroy(&rec);
    return rc;
}

namespace {

// 30 and 34: L, comment, count, identifiers. 31: L, identifier, seconds, comment.
int clcmd_alarm_request(vqxc_server_t *ch, const vqxs_host_sink_t *host, uint32_t command,
                        const char *comment, const std::vector<uint32_t> *alarms,
                        uint32_t alarm, uint32_t seconds) {
    std::string text = clcmd_cut(comment, VQXC_ALARM_COMMENT_MAX);
    uint32_t total = 4 + 4 + static_cast<uint32_t>(text.size()) + 1;
    if (alarms != nullptr) {
        if (alarms->size() > (0x7FFFFFFFu - total) / 4 - 1) return clcmd_encode_failed(87);
        total += 4 + 4 * static_cast<uint32_t>(alarms->size());
    } else {
        total += 8;
    }
    clcmd_request req;
    int rc = pbuf_reserve(&req.pb, total);
    if (rc == 0) rc = pbuf_put_u32(&req.pb, total);
    if (alarms == nullptr) {
        if (rc == 0) rc = pbuf_put_u32(&req.pb, alarm);
        if (rc == 0) rc = pbuf_put_u32(&req.pb, seconds);
        if (rc == 0) rc = pbuf_put_string(&req.pb, text.c_str());
    } else {
        if (rc == 0) rc = pbuf_put_string(&req.pb, text.c_str());
        if (rc == 0) rc = pbuf_put_u32(&req.pb, static_cast<uint32_t>(alarms->size()));
        for (size_t i = 0; rc == 0 && i < alarms->size(); ++i)
            rc = pbuf_put_u32(&req.pb, (*alarms)[i]);
    }
    if (rc != 0) return clcmd_encode_failed(rc);
    clcmd_reply reply(ch);
    return clcmd_send(ch, host, command, VQXC_RIGHT_OPERATE, VQXC_PRIORITY_FOREGROUND, 0, &req.pb,
                      &reply.pb);
}

} // namespace

int vqxc_cmd_alarm_remove(vqxc_server_t *ch, const vqxs_host_sink_t *host, const char *comment,
                          const std::vector<uint32_t> &alarms) {
    return clcmd_alarm_request(ch, host, VQXC_CMD_ALARM_REMOVE, comment, &alarms, 0, 0);
}

int vqxc_cmd_alarm_disable(vqxc_server_t *ch, const vqxs_host_sink_t *host, const char *comment,
                           const std::vector<uint32_t> &alarms) {
    return clcmd_alarm_request(ch, host, VQXC_CMD_ALARM_DISABLE, comment, &alarms, 0, 0);
}

int vqxc_cmd_alarm_defer(vqxc_server_t *ch, const vqxs_host_sink_t *host, uint32_t alarm,
                         uint32_t seconds, const char *comment) {
    return clcmd_alarm_request(ch, host, VQXC_CMD_ALARM_DEFER, comment, nullptr, alarm, seconds);
}

int vqxc_cmd_get_session_count(vqxc_server_t *ch, const vqxs_host_sink_t *host, uint16_t *count) {
    clcmd_reply reply(ch);
    int rc = clcmd_send(ch, host, VQXC_CMD_GET_SESSION_COUNT, VQXC_RIGHT_READ,
                        VQXC_PRIORITY_FOREGROUND, 0, nullptr, &reply.pb);
    if (rc != 0) return rc;
    if (pbuf_get_u16(&reply.pb, count) != 0) return clcmd_bad_answer(VQXC_CMD_GET_SESSION_COUNT);
    return 0;
}

int vqxc_cmd_disconnect_users(vqxc_server_t *ch, const vqxs_host_sink_t *host) {
    return clcmd_plain(ch, host, VQXC_CMD_DISCONNECT_USERS, VQXC_RIGHT_OPERATE, 0);
}

int vqxc_cmd_disconnect_session(vqxc_server_t *ch, const vqxs_host_sink_t *host) {
    return clcmd_plain(ch, host, VQXC_CMD_DISCONNECT_SESSION, VQXC_RIGHT_READ, 0);
}

int vqxc_cmd_disconnect_users_now(vqxc_server_t *ch, const vqxs_host_sink_t *host) {
    int rc = clcmd_plain(ch, host, VQXC_CMD_DISCONNECT_USERS_NOW, VQXC_RIGHT_ADMIN, 0);
    if (rc != 0) return rc;
    for (int i = 0; i < 6; ++i) {
        uint16_t count = 0;
        rc = vqxc_cmd_get_session_count(ch, host, &count);
        if (rc != 0) return rc;
        if (count <= 1) break;
        sys_sleep(500);
    }
    return 0;
}

int vqxc_cmd_change_password(vqxc_server_t *ch, const vqxs_host_sink_t *host, const char *login,
                             const char *password, bool *reused) {
    clcmd_request req;
    int rc = pbuf_put_string(&req.pb, login != nullptr ? login : "");
    if (rc == 0) rc = pbuf_put_string(&req.pb, password != nullptr ? password : "");
    if (rc != 0) return clcmd_encode_failed(rc);
    clcmd_reply reply(ch);
    rc = clcmd_send(ch, host, VQXC_CMD_CHANGE_PASSWORD, 0, VQXC_PRIORITY_FOREGROUND, 0, &req.pb,
                    &reply.pb);
    if (rc != 0) return rc;
    bool fresh = false;
    if (pbuf_get_bool(&reply.pb, &fresh) != 0) return clcmd_bad_answer(VQXC_CMD_CHANGE_PASSWORD);
    // The server answers "not stored yet".
    *reused = !fresh;
    return 0;
}

int vqxc_cmd_set_password(vqxc_server_t *ch, const vqxs_host_sink_t *host, const char *login,
                          const char *password) {
    clcmd_request req;
    int rc = pbuf_put_string(&req.pb, login != nullptr ? login : "");
    if (rc == 0) rc = pbuf_put_string(&req.pb, password != nullptr ? password : "");
    if (rc != 0) return clcmd_encode_failed(rc);
    clcmd_reply reply(ch);
    return clcmd_send(ch, host, VQXC_CMD_SET_PASSWORD, 0, VQXC_PRIORITY_FOREGROUND, 0, &req.pb,
                      &reply.pb);
}

int vqxc_cmd_test_folder(vqxc_server_t *ch, const vqxs_host_sink_t *host,
                         uint8_t result[VQXC_TEST_FOLDER_SIZE]) {
    clcmd_reply reply(ch);
    int rc = clcmd_send(ch, host, VQXC_CMD_TEST_FOLDER, VQXC_RIGHT_READ, VQXC_PRIORITY_FOREGROUND,
                        0, nullptr, &reply.pb);
    if (rc != 0) return rc;
    rc = call_data_decode_cb(
        &reply.pb,
        [](void *b, pbuf_t *pb, int mode, uint32_t *size) {
            return pbuf_field_bytes(pb, mode, b, VQXC_TEST_FOLDER_SIZE, size);
        },
        result);
    if (rc != 0) return vqxc_error(VQXC_E_SYSTEM, 0x20000002, "invalid buffer size");
    return 0;
}

int vqxc_cmd_set_definition(vqxc_server_t *ch, const vqxs_host_sink_t *host, uint32_t command,
                            const char *text) {
    if (command != VQXC_CMD_SET_SHEET && command != VQXC_CMD_SET_NOTE &&
        command != VQXC_CMD_SET_NOTE_RECORD_DEF)
        return vqxc_error(VQXC_E_SYSTEM, 87, "command %u sends no definition", command);
    const char *t = text != nullptr ? text : "";
    clcmd_request req;
    int rc = pbuf_put_bytes(&req.pb, t, static_cast<uint32_t>(std::strlen(t) + 1));
    if (rc != 0) return clcmd_encode_failed(rc);
    clcmd_reply reply(ch);
    return clcmd_send(ch, host, command, VQXC_RIGHT_OPERATE, VQXC_PRIORITY_FOREGROUND,
                      VQXC_REPORT_SET_CONFIG, &req.pb, &reply.pb);
}

int vqxc_cmd_delete_definition(vqxc_server_t *ch, const vqxs_host_sink_t *host, uint32_t command,
                               uint32_t id) {
    if (command != VQXC_CMD_DELETE_SHEET && command != VQXC_CMD_DELETE_NOTE)
        return vqxc_error(VQXC_E_SYSTEM, 87, "command %u deletes no definition", command);
    clcmd_request req;
    int rc = pbuf_put_u32(&req.pb, id);
    if (rc != 0) return clcmd_encode_failed(rc);
    clcmd_reply reply(ch);
    return clcmd_send(ch, host, command, VQXC_RIGHT_OPERATE, VQXC_PRIORITY_FOREGROUND,
                      VQXC_REPORT_SET_CONFIG, &req.pb, &reply.pb);
}

int vqxc_cmd_delete_note_record_def(vqxc_server_t *ch, const vqxs_host_sink_t *host,
                                    const char *name) {
    clcmd_request req;
    int rc = pbuf_put_string(&req.pb, name != nullptr ? name : "");
    if (rc != 0) return clcmd_encode_failed(rc);
    clcmd_reply reply(ch);
    return clcmd_send(ch, host, VQXC_CMD_DELETE_NOTE_RECORD_DEF, VQXC_RIGHT_OPERATE,
                      VQXC_PRIORITY_FOREGROUND, VQXC_REPORT_SET_CONFIG, &req.pb, &reply.pb);
}

int vqxc_cmd_list_images(vqxc_server_t *ch, const vqxs_host_sink_t *host,
                         std::vector<std::string> *out) {
    clcmd_reply reply(ch);
    int rc = clcmd_send(ch, host, VQXC_CMD_LIST_IMAGES, VQXC_RIGHT_READ, VQXC_PRIORITY_FOREGROUND,
                        0, nullptr, &reply.pb);
    if (rc != 0) return rc;
    call_data_string_list_t rec;
    call_data_string_list_init(&rec);
    rc = clcmd_decode(&reply.pb, call_data_string_list, &rec);
    if (rc == 0) {
        list_node_t *it = list_first(&rec.strings);
        while (it != nullptr) {
            auto *s = static_cast<const char *>(list_next(&rec.strings, &it));
            out->emplace_back(s != nullptr ? s : "");
        }
    }
    call_data_string_list_destroy(&rec);
    return rc;
}

int vqxc_cmd_get_sheet_report(vqxc_server_t *ch, const vqxs_host_sink_t *host, uint32_t id,
                              cfg_node_t *tree) {
    clcmd_request req;
    int rc = pbuf_put_u32(&req.pb, id);
    if (rc != 0) return clcmd_encode_failed(rc);
    clcmd_reply reply(ch);
    rc = clcmd_send(ch, host, VQXC_CMD_GET_SHEET_REPORT, VQXC_RIGHT_READ,
                    VQXC_PRIORITY_FOREGROUND, VQXC_REPORT_GET_CONFIG, &req.pb, &reply.pb);
    if (rc != 0) return rc;
    return clcmd_parse_config(VQXC_CMD_GET_SHEET_REPORT, &reply.pb, tree);
}

int vqxc_cmd_set_screen_name(vqxc_server_t *ch, const vqxs_host_sink_t *host, const char *name) {
    clcmd_request req;
    int rc = pbuf_put_string(&req.pb, name != nullptr ? name : "");
    if (rc != 0) return clcmd_encode_failed(rc);
    clcmd_reply reply(ch);
    return clcmd_send(ch, host, VQXC_CMD_SET_SCREEN_NAME, VQXC_RIGHT_OPERATE,
                      VQXC_PRIORITY_FOREGROUND, VQXC_REPORT_SET_CONFIG, &req.pb, &reply.pb);
}

int vqxc_cmd_screen_command(vqxc_server_t *ch, const vqxs_host_sink_t *host, const char *name,
                            uint8_t folder) {
    call_data_string_u8_t rec{};
    std::string cut = clcmd_cut(name, VQXC_FILE_NAME_MAX);
    if (cut.size() >= sizeof rec.string) cut.resize(sizeof rec.string - 1);
    std::memcpy(rec.string, cut.c_str(), cut.size() + 1);
    rec.u8 = folder;
    clcmd_request req;
    int rc = call_data_encode(&req.pb, call_data_string_u8, &rec);
    if (rc != 0) return clcmd_encode_failed(rc);
    clcmd_reply reply(ch);
    return clcmd_send(ch, host, VQXC_CMD_SCREEN_COMMAND, VQXC_RIGHT_OPERATE,
                      VQXC_PRIORITY_FOREGROUND, 1031, &req.pb, &reply.pb);
}

namespace {

// Writes all of len bytes to fd.
int clcmd_write_all(int fd, const uint8_t *p, uint32_t len) {
    while (len > 0) {
        ssize_t n = write(fd, p, len);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return vqxc_error(VQXC_E_SYSTEM, 1006, "cannot write the file");
        p += n;
        len -= static_cast<uint32_t>(n);
    }
    return 0;
}

// The kind-2 percentage report of a chunk transfer; true when the host cancels.
bool clcmd_chunk_progress(const vqxs_host_sink_t *host, uint64_t done, uint64_t total) {
    if (host == nullptr || host->callback == nullptr) return false;
    int percent = total == 0 ? 100 : static_cast<int>(done * 100 / total);
    return host->callback(host->user_data, VQXC_HOST_PROGRESS, percent, 0, nullptr) ==
           VQXC_ANSWER_NO;
}

// A progress report of code with the file name as its data.
void clcmd_report_name(const vqxs_host_sink_t *host, int code, const char *name) {
    if (host == nullptr || host->callback == nullptr) return;
    host->callback(host->user_data, VQXC_HOST_INFO, code,
                   static_cast<uint32_t>(std::strlen(name) + 1), name);
}

} // namespace

int vqxc_cmd_read_file(vqxc_server_t *ch, const vqxs_host_sink_t *host, const char *name,
                       uint8_t folder, int fd) {
    clcmd_report_name(host, VQXC_REPORT_FILE, name != nullptr ? name : "");
    call_data_string_u8_u16_t rec{};
    std::string cut = clcmd_cut(name, sizeof rec.string);
    std::memcpy(rec.string, cut.c_str(), cut.size() + 1);
    rec.u8 = folder;
    uint64_t received = 0;
    for (uint32_t chunk = 0; chunk <= 0xFFFF; ++chunk) {
        rec.u16 = static_cast<uint16_t>(chunk);
        clcmd_request req;
        int rc = call_data_encode(&req.pb, call_data_string_u8_u16, &rec);
        if (rc != 0) return clcmd_encode_failed(rc);
        clcmd_reply reply(ch);
        rc = clcmd_send(ch, host, VQXC_CMD_READ_FILE, VQXC_RIGHT_READ, VQXC_PRIORITY_FOREGROUND, 0,
                        &req.pb, &reply.pb);
        if (rc != 0) return rc;
        uint32_t total = 0;
        if (pbuf_get_u32(&reply.pb, &total) != 0) return clcmd_bad_answer(VQXC_CMD_READ_FILE);
        uint32_t len = reply.pb.length - reply.pb.cursor;
        // A chunk beyond the total or an empty chunk before the end would never finish.
        if (len > total - received || (len == 0 && received < total))
            return clcmd_bad_answer(VQXC_CMD_READ_FILE);
        rc = clcmd_write_all(fd, reply.pb.data + reply.pb.cursor, len);
        if (rc != 0) return rc;
        received += len;
        if (received >= total) return 0;
        if (clcmd_chunk_progress(host, received, total))
            return vqxc_error(VQXC_E_CANCELLED, 0, "cancelled");
    }
    return clcmd_bad_answer(VQXC_CMD_READ_FILE);
}

int vqxc_cmd_screen_transfer(vqxc_server_t *ch, const vqxs_host_sink_t *host, const char *name,
                             uint8_t folder, const char *local_path) {
    clcmd_report_name(host, VQXC_REPORT_FILE, name != nullptr ? name : "");
    if (ch == nullptr) return vqxc_error(VQXC_E_SYSTEM, 87, "no channel");
    if ((ch->rights & VQXC_RIGHT_OPERATE) == 0)
        return vqxc_error(VQXC_E_ACCESS, 0, "access denied");
    int fd = local_path != nullptr ? ::open(local_path, O_RDONLY | O_CLOEXEC) : -1;
    if (fd < 0) return vqxc_error(VQXC_E_ACCESS, errno, "cannot open the local file");
    struct fd_close {
        int fd;
        ~fd_close() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (fstat(fd, &st) != 0) return vqxc_error(VQXC_E_ACCESS, errno, "cannot size the local file");
    const uint64_t total = static_cast<uint64_t>(st.st_size);
    if (total > static_cast<uint64_t>(VQXC_FILE_CHUNK) * 0x10000u)
        return vqxc_error(VQXC_E_ACCESS, 0, "the local file is too large");
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[VQXC_FILE_CHUNK]);
    if (!block) return vqxc_error(VQXC_E_COPY_MEMORY, VQXC_E_LIST_MEMORY, "no memory");
    call_data_string_u8_u16_blob_t rec{};
    std::string cut = clcmd_cut(name, sizeof rec.string);
    std::memcpy(rec.string, cut.c_str(), cut.size() + 1);
    rec.u8 = folder;
    rec.blob = block.get();
    uint64_t sent = 0;
    uint32_t chunk = 0;
    // An empty file still goes as one empty chunk, so that the server makes it.
    do {
        uint32_t len = static_cast<uint32_t>(std::min<uint64_t>(VQXC_FILE_CHUNK, total - sent));
        uint32_t got = 0;
        while (got < len) {
            ssize_t n = ::read(fd, block.get() + got, len - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return vqxc_error(VQXC_E_ACCESS, n < 0 ? errno : 0, "cannot read the file");
            got += static_cast<uint32_t>(n);
        }
        rec.u16 = static_cast<uint16_t>(chunk);
        rec.blob_size = len;
        clcmd_request req;
        int rc = call_data_encode(&req.pb, call_data_string_u8_u16_blob, &rec);
        if (rc != 0) return clcmd_encode_failed(rc);
        clcmd_reply reply(ch);
        rc = clcmd_send(ch, host, VQXC_CMD_SCREEN_TRANSFER, VQXC_RIGHT_OPERATE,
                        VQXC_PRIORITY_FOREGROUND, 0, &req.pb, &reply.pb);
        if (rc != 0) return rc;
        sent += len;
        ++chunk;
        if (clcmd_chunk_progress(host, sent, total))
            return sent < total ? vqxc_error(VQXC_E_CANCELLED, 0, "cancelled") : 0;
    } while (sent < total);
    return 0;
}

int vqxc_cmd_test_odbc(vqxc_server_t *ch, const vqxs_host_sink_t *host,
                       const char *const settings[6]) {
    call_data_strings6_t rec{};
    for (int i = 0; i < 5; ++i) {
        std::string s = clcmd_cut(settings[i], sizeof rec.string[i]);
        std::memcpy(rec.string[i], s.c_str(), s.size() + 1);
    }
    std::string last = clcmd_cut(settings[5], sizeof rec.last);
    std::memcpy(rec.last, last.c_str(), last.size() + 1);
    clcmd_request req;
    int rc = call_data_encode(&req.pb, call_data_strings6, &rec);
    explicit_bzero(&rec, sizeof rec);
    if (rc != 0) return clcmd_encode_failed(rc);
    clcmd_reply reply(ch);
    rc = clcmd_send(ch, host, VQXC_CMD_TEST_ODBC, VQXC_RIGHT_ADMIN, VQXC_PRIORITY_FOREGROUND, 0,
                    &req.pb, &reply.pb);
    // The request holds the password.
    if (req.pb.data != nullptr) explicit_bzero(req.pb.data, req.pb.length);
    return rc;
}

int vqxc_cmd_get_diagnostic_files(vqxc_server_t *ch, const vqxs_host_sink_t *host, void **data,
                                  uint32_t *length) {
    *data = nullptr;
    *length = 0;
    clcmd_reply reply(ch);
    int rc = clcmd_send(ch, host, VQXC_CMD_GET_DIAGNOSTIC_FILES, VQXC_RIGHT_OPERATE,
                        VQXC_PRIORITY_FOREGROUND, 0, nullptr, &reply.pb);
    if (rc != 0) return rc;
    void *copy = std::malloc(reply.pb.length > 0 ? reply.pb.length : 1);
    if (copy == nullptr) return vqxc_error(VQXC_E_COPY_MEMORY, VQXC_E_LIST_MEMORY, "no memory");
    if (reply.pb.length > 0) std::memcpy(copy, reply.pb.data, reply.pb.length);
    *data = copy;
    *length = reply.pb.length;
    return 0;
}

int vqxc_cmd_backup_database(vqxc_server_t *ch, const vqxs_host_sink_t *host,
                             const char *target) {
    call_data_string_t rec{};
    std::string cut = clcmd_cut(target, sizeof rec.string);
    std::memcpy(rec.string, cut.c_str(), cut.size() + 1);
    clcmd_request req;
    int rc = call_data_encode(&req.pb, call_data_string, &rec);
    if (rc != 0) return clcmd_encode_failed(rc);
    clcmd_reply reply(ch);
    return clcmd_send(ch, host, VQXC_CMD_BACKUP_DATABASE, VQXC_RIGHT_ADMIN,
                      VQXC_PRIORITY_FOREGROUND, VQXC_REPORT_MESSAGES, &req.pb, &reply.pb);
}

int vqxc_cmd_make_report(vqxc_server_t *ch, const vqxs_host_sink_t *host, const char *sheet,
                         int fd) {
    const char *t = sheet != nullptr ? sheet : "";
    clcmd_request req;
    int rc = pbuf_put_bytes(&req.pb, t, static_cast<uint32_t>(std::strlen(t) + 1));
    if (rc != 0) return clcmd_encode_failed(rc);
    clcmd_reply reply(ch);
    rc = clcmd_send(ch, host, VQXC_CMD_MAKE_REPORT, VQXC_RIGHT_READ, VQXC_PRIORITY_FOREGROUND,
                    VQXC_REPORT_DOWNLOAD, &req.pb, &reply.pb);
    if (rc != 0) return rc;
    return clcmd_write_all(fd, reply.pb.data, reply.pb.length);
}

int vqxc_cmd_download_file(vqxc_server_t *ch, const vqxs_host_sink_t *host, uint32_t id,
                           const char *table, cfg_node_t *tree) {
    clcmd_request req;
    int rc = pbuf_put_u32(&req.pb, id);
    if (rc == 0) rc = pbuf_put_string(&req.pb, table != nullptr ? table : "");
    if (rc != 0) return clcmd_encode_failed(rc);
    clcmd_reply reply(ch);
    rc = clcmd_send(ch, host, VQXC_CMD_DOWNLOAD_FILE, VQXC_RIGHT_READ, VQXC_PRIORITY_FOREGROUND,
                    VQXC_REPORT_SET_CONFIG, &req.pb, &reply.pb);
    if (rc != 0) return rc;
    return clcmd_parse_config(VQXC_CMD_DOWNLOAD_FILE, &reply.pb, tree);
}

int vqxc_cmd_upload_screens(vqxc_server_t *ch, const vqxs_host_sink_t *host, const char *name,
                            const std::vector<std::string> &ids, cfg_node_t *tree) {
    call_data_site_config_t rec;
    call_data_site_config_init(&rec);
    std::string cut = clcmd_cut(name, sizeof rec.name);
    std::memcpy(rec.name, cut.c_str(), cut.size() + 1);
    int rc = 0;
    for (const std::string &id : ids) {
        char *s = strdup(id.c_str());
        if (s == nullptr || list_append(&rec.ids, s) == nullptr) {
            std::free(s);
            rc = SYS_ERROR_NOT_ENOUGH_MEMORY;
            break;
        }
    }
    rec.config = tree;
    clcmd_request req;
    if (rc == 0) rc = call_data_encode(&req.pb, call_data_site_config, &rec);
    call_data_site_config_destroy(&rec);
    if (rc != 0) return clcmd_encode_failed(rc);
    clcmd_reply reply(ch);
    return clcmd_send(ch, host, VQXC_CMD_UPLOAD_SCREENS, VQXC_RIGHT_OPERATE,
                      VQXC_PRIORITY_FOREGROUND, VQXC_REPORT_SET_CONFIG, &req.pb, &reply.pb);
}

int vqxc_cmd_delete_data(vqxc_server_t *ch, const vqxs_host_sink_t *host, int32_t from,
                         int32_t to, const std::vector<vqxc_table_ref_t> &tables) {
    call_data_pair_list_t rec;
    call_data_pair_list_init(&rec);
    rec.first = static_cast<uint32_t>(from);
    rec.second = static_cast<uint32_t>(to);
    int rc = 0;
    for (const vqxc_table_ref_t &t : tables) {
        std::string name = clcmd_cut(t.name.c_str(), VQXC_TABLE_NAME_MAX);
        call_data_pair_item_t *item = call_data_pair_item_create(t.type, name.c_str());
        if (item == nullptr || list_append(&rec.items, item) == nullptr) {
            std::free(item);
            rc = SYS_ERROR_NOT_ENOUGH_MEMORY;
            break;
        }
    }
    clcmd_request req;
    if (rc == 0) rc = call_data_encode(&req.pb, call_data_pair_list, &rec);
    call_data_pair_list_destroy(&rec);
    if (rc != 0) return clcmd_encode_failed(rc);
    clcmd_reply reply(ch);
    return clcmd_send(ch, host, VQXC_CMD_DELETE_DATA, VQXC_RIGHT_ADMIN, VQXC_PRIORITY_FOREGROUND, 0,
                      &req.pb, &reply.pb);
}

namespace {

// Command 44's request: the record size, then the blob list of the records.
struct clcmd_records {
    uint32_t record_size;
    call_data_blob_list_t list;
};

int clcmd_records_field(pbuf_t *pb, int mode, clcmd_records *rec, uint32_t *size) {
    int rc = pbuf_field_u32(pb, mode, &rec->record_size, size);
    if (rc != 0) return rc;
    return call_data_blob_list(pb, mode, &rec->list, size);
}

} // namespace

int vqxc_cmd_add_record(vqxc_server_t *ch, const vqxs_host_sink_t *host, uint32_t type,
                        const char *table, bool append, bool remove, uint32_t record_size,
                        const void *records, uint32_t count) {
    if (record_size == 0 || (count > 0 && records == nullptr))
        return vqxc_error(VQXC_E_SYSTEM, 87, "add records: no records");
    clcmd_records rec{};
    rec.record_size = record_size;
    // The list refers to the caller's records; it frees nothing.
    list_init(&rec.list.blocks, false);
    rec.list.u32 = type;
    std::string name = clcmd_cut(table, VQXC_TABLE_NAME_MAX);
    std::memcpy(rec.list.string, name.c_str(), name.size() + 1);
    rec.list.flag1 = append;
    rec.list.flag2 = remove;
    rec.list.item_size = record_size;
    int rc = 0;
    const auto *p = static_cast<const uint8_t *>(records);
    for (uint32_t i = 0; i < count && rc == 0; ++i) {
        if (list_append(&rec.list.blocks, const_cast<uint8_t *>(p + size_t{i} * record_size)) ==
            nullptr)
            rc = SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    clcmd_request req;
    if (rc == 0) rc = call_data_encode(&req.pb, clcmd_records_field, &rec);
    list_destroy(&rec.list.blocks);
    if (rc != 0) return clcmd_encode_failed(rc);
    clcmd_reply reply(ch);
    return clcmd_send(ch, host, VQXC_CMD_ADD_RECORD, VQXC_RIGHT_OPERATE, VQXC_PRIORITY_NEUTRAL, 0,
                      &req.pb, &reply.pb);
}

namespace {

// count length-prefixed records of out->record_size bytes each.
int clcmd_get_records(pbuf_t *pb, uint32_t count, vqxc_cache_result_t *out) {
    const uint32_t size = out->record_size;
    // Each record carries at least its length.
    if (count > (pb->length - pb->cursor) / 4) return -1;
    std::vector<uint8_t> got(size_t{count} * size, 0);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t len = size;
        if (pbuf_get_blob(pb, got.data() + size_t{i} * size, &len) != 0) return -1;
    }
    out->records.insert(out->records.end(), got.begin(), got.end());
    out->count += count;
    return 0;
}

// count length-prefixed uint32 values.
int clcmd_get_values(pbuf_t *pb, uint32_t count, vqxc_cache_result_t *out) {
    if (count > (pb->length - pb->cursor) / 8) return -1;
    std::vector<uint32_t> got(count, 0);
    for (uint32_t &v : got) {
        uint8_t b[4] = {};
        uint32_t len = sizeof b;
        if (pbuf_get_blob(pb, b, &len) != 0 || len != sizeof b) return -1;
        std::memcpy(&v, b, sizeof v);
    }
    out->values.insert(out->values.end(), got.begin(), got.end());
    return 0;
}

// Two counts, then the records and the values.
int clcmd_get_two_lists(pbuf_t *pb, vqxc_cache_result_t *out) {
    uint32_t records = 0, values = 0;
    if (pbuf_get_u32(pb, &records) != 0 || pbuf_get_u32(pb, &values) != 0) return -1;
    vqxc_cache_result_t got;
    got.record_size = out->record_size;
    if (clcmd_get_records(pb, records, &got) != 0 || clcmd_get_values(pb, values, &got) != 0)
        return -1;
    out->records.insert(out->records.end(), got.records.begin(), got.records.end());
    out->values.insert(out->values.end(), got.values.begin(), got.values.end());
    out->count += got.count;
    return 0;
}

// A cache query: the request put by encode, the answer read by decode.
template <class Encode, class Decode>
int clcmd_cache_query(vqxc_server_t *ch, const vqxs_host_sink_t *host, uint32_t command,
                      uint32_t record_size, vqxc_cache_result_t *out, Encode encode,
                      Decode decode) {
    clcmd_request req;
    int rc = encode(&req.pb);
    if (rc != 0) return clcmd_encode_failed(rc);
    clcmd_reply reply(ch);
    rc = clcmd_send(ch, host, command, VQXC_RIGHT_READ, VQXC_PRIORITY_BACKGROUND,
                    VQXC_REPORT_DOWNLOAD, &req.pb, &reply.pb);
    if (rc != 0) return rc;
    vqxc_cache_result_t got;
    got.record_size = record_size;
    if (decode(&reply.pb, &got) != 0) return clcmd_bad_answer(command);
    out->record_size = record_size;
    out->records.insert(out->records.end(), got.records.begin(), got.records.end());
    out->values.insert(out->values.end(), got.values.begin(), got.values.end());
    out->count += got.count;
    return 0;
}

int clcmd_put_name(pbuf_t *pb, const char *name, size_t capacity) {
    return pbuf_put_string(pb, clcmd_cut(name, capacity).c_str());
}

} // namespace

int vqxc_cmd_get_cache_info_entity(vqxc_server_t *ch, const vqxs_host_sink_t *host,
                                   const char *table, uint32_t id, const char *key,
                                   vqxc_cache_result_t *out) {
    return clcmd_cache_query(
        ch, host, VQXC_CMD_GET_CACHE_INFO_ENTITY, VQXC_ENTITY_RECORD_SIZE, out,
        [&](pbuf_t *pb) {
            int rc = clcmd_put_name(pb, table, VQXC_TABLE_NAME_MAX);
            if (rc == 0) rc = pbuf_put_u32(pb, id);
            if (rc == 0) rc = clcmd_put_name(pb, key, 65);
            return rc;
        },
        clcmd_get_two_lists);
}

int vqxc_cmd_get_cache_info_pack(vqxc_server_t *ch, const vqxs_host_sink_t *host,
                                 const char *table, uint32_t id, int32_t from, int32_t to,
                                 const void *filters, uint32_t filter_count, bool *more,
                                 vqxc_cache_result_t *out) {
    *more = false;
    if (filter_count > 0 && filters == nullptr)
        return vqxc_error(VQXC_E_SYSTEM, 87, "info pack query: no filters");
    bool got_more = false;
    int rc = clcmd_cache_query(
        ch, host, VQXC_CMD_GET_CACHE_INFO_PACK, VQXC_INFO_PACK_RECORD_SIZE, out,
        [&](pbuf_t *pb) {
            int r = clcmd_put_name(pb, table, VQXC_TABLE_NAME_MAX);
            if (r == 0) r = pbuf_put_u32(pb, id);
            if (r == 0) r = pbuf_put_u32(pb, static_cast<uint32_t>(from));
            if (r == 0) r = pbuf_put_u32(pb, static_cast<uint32_t>(to));
            if (r == 0) r = pbuf_put_u32(pb, filter_count);
            const auto *f = static_cast<const uint8_t *>(filters);
            for (uint32_t i = 0; r == 0 && i < filter_count; ++i)
                r = pbuf_put_blob(pb, f + size_t{i} * VQXC_INFO_PACK_FILTER_SIZE,
                                  VQXC_INFO_PACK_FILTER_SIZE);
            return r;
        },
        [&](pbuf_t *pb, vqxc_cache_result_t *got) {
            if (pbuf_get_bool(pb, &got_more) != 0) return -1;
            return clcmd_get_two_lists(pb, got);
        });
    if (rc == 0) *more = got_more;
    return rc;
}

int vqxc_cmd_get_cache_note(vqxc_server_t *ch, const vqxs_host_sink_t *host, const char *table,
                            uint32_t id, const char *key, bool *complete,
                            vqxc_cache_result_t *out) {
    *complete = false;
    bool all = false;
    int rc = clcmd_cache_query(
        ch, host, VQXC_CMD_GET_CACHE_NOTE, VQXC_NOTE_RECORD_SIZE, out,
        [&](pbuf_t *pb) {
            int r = clcmd_put_name(pb, table, VQXC_TABLE_NAME_MAX);
            if (r == 0) r = pbuf_put_u32(pb, id);
            if (r == 0) r = clcmd_put_name(pb, key, 129);
            return r;
        },
        [&](pbuf_t *pb, vqxc_cache_result_t *got) {
            uint32_t count = 0;
            if (pbuf_get_bool(pb, &all) != 0 || pbuf_get_u32(pb, &count) != 0) return -1;
            return clcmd_get_records(pb, count, got);
        });
    if (rc == 0) *complete = all;
    return rc;
}

namespace {

int clcmd_notes_by_time(vqxc_server_t *ch, const vqxs_host_sink_t *host, uint32_t command,
                        uint32_t record_size, const char *table, int32_t from, int32_t to,
                        vqxc_cache_result_t *out) {
    return clcmd_cache_query(
        ch, host, command, record_size, out,
        [&](pbuf_t *pb) {
            int r = clcmd_put_name(pb, table, VQXC_TABLE_NAME_MAX);
            if (r == 0) r = pbuf_put_u32(pb, static_cast<uint32_t>(from));
            if (r == 0) r = pbuf_put_u32(pb, static_cast<uint32_t>(to));
            return r;
        },
        clcmd_get_two_lists);
}

} // namespace

int vqxc_cmd_get_cache_note_by_time(vqxc_server_t *ch, const vqxs_host_sink_t *host,
                                    const char *table, int32_t from, int32_t to,
                                    vqxc_cache_result_t *out) {
    return clcmd_notes_by_time(ch, host, VQXC_CMD_GET_CACHE_NOTE_BY_TIME, VQXC_NOTE_RECORD_SIZE,
                               table, from, to, out);
}

int vqxc_cmd_get_cache_note_info_by_time(vqxc_server_t *ch, const vqxs_host_sink_t *host,
                                         const char *table, int32_t from, int32_t to,
                                         vqxc_cache_result_t *out) {
    return clcmd_notes_by_time(ch, host, VQXC_CMD_GET_CACHE_NOTE_INFO_BY_TIME,
                               VQXC_NOTE_INFO_RECORD_SIZE, table, from, to, out);
}

int vqxc_cmd_get_device_sn_list(vqxc_server_t *ch, const vqxs_host_sink_t *host,
                                const char *prefix, vqxc_cache_result_t *out) {
    return clcmd_cache_query(
        ch, host, VQXC_CMD_GET_DEVICE_SN_LIST, VQXC_DEVICE_SN_RECORD_SIZE, out,
        [&](pbuf_t *pb) { return clcmd_put_name(pb, prefix, VQXC_TABLE_NAME_MAX); },
        [&](pbuf_t *pb, vqxc_cache_result_t *got) {
            uint32_t count = 0;
            if (pbuf_get_u32(pb, &count) != 0) return -1;
            return clcmd_get_records(pb, count, got);
        });
}

int vqxc_cmd_get_cache_table_info(vqxc_server_t *ch, const vqxs_host_sink_t *host,
                                  uint8_t info[VQXC_TABLE_INFO_SIZE]) {
    std::memset(info, 0, VQXC_TABLE_INFO_SIZE);
    clcmd_reply reply(ch);
    int rc = clcmd_send(ch, host, VQXC_CMD_GET_CACHE_TABLE_INFO, VQXC_RIGHT_READ,
                        VQXC_PRIORITY_BACKGROUND, 0, nullptr, &reply.pb);
    if (rc != 0) return rc;
    if (pbuf_get_bytes(&reply.pb, info, VQXC_TABLE_INFO_SIZE) != 0) {
        std::memset(info, 0, VQXC_TABLE_INFO_SIZE);
        return clcmd_bad_answer(VQXC_CMD_GET_CACHE_TABLE_INFO);
    }
    return 0;
}

int vqxc_cmd_calibration(vqxc_server_t *ch, const vqxs_host_sink_t *host,
                         std::vector<vqxc_calibration_cert_t> *certificates,
                         std::vector<vqxc_calibration_in_use_t> *in_use) {
    clcmd_reply reply(ch);
    int rc = clcmd_send(ch, host, VQXC_CMD_CALIBRATION, VQXC_RIGHT_READ, VQXC_PRIORITY_FOREGROUND,
                        0, nullptr, &reply.pb);
    if (rc != 0) return rc;
    // A self-sized answer; here a list that cannot be allocated fails as a system error too.
    vqx_calibration_lists_t lists;
    rc = call_data_decode(&reply.pb, vqx_calibration_lists_field, &lists);
    if (rc != 0)
        return vqxc_error(VQXC_E_SYSTEM, rc == SYS_ERROR_NOT_ENOUGH_MEMORY ? 8 : 0x20000002,
                          rc == SYS_ERROR_NOT_ENOUGH_MEMORY ? "no memory" : "invalid buffer size");
    *certificates = std::move(lists.certificates);
    *in_use = std::move(lists.in_use);
    return 0;
}

int vqxc_cmd_get_cache_data(vqxc_server_t *ch, const vqxs_host_sink_t *host, int32_t type,
                            const char *table, int32_t from, int32_t to, uint32_t record_size,
                            vqxc_cache_result_t *out) {
    if (type == 12) return 0;
    if (record_size == 0) return vqxc_error(VQXC_E_SYSTEM, 87, "cache data: no record size");
    vqx_cache_table_request_t r{};
    r.type = type;
    std::string name = clcmd_cut(table, sizeof r.name);
    std::memcpy(r.name, name.c_str(), name.size() + 1);
    r.from = from;
    r.to = to;
    std::vector<vqx_cache_table_request_t> one{r};
    return clcmd_cache_query(
        ch, host, VQXC_CMD_GET_CACHE_DATA, record_size, out,
        [&](pbuf_t *pb) { return vqx_cache_table_requests_write(pb, one); }, clcmd_get_two_lists);
}

int vqxc_cmd_get_cache_size(vqxc_server_t *ch, const vqxs_host_sink_t *host,
                            const std::vector<vqx_cache_table_request_t> &tables,
                            std::vector<uint32_t> *counts) {
    clcmd_request req;
    int rc = vqx_cache_table_requests_write(&req.pb, tables);
    if (rc != 0) return clcmd_encode_failed(rc);
    clcmd_reply reply(ch);
    rc = clcmd_send(ch, host, VQXC_CMD_GET_CACHE_SIZE, VQXC_RIGHT_READ, VQXC_PRIORITY_FOREGROUND,
                    VQXC_REPORT_DOWNLOAD, &req.pb, &reply.pb);
    if (rc != 0) return rc;
    if (host != nullptr && host->callback != nullptr)
        host->callback(host->user_data, VQXC_HOST_INFO, VQXC_REPORT_CACHE_COUNT, 0, nullptr);
    std::vector<uint32_t> got(tables.size(), 0);
    for (uint32_t &c : got) {
        if (pbuf_get_u32(&reply.pb, &c) != 0) return clcmd_bad_answer(VQXC_CMD_GET_CACHE_SIZE);
    }
    *counts = std::move(got);
    return 0;
}
