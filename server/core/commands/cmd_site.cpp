#include "core/commands/cmd_site.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "base/config.h"
#include "base/status.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "core/server.h"
#include "core/services.h"
#include "core/site.h"
#include "db/vqxdb.h"
#include "devices/col_water.h"
#include "devices/db_cache.h"
#include "devices/device.h"
#include "devices/device_manager.h"
#include "records/command_records.h"

namespace {

// Bytes of the fixed part of a command 9 request and of one device entry.
constexpr uint32_t site_request_head = 4 * VQX_SITE_LIST_COUNTERS;
constexpr uint32_t site_request_device = VQX_SITE_DEVICE_ENTRY_BYTES;

static_assert(VQXS_ALARM_REQUEST_COMMENT_SIZE == VQX_ALARM_COMMENT_SIZE,
              "the comment of the active-alarm requests");

int cmd_site_put_failed(int rc, const char *what) {
    return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc, "site data: cannot write %s", what);
}

// A field of the site data's reply; the first that cannot be written ends the answer.
#define CMD_SITE_PUT(expr, what)                                                                   \
    do {                                                                                           \
        int put_rc_ = (expr);                                                                      \
        if (put_rc_ != 0) return cmd_site_put_failed(put_rc_, what);                               \
    } while (0)

int cmd_site_bad_request(const char *what) {
    return vqxs_error_set(SYS_LOG_WARNING, SYS_E_INTERNAL, "active alarm request: %s", what);
}

// What an active-alarm command changed is in the alarm state files before the command
// answers: an acknowledged change survives a crash right after the answer. A file that
// cannot be written fails the command with the writer's code (reported); the change itself
// stays in the list, and the alarm manager writes the files again at the next change.
int cmd_site_save_alarm_states() {
    return vqxs_alarm_state_save_all();
}

// The devices' request bits: a number that is no device's is skipped, and a device asked for
// no bits is left as it is (no bit to set). A client lists its devices in the manager's order
// as a rule, so each search starts after the device found last: one pass over the devices
// for the whole request instead of one per device.
void cmd_site_request_flags(vqxs::device_manager *manager,
                            const std::vector<vqx_site_device_bits_t> &asked) {
    if (manager == nullptr) return;
    const std::vector<vqxs_device_t *> &all = manager->devices();
    const size_t n = all.size();
    size_t next = 0;
    for (const vqx_site_device_bits_t &d : asked) {
        if (d.bits == 0) continue;
        for (size_t k = 0; k < n; ++k) {
            size_t i = next + k < n ? next + k : next + k - n;
            if (all[i]->id != d.number) continue;
            static_cast<vqxs::device *>(all[i])->request_client_flags(d.bits);
            next = i + 1 < n ? i + 1 : 0;
            break;
        }
    }
}

} // namespace

int vqxs_alarm_request_decode(pbuf_t *request, int form, vqxs_alarm_request_t *out) {
    out->comment[0] = '\0';
    out->numbers.clear();
    out->number = 0;
    out->seconds = 0;
    if (request == nullptr) return cmd_site_bad_request("no request");
    if (form == VQXS_ALARM_REQUEST_POSTPONE) {
        vqx_alarm_postpone_request_t r;
        if (vqx_record_decode<vqx_alarm_postpone_request>(request, &r) != 0)
            return cmd_site_bad_request("invalid request");
        out->number = r.number;
        out->seconds = r.seconds;
        memcpy(out->comment, r.comment, sizeof out->comment);
        return 0;
    }
    vqx_alarm_list_request_t r;
    if (vqx_record_decode<vqx_alarm_list_request>(request, &r) != 0)
        return cmd_site_bad_request("invalid request");
    memcpy(out->comment, r.comment, sizeof out->comment);
    out->numbers = std::move(r.numbers);
    return 0;
}

int vqxs_cmd_site_request(vqxs::site *site, pbuf_t *request, pbuf_t *reply, vqxs_clients_t *clients,
                          const vqxs_client_t *connection) {
    // The device manager's poll snapshot gives D; the snapshot stays this request's until its
    // inputs are written.
    vqxs::device_manager *manager = site->device_manager();
    std::unique_lock<std::mutex> poll_hold;
    uint32_t devices = 0;
    if (manager != nullptr) {
        poll_hold = std::unique_lock<std::mutex>(manager->poll_mutex());
        manager->update_device_poll_data();
        devices = manager->poll_count();
    }
    uint32_t size = request != nullptr ? request->length : 0;
    vqx_site_data_request_t r;
    if (size != site_request_head + site_request_device * devices ||
        vqx_record_decode<vqx_site_data_request>(request, &r) != 0) {
        return vqxs_error_set(SYS_LOG_INFO, VQXS_E_VQXC_DATA,
                              "site data: request of %u bytes for %u devices", size, devices);
    }
    const uint32_t active_counter = r.counters[0];
    const uint32_t alarm_config_counter = r.counters[1];
    const uint32_t warnings_counter = r.counters[2];
    const uint32_t watering_counter = r.counters[3];
    cmd_site_request_flags(manager, r.devices);

    vqxdb_t *db = vqxs_db_main();
    int32_t change_time = -1;
    if (db->ops == nullptr || vqxdb_get_change_time(db, &change_time) != 0) change_time = -1;

    vqx_site_data_head_t head;
    head.state = VQX_SITE_DATA_RUNNING;
    head.time = static_cast<int32_t>(sys_tick_sec());
    head.start = static_cast<int32_t>(vqxs_get_site_start_tick());
    head.counter = vqxs_config_change_counter(site->config());
    head.database = 1;
    head.broken = db->broken ? 1 : 0;
    head.exclusive = db->exclusive_depth > 0 ? 1 : 0;
    head.change_time = change_time;
    CMD_SITE_PUT(vqx_record_encode<vqx_site_data_head>(reply, &head), "state");
    CMD_SITE_PUT(vqxs_lease_write(clients, reply, connection), "lease");

    vqxs_alarm_active_list_t *active = site->active_alarms();
    int rc = vqxs_alarm_active_lock(active);
    if (rc != 0) return rc;
    rc = vqxs_alarm_active_serialize(active, reply, active_counter);
    vqxs_alarm_active_unlock(active);
    CMD_SITE_PUT(rc, "active alarms");

    // The alarm actions since the client's counter.
    if (vqxs::alarm_manager *alarms = site->alarm_manager()) {
        CMD_SITE_PUT(alarms->serialize(reply, alarm_config_counter), "alarm configuration");
    } else {
        vqx_site_empty_list_t actions;
        actions.held = alarm_config_counter;
        CMD_SITE_PUT(vqx_record_encode<vqx_site_empty_list>(reply, &actions),
                     "alarm configuration");
    }

    rc = vqxs_warnings_serialize(site->warnings(), reply, warnings_counter);
    if (rc != 0) return rc;

    // The watering manager's state and, for a client that holds another version, its plan.
    if (manager != nullptr && manager->watering() != nullptr) {
        CMD_SITE_PUT(manager->watering()->site_poll(reply, watering_counter), "watering");
    } else {
        vqx_site_watering_t watering;
        watering.plan.held = watering_counter;
        CMD_SITE_PUT(vqx_record_encode<vqx_site_watering>(reply, &watering), "watering");
    }

    // The inputs of every device: its poll snapshot.
    if (manager != nullptr) manager->serialize_poll_data(reply);
    return 0;
}

int vqxs_cmd_var_request(vqxs::site *site, pbuf_t *request, pbuf_t *reply) {
    vqx_number_request_t counter;
    int rc = request != nullptr ? vqx_record_decode<vqx_number_request>(request, &counter)
                                : SYS_ERROR_INVALID_DATA;
    if (rc != 0)
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc,
                                  "variables: cannot read request");
    vqxs_vars_t *vars = site->vars();
    rc = vqxs_var_lock(vars);
    if (rc != 0) return rc;
    // Released however the table's writer ends.
    struct var_hold {
        vqxs_vars_t *vars;
        ~var_hold() { vqxs_var_unlock(vars); }
    } hold{vars};
    return vqxs_vars_serialize(vars, counter.number, reply);
}

int vqxs_cmd_alarm_delete(vqxs::site *site, pbuf_t *request, const char *user) {
    vqxs_alarm_request_t req;
    int rc = vqxs_alarm_request_decode(request, VQXS_ALARM_REQUEST_LIST, &req);
    if (rc != 0) return rc;
    vqxs_alarm_active_list_t *list = site->active_alarms();
    rc = vqxs_alarm_active_lock(list);
    if (rc != 0) return rc;
    if (req.numbers.empty()) {
        rc = vqxs_alarm_active_comment(list, 0, req.comment, user);
    } else {
        for (uint32_t n : req.numbers) {
            // 0 in a list would delete every finished alarm; only the count asks for that.
            rc = n != 0 ? vqxs_alarm_active_comment(list, n, req.comment, user) : VQXS_E_INTERNAL;
            if (rc != 0) break;
        }
    }
    vqxs_alarm_active_unlock(list);
    if (rc != 0) return rc;
    return cmd_site_save_alarm_states();
}

int vqxs_cmd_alarm_postpone(vqxs::site *site, pbuf_t *request, const char *user) {
    vqxs_alarm_request_t req;
    int rc = vqxs_alarm_request_decode(request, VQXS_ALARM_REQUEST_POSTPONE, &req);
    if (rc != 0) return rc;
    vqxs_alarm_active_list_t *list = site->active_alarms();
    rc = vqxs_alarm_active_lock(list);
    if (rc != 0) return rc;
    // The postponement's own status is the answer; one that changed nothing writes nothing.
    rc = vqxs_alarm_active_postpone(list, req.number, req.seconds, req.comment, user, 1);
    vqxs_alarm_active_unlock(list);
    if (rc != 0) return rc;
    return cmd_site_save_alarm_states();
}

int vqxs_cmd_alarm_terminate(vqxs::site *site, pbuf_t *request, const char *user) {
    vqxs_alarm_request_t req;
    int rc = vqxs_alarm_request_decode(request, VQXS_ALARM_REQUEST_LIST, &req);
    if (rc != 0) return rc;
    for (uint32_t n : req.numbers) {
        rc = vqxs_site_alarm_terminate(site, n, req.comment, user);
        if (rc != 0) return rc;
    }
    return cmd_site_save_alarm_states();
}

int vqxs_cmd_site_data(const vqxs_dispatch_ctx_t *ctx) {
    vqxs::main &srv = *ctx->server;
    vqxs_call_t *cp = ctx->call;
    if (srv.db_needs_update()) {
        // The main database is being migrated: its progress is all a client gets.
        vqxdb_t *db = vqxs_db_main();
        uint8_t state = db->update_state;
        if (state >= VQX_SITE_DATA_FULL) {
            state = VQX_SITE_DATA_SHUTDOWN;
            db->update_state = state;
        }
        vqx_site_data_head_t head;
        head.state = state;
        CMD_SITE_PUT(vqx_record_encode<vqx_site_data_head>(cp->reply, &head), "update state");
        return 0;
    }
    vqxs::site *site = nullptr;
    int rc = vqxs_cmd_site(ctx, VQXS_CMD_SITE_RUNNING, &site);
    if (rc != 0) return rc;
    return vqxs_cmd_site_request(site, cp->request, cp->reply, srv.clients(), cp->connection);
}

int vqxs_cmd_watering(const vqxs_dispatch_ctx_t *ctx) {
    vqxs::site *site = nullptr;
    int rc = vqxs_cmd_site(ctx, VQXS_CMD_SITE_DEVICES, &site);
    if (rc != 0) return rc;
    vqx_water_command_request_t r;
    rc = vqxs_cmd_request<vqx_water_command_request>(ctx, &r, SYS_ERROR_INVALID_DATA);
    if (rc != 0) return vqxs_cmd_bad_request(ctx, SYS_LOG_ERROR, VQXS_E_SYSTEM, rc);
    vqxs::col_water::manager *water = site->device_manager()->watering();
    if (water == nullptr) return 0;
    try {
        water->command(r);
    } catch (...) {
        return vqxs_exception_to_status();
    }
    return 0;
}

int vqxs_cmd_variables(const vqxs_dispatch_ctx_t *ctx) {
    vqxs::site *site = nullptr;
    int rc = vqxs_cmd_site(ctx, VQXS_CMD_SITE_RUNNING, &site);
    if (rc != 0) return rc;
    return vqxs_cmd_var_request(site, ctx->call->request, ctx->call->reply);
}

namespace {

// The active-alarm commands by command.
struct cmd_site_alarm_row {
    const vqx_command_record_t *command;
    int (*run)(vqxs::site *, pbuf_t *, const char *);
};
constexpr cmd_site_alarm_row cmd_site_alarm_rows[] = {
    {&vqx_cmd_alarm_delete, vqxs_cmd_alarm_delete},
    {&vqx_cmd_alarm_postpone, vqxs_cmd_alarm_postpone},
    {&vqx_cmd_alarm_terminate, vqxs_cmd_alarm_terminate},
};

} // namespace

// A running site, then the command with the caller's login.
int vqxs_cmd_active_alarm(const vqxs_dispatch_ctx_t *ctx) {
    for (const cmd_site_alarm_row &row : cmd_site_alarm_rows) {
        if (row.command->command != ctx->call->command) continue;
        vqxs::site *site = nullptr;
        int rc = vqxs_cmd_site(ctx, VQXS_CMD_SITE_RUNNING, &site);
        if (rc != 0) return rc;
        return row.run(site, ctx->call->request, ctx->session->user);
    }
    return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "command %u is no active-alarm command",
                          ctx->call->command);
}
