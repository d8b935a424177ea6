// The ZT622 climate controller's device class.
#include "devices/zt622.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "base/status.h"
#include "base/vqxs.h"
#include "common/byteorder.h"
#include "common/cfg.h"
#include "common/fifo.h"
#include "common/sys/file.h"
#include "base/config.h"
#include "common/sys/time.h"
#include "db/infostr.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "devices/device_class.h"
#include "devices/device_manager.h"
#include "devices/device_services.h"
#include "devices/device_status.h"
#include "devices/time_source.h"
#include "devices/zt62x_controller.h"
#include "devices/zt62x_group.h"
#include "records/zt622_layout.h"
#include "records/zt622_record.h"
#include "zt622/zt622.h"

namespace {

// Runs a ZT622 on its bus. A poll identifies the controller, reads its state, brings its name,
// clock, outside air, heat pump value and valve into line, serves its watering and program start
// requests and moves its log into the data cache. It works on a zt622dev_copy taken under the
// device lock, talks to the controller unlocked and publishes the copy at the end, while group
// queries change the private record under that lock. A failed poll request or a changed module
// resets the private state, so identification comes first again.
constexpr uint32_t k_zt622dev_poll_ms = 1000;
// Also the wait after a try without valid data, because zt622dev_outside_air stores the time
// before it looks for a reading.
constexpr uint32_t k_zt622dev_outside_air_period_s = 30;
// The slots zt622dev_vars hands out: 7 in head, 6 kept for compost probes, 16 in tail, 1 for the
// recirculation inlet and 2 in last make 32. A variable added there needs this raised.
constexpr uint32_t k_zt622dev_var_count = 32;
// A change in one of these bits between two state reads forces a new identification. Flags going
// from 0x04 to 0x0c differ in 0x08, which counts; a change of 0x20 alone does not.
constexpr uint8_t k_zt622dev_module_flags = 0x1c; // the SOS, IO and FD bits of the controller block
// This and the next are bits of device->problem_flags. The poll rebuilds these two and leaves the
// others as it finds them.
constexpr uint32_t k_zt622dev_flag_address = 0x4;
constexpr uint32_t k_zt622dev_flag_module = 0x8;
constexpr uint32_t k_zt622dev_recirculation_bit = 1u << 30;
constexpr uint32_t k_zt622dev_valve_bit = 1u << 10;
// The client flags hold one bit for a request kind, so the mask is 1 shifted by the kind's number
// and not the number itself.
constexpr uint32_t k_zt622dev_demand_sensors = 1u << kZt62xRequestStatus; // the external sensors
constexpr uint32_t k_zt622dev_demand_io = 1u << kZt62xRequestOutputs;      // the I/O configuration
constexpr uint32_t k_zt622dev_watering_output_bit = 1u << 25; // of the status flags
constexpr uint32_t k_zt622dev_water_start_bit = 0x0800;       // of the second status flags
constexpr uint32_t k_zt622dev_water_asks_bit = 0x1000;
constexpr uint32_t k_zt622dev_pump_bit = 1u << 13;
constexpr uint32_t k_zt622dev_water_level = 28;
// Stands in the owner field of a watering record while no controller owns a watering.
constexpr uint8_t k_zt622dev_no_section_owner = 255;
// Values of the command field in a watering record. The poll sends the plain state unless it has
// just passed a stop or a start to the manager.
constexpr uint32_t k_zt622dev_water_state = 0, k_zt622dev_water_stop = 1, k_zt622dev_water_go = 2;

// Built in the device's private memory by zt622dev_config, which sets the name, address, folders
// and clock limit once. The poll copies the changing fields out and back under the device lock;
// address_check and command_base are used by the poll alone.
struct zt622dev_private {
    char name[ZT622_NAME_SIZE + 1];
    uint8_t address;
    uint8_t syslog;
    uint32_t clock_sync_diff;
    bool identified;
    bool state_seen;
    bool log_backlog; // the log catch-up has more to read: the next poll follows at once
    bool log_direct_busy; // a client's direct log read runs: polls leave the line alone
    // In sys_tick_ms milliseconds. It decides whether a poll during the log catch-up may skip the
    // state.
    uint64_t last_state_read;
    int64_t last_outside_air; // monotonic seconds, -1 never
    // The value the controller should hold. VQXS_QUERY_HEAT_PUMP sets it; while it is 255 the poll
    // takes over what the controller already holds.
    uint8_t heat_pump_value;  // 255: none given yet
    uint32_t gas_time;
    zt622_current_t current;
    vqxs_zt62x_gas_state_t gas;
    // Handed in whole by VQXS_QUERY_FLOOR_HUM. Byte 11 is the valve setting the poll compares with
    // the controller.
    zt622_floor_hum_t floor_hum;
    vqxs::zt62x_address_check address_check;
    zt622_open_t open;
    // The pointer is kept, not the callbacks, so the manager's table has to outlive its use here.
    const vqxs_col_water_callbacks_t *water; // the watering manager's, once it handed them
    char commands[260]; // the folder of the command files ("commands" in the data directory)
    char keys[260];     // the engine's keys directory (the firmware constants)
    char command_base[300];
};

// The cast holds because zt622dev_config builds the object at this address with placement new.
zt622dev_private *zt622dev(vqxs_device_t *device) {
    return static_cast<zt622dev_private *>(device->private_data);
}

// Keeps the device lock for the length of a scope, so an early return releases it as well. Copying
// is deleted, since a copy would unlock a second time. In the poll these scopes end before a
// request goes out, so the lock is not held during bus traffic.
class zt622dev_hold {
  public:
    explicit zt622dev_hold(vqxs_device_t *d) : d_(d) { vqxs_device_lock(d_); }
    ~zt622dev_hold() { vqxs_device_unlock(d_); }
    zt622dev_hold(const zt622dev_hold &) = delete;
    zt622dev_hold &operator=(const zt622dev_hold &) = delete;

  private:
    vqxs_device_t *d_;
};

// After a zt622dev_failed request and on module changes: the next poll starts with the identity.
// The caller holds the device lock.
void zt622dev_reset_locked(zt622dev_private *p) {
    p->identified = false;
    p->state_seen = false;
    p->log_backlog = false;
    p->last_state_read = 0;
    p->last_outside_air = -1;
    // 255 keeps the next poll from writing an old heat pump value into a controller that may have
    // been replaced or restarted; it adopts the held one instead.
    p->heat_pump_value = 255;
    // The fields from outside_sent up to gas_time are spared by the two memsets, which clear what
    // lies before and after them. Moving a field of zt622_current_t across one of these two marks
    // changes whether it survives a reset.
    uint8_t *bytes = reinterpret_cast<uint8_t *>(&p->current);
    std::memset(bytes, 0, offsetof(zt622_current_t, outside_sent));
    std::memset(bytes + offsetof(zt622_current_t, gas_time), 0,
                sizeof p->current - offsetof(zt622_current_t, gas_time));
    // Zero would be a real reading, so the two outside air values get the marker for no value.
    p->current.outside_sent[0] = p->current.outside_sent[1] = ZT622_NO_VALUE16;
    p->gas = vqxs_zt62x_gas_state_t{};
}

void zt622dev_reset(vqxs_device_t *device) {
    zt622dev_hold h(device);
    zt622dev_reset_locked(zt622dev(device));
}

// Works on a copy of the poll's request, so the original stays a clean template for the next step.
// The records are pointers into the caller's variables, and answers are read from there after the
// call returns.
template <class K, class... A> int zt622dev_request(vqxs_device_t *device, vqxs_device_poll_t *poll,
                                          A... records) {
    vqxs_device_request_t request = poll->request;
    vqxs_device_request_set(&request, dev_request_make<K>(records...));
    return vqxs_device_call(device, &request);
}

// Takes the lock through zt622dev_reset, so it is called with the lock free. The poll returns its
// result at once and so drops its working copy.
int zt622dev_failed(vqxs_device_t *device, int rc) {
    zt622dev_reset(device);
    return zt62x::poll_failure(device, rc);
}

// ---- configuration ---------------------------------------------------------------------------

int zt622dev_config(vqxs_device_t *device, vqxs_device_config_t *config) {
    device->data_version = VQXS_ZT622_RECORD_VERSION;
    // Placement new zeroes the fields; the reset after it sets those whose idle value is not zero:
    // last_outside_air to -1, heat_pump_value to 255 and the outside air to no value.
    auto *p = new (device->private_data) zt622dev_private{};
    zt622dev_reset_locked(p);
    int address = cfg_get_int_at(config->tree, config->section, "address", 0);
    // The address has to fit one byte, so 300 or -1 ends up as 0, like a missing entry.
    if (address < 0 || address > 255) address = 0;
    p->address = uint8_t(address);
    char fallback[8];
    std::snprintf(fallback, sizeof fallback, "%02u", unsigned(p->address));
    const char *name = cfg_get_value_at(config->tree, config->section, "name");
    // A missing or empty name becomes the address with at least two digits: address 7 gives 07.
    std::snprintf(p->name, sizeof p->name, "%s", name != nullptr && *name != 0 ? name : fallback);
    const int diff = cfg_get_int_at(config->tree, config->section, "clock_sync_diff", 30);
    // A negative limit would turn into a huge unsigned number, so it becomes 0.
    p->clock_sync_diff = diff < 0 ? 0u : uint32_t(diff);
    p->syslog = cfg_get_int_at(config->tree, config->section, "syslog", 0) != 0 ? 1 : 0;
    vqxs_log(SYS_LOG_NOTICE, "  name <%s> address %02u", p->name, unsigned(p->address));
    vqxs_log(SYS_LOG_NOTICE, "  clock sync diff %lus", static_cast<unsigned long>(p->clock_sync_diff));
    p->open.unit = p->address;
    p->open.syslog = p->syslog;
    if (device->config != nullptr) {
        // The folders are copied between lock and unlock, so the private record has text of its
        // own afterwards. Without a data directory p->commands stays empty, which
        // zt622dev_command_file tests for.
        const vqxs_config_settings_t *paths = vqxs_config_lock_paths(device->config);
        if (paths != nullptr && paths->dir_data != nullptr) {
            std::snprintf(p->open.folder, sizeof p->open.folder, "%s", paths->dir_data);
            std::snprintf(p->commands, sizeof p->commands, "%s/commands", paths->dir_data);
        }
        if (paths != nullptr && paths->dir_keys != nullptr)
            std::snprintf(p->keys, sizeof p->keys, "%s", paths->dir_keys);
        vqxs_config_unlock_paths(device->config);
    }
    const char *path = config->path != nullptr ? config->path : "";
    if (std::strncmp(path, "device:", 7) == 0) {
        // The gateway device: the text after "device:" up to the first "/".
        char gateway[256];
        const char *rest = path + 7;
        const char *slash = std::strchr(rest, '/');
        // For the path device:gw1/5 the rest is gw1/5, n is 3 and the gateway is gw1. Without a
        // slash the whole rest is the name, cut at 255 characters to fit the buffer.
        const size_t n = slash != nullptr ? size_t(slash - rest) : std::strlen(rest);
        std::snprintf(gateway, sizeof gateway, "%.*s", int(n < 255 ? n : 255), rest);
        vqxs_device_t *parent = vqxs_device_find_by_name(vqxs_device_get_manager(device), gateway);
        // An unknown parent leaves gateway_type empty, and the device is opened all the same.
        if (parent != nullptr && parent->type != nullptr)
            std::snprintf(p->open.gateway_type, sizeof p->open.gateway_type, "%s", parent->type);
    }
    return vqxs_device_open(device, &p->open);
}

// ---- poll ------------------------------------------------------------------------------------

struct zt622dev_copy {
    // The poll's working values, which its steps may change without the lock. They reach the
    // private record in the publishing block at the end, so a poll that fails on the way leaves
    // none of them behind.
    zt622_current_t cur;
    vqxs_zt62x_gas_state_t gas;
    bool identified;
    bool state_seen;
    uint8_t heat_pump_value;
    zt622_floor_hum_t floor_hum;
    int64_t last_outside_air;
    const vqxs_col_water_callbacks_t *water;
};

int zt622dev_clock(vqxs_device_t *device, vqxs_device_poll_t *poll, zt622dev_private *p,
               const zt622_current_t &cur) {
    const int64_t ref = vqxs_time_get_for_sync(cur.auto_sync_clock, int64_t(cur.status.clock),
                                               int32_t(p->clock_sync_diff), device);
    // Here -1 means that the clock is left alone. Otherwise the log shows reference minus
    // controller clock: 1000 against 940 gives +60s.
    if (ref == -1) return 0;
    vqxs_log(SYS_LOG_NOTICE, "ZT622 %s time sync: diff %+ds", device->name,
             int(ref - int64_t(cur.status.clock)));
    const uint32_t when = uint32_t(ref);
    return zt622dev_request<zt622_set_time_request>(device, poll, &when);
}

int zt622dev_outside_air(vqxs_device_t *device, vqxs_device_poll_t *poll, zt622dev_copy &c) {
    const int64_t now = int64_t(sys_tick_sec());
    // With the last try at second 100, second 129 still waits and second 130 sends again. The -1
    // after a start or reset passes at once.
    if (c.last_outside_air != -1 && now - c.last_outside_air < int64_t(k_zt622dev_outside_air_period_s))
        return 0;
    c.last_outside_air = now;
    int16_t rh = ZT622_NO_VALUE16, t = ZT622_NO_VALUE16;
    bool found = false;
    if (!zt62x::outside_air_reading(device, &rh, &t, &found)) {
        vqxs_log(SYS_LOG_INFO, "ZT622 %s ext params deferred, no valid data", device->name);
        // The record then shows no outside air instead of the values sent earlier. Missing data is
        // not a bus failure, so the poll goes on.
        c.cur.outside_sent[0] = c.cur.outside_sent[1] = ZT622_NO_VALUE16;
        return 0;
    }
    c.cur.outside_sent[0] = rh;
    c.cur.outside_sent[1] = t;
    vqxs_log(SYS_LOG_INFO, "ZT622 %s ext params rh %d temp %d", device->name, int(rh), int(t));
    const zt622_outside_air_t air{rh, t};
    return zt622dev_request<zt622_outside_air_request>(device, poll, &air);
}

// A program start the controller asks for: an empty command file named by the time, the bus
// address and the program number, then the request acknowledged. A file that cannot be made
// leaves the request standing for the next poll.
int zt622dev_command_file(vqxs_device_t *device, vqxs_device_poll_t *poll, zt622dev_private *p,
                          const zt622_current_t &cur) {
    const uint8_t command = cur.status.command;
    // The high four bits must be 1 and the low four not 0: 0x13 is a start, while 0x10 and 0x23
    // are passed over.
    if ((command >> 4) != 1 || (command & 0x0f) == 0) return 0;
    zt622_settings_t settings{};
    // The status says that a start is wanted but not which program; the number comes from the
    // settings.
    int rc = zt622dev_request<zt622_settings_read_request>(device, poll, &settings);
    if (rc != 0) return rc;
    if (p->commands[0] == '\0' || sys_mkdir_recursive(p->commands) != 0) {
        vqxs_log(SYS_LOG_ERROR, "ZT622 %s: no command file folder", device->name);
        // A local file problem returns 0, because an error code would count as a failed poll and
        // force a new identification.
        return 0;
    }
    // With time 1000, address 7 and program 3 the file name becomes 1000-07-start-3.cmd, the part
    // from -start on being added below.
    std::snprintf(p->command_base, sizeof p->command_base, "%s/%lu-%02u", p->commands,
                  static_cast<unsigned long>(vqxs_time_now()), unsigned(cur.controller.address));
    char file[340];
    std::snprintf(file, sizeof file, "%s-start-%u.cmd", p->command_base,
                  unsigned(zt622_settings_u16(&settings, ZT622_SET_PROGRAM)));
    // The file has to exist before the request is acknowledged. In the other order a failed write
    // would lose the start.
    rc = sys_file_write_atomic(file, "", 0, 0640);
    if (rc != 0) {
        vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc, "cannot create command file %s", file);
        return 0;
    }
    // Writing 0 acknowledges the start; without it the next poll would see the same command and
    // make another file.
    const uint8_t done = 0;
    return zt622dev_request<zt622_reg10_request>(device, poll, &done);
}

// The watering exchange with the site's watering manager (controllers from level 28): a
// watering the controller asks to start or stop goes to the manager; the manager's record then
// goes to the controller when it concerns this controller or a start it asked for, and its
// state into the record.
int zt622dev_watering(vqxs_device_t *device, vqxs_device_poll_t *poll, const zt622dev_private *p,
                      zt622dev_copy &c) {
    const vqxs_col_water_callbacks_t *water = c.water;
    zt622_current_t &cur = c.cur;
    // Until VQXS_QUERY_WATER_LINK has handed over the callbacks there is nobody to ask, and the
    // watering fields stay as they are.
    if (water == nullptr) return 0;
    cur.watering_capable = zt622_identity_level(&cur.identity) >= k_zt622dev_water_level ? 1 : 0;
    if (cur.watering_capable == 0) return 0;
    cur.watering_output = (cur.status.status_flags & k_zt622dev_watering_output_bit) != 0 ? 1 : 0;
    cur.pump_output = (cur.status.second_flags & k_zt622dev_pump_bit) != 0 ? 1 : 0;
    zt622_group_data_t state{};
    // The manager's record is fetched first, because the test of the owner below needs it even
    // when the controller asks for nothing.
    int rc = water->get_state(water->context, &state);
    if (rc != 0) return rc;
    const bool start = (cur.status.second_flags & k_zt622dev_water_start_bit) != 0;
    // With no request standing, the record is passed on when it has an owner and either that owner
    // is this address or the start bit is set. At address 5 with the start bit clear, owner 7
    // sends nothing and owner 5 sends the state.
    uint32_t command = k_zt622dev_water_state;
    // This bit says that a request stands, the start bit which kind: set it means a start, clear a
    // stop.
    if ((cur.status.second_flags & k_zt622dev_water_asks_bit) != 0) {
        if (start) {
            zt622_group_data_t asked{};
            rc = zt622dev_request<zt622_water_read_request>(device, poll, &asked);
            if (rc != 0) return rc;
            // The flag and the watering record come from two separate reads, so the record has to
            // say go itself before the manager is told to start.
            if (asked.command != k_zt622dev_water_go) return 0;
            rc = water->start(water->context, device, &asked, &state);
        } else {
            rc = water->stop(water->context, nullptr, &state);
        }
        if (rc != 0) return rc;
        // Tells the controller that its own request has been carried out, as opposed to a plain
        // state message.
        command = start ? k_zt622dev_water_go : k_zt622dev_water_stop;
    } else if (state.owner == k_zt622dev_no_section_owner || (state.owner != p->address && !start)) {
        return 0;
    }
    state.command = command;
    uint32_t result = 0;
    rc = zt622dev_request<zt622_water_write_request>(device, poll, &state, &result);
    if (rc != 0) return rc;
    // A watering that belongs to another address shows phase 0 here, while mode, section and
    // amounts are copied in both cases.
    cur.watering_phase = state.owner == p->address ? state.phase : 0;
    cur.watering_mode = state.mode;
    cur.watering_section = state.section;
    cur.watering_amount_type = state.amount_type;
    cur.watering_amount = state.amount;
    cur.watering_done = state.done;
    cur.watering_progress = state.progress;
    return 0;
}

// Steps of an identified controller once its state is read; a driver error is returned.
int zt622dev_steps(vqxs_device_t *device, vqxs_device_poll_t *poll, zt622dev_private *p,
                     zt622dev_copy &c) {
    zt622_current_t &cur = c.cur;
    // The level of the identity decides which steps a controller gets; the bounds below differ
    // because the requests belong to different levels.
    const uint32_t level = zt622_identity_level(&cur.identity);
    int rc;
    // From level 26 on the name is compared over its full field and sent when it differs, which
    // spares a write in each poll.
    if (level > 25 && std::strncmp(cur.controller.name, p->name, ZT622_NAME_SIZE) != 0) {
        zt622_name_t name{};
        std::snprintf(name.text, sizeof name.text, "%s", p->name);
        rc = zt622dev_request<zt622_name_request>(device, poll, &name);
        if (rc != 0) return rc;
    }
    rc = zt622dev_clock(device, poll, p, cur);
    if (rc != 0) return rc;
    if (cur.status_present && (cur.controller.flags & ZT622_CTL_SOS)) {
        rc = zt622dev_request<zt622_sos_request>(device, poll);
        if (rc != 0) return rc;
    }
    // Up to level 24 the I/O module's version is asked for separately. Setting io_present stops
    // the question from being repeated while this identity is kept.
    if (level <= 24 && !cur.identity.io_present && cur.status_present &&
        (cur.controller.flags & ZT622_CTL_IO_MODULE)) {
        rc = zt622dev_request<zt622_io_version_request>(device, poll, &cur.identity.io);
        if (rc != 0) return rc;
        cur.identity.io_present = 1;
    }
    if (level > 27) {
        zt622_sections_t sections{};
        rc = zt622dev_request<zt622_sections_request>(device, poll, &sections);
        if (rc != 0) return rc;
        // The copy takes the size of the destination, so sections.records must hold at least that
        // many bytes.
        std::memcpy(cur.watering_sections, sections.records, sizeof cur.watering_sections);
        cur.watering_capable = 1;
    }
    if (level > 5) {
        // On the first poll after a reset the held value becomes the wanted one and nothing is
        // sent. Later a difference is written: held 40 and wanted 60 sends 60, and once the
        // controller holds 60 the step is quiet.
        if (c.heat_pump_value == 255) {
            c.heat_pump_value = cur.status.heat_pump_held;
        } else if (c.heat_pump_value != cur.status.heat_pump_held) {
            rc = zt622dev_request<zt622_reg9_request>(device, poll, &c.heat_pump_value);
            if (rc != 0) return rc;
        }
    }
    rc = zt622dev_watering(device, poll, p, c);
    if (rc != 0) return rc;
    zt622_gas_view_t view{};
    zt622_gas_view(&cur.status, &view);
    // Recast into the form the group queries answer with. It becomes visible to them when the poll
    // publishes c.gas.
    c.gas = vqxs_zt62x_gas_state_t{view.co2_source, view.ext_inlet_source, view.measure_time,
                                   view.request,    view.valve_state,      view.co2,
                                   view.o2};
    rc = zt622dev_outside_air(device, poll, c);
    if (rc != 0) return rc;
    const uint8_t valve = c.floor_hum.bytes[11];
    // The controller's valve bit is turned into 0 or 1 before the comparison, and the wanted byte
    // is sent when the two differ.
    if (valve != ((cur.status.second_flags & k_zt622dev_valve_bit) != 0 ? 1 : 0)) {
        rc = zt622dev_request<zt622_valve_request>(device, poll, &valve);
        if (rc != 0) return rc;
    }
    return zt622dev_command_file(device, poll, p, cur);
}

// ---- log --------------------------------------------------------------------------------------

constexpr uint32_t k_zt622dev_future_s = 1800;

// Borrows entries the caller owns: a single one on the stack of zt622dev_log_step or the vector of
// a client read.
struct zt622dev_log_job {
    const zt622_log_entry_t *entries;
    size_t count;
};

// Writes a batch of entries (in controller order) into the series of the device.
int zt622dev_log_writer(vqxs_device_t *device, vqxdb_t *db, void *user, uint32_t *time) {
    // *time is both a floor and a result: records older than it are dropped, and each stored
    // record or message moves it forward.
    const auto *job = static_cast<const zt622dev_log_job *>(user);
    // An empty batch has to leave here, since the log line below reads the first and the last
    // entry.
    if (job->count == 0) return 0;
    vqxs_log_time_range(SYS_LOG_INFO, "ZT622: log data time range", job->entries[0].time,
                        job->entries[job->count - 1].time);
    const uint32_t now = vqxs_time_now();
    for (size_t i = 0; i < job->count; ++i) {
        const zt622_log_entry_t &e = job->entries[i];
        if (e.type == ZT622_LOG_NONE) continue;
        // An equal time still passes: with *time at 500, 499 is dropped and 500 is written.
        if (e.time < *time) {
            vqxs_log_time_range(SYS_LOG_WARNING, "log record from past", e.time, *time);
            continue;
        }
        // A controller clock may run up to 1800 seconds ahead. Without this limit a single record
        // with a far time would raise *time and shut out those after it as too old.
        if (e.time > now + k_zt622dev_future_s) {
            vqxs_log_time_range(SYS_LOG_WARNING, "log record from future", e.time, now);
            continue;
        }
        // A message has text where other records have values. It goes to the system log and makes
        // no series, but still moves *time so that it is not fetched again.
        if (e.type == ZT622_LOG_MESSAGE) {
            vqxs_log(SYS_LOG_WARNING, "ZT622 %s msg: %s", device->name,
                     reinterpret_cast<const char *>(e.values));
            *time = e.time;
            continue;
        }
        zt622_log_point_t points[160];
        const size_t n = zt622_log_points(&e, points, sizeof points / sizeof points[0]);
        for (size_t k = 0; k < n; ++k) {
            // An error ends the batch before *time takes this entry's time, so the entry does not
            // count as stored.
            int rc = zt62x::write_series(device, db, e.time, points[k].name, points[k].info,
                                         points[k].value);
            if (rc != 0)
                return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_WRITE_DATA_FILE, rc,
                                          "cannot write cache data file");
        }
        *time = e.time;
    }
    return 0;
}

// One step of the automatic log catch-up: the record after the last stored one, written into
// the data cache; *behind when the controller holds more.
int zt622dev_log_step(vqxs_device_t *device, vqxs_device_poll_t *poll, zt622_current_t &cur,
                      bool *behind) {
    *behind = false;
    // A progress of -1 marks the automatic reading as switched off, apart from the range up to
    // 1000 used below.
    if (cur.auto_log_read == 0) {
        cur.log_progress = -1;
        return 0;
    }
    // The lock spans the look at last_log_time, the request and the write, so a client's log read
    // cannot slip in between and store the same record. It is released on each way out.
    int rc = vqxs_device_log_read_lock(device);
    if (rc != 0) return rc;
    const uint32_t read_last = device->last_log_time;
    const uint32_t first = cur.status.log_first, last = cur.status.log_last;
    // Nothing newer is waiting, and 1000 means fully caught up.
    if (read_last >= last) {
        cur.log_progress = 1000;
        vqxs_device_log_read_unlock(device);
        return 0;
    }
    vqxs_log(SYS_LOG_INFO, "ZT622 %s data.last %u read.last %u", device->name, unsigned(last),
             unsigned(read_last));
    zt622_log_entry_t entry{};
    // Records are asked for by time: with 500 stored last, the request starts at 501 and brings
    // the next record from there.
    const uint32_t index = read_last + 1;
    rc = zt622dev_request<zt622_log_read_request>(device, poll, &index, &entry);
    if (rc != 0) {
        vqxs_device_log_read_unlock(device);
        return rc;
    }
    vqxs_log(SYS_LOG_INFO, "ZT622 %s read type %u time %u", device->name, unsigned(entry.type),
             unsigned(entry.time));
    // The status promised a newer record but none came. *behind stays false, so the poll does not
    // come back at once to ask the same again.
    if (entry.type == ZT622_LOG_NONE) {
        cur.log_progress = 1000;
        vqxs_device_log_read_unlock(device);
        return 0;
    }
    // Progress is in thousandths of the logged range: first 1000, last 3000 and a record at 1500
    // give 1000 * 500 / 2000 = 250. The arithmetic is 64-bit because the product can exceed 32
    // bits, and a range without length skips the division. Results outside 1 to 1000 are stored as
    // 1000.
    const int64_t span = int64_t(last) - int64_t(first);
    const int64_t done = span > 0 ? 1000 * (int64_t(entry.time) - int64_t(first)) / span : 1000;
    cur.log_progress = int16_t(done <= 0 || done > 1000 ? 1000 : done);
    vqxs_log(SYS_LOG_INFO, "ZT622 %s wr %u", device->name, unsigned(entry.time));
    zt622dev_log_job job{&entry, 1};
    rc = vqxs_device_write_log_data(device, zt622dev_log_writer, &job, nullptr, true, nullptr);
    if (rc == 0) {
        // The flush waits until the newest record is in, so a long catch-up does not ask for one
        // after each record.
        if (entry.time < last) *behind = true;
        if (entry.time == last) vqxs_device_flush_data_async(device);
    }
    vqxs_device_log_read_unlock(device);
    return rc;
}

// One pass copies the private state, brings identity and state up to date, takes at most one log
// record and publishes the result. A failing request returns through zt622dev_failed before the
// publishing block.
int zt622dev_poll(vqxs_device_t *device, vqxs_device_poll_t *poll, bool *) {
    zt622dev_private *p = zt622dev(device);
    const uint32_t period = device->poll_period != 0 ? device->poll_period : k_zt622dev_poll_ms;
    poll->interval_ms = period;
    zt622dev_copy c{};
    bool backlog;
    uint64_t last_state_read;
    uint32_t demand;
    {
        zt622dev_hold h(device);
        // A direct log read holds the line; the poll gives way and comes back after the normal
        // period.
        if (p->log_direct_busy) return 0;
        demand = device->client_flags;
        backlog = p->log_backlog;
        // Cleared on pickup and set again at the end if more records wait, so after a failed poll
        // the quick repetition stops.
        p->log_backlog = false;
        last_state_read = p->last_state_read;
        c.cur = p->current;
        c.gas = p->gas;
        c.identified = p->identified;
        c.state_seen = p->state_seen;
        c.heat_pump_value = p->heat_pump_value;
        c.floor_hum = p->floor_hum;
        c.last_outside_air = p->last_outside_air;
        c.water = p->water;
    }
    // Worked out anew in each poll, so a changed setting takes effect without a new
    // identification.
    c.cur.auto_log_read = uint8_t(zt62x::effective_auto_log_read(device));
    c.cur.auto_sync_clock = uint8_t(zt62x::effective_auto_sync_clock(device));

    // While the log catch-up is behind, polls between two state reads only read the log.
    const bool log_only =
        backlog && c.identified && sys_tick_ms() - last_state_read < uint64_t(period);
    bool state_read = false;
    // The second attempt serves a module change found in the first: it identifies again and reads
    // a fresh state. By then state_seen is false, so the change test cannot fire twice in one
    // poll.
    for (int attempt = 0; attempt < 2 && !log_only; ++attempt) {
        if (!c.identified) {
            int rc = zt622dev_request<zt622_identify_request>(device, poll, &c.cur.identity);
            if (rc != 0) return zt622dev_failed(device, rc);
            // An answer from an unsupported controller is not a failure. No state is read, but the
            // identity is still published, with firmware_ok at 0.
            c.identified = c.cur.identity.support == ZT622_SUPPORTED;
            if (c.identified) {
                // Sent right after a successful identification and before the first state read, so
                // it runs once for an identity and not in each poll.
                rc = zt622dev_request<zt622_reconcile_request>(device, poll);
                if (rc != 0) return zt622dev_failed(device, rc);
            }
        }
        if (!c.identified) {
            c.gas = vqxs_zt62x_gas_state_t{};
            break;
        }
        const uint8_t previous_flags = c.cur.controller.flags;
        // The status, controller and extended status always; the external sensors and the I/O
        // configuration while clients ask for them; the IO module's inputs once it showed.
        uint8_t mask = ZT622_BLOCK_STATUS | ZT622_BLOCK_CONTROLLER | ZT622_BLOCK_EXT_STATUS;
        if (demand & k_zt622dev_demand_sensors) mask |= ZT622_BLOCK_SENSORS;
        if (demand & k_zt622dev_demand_io) mask |= ZT622_BLOCK_IO_CONFIG;
        if (previous_flags & ZT622_CTL_IO_MODULE) mask |= ZT622_BLOCK_INPUTS;
        // Starts as a copy of the last values, so whatever this request does not fill keeps them,
        // for example a block that is not in the mask.
        zt622_current_t fresh = c.cur;
        int rc = zt622dev_request<zt622_state_request>(device, poll, &mask, &fresh);
        if (rc != 0) return zt622dev_failed(device, rc);
        {
            zt622dev_hold h(device);
            // Stored right after the read and not with the rest at the end, so the period is
            // measured from the state itself and not from the end of the steps.
            p->last_state_read = sys_tick_ms();
        }
        // After a reset the remembered flags are zero, and a comparison would take each module
        // present for a new one; state_seen prevents that.
        if (c.state_seen && ((previous_flags ^ fresh.controller.flags) & k_zt622dev_module_flags) != 0) {
            // A module came or went: identify again.
            zt622dev_reset(device);
            c.identified = false;
            c.state_seen = false;
            c.heat_pump_value = 255;
            // The second attempt takes previous_flags from here, so it asks for the inputs at once
            // when the I/O module has just appeared.
            c.cur.controller.flags = fresh.controller.flags;
            continue;
        }
        c.cur = fresh;
        rc = zt622dev_steps(device, poll, p, c);
        if (rc != 0) return zt622dev_failed(device, rc);
        state_read = true;
        break;
    }
    bool behind = false;
    // Log records are fetched after a state read of this poll, or in a log-only poll with the log
    // bounds of the last state.
    if (c.identified && (state_read || log_only)) {
        int rc = zt622dev_log_step(device, poll, c.cur, &behind);
        if (rc != 0) return zt622dev_failed(device, rc);
    }

    p->address_check.check(vqxs_device_get_manager(device), p->address);
    const bool conflict = p->address_check.conflict();
    const uint32_t level = zt622_identity_level(&c.cur.identity);
    // Below level 30 the status gets the outside air last sent to the controller, so the record
    // has these fields filled for older levels too.
    if (level < 30) {
        c.cur.status.outside_rh = c.cur.outside_sent[0];
        c.cur.status.outside_t = c.cur.outside_sent[1];
    }
    zt622_current_t record;
    {
        zt622dev_hold h(device);
        c.cur.address = p->address;
        c.cur.address_conflict = conflict ? 1 : 0;
        // gas_time and floor_hum are taken from the private record again, since a group query may
        // have changed them while the poll ran without the lock.
        c.cur.gas_time = uint16_t(p->gas_time);
        c.cur.floor_hum = p->floor_hum;
        p->current = c.cur;
        p->gas = c.gas;
        p->identified = c.identified;
        p->heat_pump_value = c.heat_pump_value;
        p->last_outside_air = c.last_outside_air;
        p->state_seen = true;
        p->log_backlog = behind;
        device->firmware_ok = c.cur.identity.support == ZT622_SUPPORTED ? 1 : 0;
        // The two bits are cleared first, so a fault that has gone disappears from the flags with
        // this poll.
        uint32_t flags = device->problem_flags & ~(k_zt622dev_flag_address | k_zt622dev_flag_module);
        if (conflict || (c.cur.controller_present && c.cur.controller.address != p->address))
            flags |= k_zt622dev_flag_address;
        if (c.cur.identity.fd_active || c.cur.identity.io_active) flags |= k_zt622dev_flag_module;
        device->problem_flags = flags;
        // A copy is made under the lock, so that the calls below can run without it and still see
        // one consistent record.
        record = p->current;
    }
    if (record.status_present) vqxs_device_set_comm_time(device, int32_t(record.status.clock), false);
    const int result = vqxs_device_set_status(device, VQXS_DEVICE_STATUS_OK, &record);
    // With more log records waiting, the next poll follows at once. It skips the state until a
    // period has passed since the last state read.
    if (behind) poll->interval_ms = 0;
    return result;
}

// ---- variables -------------------------------------------------------------------------------

const char k_zt622dev_info_phase[] = "b1||8|2|2|00|04|00|3";
// These strings are parsed by zt622dev_add_var, which takes the quantity from them, so a change
// here alters more than the display.
const char k_zt622dev_info_time[] = "D12||88:88:88:88|59|4|00000000|7FFFFFFF|FFFFFFFF|7";
const char k_zt622dev_info_rh[] = "w3.1|%|888.8|5|4|0000|03e8|8000|8000|7";
const char k_zt622dev_info_temp[] = "x3.1|°C|888.8|6|4|fe70|03e8|8000|8000|7";
const char k_zt622dev_info_co2[] = "w5|ppm|88888|13|4|0000|2710|8000|8000|7";
const char k_zt622dev_info_o2[] = "w3.1|%|888.8|14|4|0000|03e8|8000|8000|7";
const char k_zt622dev_info_out[] = "b3|%|888|12|4|00|64|ff|ff|7";
const char k_zt622dev_group_basic[] = "Dane podstawowe";

struct zt622dev_var {
    // One row of a variable table: the raw integer from the status and the info string that tells
    // how to read it.
    const char *name;
    const char *info;
    int32_t value;
    bool basic;        // group "Dane podstawowe"
    int write = -1;    // the write index of a set point clients and formulas may write
};

int zt622dev_add_var(vqxs_device_t *device, vqxs_vars_t *vars, int slot, bool valid, const zt622dev_var &v) {
    vqxdb_info_t parsed{};
    vqxdb_info_parse(&parsed, v.info);
    uint8_t cell[VQXDB_VALUE_SIZE];
    zt62x::value_cell(v.value, cell);
    int rc = vqxs_device_add_var(device, vars, vqxs_device_var(device, slot), valid, cell, v.name,
                                 v.name, v.basic ? k_zt622dev_group_basic : VQXS_DEVICE_VAR_GROUP_DEFAULT,
                                 VQXS_DEVICE_VAR_POSITION_NONE, uint16_t(parsed.quantity), v.info);
    // The write index travels as a one-byte context and comes back in zt622dev_write_value as
    // arg->context, where it picks the settings field.
    if (rc != 0 || v.write < 0) return rc;
    const uint8_t index = uint8_t(v.write);
    return vqxs_device_var_writable(device, vars, v.name, &index, sizeof index);
}

int zt622dev_vars(vqxs_device_t *device, vqxs_vars_t *vars) {
    zt622dev_private *p = zt622dev(device);
    zt622_status_t s;
    bool valid;
    {
        zt622dev_hold h(device);
        // The status is copied under the lock, so the variables of one call come from the same
        // state read.
        s = p->current.status;
        // Variables are added even when this is false; they are then passed on as not valid, and
        // their slots stay the same.
        valid = device->status == VQXS_DEVICE_STATUS_OK && p->identified &&
                p->current.status_present != 0;
    }
    if (!p->identified) return 0;
    const zt622dev_var head[] = {
        {"phase", k_zt622dev_info_phase, s.phase, false},
        {"phase running time", k_zt622dev_info_time, s.phase_time, false},
        {"cycle running time", k_zt622dev_info_time, s.cycle_time, false},
        {"room RH", k_zt622dev_info_rh, s.values[4], false},
        {"room RH set point", k_zt622dev_info_rh, s.values[0], true, 0},
        {"room temp", k_zt622dev_info_temp, s.values[5], false},
        {"room temp set point", k_zt622dev_info_temp, s.values[1], true, 1},
    };
    int slot = 0;
    for (const auto &v : head) {
        int rc = zt622dev_add_var(device, vars, slot++, valid, v);
        if (rc != 0) return rc;
    }
    // Compost probes: the inputs of kind 10, in input order, at most six.
    int probes = 0;
    // Inputs 2 and 5 of kind 10 become COMP#1 in slot 7 and COMP#2 in slot 8: the number counts
    // the probes found, not the inputs.
    for (int i = 0; i < ZT622_INPUTS && probes < 6; ++i) {
        if (s.input_kinds[i] != 10) continue;
        char name[32];
        std::snprintf(name, sizeof name, "compost temp COMP#%d", probes + 1);
        int rc = zt622dev_add_var(device, vars, slot + probes, valid, {name, k_zt622dev_info_temp, s.inputs[i], false});
        if (rc != 0) return rc;
        ++probes;
    }
    // Moves on by six however many probes were found, so the variables after them keep their slots
    // when a probe is added or removed.
    slot += 6;
    const zt622dev_var tail[] = {
        {"compost temp", k_zt622dev_info_temp, s.values[10], false},
        {"compost temp set point", k_zt622dev_info_temp, s.values[2], true, 2},
        {"heater temp", k_zt622dev_info_temp, s.values[6], false},
        {"cooler temp", k_zt622dev_info_temp, s.values[7], false},
        {"aux heat exch temp", k_zt622dev_info_temp, s.values[8], false},
        {"preheater temp", k_zt622dev_info_temp, s.values[9], false},
        {"CO2", k_zt622dev_info_co2, s.values[11], false},
        {"CO2 set point", k_zt622dev_info_co2, s.values[3], true, 3},
        {"O2", k_zt622dev_info_o2, s.o2[1], false},
        {"out:humidifier", k_zt622dev_info_out, s.outputs[4], false},
        {"out:drier", k_zt622dev_info_out, s.outputs[5], false},
        {"out:heater", k_zt622dev_info_out, s.outputs[2], false},
        {"out:cooler", k_zt622dev_info_out, s.outputs[3], false},
        {"out:steam", k_zt622dev_info_out, s.outputs[6], false},
        {"out:air flow", k_zt622dev_info_out, s.outputs[7], true, 4},
        {"out:air inlet", k_zt622dev_info_out, s.outputs[8], false},
    };
    for (const auto &v : tail) {
        int rc = zt622dev_add_var(device, vars, slot++, valid, v);
        if (rc != 0) return rc;
    }
    // The recirculation inlet is the complement of the air inlet: an inlet of 30 gives 70. Without
    // the status bit the variable is left out.
    if (s.status_flags & k_zt622dev_recirculation_bit) {
        int rc = zt622dev_add_var(device, vars, slot, valid,
                         {"out:recirc air inlet", k_zt622dev_info_out, 100 - int32_t(s.outputs[8]), false});
        if (rc != 0) return rc;
    }
    // The slot is passed over even when the variable was left out, which keeps the last two at 30
    // and 31.
    ++slot;
    const zt622dev_var last[] = {
        {"out:aux heat exch", k_zt622dev_info_out, s.outputs[1], false},
        {"out:preheater", k_zt622dev_info_out, s.outputs[0], false},
    };
    for (const auto &v : last) {
        int rc = zt622dev_add_var(device, vars, slot++, valid, v);
        if (rc != 0) return rc;
    }
    return 0;
}

// ---- client log reads --------------------------------------------------------------------------

// The records from `index` on, as many as the controller holds; the gathering stops at the end
// of the log or at a record whose time does not advance.
int zt622dev_gather(vqxs_device_t *device, vqxs_device_request_t *command, uint32_t index,
                    std::vector<zt622_log_entry_t> *out) {
    uint32_t first, last;
    {
        zt622dev_hold h(device);
        first = zt622dev(device)->current.status.log_first;
        // The bounds serve the progress report; the end of the reading is found from the records
        // themselves.
        last = zt622dev(device)->current.status.log_last;
    }
    zt62x::log_progress progress(command, first, last);
    for (;;) {
        zt622_log_entry_t e{};
        vqxs_device_request_t call = *command;
        // The client's own buffers are taken out of the copy, so the log request does not carry
        // them along. The copy is renewed for each record.
        call.param3 = call.param4 = call.param5 = nullptr;
        vqxs_device_request_set(&call, dev_request_make<zt622_log_read_request>(&index, &e));
        progress.relay(&call, &e.time);
        int rc = vqxs_device_call(device, &call);
        if (rc != 0) return rc;
        // A record time of 0xFFFFFFFF would make the next index wrap to 0 and start the log over,
        // so it ends the reading.
        if (e.type == ZT622_LOG_NONE || e.time == 0xFFFFFFFFu) return 0;
        if (e.time < index) return 0; // a controller that answers an older record again
        out->push_back(e);
        // The index after this time would be 0xFFFFFFFF, the value treated above as no record.
        if (e.time == 0xFFFFFFFEu) return 0;
        index = e.time + 1;
    }
}

// Two ways to answer. With automatic log reading on, the new records are stored in the data cache
// and the answer stays empty. Otherwise, or when always_direct is set, the whole log is written to
// a temporary file that is loaded into the answer.
int zt622dev_log_read(vqxs_device_t *device, vqxs_device_request_t *request, bool always_direct) {
    auto *answer = static_cast<pbuf_t *>(request->param4);
    if (answer == nullptr) return VQXS_E_INTERNAL;
    int rc = pbuf_reset(answer, 0);
    if (rc != 0) return vqxs_error_no_memory();
    zt622dev_private *p = zt622dev(device);
    const bool cached = !always_direct && zt62x::effective_auto_log_read(device) != 0;
    if (always_direct) {
        zt622dev_hold h(device);
        // Tells the poll to leave the line alone, which matters because a full read can take many
        // requests. It is cleared below before rc is looked at, so an error does not leave the
        // polls blocked.
        p->log_direct_busy = true;
    }
    std::vector<zt622_log_entry_t> entries;
    rc = vqxs_device_log_read_lock(device);
    if (rc == 0) {
        // The cached way continues one past the last stored time, while the direct way starts at 0
        // and takes what the controller holds.
        rc = zt622dev_gather(device, request, cached ? device->last_log_time + 1 : 0, &entries);
        vqxs_device_log_read_unlock(device);
    }
    if (always_direct) {
        zt622dev_hold h(device);
        p->log_direct_busy = false;
    }
    if (rc != 0) return rc;
    // Points into the vector, which therefore must not change until the write is done.
    zt622dev_log_job job{entries.data(), entries.size()};
    if (cached) {
        rc = vqxs_device_log_read_lock(device);
        if (rc != 0) return rc;
        if (!entries.empty())
            rc = vqxs_device_write_log_data(device, zt622dev_log_writer, &job, nullptr, true, nullptr);
        vqxs_device_log_read_unlock(device);
        vqxs_log(SYS_LOG_NOTICE, "ZT622 %s cached log read: cnt %u", device->name,
                 unsigned(entries.size()));
        return rc;
    }
    vqxs_log(SYS_LOG_NOTICE, "ZT622 %s direct log read: cnt %u", device->name,
             unsigned(entries.size()));
    // An empty log is a success with an empty answer, and no temporary file is made.
    if (entries.empty()) return 0;
    char path[SYS_PATH_MAX + 1];
    rc = zt62x::temp_log_file(path, sizeof path, "zt622");
    if (rc != 0) return rc;
    const bool archive = vqxs_device_get_auto_log_archive(device);
    // The path at the end sends the records to the temporary file, where the cached way passes a
    // null pointer.
    rc = vqxs_device_write_log_data(device, zt622dev_log_writer, &job, nullptr, archive, path);
    if (rc == 0)
        rc = zt62x::load_log_file(answer, path);
    else
        sys_file_delete(path);
    return rc;
}

// Commands 2 and 3: the client's input is the whole image; the driver checks it before anything
// is sent. The device starts again from the identity afterwards.
int zt622dev_firmware(vqxs_device_t *device, vqxs_device_request_t *request, uint32_t code) {
    const auto *in = static_cast<const pbuf_t *>(request->param3);
    const uint32_t size =
        in != nullptr && in->data != nullptr && in->length >= in->cursor ? in->length - in->cursor : 0;
    // The image is what lies past the cursor: length 1000 and cursor 4 give 996 bytes from data +
    // 4. A missing buffer or a cursor beyond the end gives size 0 and a null image.
    ztmod_firmware_t fw{size != 0 ? in->data + in->cursor : nullptr, size, zt622dev(device)->keys};
    vqxs_device_request_t call = *request;
    call.param3 = call.param4 = call.param5 = nullptr;
    if (code == ZT622_REQ_FIRMWARE)
        vqxs_device_request_set(&call, dev_request_make<zt622_firmware_request>(&fw));
    else
        vqxs_device_request_set(&call, dev_request_make<zt622_firmware_all_request>(&fw));
    const int rc = vqxs_device_call(device, &call);
    // Done whether or not the call worked, since even a broken update may have changed what the
    // controller answers as its identity.
    zt622dev_reset(device);
    // A refused image reaches the client as the controller's own code: an image for a module
    // the controller lacks, or an image that is not whole or not this family's.
    if (rc == VQXS_E_INVALID_DEVICE)
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_DEVICE_CODE, SYS_E_INVALID_DEVICE,
                                  "ZT622 %s: firmware for a module it does not have", device->name);
    if (rc == VQXS_E_INVALID_FILE)
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_DEVICE_CODE, SYS_ERROR_FILE_INVALID,
                                  "ZT622 %s: firmware image refused", device->name);
    return rc;
}

int zt622dev_firmware_command(vqxs_device_t *device, vqxs_device_request_t *request) {
    return zt622dev_firmware(device, request, ZT622_REQ_FIRMWARE);
}

int zt622dev_firmware_all_command(vqxs_device_t *device, vqxs_device_request_t *request) {
    return zt622dev_firmware(device, request, ZT622_REQ_FIRMWARE_ALL);
}

int zt622dev_log_command(vqxs_device_t *device, vqxs_device_request_t *request) {
    // Not always direct: zt622dev_log_read uses the cache if automatic reading is on and reads
    // directly if it is off.
    return zt622dev_log_read(device, request, false);
}

int zt622dev_direct_log_command(vqxs_device_t *device, vqxs_device_request_t *request) {
    return zt622dev_log_read(device, request, true);
}

// ---- set points ------------------------------------------------------------------------------

template <class K, class... A> int zt622dev_call(vqxs_device_t *device, A... records) {
    // The counterpart of zt622dev_request for code outside a poll: it has no prepared request to
    // copy, so it sets up an empty one.
    vqxs_device_request_t request{};
    vqxs_device_request_init(&request, device, 0, nullptr, nullptr);
    vqxs_device_request_set(&request, dev_request_make<K>(records...));
    return vqxs_device_call(device, &request);
}

// The settings place of a set point in a regulation mode; 0: the mode has none.
uint32_t zt622dev_set_point_place(const zt622_settings_t &s, uint32_t index, uint32_t mode) {
    // Byte offsets into the settings, with the set point as row and the regulation mode as column;
    // 0 marks a pair without a field. Room temperature in mode 2 is places[1][2] = 422. The rows
    // follow the write indexes given in zt622dev_vars.
    static const uint16_t places[5][5] = {
        {0, 392, 410, 438, 0},     // room RH
        {0, 396, 422, 440, 0},     // room temperature
        {0, 394, 0, 0, 456},       // compost
        {0, 404, 430, 448, 0},     // CO2
        {387, 390, 407, 437, 1044}, // air flow (a byte)
    };
    // Keeps both numbers inside the 5 by 5 table; the mode comes from the controller and could be
    // larger.
    if (index > 4 || mode > 4) return 0;
    // The next two lines depend on settings bits: in mode 1 the compost field counts when bit 0x04
    // of byte 389 is set, in mode 4 when bit 0x01 of byte 450 is clear.
    if (index == 2 && mode == 1 && (s.bytes[389] & 0x04) == 0) return 0;
    if (index == 2 && mode == 4 && (s.bytes[450] & 0x01) != 0) return 0;
    // The air flow of mode 4 is kept from level 30 on.
    if (index == 4 && mode == 4 && zt622_settings_u32(&s, 0) < 30) return 0;
    return places[index][mode];
}

// A client or formula writes a set point: into the settings field of the active mode.
int zt622dev_write_value(vqxs_device_t *device, const vqxs_device_write_value_t *arg) {
    if (arg == nullptr || arg->value == nullptr || arg->context == nullptr) return VQXS_E_INTERNAL;
    // The byte given to vqxs_device_var_writable in zt622dev_add_var, which names the set point.
    const uint8_t index = *static_cast<const uint8_t *>(arg->context);
    if (index > 4)
        return vqxs_error_set_sys(SYS_LOG_WARNING, VQXS_E_INTERNAL, SYS_ERROR_INVALID_PARAMETER,
                                  "ZT622 %s: no set point %u", device->name, unsigned(index));
    const int32_t value = int32_t(vqx::get_le32(static_cast<const uint8_t *>(arg->value)));
    zt622_settings_t s{};
    // The settings are read fresh and written back whole, so the other fields go back as the
    // controller had them a moment ago.
    int rc = zt622dev_call<zt622_settings_read_request>(device, &s);
    if (rc != 0) return rc;
    const uint32_t place = zt622dev_set_point_place(s, index, zt622_settings_u32(&s, ZT622_SET_MODE));
    // A set point without a field in the active mode is passed over without an error, and nothing
    // is written.
    if (place == 0) return 0;
    if (index == 4) {
        // The value is cut to the field's width before the comparison, and an equal one ends here,
        // which saves a write of the whole settings.
        if (s.bytes[place] == uint8_t(value)) return 0;
        s.bytes[place] = uint8_t(value);
    } else {
        // The cast makes negative temperatures compare correctly: -5 becomes 65531, which is how
        // the 16-bit field holds it.
        if (zt622_settings_u16(&s, place) == uint16_t(value)) return 0;
        zt622_settings_set_u16(&s, place, uint16_t(value));
    }
    return zt622dev_call<zt622_settings_write_request>(device, &s);
}

// ---- the groups' queries ---------------------------------------------------------------------

int zt622dev_group_query(vqxs_device_t *device, int32_t code, void *arg) {
    zt622dev_private *p = zt622dev(device);
    if (arg == nullptr || p == nullptr) return VQXS_E_INTERNAL;
    // Held for the whole query, since the poll copies and publishes the same fields from its own
    // side.
    zt622dev_hold h(device);
    switch (code) {
    case VQXS_QUERY_BUS_ADDRESS:
    case VQXS_QUERY_GAS_DATA:
    case VQXS_QUERY_GAS_TIME:
        return zt62x::gas_member_query(p->address, p->gas, p->gas_time, code, arg);
    case VQXS_QUERY_HEAT_PUMP:
        // Kept for later: the next poll compares it with the value the controller holds and sends
        // it if they differ.
        p->heat_pump_value = *static_cast<const uint8_t *>(arg);
        return 0;
    case VQXS_QUERY_FLOOR_HUM:
        std::memcpy(&p->floor_hum, arg, sizeof p->floor_hum);
        return 0;
    case VQXS_QUERY_WATER_LINK:
        // The address is stored as given, so the next poll can start using the manager's
        // callbacks.
        p->water = static_cast<const vqxs_col_water_callbacks_t *>(arg);
        return 0;
    default:
        return VQXS_E_NOT_SUPPORTED;
    }
}

// ---- commands --------------------------------------------------------------------------------

const vqxs_device_command_entry_t zt622dev_commands[] = {
    {2, VQXS_RIGHT_CONFIGURE, nullptr, nullptr, zt622dev_firmware_command, "Aktualizacja firmware", 0},
    {3, VQXS_RIGHT_CONFIGURE, nullptr, nullptr, zt622dev_firmware_all_command,
     "Aktualizacja firmware wszystkich urządzeń", 0},
    vqxs_device_driver_function<zt622_settings_read_request, nullptr, vqxs_zt622_settings_serialize>(
        VQXS_RIGHT_READ, "Odczyt ustawień", 1),
    vqxs_device_driver_function<zt622_settings_write_request, vqxs_zt622_settings_serialize, nullptr>(
        VQXS_RIGHT_OPERATE, "Zapis ustawień"),
    vqxs_device_driver_function<zt622_set_time_request, vqxs_zt622_value_serialize, nullptr>(
        VQXS_RIGHT_CONFIGURE, "Ustawianie czasu"),
    {10, VQXS_RIGHT_READ, nullptr, nullptr, zt622dev_log_command, "Odczyt pamięci rejestracji", 1},
    {1001, VQXS_RIGHT_READ, nullptr, nullptr, zt622dev_direct_log_command,
     "Bezpośredni odczyt pamięci rejestracji", 1},
    vqxs_device_driver_function<zt622_log_clear_request, nullptr, nullptr>(
        VQXS_RIGHT_CONFIGURE, "Kasowanie pamięci rejestracji"),
    vqxs_device_driver_function<zt622_f112_request, vqxs_zt622_value_serialize, nullptr>(
        VQXS_RIGHT_OPERATE, "Zapis ustawień", 1),
    {-1, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

// ---- old series names ------------------------------------------------------------------------

struct zt622dev_name_row {
    // Both old names lead to the same new one. An empty old name matches nothing, which
    // zt622dev_name_matches sees to.
    std::string old_short; // empty: none
    std::string old_name;
    std::string new_name;
};

// The old names' rows; ranges stand for one row per number.
std::vector<zt622dev_name_row> zt622dev_name_rows() {
    std::vector<zt622dev_name_row> rows = {
        {"", "faza", "phase"},
        {"nawilżanie", "wy:nawilżanie", "out:humidifier"},
        {"osuszanie", "wy:osuszanie", "out:drier"},
        {"grzanie", "wy:grzanie", "out:heater"},
        {"chłodzenie", "wy:chłodzenie", "out:cooler"},
        {"para", "wy:para", "out:steam"},
        {"wentylacja główna", "wy:wentylacja główna", "out:air flow"},
        {"dopływ powietrza", "wy:dopływ powietrza", "out:air inlet"},
        {"dod.wym.ciepła", "wy:dod.wym.ciepła", "out:aux heat exch"},
        {"nagrzewnica wstępna", "wy:nagrzewnica wstępna", "out:preheater"},
        {"wentylacja wyciągowa", "wy:wentylacja wyciągowa", "out:exhaust vent."},
        {"nawilżanie posadzkowe", "wy:nawilżanie posadzkowe", "out:floor hum."},
        {"", "RH PSYCH%u", "RH PSYCH%u"},
    };
    // These rows map a name to itself. Such a series is recognised and then left alone, because
    // its target equals its present name.
    for (int i = 1; i <= 4; ++i) {
        const std::string n = "RH PSYCH" + std::to_string(i);
        rows.push_back({"", n, n});
    }
    const zt622dev_name_row middle[] = {
        {"RH", "RH powietrza", "room RH"},
        {"RH zadana", "RH powietrza zadana", "room RH set point"},
        {"AH", "AH powietrza", "room AH"},
        {"AH zadane", "AH powietrza zadana", "room AH set point"},
        {"", "entalpia", "enthalpy"},
        {"", "entalpia zadana", "enthalpy set point"},
        {"", "deficyt wody", "water deficit"},
        {"", "deficyt wody zadany", "water deficit set point"},
        {"", "odparowanie", "evaporation"},
        {"", "odparowanie zadane", "evaporation set point"},
        {"wlot: RH", "RH wlotu", "inlet RH"},
        {"wlot: RH zadana", "RH wlotu zadana", "inlet RH set point"},
        {"", "T powietrza", "room temp"},
        {"", "T powietrza zadana", "room temp set point"},
        {"wlot: T powietrza", "T wlotu", "inlet temp"},
        {"", "T podłoża", "compost temp"},
        {"", "T podłoża zadana", "compost temp set point"},
        {"T wy.klim. zadana", "T wy.klim.zadana", "inlet temp set point"},
        {"", "T nagrzewnicy", "heater temp"},
        {"", "T chłodnicy", "cooler temp"},
        {"", "T nagrz.wst.", "preheater temp"},
        {"", "T chł.wst.", "precooler temp"},
        {"", "T dod.wym.", "aux heat exch temp"},
        {"", "T anemometru", "anemometer temp"},
        {"", "T dodatkowa", "aux temp"},
        {"", "CO2 zadane", "CO2 set point"},
        {"", "O2", "O2"},
        {"", "O2 zadane", "O2 set point"},
        {"", "nadciśnienie", "overpressure"},
        {"", "nadciśnienie zadane", "overpressure set point"},
        {"", "prędkość powietrza", "air speed"},
        {"", "prędkość powietrza %u", "air speed %u"},
    };
    rows.insert(rows.end(), std::begin(middle), std::end(middle));
    // Adds one row for each number from 1 to last, filling the number into the three patterns:
    // compost temp COMP#%d with last 6 gives COMP#1 to COMP#6.
    auto numbered = [&rows](const char *old_short, const char *old_name, const char *new_name,
                            int last) {
        for (int i = 1; i <= last; ++i) {
            auto fill = [i](const char *f) {
                // An empty pattern stays empty, so the row keeps its meaning of having no short
                // name.
                if (f[0] == '\0') return std::string();
                char text[64];
                std::snprintf(text, sizeof text, f, i);
                return std::string(text);
            };
            rows.push_back({fill(old_short), fill(old_name), fill(new_name)});
        }
    };
    numbered("", "prędkość powietrza %d", "air speed %d", 4);
    numbered("", "PSYCH#%d suchy", "PSYCH#%d dry", 4);
    numbered("", "PSYCH#%d mokry", "PSYCH#%d wet", 4);
    numbered("", "T PSYCH#%d suchy", "T PSYCH#%d dry", 4);
    numbered("", "T PSYCH#%d mokry", "T PSYCH#%d wet", 4);
    numbered("", "T anemometru ANEM#%d", "ANEM#%d temp", 4);
    numbered("T podłoża %d", "T podłoża COMP#%d", "compost temp COMP#%d", 6);
    return rows;
}

// The Windows-1250 bytes of the Polish letters the old names use.
std::string zt622dev_cp1250(const std::string &utf8) {
    // Lower-case letters are enough for the names in the rows; a letter outside this table would
    // go through as its UTF-8 bytes.
    static const struct {
        const char *utf8;
        char cp1250;
    } letters[] = {{"ą", '\xB9'}, {"ć", '\xE6'}, {"ę", '\xEA'}, {"ł", '\xB3'}, {"ń", '\xF1'},
                   {"ó", '\xF3'}, {"ś", '\x9C'}, {"ź", '\x9F'}, {"ż", '\xBF'}};
    std::string out;
    // At each position the letters are tried first: the two bytes of ł become the single byte B3
    // and i moves on by 2. Other bytes are copied one at a time.
    for (size_t i = 0; i < utf8.size();) {
        bool done = false;
        for (const auto &l : letters) {
            const size_t n = std::strlen(l.utf8);
            if (utf8.compare(i, n, l.utf8) == 0) {
                out += l.cp1250;
                i += n;
                done = true;
                break;
            }
        }
        if (!done) out += utf8[i++];
    }
    return out;
}

bool zt622dev_name_matches(const std::string &rest, const std::string &old) {
    // Stored names may be in UTF-8 or in Windows-1250, so both forms are compared. The test for
    // empty keeps a table named exactly like the prefix, whose rest is empty, from matching a row
    // without a short name.
    return !old.empty() && (rest == old || rest == zt622dev_cp1250(old));
}

bool zt622dev_match(const char *type) {
    // Both types share this class; the level in the identity and not the type decides which steps
    // run.
    return std::strcmp(type, "ZT622") == 0 || std::strcmp(type, "ZT622S") == 0;
}

// The climate collectives' queries.
int zt622dev_query(vqxs_device_t *device, int32_t code, void *arg) {
    // Codes outside this list are refused here, before the device lock is taken or arg is looked
    // at.
    switch (code) {
    case VQXS_QUERY_BUS_ADDRESS:
    case VQXS_QUERY_GAS_DATA:
    case VQXS_QUERY_GAS_TIME:
    case VQXS_QUERY_HEAT_PUMP:
    case VQXS_QUERY_FLOOR_HUM:
    case VQXS_QUERY_WATER_LINK:
        return zt622dev_group_query(device, code, arg);
    default:
        return VQXS_E_NOT_SUPPORTED;
    }
}

// Ties the functions above to the general device class. private_size has to be the size of the
// object zt622dev_config builds in that memory, and var_count has to cover the slots zt622dev_vars
// uses.
const vqxs_device_class_ops_t zt622_device_class = {
    .keyword = "ZT622",
    .match = zt622dev_match,
    .driver = &dev_zt622_driver,
    .private_size = sizeof(zt622dev_private),
    .data_size = VQXS_ZT622_RECORD_SIZE,
    .data_serializer = vqxs_zt622_data_serialize,
    .var_count = k_zt622dev_var_count,
    .configure = zt622dev_config,
    .poll = zt622dev_poll,
    .publish = zt622dev_vars,
    .write_value = zt622dev_write_value,
    .functions = zt622dev_commands,
    .query = zt622dev_query,
};

} // namespace

int vqxs_zt622_rename_vars(vqxdb_t *db, const char *prefix) {
    if (db == nullptr || prefix == nullptr) return VQXS_E_INTERNAL;
    // Built on the first call and kept, since the rows are the same for each database and prefix.
    static const std::vector<zt622dev_name_row> rows = zt622dev_name_rows();
    const size_t plen = std::strlen(prefix);
    // Each rename starts the walk again; a rename never makes an old name, so the walk ends.
    for (uint32_t round = 0, limit = vqxdb_table_count(db) + 1; round <= limit; ++round) {
        bool renamed = false;
        vqxdb_iter_t it;
        // The walk stops at a rename: the list it walks changed under it.
        for (vqxdb_table_t *t = vqxdb_table_first(db, &it); t != nullptr && !renamed;
             t = renamed ? nullptr : vqxdb_table_next(db, &it)) {
            if (std::strncmp(t->name, prefix, plen) != 0) continue;
            // The prefix is cut off for the comparison and put back in front of the new name, so
            // tables of other prefixes are not touched.
            const std::string rest = t->name + plen;
            for (const zt622dev_name_row &row : rows) {
                if (!zt622dev_name_matches(rest, row.old_short) &&
                    !zt622dev_name_matches(rest, row.old_name))
                    continue;
                const std::string target = std::string(prefix) + row.new_name;
                // The table already has its final name. Leaving the rows here matters: renaming it
                // to itself would count as a change and start the walk again.
                if (target == t->name) break;
                // A table of the same type already has the new name. The old one keeps its name,
                // so the two are not mixed, and the walk goes on to the next table.
                if (vqxdb_table_find(db, t->type, target.c_str()) != nullptr) {
                    vqxs_log(SYS_LOG_WARNING, "ZT622 rename: %s kept, %s exists", t->name,
                             target.c_str());
                    break;
                }
                vqxs_log(SYS_LOG_NOTICE, "ZT622 rename: %s -> %s", t->name, target.c_str());
                const int rc = vqxdb_table_set_name(db, t, target.c_str());
                // Tables renamed before the error keep their new names, and a later call carries
                // on with the rest.
                if (rc != 0) return rc;
                renamed = true;
                break;
            }
        }
        // A full walk without a rename means that nothing is left to do.
        if (!renamed) return 0;
    }
    return 0;
}

// Passes the query to the general class code together with this class's table, from which
// zt622dev_query is reached.
int zt622_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_device_class_query(&zt622_device_class, device, code, arg);
}

// Fills a view of the last published record while holding the device lock. False means that there
// is no usable record, and out is then left untouched.
bool vqxs_zt622_loop_view(vqxs::device *device, zt622_loop_view_t *out) {
    if (device == nullptr || out == nullptr) return false;
    zt622dev_hold hold(device);
    const auto *cur = static_cast<const zt622_current_t *>(device->data_record());
    // The size is compared before a field is read through the cast pointer, so a record of another
    // size is refused.
    if (cur == nullptr || device->data_size() != sizeof(zt622_current_t)) return false;
    out->status = device->status;
    out->level = zt622_identity_level(&cur->identity);
    out->second_flags = cur->status.second_flags;
    out->floor_share = cur->status.floor_share;
    out->heat_pump_flags = cur->status.heat_pump_flags;
    // The demand is the same output that zt622dev_vars publishes as out:air flow.
    out->heat_pump_demand = cur->status.outputs[7];
    out->heat_pump_target = cur->status.heat_pump_target;
    out->heat_pump_held = cur->status.heat_pump_held;
    // The two outputs are worked out from the status bits here, so they are right even when
    // zt622dev_watering returned before setting its own fields.
    out->watering_output = (cur->status.status_flags & k_zt622dev_watering_output_bit) != 0 ? 1 : 0;
    out->pump_output = (cur->status.second_flags & k_zt622dev_pump_bit) != 0 ? 1 : 0;
    return true;
}
