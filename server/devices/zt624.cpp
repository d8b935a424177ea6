// The ZT624 and ZT626 climate-chamber controllers' device classes: one template over a model
// row that names the driver, the records, the request kinds and the state offsets.
#include "devices/zt624.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "base/config.h"
#include "base/status.h"
#include "base/vqxs.h"
#include "common/byteorder.h"
#include "common/cfg.h"
#include "common/sys/file.h"
#include "common/sys/time.h"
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
#include "records/zt624_record.h"
#include "zt624/zt624.h"

namespace {

// Runs two controller models through one class template, zt624dev, whose model argument supplies
// request types, record offsets and codecs. The framework's queries enter at the two functions at
// the end, and zt624dev_query passes them to config, poll, the command handlers or the group
// query. A poll snapshots the private record under the device lock, talks to the controller
// without it, builds the current-data record in a local buffer and stores and publishes that at
// its end. Log reads share the log read lock and device->last_log_time, so automatic and client
// reads continue one stored sequence. A failed poll or a firmware command clears the identified
// flag, which makes the next poll identify the controller first.
constexpr uint32_t k_zt624dev_poll_ms = 1000;
constexpr uint32_t k_zt624dev_flag_address = 0x4;
// Demand bits are one shifted by the request kind, the form in which device->client_flags records
// what clients want. The models' mask() functions test them to choose extra state blocks.
constexpr uint32_t k_zt624dev_demand_1 = 1u << kZt62xRequestStatus, k_zt624dev_demand_2 = 1u << kZt62xRequestData,
                   k_zt624dev_demand_4 = 1u << kZt62xRequestOutputs;
// Published as the log position while automatic reading is off; it lies outside the 0 to 1000 per
// mille range, so the two cannot be confused.
constexpr uint16_t k_zt624dev_position_off = 0xFFFF;
// Marks "no record" both in the state's newest-record field and in a log record's own time, so it
// has to be tested before either is compared as a time.
constexpr uint32_t k_zt624dev_log_none = 0xFFFFFFFFu;
constexpr uint32_t k_zt624dev_clock_second = 500000000u;

// The ZT626 log record's series: name, info and its value.
struct zt624dev_series {
    // The name and info go to write_series with every value, so changing a name here makes new
    // measurements go to a differently named series.
    const char *name;
    const char *info;
    int32_t (*value)(const uint8_t *record);
};

int32_t zt624dev_u8(const uint8_t *r, size_t at) { return r[at]; }
// The cast to int16_t restores the sign before widening: bytes FE FF read as 0xFFFE and become -2,
// not 65534.
int32_t zt624dev_i16(const uint8_t *r, size_t at) { return int16_t(vqx::get_le16(r + at)); }

// log_writer walks this table once per accepted record and writes one value per row. The phase is
// a 32-bit field, the outputs are single bytes at 8 to 12, and the rest are signed 16-bit values.
const zt624dev_series k_zt624dev_zt626_series[] = {
    {"faza", "b1||8|2|2|00|04|00|3",
     [](const uint8_t *r) { return int32_t(vqx::get_le32(r + ZT626_LOG_PHASE)); }},
    {"wentylacja", ZT62X_INFO_OUTPUT, [](const uint8_t *r) { return zt624dev_u8(r, 8); }},
    {"dopływ powietrza", ZT62X_INFO_OUTPUT, [](const uint8_t *r) { return zt624dev_u8(r, 9); }},
    {"chłodzenie", ZT62X_INFO_OUTPUT, [](const uint8_t *r) { return zt624dev_u8(r, 10); }},
    {"grzanie", ZT62X_INFO_OUTPUT, [](const uint8_t *r) { return zt624dev_u8(r, 11); }},
    {"nawilżanie", ZT62X_INFO_OUTPUT, [](const uint8_t *r) { return zt624dev_u8(r, 12); }},
    {"RH powietrza", ZT62X_INFO_RH, [](const uint8_t *r) { return zt624dev_i16(r, ZT626_LOG_RH); }},
    {"RH zadana", ZT62X_INFO_RH, [](const uint8_t *r) { return zt624dev_i16(r, ZT626_LOG_RH_SET); }},
    {"T powietrza", ZT62X_INFO_T, [](const uint8_t *r) { return zt624dev_i16(r, ZT626_LOG_T); }},
    {"T produktu średnia", ZT62X_INFO_T,
     [](const uint8_t *r) { return zt624dev_i16(r, ZT626_LOG_T_PRODUCT); }},
    {"T produktu zadana", ZT62X_INFO_T,
     [](const uint8_t *r) { return zt624dev_i16(r, ZT626_LOG_T_PRODUCT_SET); }},
    {"CO2", ZT62X_INFO_CO2, [](const uint8_t *r) { return zt624dev_i16(r, ZT626_LOG_CO2); }},
    {"CO2 zadane", ZT62X_INFO_CO2, [](const uint8_t *r) { return zt624dev_i16(r, ZT626_LOG_CO2_SET); }},
};

// ---- the model rows ----------------------------------------------------------------------------

struct zt624_model {
    static constexpr const char *name = "ZT624";
    static constexpr const char *file_model = "zt624";
    // Keeps automatic reading off in poll, whatever the configuration says, and makes log_read
    // take the branch that stores nothing.
    static constexpr bool has_log = false;
    static constexpr uint32_t data_size = VQXS_ZT624_RECORD_SIZE;
    static constexpr uint32_t var_slots = 31;
    // Layout of the current-data record: identity at the start, the state bytes at state_at, and
    // the tail the server fills in itself. poll copies by these numbers, so they must agree with
    // data_size and with data_codec.
    static constexpr size_t id_size = ZT624_IDENTITY_SIZE, state_at = ZT624_CUR_STATE,
                            state_bytes = ZT624_CUR_STATE_BYTES, tail = ZT624_CUR_TAIL;
    // Offsets inside the state bytes, not inside the whole record. A reader of the stored record
    // has to add state_at first, as gather does.
    static constexpr size_t clock = ZT624_ST_CLOCK, oldest = ZT624_ST_LOG_OLDEST,
                            newest = ZT624_ST_LOG_NEWEST, gas_flags = ZT624_ST_GAS_FLAGS,
                            co2_source = ZT624_ST_CO2_SOURCE, ext_inlet = ZT624_ST_EXT_INLET,
                            measure_time = ZT624_ST_MEASURE_TIME, co2 = ZT624_ST_CO2,
                            address_present = ZT624_ST_BLOCK4, address = ZT624_ST_ADDRESS;
    using identity_t = zt624_identity_t;
    using state_t = zt624_state_t;
    using log_t = zt626_log_t; // the ZT624's reads none
    using identify_request = zt624_identify_request;
    using state_request = zt624_state_request;
    using firmware_request = zt624_firmware_request;
    using firmware_all_request = zt624_firmware_all_request;
    using outside_air_request = zt624_outside_air_request;
    using log_read_request = zt624_log_read_request;
    using setup_read_request = zt624_setup_read_request;
    using setup_write_request = zt624_setup_write_request;
    using settings_read_request = zt624_settings_read_request;
    using settings_write_request = zt624_settings_write_request;
    // One codec serves both directions of its record: the command table uses it for the answer of
    // the read command and for the input of the write command.
    static constexpr vqxs_record_serializer_t setup_codec = vqxs_zt624_setup_serialize;
    static constexpr vqxs_record_serializer_t settings_codec = vqxs_zt624_settings_serialize;
    static constexpr vqxs_record_serializer_t data_codec = vqxs_zt624_data_serialize;
    static const dev_driver_t *driver() { return &dev_zt624_driver; }
    // This model's support level is a single identity byte, while the ZT626 keeps a 32-bit field.
    // poll compares either one with ZT62X_SUPPORTED.
    static uint32_t support(const identity_t &id) { return id.bytes[31]; }
    // Block 1 is requested at every poll and the others on demand: with the status and data
    // demands set, the result is blocks 1, 2, 4 and 8. Block 4 comes with the status demand alone,
    // and address_present is taken from ZT624_ST_BLOCK4; while that byte is zero, poll does not
    // compare the controller's address.
    static uint8_t mask(uint32_t demand) {
        uint8_t m = ZT62X_BLOCK_1;
        if (demand & k_zt624dev_demand_1) m |= ZT62X_BLOCK_4 | ZT62X_BLOCK_8;
        if (demand & k_zt624dev_demand_2) m |= ZT62X_BLOCK_2;
        if (demand & k_zt624dev_demand_4) m |= ZT62X_BLOCK_16;
        return m;
    }
    static int16_t o2(const uint8_t *st) { return int16_t(vqx::get_le16(st + ZT624_ST_O2)); }
    // The request is taken by value, so filling in the set-time call leaves the caller's request
    // untouched. Both poll and the time command come through here.
    static int set_time(vqxs_device_t *device, vqxs_device_request_t request, uint32_t when) {
        vqxs_device_request_set(&request, dev_request_make<zt624_set_time_request>(&when));
        return vqxs_device_call(device, &request);
    }
};

struct zt626_model {
    static constexpr const char *name = "ZT626";
    static constexpr const char *file_model = "zt626";
    static constexpr bool has_log = true;
    static constexpr uint32_t data_size = VQXS_ZT626_RECORD_SIZE;
    static constexpr uint32_t var_slots = 13;
    static constexpr size_t id_size = ZT626_IDENTITY_SIZE, state_at = ZT626_CUR_STATE,
                            state_bytes = ZT626_CUR_STATE_BYTES, tail = ZT626_CUR_TAIL;
    static constexpr size_t clock = ZT626_ST_CLOCK, oldest = ZT626_ST_LOG_OLDEST,
                            newest = ZT626_ST_LOG_NEWEST, gas_flags = ZT626_ST_GAS_FLAGS,
                            co2_source = ZT626_ST_CO2_SOURCE, ext_inlet = ZT626_ST_EXT_INLET,
                            measure_time = ZT626_ST_MEASURE_TIME, co2 = ZT626_ST_CO2,
                            address_present = ZT626_ST_BLOCK1, address = ZT626_ST_ADDRESS;
    using identity_t = zt626_identity_t;
    using state_t = zt626_state_t;
    using log_t = zt626_log_t;
    using identify_request = zt626_identify_request;
    using state_request = zt626_state_request;
    using firmware_request = zt626_firmware_request;
    using firmware_all_request = zt626_firmware_all_request;
    using outside_air_request = zt626_outside_air_request;
    using log_read_request = zt626_log_read_request;
    using setup_read_request = zt626_setup_read_request;
    using setup_write_request = zt626_setup_write_request;
    using settings_read_request = zt626_settings_read_request;
    using settings_write_request = zt626_settings_write_request;
    static constexpr vqxs_record_serializer_t setup_codec = vqxs_zt626_setup_serialize;
    static constexpr vqxs_record_serializer_t settings_codec = vqxs_zt626_settings_serialize;
    static constexpr vqxs_record_serializer_t data_codec = vqxs_zt626_data_serialize;
    static const dev_driver_t *driver() { return &dev_zt626_driver; }
    static uint32_t support(const identity_t &id) { return zt62x_rec_u32(id.bytes, ZT626_ID_SUPPORT); }
    // Blocks 1 and 2 are part of every poll, so the data demand adds nothing for this model; the
    // status demand adds block 8 and the outputs demand block 16.
    static uint8_t mask(uint32_t demand) {
        uint8_t m = ZT62X_BLOCK_1 | ZT62X_BLOCK_2;
        if (demand & k_zt624dev_demand_1) m |= ZT62X_BLOCK_8;
        if (demand & k_zt624dev_demand_4) m |= ZT62X_BLOCK_16;
        return m;
    }
    // This model delivers no oxygen value, so the gas state carries the "no value" marker instead
    // of a zero that would look like a reading.
    static int16_t o2(const uint8_t *) { return zt62x::no_value; }
    static int set_time(vqxs_device_t *device, vqxs_device_request_t request, uint32_t when) {
        const zt626_time_t t{when, k_zt624dev_clock_second};
        vqxs_device_request_set(&request, dev_request_make<zt626_set_time_request>(&t));
        return vqxs_device_call(device, &request);
    }
};

// ---- the class ----------------------------------------------------------------------------------

template <class M> struct zt624dev {
    // Lives in device->private_data. A poll copies what it needs under the device lock and writes
    // the results back in one block at its end, so other threads see the values of one finished
    // poll and not a mixture.
    struct priv {
        uint8_t address;
        // Set only together with supported. It is cleared by a failed poll and after a firmware
        // command, since the identity may no longer fit the controller.
        bool identified;
        bool supported;
        bool bulk_running; // a client's direct log read: polls leave the line alone
        vqxs::zt62x_address_check address_check;
        // The record of the last completed poll. gather takes the log range from it, and poll
        // takes the outside-air values from it when no new ones are due.
        uint8_t stored[M::data_size];
        typename M::identity_t identity;
        int64_t last_air_send; // monotonic seconds; -1: at the next poll
        vqxs_zt62x_gas_state_t gas;
        uint32_t gas_seconds;
        // Written in config alone, which is why poll reads it without the lock.
        uint32_t clock_tolerance;
        char keys[260]; // the engine's keys directory (the firmware constants)
    };

    static priv *of(vqxs_device_t *device) { return static_cast<priv *>(device->private_data); }

    // Works on a copy of the poll's request, so several calls in one poll start from the same
    // unmodified base. The records are passed as pointers to the caller's locals, and the answer
    // is in them when the call returns 0.
    template <class K, class... A>
    static int request(vqxs_device_t *device, vqxs_device_poll_t *poll, A... records) {
        vqxs_device_request_t r = poll->request;
        vqxs_device_request_set(&r, dev_request_make<K>(records...));
        return vqxs_device_call(device, &r);
    }

    // Common exit for a failed controller request in a poll. The inner block releases the device
    // lock before poll_failure runs. The other results of the broken poll are dropped, so the
    // stored record, the gas state and the outside-air time stay as the last completed poll left
    // them.
    static int failed(vqxs_device_t *device, int rc) {
        {
            zt62x::device_hold hold(device);
            of(device)->identified = false;
        }
        return zt62x::poll_failure(device, rc);
    }

    static int config(vqxs_device_t *device, vqxs_device_config_t *config) {
        device->data_version = VQXS_ZT624_RECORD_VERSION;
        // The braces zero the whole record, so the device starts unidentified, with no bulk read
        // running and an empty stored record. The memory must hold at least the private_size
        // announced by the descriptor query.
        auto *p = new (device->private_data) priv{};
        p->last_air_send = -1;
        int address = cfg_get_int_at(config->tree, config->section, "address", 0);
        // An address outside 0 to 255 falls back to 0 before the narrowing cast; without the check
        // 257 would silently become 1.
        if (address < 0 || address > 255) address = 0;
        p->address = uint8_t(address);
        const int diff = cfg_get_int_at(config->tree, config->section, "clock_sync_diff", 30);
        // A negative setting counts as zero tolerance; cast directly, -1 would turn into a huge
        // unsigned number of seconds.
        p->clock_tolerance = diff < 0 ? 0u : uint32_t(diff);
        vqxs_log(SYS_LOG_NOTICE, "  address %02u", unsigned(p->address));
        vqxs_log(SYS_LOG_NOTICE, "  clock sync diff %lus", static_cast<unsigned long>(p->clock_tolerance));
        if (!M::has_log)
            vqxs_log(SYS_LOG_WARNING,
                     "%s <%s>: automatic log reading is off (the controller's log record layout "
                     "is not known)",
                     M::name, device->name);
        // The directory name is copied while the paths are locked, so a firmware command can use
        // it later without the configuration lock. Without a configuration or a directory, keys
        // stays an empty string.
        if (device->config != nullptr) {
            const vqxs_config_settings_t *paths = vqxs_config_lock_paths(device->config);
            if (paths != nullptr && paths->dir_keys != nullptr)
                std::snprintf(p->keys, sizeof p->keys, "%s", paths->dir_keys);
            vqxs_config_unlock_paths(device->config);
        }
        const uint32_t open_address = p->address;
        return vqxs_device_open(device, &open_address);
    }

    // Outside air: the ZT652's reading at most every 30 s; without one both values stay 0x8000
    // (asked again at the next poll when a ZT652 is there but has none).
    static int outside_air(vqxs_device_t *device, vqxs_device_poll_t *poll, int64_t &last,
                           uint8_t *tail) {
        vqx::put_le16(tail + ZT62X_TAIL_EXT_T, uint16_t(zt62x::no_value));
        vqx::put_le16(tail + ZT62X_TAIL_EXT_RH, uint16_t(zt62x::no_value));
        const int64_t now = int64_t(sys_tick_sec());
        // With a period of 30 s and a last sending at second 100, a poll at 129 returns 1 and one
        // at 130 goes on. The value -1 skips the wait.
        if (last != -1 && now - last < int64_t(zt62x::air_period_s)) return 1;
        // Set before the reading is looked up, so a site without a ZT652 is also searched once per
        // period and not at each poll. The branch below resets it when a ZT652 exists but has no
        // valid data yet.
        last = now;
        int16_t rh = zt62x::no_value, t = zt62x::no_value;
        bool found = false;
        if (!zt62x::outside_air_reading(device, &rh, &t, &found)) {
            if (found) {
                vqxs_log(SYS_LOG_INFO, "%s <%s> sending ext air data deferred, no valid data",
                         M::name, device->name);
                last = -1;
            }
            return 0;
        }
        vqxs_log(SYS_LOG_INFO, "%s <%s> sending ext air data rh <%d> t <%d>", M::name,
                 device->name, int(rh), int(t));
        const zt62x_outside_air_t air{rh, t};
        const int rc = request<typename M::outside_air_request>(device, poll, &air);
        // Negated so that an error cannot be mistaken for the "not due" result 1; poll turns the
        // sign back. The tail is filled only after this point, so it shows values the controller
        // has accepted.
        if (rc != 0) return -rc;
        vqx::put_le16(tail + ZT62X_TAIL_EXT_T, uint16_t(t));
        vqx::put_le16(tail + ZT62X_TAIL_EXT_RH, uint16_t(rh));
        return 0;
    }

    // Borrows the records. The array has to stay alive and unchanged until
    // vqxs_device_write_log_data returns, as it is handed to log_writer as the user pointer.
    struct log_job {
        const typename M::log_t *records;
        size_t count;
    };

    // Every record not older than the last stored one and not in the future becomes one
    // measurement per series; the last written is the new last stored time.
    static int log_writer(vqxs_device_t *device, vqxdb_t *db, void *user, uint32_t *time) {
        const auto *job = static_cast<const log_job *>(user);
        if (job->count == 0) return 0;
        char text[40];
        std::snprintf(text, sizeof text, "%s: log data time range", M::name);
        vqxs_log_time_range(SYS_LOG_INFO, text, zt62x_rec_u32(job->records[0].bytes, 0),
                            zt62x_rec_u32(job->records[job->count - 1].bytes, 0));
        const uint32_t now = vqxs_time_now();
        for (size_t i = 0; i < job->count; ++i) {
            const uint8_t *r = job->records[i].bytes;
            const uint32_t t = zt62x_rec_u32(r, ZT626_LOG_TIME);
            // Has to come before the time comparisons, because the marker is the largest 32-bit
            // number and would otherwise be reported as a record from the future.
            if (t == k_zt624dev_log_none) continue;
            // A record with exactly the last stored time passes; only older ones are skipped.
            // Because *time moves with each written record, a step backwards inside one batch is
            // skipped too.
            if (t < *time) {
                vqxs_log_time_range(SYS_LOG_WARNING, "log record from past", t, *time);
                continue;
            }
            if (t > now + zt62x::future_s) {
                vqxs_log_time_range(SYS_LOG_WARNING, "log record from future", t, now);
                continue;
            }
            for (const zt624dev_series &s : k_zt624dev_zt626_series) {
                int rc = zt62x::write_series(device, db, t, s.name, s.info, s.value(r));
                if (rc != 0)
                    return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_WRITE_DATA_FILE, rc,
                                              "cannot write cache data file");
            }
            *time = t;
        }
        return 0;
    }

    // The automatic log read: the record after the last stored one into the data cache; the
    // position in per mille; *behind while a record was stored and newer ones wait.
    static int auto_log_step(vqxs_device_t *device, vqxs_device_poll_t *poll, const uint8_t *st,
                        uint16_t *position, bool *behind) {
        *position = 1000;
        // Held from reading last_log_time until the record is written. Another reader that got in
        // between could start from the same time and store the same records again.
        int rc = vqxs_device_log_read_lock(device);
        if (rc != 0) return rc;
        const uint32_t last = device->last_log_time;
        const uint32_t oldest = zt62x_rec_u32(st, M::oldest), newest = zt62x_rec_u32(st, M::newest);
        // Nothing new to fetch: the log is empty or already stored up to its newest record. The
        // test also guarantees last is below 0xFFFFFFFF, so last + 1 cannot wrap.
        if (newest == k_zt624dev_log_none || newest <= last) {
            vqxs_device_log_read_unlock(device);
            return 0;
        }
        typename M::log_t record{};
        // The log is addressed by time: the controller is asked for the record at or after the
        // second following the last stored one.
        const uint32_t index = last + 1;
        rc = request<typename M::log_read_request>(device, poll, &index, &record);
        if (rc != 0) {
            vqxs_device_log_read_unlock(device);
            return rc;
        }
        const uint32_t t = zt62x_rec_u32(record.bytes, ZT626_LOG_TIME);
        // A missing record, or one older than asked for, is ignored without an error; the position
        // then stays at 1000 and no immediate poll follows.
        if (t != k_zt624dev_log_none && t >= index) {
            // Progress through the controller's log: with oldest 1000, newest 3000 and a record at
            // 1500, the position is 1000 * 500 / 2000 = 250. The 64-bit arithmetic keeps the
            // product from overflowing, a span of zero counts as complete, and results outside 0
            // to 1000 are clamped.
            const int64_t span = int64_t(newest) - int64_t(oldest);
            const int64_t done = span > 0 ? 1000 * (int64_t(t) - int64_t(oldest)) / span : 1000;
            *position = uint16_t(done < 0 ? 0 : done > 1000 ? 1000 : done);
            log_job job{&record, 1};
            rc = vqxs_device_write_log_data(device, log_writer, &job, nullptr, true, nullptr);
            // The cache is flushed once the newest record is stored, not after each record while
            // catching up.
            if (rc == 0 && t >= newest) vqxs_device_flush_data_async(device);
            // The next record at once, but only while the log really advances.
            *behind = rc == 0 && t < newest;
        }
        vqxs_device_log_read_unlock(device);
        return rc;
    }

    static int poll(vqxs_device_t *device, vqxs_device_poll_t *poll) {
        priv *p = of(device);
        // The configured period wins, with 1000 ms as the default. Setting it first gives the
        // early returns an interval as well; a log backlog replaces it with 0 at the end.
        poll->interval_ms = device->poll_period != 0 ? device->poll_period : k_zt624dev_poll_ms;
        uint8_t buffer[M::data_size] = {};
        // These locals are the poll's working copies. They are taken under one hold, and the
        // requests that follow run without the device lock.
        bool identified, supported;
        typename M::identity_t identity;
        int64_t last_air;
        uint32_t demand;
        {
            zt62x::device_hold hold(device);
            // Leaves without a request, a status change or a new record, so clients keep seeing
            // the previous data while a direct log read uses the line.
            if (p->bulk_running) return 0;
            identified = p->identified;
            supported = p->supported;
            identity = p->identity;
            last_air = p->last_air_send;
            demand = device->client_flags;
        }
        const int8_t auto_log = M::has_log ? zt62x::effective_auto_log_read(device) : 0;
        const int8_t auto_clock = zt62x::effective_auto_sync_clock(device);
        if (!identified) {
            int rc = request<typename M::identify_request>(device, poll, &identity);
            if (rc != 0) return failed(device, rc);
            // An unsupported controller stays unidentified, so it is asked for its identity again
            // at each poll. It starts being served once its answer reports support.
            supported = M::support(identity) == ZT62X_SUPPORTED;
            identified = supported;
        }
        // The identity goes into the record even when the controller is unsupported; the state
        // bytes then stay zero and the outside-air values stay at "no value".
        std::memcpy(buffer, identity.bytes, M::id_size);
        uint8_t *tail = buffer + M::tail;
        vqx::put_le16(tail + ZT62X_TAIL_EXT_T, uint16_t(zt62x::no_value));
        vqx::put_le16(tail + ZT62X_TAIL_EXT_RH, uint16_t(zt62x::no_value));
        vqxs_zt62x_gas_state_t gas{};
        uint16_t position = auto_log != 0 ? 1000 : k_zt624dev_position_off;
        bool behind = false;
        typename M::state_t state{};
        const uint8_t *st = state.bytes;
        if (identified && supported) {
            const uint8_t mask = M::mask(demand);
            int rc = request<typename M::state_request>(device, poll, &mask, &state);
            if (rc != 0) return failed(device, rc);
            std::memcpy(buffer + M::state_at, st, M::state_bytes);
            const uint32_t clock = zt62x_rec_u32(st, M::clock);
            // The result is the time to set, or -1 when the clock is to be left alone. With a
            // controller clock of 100 and a reference of 145 the log shows a difference of +45 s.
            const int64_t ref = vqxs_time_get_for_sync(auto_clock, int64_t(clock),
                                                       int32_t(p->clock_tolerance), device);
            if (ref != -1) {
                vqxs_log(SYS_LOG_NOTICE, "%s <%s> time sync: diff <%+ds>", M::name, device->name,
                         int(ref - int64_t(clock)));
                rc = M::set_time(device, poll->request, uint32_t(ref));
                if (rc != 0) return failed(device, rc);
            }
            // Bit 0 is the request. Bit 1 gives valve state 1 and takes precedence over bit 3,
            // which gives 2. Flags 0x09 thus mean a request with valve state 2, and 0x0B a request
            // with valve state 1.
            const uint8_t flags = st[M::gas_flags];
            gas.request = flags & 1;
            gas.valve_state = (flags & 2) != 0 ? 1u : (flags & 8) != 0 ? 2u : 0u;
            gas.co2_source = st[M::co2_source];
            gas.ext_inlet_source = st[M::ext_inlet];
            gas.measure_time = vqx::get_le16(st + M::measure_time);
            gas.co2 = int16_t(vqx::get_le16(st + M::co2));
            gas.o2 = M::o2(st);
            rc = outside_air(device, poll, last_air, tail);
            if (rc < 0) return failed(device, -rc);
            // Result 1 needs a stored sending time other than -1, and that is written back
            // together with the stored record, so there is a completed record to copy from here.
            if (rc == 1) {
                // Not due: the values last passed stay in the record.
                zt62x::device_hold hold(device);
                std::memcpy(tail, p->stored + M::tail, 4);
            }
            // Compiled for the model with a log only. The step runs last among the requests, and
            // its failure fails the whole poll, although a record it has already stored stays
            // stored.
            if constexpr (M::has_log) {
                if (auto_log != 0) {
                    rc = auto_log_step(device, poll, st, &position, &behind);
                    if (rc != 0) return failed(device, rc);
                }
            }
        }
        p->address_check.check(vqxs_device_get_manager(device), p->address);
        const bool conflict = p->address_check.conflict();
        uint8_t stored[M::data_size];
        {
            // The write-back: everything other threads may read changes under this one hold. It is
            // reached only when no request of the poll failed.
            zt62x::device_hold hold(device);
            vqx::put_le16(tail + ZT62X_TAIL_GAS_SECONDS, uint16_t(p->gas_seconds));
            tail[ZT62X_TAIL_AUTO_LOG] = uint8_t(auto_log);
            tail[ZT62X_TAIL_AUTO_CLOCK] = uint8_t(auto_clock);
            vqx::put_le16(tail + ZT62X_TAIL_POSITION, position);
            if (M::has_log) {
                tail[ZT626_TAIL_ADDRESS] = p->address;
                tail[ZT626_TAIL_CONFLICT] = conflict ? 1 : 0;
            }
            std::memcpy(p->stored, buffer, sizeof buffer);
            // A second copy lets vqxs_device_set_status run after the lock is released, without
            // reading p->stored while others may use it.
            std::memcpy(stored, buffer, sizeof buffer);
            p->gas = gas;
            p->identified = identified;
            p->supported = supported;
            p->identity = identity;
            p->last_air_send = last_air;
            device->firmware_ok = supported ? 1 : 0;
            // The controller reports an address other than the configured one. For an unsupported
            // controller the state is all zero, so the first test fails and no mismatch is raised.
            const bool moved = st[M::address_present] != 0 && st[M::address] != p->address;
            // Either cause sets the address bit, and the bit goes away when both are gone. Other
            // problem bits are kept: 0x5 becomes 0x1 when the address is in order again.
            device->problem_flags = conflict || moved ? (device->problem_flags | k_zt624dev_flag_address)
                                                      : (device->problem_flags & ~k_zt624dev_flag_address);
        }
        if (identified && supported)
            vqxs_device_set_comm_time(device, int32_t(zt62x_rec_u32(st, M::clock)), false);
        const int result = vqxs_device_set_status(device, VQXS_DEVICE_STATUS_OK, stored);
        // Asks for the next poll at once while older log records are still waiting, so a backlog
        // is fetched one record per poll without the usual pause.
        if (behind) poll->interval_ms = 0;
        return result;
    }

    // ---- client log reads -----------------------------------------------------------------

    // The records from `index` on into a growing list; the reading stops at the end of the log
    // or at a record whose time does not advance.
    static int gather(vqxs_device_t *device, vqxs_device_request_t *command, uint32_t index,
                      std::vector<typename M::log_t> *out) {
        uint32_t first, last;
        {
            zt62x::device_hold hold(device);
            // The range the polls use: the oldest and the newest record.
            first = zt62x_rec_u32(of(device)->stored + M::state_at, M::oldest);
            last = zt62x_rec_u32(of(device)->stored + M::state_at, M::newest);
        }
        // Built from the range the last poll stored, so it serves the progress display; the loop's
        // end is decided by the records themselves.
        zt62x::log_progress progress(command, first, last);
        for (;;) {
            typename M::log_t r{};
            uint32_t time = 0;
            vqxs_device_request_t call = *command;
            // The copy keeps the client's request settings but drops its parameter buffers, which
            // belong to the command and not to this single-record read.
            call.param3 = call.param4 = call.param5 = nullptr;
            vqxs_device_request_set(&call, dev_request_make<typename M::log_read_request>(&index, &r));
            progress.relay(&call, &time);
            time = index;
            int rc = vqxs_device_call(device, &call);
            if (rc != 0) return rc;
            time = zt62x_rec_u32(r.bytes, ZT626_LOG_TIME);
            // The end of the log, or a record older than the index. Stopping on the second keeps a
            // controller that repeats an old record from holding the loop forever.
            if (time == k_zt624dev_log_none || time < index) return 0;
            out->push_back(r);
            // One step further the index would be 0xFFFFFFFF, the "no record" marker, so the
            // reading ends here.
            if (time == k_zt624dev_log_none - 1) return 0;
            // Continues one second after the record just read: an index of 480 answered by a
            // record at 500 leads to 501. The index grows with each round, which bounds the loop.
            index = time + 1;
        }
    }

    static int log_read(vqxs_device_t *device, vqxs_device_request_t *request, bool direct) {
        // Decided at compile time, so log_read_records is not instantiated for a model without a
        // log.
        if constexpr (!M::has_log) {
            // The record layout is not known: the driver's answer (50) without asking.
            const uint32_t index = 0;
            vqxs_device_request_t call = *request;
            call.param3 = call.param4 = call.param5 = nullptr;
            vqxs_device_request_set(&call, dev_request_make<zt624_log_read_request>(&index));
            return vqxs_device_call(device, &call);
        } else {
            return log_read_records(device, request, direct);
        }
    }

    // Works in two ways. With automatic reading on, a normal read fetches what follows the last
    // stored record into the data cache and leaves the answer empty. A direct read, or a normal
    // one with automatic reading off, fetches the whole log from index 0, writes it to a temporary
    // file and returns that file's contents, leaving the cache alone.
    static int log_read_records(vqxs_device_t *device, vqxs_device_request_t *request,
                                bool direct) {
        auto *answer = static_cast<pbuf_t *>(request->param4);
        if (answer == nullptr) return VQXS_E_INTERNAL;
        if (pbuf_reset(answer, 0) != 0) return vqxs_error_no_memory();
        priv *p = of(device);
        const bool cached = !direct && zt62x::effective_auto_log_read(device) != 0;
        if (direct) {
            zt62x::device_hold hold(device);
            // Polls beginning from now on return at once. Every path from here must reach the
            // block that clears the flag, so an early return must not be added in between; errors
            // are carried in rc instead.
            p->bulk_running = true;
        }
        std::vector<typename M::log_t> records;
        int rc = vqxs_device_log_read_lock(device);
        if (rc == 0) {
            // last_log_time is read with the log read lock held, so no poll can store a record
            // between this reading and the write below.
            rc = gather(device, request, cached ? device->last_log_time + 1 : 0, &records);
            if (rc == 0 && cached) {
                log_job job{records.data(), records.size()};
                if (!records.empty())
                    rc = vqxs_device_write_log_data(device, log_writer, &job, nullptr, true, nullptr);
                if (rc == 0 && !records.empty()) vqxs_device_flush_data_async(device);
            }
            vqxs_device_log_read_unlock(device);
        }
        if (direct) {
            zt62x::device_hold hold(device);
            p->bulk_running = false;
        }
        if (rc != 0) return rc;
        if (cached) {
            vqxs_log(SYS_LOG_NOTICE, "%s <%s> cached log read: cnt <%u>", M::name, device->name,
                     unsigned(records.size()));
            return 0;
        }
        vqxs_log(SYS_LOG_NOTICE, "%s <%s> direct log read: cnt <%u>", M::name, device->name,
                 unsigned(records.size()));
        // An empty log is a success with an empty answer; no temporary file is created.
        if (records.empty()) return 0;
        char path[SYS_PATH_MAX + 1];
        rc = zt62x::temp_log_file(path, sizeof path, M::file_model);
        if (rc != 0) return rc;
        log_job job{records.data(), records.size()};
        const bool archive = vqxs_device_get_auto_log_archive(device);
        // The path sends the records to the temporary file instead of the cache. The log read lock
        // is already released, since the list is private to this call.
        rc = vqxs_device_write_log_data(device, log_writer, &job, nullptr, archive, path);
        if (rc == 0)
            rc = zt62x::load_log_file(answer, path);
        else
            sys_file_delete(path);
        // The file is deleted here only if writing failed; after a successful write it is passed
        // to load_log_file, whose result becomes the command's.
        return rc;
    }

    static int log_command(vqxs_device_t *device, vqxs_device_request_t *request) {
        return log_read(device, request, false);
    }
    static int direct_log_command(vqxs_device_t *device, vqxs_device_request_t *request) {
        return log_read(device, request, true);
    }

    // Commands 2 and 3: the client's input is the whole image, which the driver checks before
    // anything is sent; the next poll identifies the controller again.
    template <class K> static int firmware(vqxs_device_t *device, vqxs_device_request_t *request) {
        const auto *in = static_cast<const pbuf_t *>(request->param3);
        // Counts the bytes from the cursor on: length 1000 and cursor 16 give 984. A missing
        // buffer, or a cursor beyond the length, gives size 0 and a null image instead of an
        // unsigned wrap-around.
        const uint32_t size = in != nullptr && in->data != nullptr && in->length >= in->cursor
                                  ? in->length - in->cursor
                                  : 0;
        ztmod_firmware_t fw{size != 0 ? in->data + in->cursor : nullptr, size, of(device)->keys};
        vqxs_device_request_t call = *request;
        call.param3 = call.param4 = call.param5 = nullptr;
        vqxs_device_request_set(&call, dev_request_make<K>(&fw));
        const int rc = vqxs_device_call(device, &call);
        {
            zt62x::device_hold hold(device);
            // Cleared after success and failure alike, because a broken update can also leave the
            // controller changed.
            of(device)->identified = false;
        }
        // A refused image is reported to the client as a device error with a file-invalid system
        // code; other results pass through unchanged.
        if (rc == VQXS_E_INVALID_FILE)
            return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_DEVICE_CODE, SYS_ERROR_FILE_INVALID,
                                      "%s %s: firmware image refused", M::name, device->name);
        return rc;
    }
    static int firmware_command(vqxs_device_t *device, vqxs_device_request_t *request) {
        return firmware<typename M::firmware_request>(device, request);
    }
    static int firmware_all_command(vqxs_device_t *device, vqxs_device_request_t *request) {
        return firmware<typename M::firmware_all_request>(device, request);
    }

    // Command 5: the client's time (the ZT626's request also carries its second value).
    static int time_command(vqxs_device_t *device, vqxs_device_request_t *request) {
        // The client's record: its total size (8), then the time.
        auto *in = static_cast<pbuf_t *>(request->param3);
        uint32_t total = 0, when = 0;
        // The checks run left to right: the buffer must exist before the size is decoded, and the
        // size must be 8 before the time is read. when is used only if all of them pass.
        if (in == nullptr || pbuf_field_u32(in, PBUF_MODE_DECODE, &total, nullptr) != 0 ||
            total != 8 || vqxs_zt622_value_serialize(in, PBUF_MODE_DECODE, &when, 0, nullptr) != 0)
            return vqxs_error_set_sys(SYS_LOG_WARNING, VQXS_E_INTERNAL,
                                      SYS_ERROR_INVALID_PARAMETER, "%s %s: no time given", M::name,
                                      device->name);
        vqxs_device_request_t call = *request;
        call.param3 = call.param4 = call.param5 = nullptr;
        return M::set_time(device, call, when);
    }

    // Answers the site's groups. The address, gas state and seconds are handed over under one
    // hold, so an answer cannot mix values from before and after a poll's write-back. A device
    // without a private record is declined before anything is read.
    static int group_query(vqxs_device_t *device, int32_t code, void *arg) {
        priv *p = of(device);
        if (p == nullptr) return VQXS_E_NOT_SUPPORTED;
        if (arg == nullptr) return VQXS_E_INTERNAL;
        zt62x::device_hold hold(device);
        return zt62x::gas_member_query(p->address, p->gas, p->gas_seconds, code, arg);
    }

    static int vars(vqxs_device_t *device) {
        zt62x::device_hold hold(device);
        return 0;
    }
};

// The commands of a model's table.
template <class M>
const vqxs_device_command_entry_t zt624dev_commands[] = {
    {2, VQXS_RIGHT_CONFIGURE, nullptr, nullptr, zt624dev<M>::firmware_command,
     "Aktualizacja firmware", 0},
    {3, VQXS_RIGHT_CONFIGURE, nullptr, nullptr, zt624dev<M>::firmware_all_command,
     "Aktualizacja firmware wszystkich urządzeń", 0},
    vqxs_device_driver_function<typename M::setup_read_request, nullptr, M::setup_codec>(
        VQXS_RIGHT_READ, "Odczyt ustawień sprzętowych", 1),
    vqxs_device_driver_function<typename M::setup_write_request, M::setup_codec, nullptr>(
        VQXS_RIGHT_OPERATE, "Zapis ustawień sprzętowych"),
    vqxs_device_driver_function<typename M::settings_read_request, nullptr, M::settings_codec>(
        VQXS_RIGHT_READ, "Odczyt ustawień", 1),
    vqxs_device_driver_function<typename M::settings_write_request, M::settings_codec, nullptr>(
        VQXS_RIGHT_OPERATE, "Zapis ustawień"),
    {5, VQXS_RIGHT_CONFIGURE, nullptr, nullptr, zt624dev<M>::time_command, "Ustawianie czasu", 0},
    vqxs_device_driver_function<zt624_log_clear_request, nullptr, nullptr>(
        VQXS_RIGHT_CONFIGURE, "Kasowanie pamięci rejestracji"),
    {11, VQXS_RIGHT_READ, nullptr, nullptr, zt624dev<M>::log_command, "Odczyt pamięci rejestracji",
     1},
    {1001, VQXS_RIGHT_READ, nullptr, nullptr, zt624dev<M>::direct_log_command,
     "Bezpośredni odczyt pamięci rejestracji", 1},
    {-1, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

// The dispatcher of both classes. Match and descriptor use only arg and the model, so they work
// before a device is configured; the descriptor announces the private and data sizes that config
// and poll rely on. Stop queries succeed with nothing to do, and an unknown code returns
// VQXS_E_NOT_SUPPORTED.
template <class M>
int zt624dev_query(vqxs_device_t *device, int32_t code, void *arg) {
    using C = zt624dev<M>;
    switch (code) {
    case VQXS_QUERY_MATCH: {
        auto *match = static_cast<vqxs_device_match_t *>(arg);
        // The type keyword must equal the model's name exactly, including case, so each class
        // claims its own devices and not the other's.
        return match != nullptr && match->type != nullptr && std::strcmp(match->type, M::name) == 0
                   ? 1
                   : 0;
    }
    case VQXS_QUERY_DESCRIPTOR: {
        auto *info = static_cast<vqxs_device_class_info_t *>(arg);
        info->driver = M::driver();
        info->private_size = sizeof(typename C::priv);
        info->data_size = M::data_size;
        info->data_serializer = M::data_codec;
        info->var_count = M::var_slots;
        return 0;
    }
    case VQXS_QUERY_CONFIG:
        return C::config(device, static_cast<vqxs_device_config_t *>(arg));
    case VQXS_QUERY_POLL:
        return C::poll(device, static_cast<vqxs_device_poll_t *>(arg));
    case VQXS_QUERY_VARS:
        return C::vars(device);
    case VQXS_QUERY_COMMAND:
        return vqxs_device_command(device, static_cast<vqxs_device_command_t *>(arg),
                                   zt624dev_commands<M>, nullptr, nullptr);
    case VQXS_QUERY_BUS_ADDRESS:
    case VQXS_QUERY_GAS_DATA:
    case VQXS_QUERY_GAS_TIME:
        return C::group_query(device, code, arg);
    case VQXS_QUERY_STOP:
    case VQXS_QUERY_COMM_STOP:
        return 0;
    default:
        return VQXS_E_NOT_SUPPORTED;
    }
}

} // namespace

// Instantiates the whole class for one model. The two models share code but no data, since the
// mutable state is kept in each device's private record.
int zt624_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return zt624dev_query<zt624_model>(device, code, arg);
}

int zt626_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return zt624dev_query<zt626_model>(device, code, arg);
}
