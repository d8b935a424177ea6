// The ZT643 and ZT674 panel recorder classes.
#include "devices/zt643.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/status.h"
#include "base/vqxs.h"
#include "common/cfg.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "db/vqxdb.h"
#include "devices/device_class.h"
#include "devices/device_services.h"
#include "devices/device_status.h"
#include "devices/log_image.h"
#include "devices/receiver_class.h"
#include "devices/recorder_values.h"
#include "devices/time_source.h"
#include "devices/zt62x_controller.h"
#include "letter/zt643.h"
#include "letter/zt674.h"
#include "records/panel_records.h"
#include "records/zt643_record.h"

namespace {

constexpr uint32_t lpanel_poll_ms = 5000;
// Default only: the setting "clock_sync_diff" of the device's section replaces it in
// lpanel_configure.
constexpr int lpanel_clock_tolerance_s = 30;
// Pages of the logging memory read a poll by the automatic reading, and the pause between two
// sweeps.
constexpr uint16_t lpanel_sweep_pages = 4;
// Counted from the end of a complete sweep; the steps within a sweep follow each other at the poll
// rate.
constexpr uint64_t lpanel_sweep_pause_s = 60;
// 256-byte pages per 80 measurement points of the panel's capacity.
constexpr uint16_t lpanel_points_per_page = 80;
// From this firmware the ZT643 reads its temperature with hundredths.
constexpr uint16_t lpanel_zt643_fw_hundredths = 126;
// Lower bound for a clock that a client may set, see lpanel_clock.
constexpr uint32_t lpanel_epoch = 946684800u; // 2000-01-01 00:00:00 UTC

// Device functions: the drivers' request codes, which both models share up to 10.
constexpr int32_t lpanel_fn_memory = ZT643_REQ_LOG_READ;
constexpr int32_t lpanel_fn_clock = ZT643_REQ_CLOCK_SET;
constexpr int32_t lpanel_fn_interval_get = ZT643_REQ_INTERVAL_GET;
constexpr int32_t lpanel_fn_interval_set = ZT643_REQ_INTERVAL_SET;
constexpr int32_t lpanel_fn_erase = ZT643_REQ_LOG_CLEAR;
constexpr int32_t lpanel_fn_init = ZT643_REQ_COMMIT;
// Both drivers number their shared requests alike.
constexpr bool lpanel_same(uint32_t a, uint32_t b) { return a == b; }
// The shared function table and several calls below use the ZT643 codes and request types for a
// ZT674 too, so a differing number must stop the build.
static_assert(lpanel_same(ZT674_REQ_LOG_READ, ZT643_REQ_LOG_READ) &&
              lpanel_same(ZT674_REQ_CLOCK_SET, ZT643_REQ_CLOCK_SET) &&
              lpanel_same(ZT674_REQ_INTERVAL_GET, ZT643_REQ_INTERVAL_GET) &&
              lpanel_same(ZT674_REQ_INTERVAL_SET, ZT643_REQ_INTERVAL_SET) &&
              lpanel_same(ZT674_REQ_LOG_CLEAR, ZT643_REQ_LOG_CLEAR) &&
              lpanel_same(ZT674_REQ_COMMIT, ZT643_REQ_COMMIT) &&
              lpanel_same(ZT674_REQ_INFO, ZT643_REQ_INFO) &&
              lpanel_same(ZT674_REQ_CLOCK_GET, ZT643_REQ_CLOCK_GET) &&
              lpanel_same(ZT674_REQ_DEVICE, ZT643_REQ_DEVICE) &&
              lpanel_same(ZT674_REQ_VALUES, ZT643_REQ_VALUES));

// The poll and the device functions both change the sweep fields, so these are touched only under
// zt62x::device_hold.
struct lpanel_private_t {
    zt643_data_t record; // the published current data
    uint32_t clock_tolerance;
    uint16_t sweep_page; // next page of the automatic reading
    uint8_t sweeping;
    uint64_t sweep_done; // tick seconds when the last sweep ended (0: none yet)
};

lpanel_private_t *lpanel(vqxs_device_t *device) {
    return static_cast<lpanel_private_t *>(device->private_data);
}

// Any type other than exactly "ZT674" is handled as a ZT643 throughout this code.
bool lpanel_is_zt674(const vqxs_device_t *device) { return std::strcmp(device->type, "ZT674") == 0; }

// The driver's release of a log it read (each model's code).
int lpanel_log_free(vqxs_device_t *device, const vqxs_device_request_t &base, zt643_log_t *list) {
    return lpanel_is_zt674(device)
               ? vqxs_device_call_on<zt674_log_free_request>(device, base, list)
               : vqxs_device_call_on<zt643_log_free_request>(device, base, list);
}

// ---- series and variables ----

using lpanel_value = recorder::value;
// Values are passed with a pointer to their series, so the series must outlive them. lpanel_t
// takes hundredths of a degree, the humidity series tenths.
const recorder::series lpanel_t = {"T", "s9.2|°C|888888.88|6|4|80000001|7fffffff|80000000|80000000|7"};
const recorder::series lpanel_rh = {"RH",
                                    "s9.1|%|8888888.8|5|4|80000001|7fffffff|80000000|80000000|7"};
const recorder::series lpanel_dp = {"DP",
                                    "s9.1|°C|8888888.8|6|4|80000001|7fffffff|80000000|80000000|7"};

// The memory's records (temperature in tenths, humidity in tenths) as measurements.
std::vector<lpanel_value> lpanel_memory_values(const zt643_log_t &list) {
    std::vector<lpanel_value> out;
    // Each record yields two values, so 3 records need room for 6; the memory gives no dew point.
    out.reserve(size_t(list.count) * 2);
    for (uint32_t i = 0; i < list.count; ++i) {
        const zt643_log_record_t &r = list.records[i];
        // Tenths become the hundredths lpanel_t expects: 215 (21.5 °C) is passed on as 2150.
        out.push_back({r.time, &lpanel_t, r.value1 * 10});
        out.push_back({r.time, &lpanel_rh, r.value2});
    }
    return out;
}

// The temperature of a record in hundredths of a degree.
int32_t lpanel_t_hundredths(const vqxs_device_t *device, const zt643_data_t &r) {
    // The ZT674 record has already lost its last digit: a reading of 2157 is kept as 215 and comes
    // back as 2150. A ZT643 value passes unchanged.
    return lpanel_is_zt674(device) ? r.t * 10 : r.t;
}

// ---- the poll ----

int lpanel_read_values(vqxs_device_t *device, const vqxs_device_request_t &base, zt643_data_t *r) {
    // Asks for information, probe identity, values and clock in this order and returns the first
    // error. By then *r may be partly filled, so its content counts only after a return of 0.
    const bool zt674 = lpanel_is_zt674(device);
    zt643_info_t info{};
    int rc = vqxs_device_call_on<zt643_info_request>(device, base, &info);
    if (rc != 0) return rc;
    r->version = info.firmware;
    r->memory_size = info.capacity;
    // Flag 0 tells that the probe is missing; the status flags start at index 1, hence the shift
    // by one in the loop.
    r->no_probe = info.flags[0] != 0;
    for (int i = 0; i < VQXS_ZT643_STATUS_FLAGS; ++i)
        r->status_flags[i] = info.flags[i + 1] != 0;
    // Without a probe the identity request is left out, and the probe and calibration fields of *r
    // keep what they held.
    if (!r->no_probe) {
        zt643_device_t probe{};
        zt674_device_t probe674{};
        rc = zt674 ? vqxs_device_call_on<zt674_device_request>(device, base, &probe674)
                   : vqxs_device_call_on<zt643_device_request>(device, base, &probe);
        if (rc != 0) return rc;
        // The initialiser is positional and must follow the member order of zt643_device_t. Only
        // kind, number, month and year are used afterwards.
        if (zt674) probe = {probe674.ab_bit1, probe674.ab_bit0, 0,          probe674.kind,
                            probe674.number,  probe674.month,  probe674.year};
        r->probe_version = probe.kind;
        r->probe_serial = probe.number;
        r->calibration_month = probe.month;
        r->calibration_year = probe.year;
    }
    zt643_values_t v{};
    zt674_values_t v674{};
    rc = zt674 ? vqxs_device_call_on<zt674_values_request>(device, base, &v674)
               : vqxs_device_call_on<zt643_values_request>(device, base, &v);
    if (rc != 0) return rc;
    if (zt674) {
        // Brings the ZT674 answer into the ZT643 layout so that the code below serves both models.
        // This list is positional too; the error array is copied separately, at the size of the
        // destination.
        v = {v674.temperature, v674.humidity, v674.dew_point, v674.fourth, {}};
        std::memcpy(v.errors, v674.errors, sizeof v.errors);
        // The order of these pointers must match the order of v674.status. For a ZT643 the five
        // fields are not written here.
        uint8_t *const state[] = {&r->compressor_mode, &r->dehumidify_on, &r->cool_on, &r->heat_on,
                                  &r->humidify_on};
        for (int i = 0; i < 5; ++i)
            *state[i] = v674.status[i] != 0;
    }
    const bool probe = !r->no_probe;
    // A value is absent when there is no probe or its own error entry is set, so one faulty
    // channel does not hide the others.
    r->t_absent = !probe || v.errors[0] != 0;
    r->rh_absent = !probe || v.errors[1] != 0;
    r->dp_absent = !probe || v.errors[2] != 0;
    r->wv_absent = !probe || v.errors[3] != 0;
    // The driver gives hundredths; the ZT674's record keeps tenths.
    r->t = zt674 ? v.temperature / 10 : v.temperature;
    // Firmware 125 gives 0 and 126 gives 1; a ZT674 gives 0 whatever its firmware, since its
    // record keeps tenths.
    r->t_hi_res = !zt674 && info.firmware >= lpanel_zt643_fw_hundredths;
    r->rh = v.humidity;
    r->dew_point = v.dew_point;
    r->water_vapour = v.fourth;

    // A failed clock read fails the whole step although the values have already arrived, because
    // lpanel_sync_clock works on panel_time.
    uint32_t clock = 0;
    rc = vqxs_device_call_on<zt643_clock_get_request>(device, base, &clock);
    if (rc != 0) return rc;
    r->panel_time = int32_t(clock);
    return 0;
}

int lpanel_sync_clock(vqxs_device_t *device, const vqxs_device_request_t &base, zt643_data_t *r) {
    uint32_t tolerance;
    {
        // The tolerance is copied out and the hold released before sync_clock, which may talk to
        // the panel.
        zt62x::device_hold hold(device);
        tolerance = lpanel(device)->clock_tolerance;
    }
    return recorder::sync_clock(device, base, ZT643_REQ_CLOCK_SET, tolerance, &r->panel_time,
                                &r->auto_clock);
}

// One read of the logging memory from page `position`, `pages` pages (0: to the end); *complete
// tells whether the read reached the memory's end, *values then holds its records; *next is
// the page after the last one read and *fill the memory use in tenths of a per cent (-1 not
// known).
int lpanel_log_read(vqxs_device_t *device, const vqxs_device_request_t &base, uint16_t position,
                    uint16_t pages, bool *complete, uint16_t *next, int16_t *fill,
                    std::vector<lpanel_value> *values) {
    // Starts zeroed, so that a null records pointer further down means there is nothing to
    // release.
    zt643_log_t list{};
    int rc;
    *fill = VQXS_ZT643_NO_MEMORY_USE;
    // Sent in as the fill value: if it comes back unchanged the driver reported no fill, and *fill
    // keeps VQXS_ZT643_NO_MEMORY_USE.
    const uint16_t no_fill = 0xFFFF;
    if (lpanel_is_zt674(device)) {
        // The options are input and output: full_read, position and fill are read back after the
        // call. The ZT674 takes one more byte than the ZT643, set to 1 when the read starts at
        // page 0.
        zt674_log_options_t o{1, uint8_t(position == 0), position, pages, no_fill};
        rc = vqxs_device_call_on<zt674_log_read_request>(device, base, &o, &list);
        *complete = o.full_read == 0;
        *next = o.position;
        if (o.fill != no_fill) *fill = int16_t(o.fill);
    } else {
        zt643_log_options_t o{1, position, pages, no_fill};
        rc = vqxs_device_call_on<zt643_log_read_request>(device, base, &o, &list);
        *complete = o.full_read == 0;
        *next = o.position;
        if (o.fill != no_fill) *fill = int16_t(o.fill);
    }
    // A partial read leaves *values untouched. The driver collects the pages in its image, and the
    // records are converted once the end is reached.
    if (rc == 0 && *complete) *values = lpanel_memory_values(list);
    // Comes after the conversion, which reads list.records, and runs for a failed read as well.
    // std::free is the fallback when the driver's release reports an error.
    if (list.records != nullptr && lpanel_log_free(device, base, &list) != 0)
        std::free(list.records);
    return rc;
}

uint16_t lpanel_pages(const zt643_data_t &r) {
    // A capacity of 32000 points gives 400 pages. Less than 80 points, or a capacity not read yet,
    // gives 0, which the callers treat as size unknown.
    return uint16_t(r.memory_size / lpanel_points_per_page);
}

// One step of the automatic reading.
int lpanel_auto_read(vqxs_device_t *device, const vqxs_device_request_t &base, zt643_data_t *r) {
    // Reads at most lpanel_sweep_pages pages a poll and carries the position from poll to poll in
    // sweep_page. The records are stored in one go when the last page has been read.
    lpanel_private_t *p = lpanel(device);
    // Set before the early returns, so a poll without a read shows neither progress nor position.
    r->read_progress = VQXS_PANEL_NO_PROGRESS;
    r->log_position = VQXS_PANEL_NO_POSITION;
    r->auto_read = zt62x::effective_auto_log_read(device) != 0;
    const uint16_t pages = lpanel_pages(*r);
    if (!r->auto_read || pages == 0) {
        zt62x::device_hold hold(device);
        // An interrupted sweep is dropped and a later one begins at page 0. sweep_done is kept, so
        // switching the reading off and on does not shorten the pause.
        p->sweeping = 0;
        p->sweep_page = 0;
        return 0;
    }
    uint16_t start;
    {
        zt62x::device_hold hold(device);
        // With sweep_done at 1000 the next sweep may start at 1060, not at 1059. A running sweep
        // never waits, nor does the first one, as sweep_done is still 0.
        if (!p->sweeping && p->sweep_done != 0 &&
            sys_tick_sec() - p->sweep_done < lpanel_sweep_pause_s)
            return 0;
        start = p->sweeping ? p->sweep_page : 0;
    }
    // lpanel_memory takes the same lock, so a client's read and a sweep step cannot mix their
    // pages in the driver's image. It is held until the records are stored.
    int rc = vqxs_device_log_read_lock(device);
    if (rc != 0) return rc;
    bool complete = false;
    uint16_t next = 0;
    int16_t fill = VQXS_ZT643_NO_MEMORY_USE;
    std::vector<lpanel_value> values;
    rc = lpanel_log_read(device, base, start, lpanel_sweep_pages, &complete, &next, &fill, &values);
    int store_rc = 0;
    // Kept apart from rc: a failed store still ends the sweep and updates its state, and the error
    // is returned last. The records are then read again by the next sweep, after the pause.
    if (rc == 0 && complete) store_rc = recorder::store(device, values);
    vqxs_device_log_read_unlock(device);
    // The sweep state is unchanged here, so the next poll asks for the same pages again.
    if (rc != 0) return rc;
    // When the driver gave no fill, the last known memory use stays.
    if (fill >= 0) r->memory_use = fill;
    {
        zt62x::device_hold hold(device);
        p->sweeping = complete ? 0 : 1;
        p->sweep_page = complete ? 0 : next;
        // At least 1, because 0 stands for no sweep yet and would cancel the pause if the tick
        // count were still 0.
        if (complete) p->sweep_done = std::max<uint64_t>(sys_tick_sec(), 1);
    }
    if (complete) {
        r->read_progress = 100;
    } else {
        // With 400 pages and next at 100 this shows 25. The cap of 99 keeps 100 for a sweep that
        // has really reached the end, even if next already equals the page count.
        r->read_progress = uint8_t(std::min<uint32_t>(uint32_t(next) * 100 / pages, 99));
        r->log_position = next;
    }
    return store_rc;
}

// The current data at the size of the model table's record (the framework copies that many
// bytes).
int lpanel_show(vqxs_device_t *device, const zt643_data_t &record) {
    // The filler brings the structure up to the ZT674's size, so a copy of that length takes zeros
    // and does not run past the record. The array needs VQXS_ZT674_DATA_SIZE to be larger than
    // zt643_data_t.
    struct {
        zt643_data_t record;
        uint8_t rest[VQXS_ZT674_DATA_SIZE - sizeof(zt643_data_t)];
    } shown{};
    shown.record = record;
    return vqxs_device_set_status(device, VQXS_DEVICE_STATUS_OK, &shown);
}

int lpanel_poll(vqxs_device_t *device, vqxs_device_poll_t *poll, bool *read) {
    // Both models share these steps; the differences are settled inside them by lpanel_is_zt674.
    // The last entry tells the common poll where the published record lives.
    static constexpr recorder::poll_steps<zt643_data_t> steps{
        lpanel_poll_ms, lpanel_read_values, lpanel_sync_clock, lpanel_auto_read, lpanel_show,
        [](vqxs_device_t *d) { return &lpanel(d)->record; }};
    return recorder::poll(device, poll, read, steps);
}

std::vector<lpanel_value> lpanel_current_values(const vqxs_device_t *device, const zt643_data_t &r,
                                                uint32_t time) {
    std::vector<lpanel_value> out;
    // An absent value is left out, so the log gets a gap and not a stale or zero reading.
    if (!r.t_absent) out.push_back({time, &lpanel_t, lpanel_t_hundredths(device, r)});
    if (!r.rh_absent) out.push_back({time, &lpanel_rh, int32_t(r.rh)});
    if (!r.dp_absent) out.push_back({time, &lpanel_dp, r.dew_point});
    return out;
}

int lpanel_log(vqxs_device_t *device, uint32_t time) {
    bool ok;
    const zt643_data_t record = recorder::current(device, lpanel(device)->record, &ok);
    // Without current data nothing is logged, and that is no error.
    if (!ok) return 0;
    return recorder::log_now(device, lpanel_current_values(device, record, time), time);
}

int lpanel_publish(vqxs_device_t *device, vqxs_vars_t *vars) {
    bool ok;
    const zt643_data_t r = recorder::current(device, lpanel(device)->record, &ok);
    // Absent values stay in the list with their flag false, unlike in lpanel_current_values. The
    // count of three is also stated as var_count in lpanel_class.
    const recorder::variable values[] = {
        {&lpanel_t, lpanel_t_hundredths(device, r), r.t_absent == 0},
        {&lpanel_rh, int32_t(r.rh), r.rh_absent == 0},
        {&lpanel_dp, r.dew_point, r.dp_absent == 0},
    };
    return recorder::publish(device, vars, values, ok);
}

int lpanel_configure(vqxs_device_t *device, vqxs_device_config_t *config) {
    device->data_version = VQXS_ZT643_RECORD_VERSION;
    const int tolerance = cfg_get_int_at(config->tree, config->section, "clock_sync_diff",
                                         lpanel_clock_tolerance_s);
    {
        zt62x::device_hold hold(device);
        lpanel_private_t *p = lpanel(device);
        // A negative setting becomes 0; cast directly, -1 would turn into a tolerance of more than
        // four thousand million seconds.
        p->clock_tolerance = uint32_t(std::max(tolerance, 0));
        // Until the first poll fills the record, these markers keep a client from reading 0 as
        // real progress, page 0 or an empty memory.
        p->record.read_progress = VQXS_PANEL_NO_PROGRESS;
        p->record.log_position = VQXS_PANEL_NO_POSITION;
        p->record.memory_use = VQXS_ZT643_NO_MEMORY_USE;
    }
    // Opened last, with the tolerance and the markers in place and the hold released.
    return vqxs_device_open(device, nullptr);
}

// ---- device functions ----

int lpanel_memory(vqxs_device_t *device, const zt643_memory_read_t &in, receiver_image_t &out,
                  vqxs_device_request_t *request) {
    // Reads the whole memory for a client, and either stores the records in the server's database
    // or returns them as a log image in out.
    const bool zt674 = lpanel_is_zt674(device);
    if (in.mode != 1 || in.direct > 1 || in.zero != 0)
        return recorder::refuse(device, "invalid memory read request");
    zt643_data_t shown;
    {
        // A snapshot is enough for the checks, and the long read below runs without the device
        // hold.
        zt62x::device_hold hold(device);
        shown = lpanel(device)->record;
    }
    // The memory size is known from a poll; the position is where the client saw the sweep.
    const uint16_t pages = lpanel_pages(shown);
    if (pages == 0) return recorder::refuse(device, "memory size not known yet");
    // The position is only checked, not used as the start. With 400 pages, 399 is accepted and 400
    // refused.
    if (in.position >= pages) return recorder::refuse(device, "memory position out of range");
    // The ZT643's request has no direct byte: the client reads into the server's database only
    // while the automatic reading is on, and reads the memory itself otherwise.
    const bool direct = zt674 ? in.direct == 1 : zt62x::effective_auto_log_read(device) == 0;
    int rc = vqxs_device_log_read_lock(device);
    if (rc != 0) return rc;
    bool complete = false;
    uint16_t next = 0;
    int16_t fill = VQXS_ZT643_NO_MEMORY_USE;
    std::vector<lpanel_value> values;
    // Position 0 with 0 pages reads from the beginning to the end in one call, unlike the sweep's
    // small steps.
    rc = lpanel_log_read(device, *request, 0, 0, &complete, &next, &fill, &values);
    if (rc == 0 && !direct) {
        rc = recorder::store(device, values);
    } else if (rc == 0 && !values.empty()) {
        // The job only points to values, which must therefore live until the image is made. With
        // no records this branch is skipped, and out stays as it came with a result of 0.
        recorder::job job{&values, true};
        rc = log_image_make_with(device, device->type, recorder::writer, &job, &out.bytes);
    }
    vqxs_device_log_read_unlock(device);
    // The driver's image now holds this read: the automatic reading starts its sweep again.
    zt62x::device_hold hold(device);
    lpanel(device)->sweeping = 0;
    // Written straight into the published record, so the new memory use does not wait for the next
    // automatic reading.
    if (rc == 0 && fill >= 0) lpanel(device)->record.memory_use = fill;
    return rc;
}

int lpanel_clock(vqxs_device_t *device, const zt645_clock_t &in, vqxs_device_request_t *request) {
    // The last second of 1999, 946684799, is refused and 946684800 is the first accepted.
    if (in.time < lpanel_epoch) return recorder::refuse(device, "clock before 2000");
    // in is const, so the request gets the address of a local copy.
    uint32_t when = in.time;
    return vqxs_device_call_on<zt643_clock_set_request>(device, *request, &when);
}

int lpanel_interval_get(vqxs_device_t *device, zt643_interval_t &out,
                        vqxs_device_request_t *request) {
    return vqxs_device_call_on<zt643_interval_get_request>(device, *request, &out.minutes);
}

// The longest interval the panel's interval byte holds: the ZT674 counts tens of minutes (its
// settings allow up to 1 day 15 h 50 min), the ZT643 by its firmware's codes.
constexpr uint16_t lpanel_zt674_interval_max = 2390;

int lpanel_interval_set(vqxs_device_t *device, const zt643_interval_t &in,
                        vqxs_device_request_t *request) {
    uint16_t firmware;
    {
        zt62x::device_hold hold(device);
        // The firmware is the one stored by the last poll; the panel is not asked here.
        firmware = lpanel(device)->record.version;
    }
    // For the ZT643 the limit is what the highest interval byte, 0xFF, means under this firmware.
    // For the ZT674, 2390 min passes and 2391 is refused; 239 tens of minutes still fit a byte.
    const unsigned max = lpanel_is_zt674(device) ? lpanel_zt674_interval_max
                                                 : zt643_interval_minutes(0xFF, firmware);
    if (in.minutes > max) return recorder::refuse(device, "logging interval out of range");
    uint16_t minutes = in.minutes;
    return vqxs_device_call_on<zt643_interval_set_request>(device, *request, &minutes);
}

int lpanel_erase(vqxs_device_t *device, vqxs_device_request_t *request) {
    int rc = vqxs_device_call_on<zt643_log_clear_request>(device, *request);
    zt62x::device_hold hold(device);
    // Done even when the request failed, as the memory may have changed. A sweep that stood at
    // page 40 starts again at page 0, because sweep_page counts only while sweeping is set.
    lpanel(device)->sweeping = 0;
    return rc;
}

int lpanel_init(vqxs_device_t *device, vqxs_device_request_t *request) {
    return vqxs_device_call_on<zt643_commit_request>(device, *request);
}

// The ZT674's control thresholds: the settings block's seven signed values and four humidities.
int lpanel_control_get(vqxs_device_t *device, zt674_control_t &out,
                       vqxs_device_request_t *request) {
    zt674_settings_t s{};
    int rc = vqxs_device_call_on<zt674_settings_get_request>(device, *request, &s);
    // On an error out is left untouched.
    if (rc != 0) return rc;
    out.mode = s.selected;
    // Both arrays must hold VQXS_ZT674_TEMPERATURES entries in the same order; lpanel_control_set
    // copies the other way with the same counts.
    std::copy(s.values, s.values + VQXS_ZT674_TEMPERATURES, out.temperature);
    std::copy(s.more, s.more + VQXS_ZT674_HUMIDITIES, out.humidity);
    return 0;
}

// Ranges in tenths: switching temperatures strictly inside (-400, 850), hystereses 0..850,
// the stabilised temperature -400..850, humidities strictly inside (0, 1000).
bool lpanel_control_valid(const zt674_control_t &in) {
    if (in.mode > 2) return false;
    // The four switching temperatures: -399 and 849 pass, -400 and 850 do not.
    for (int i = 0; i < 4; ++i)
        if (in.temperature[i] <= -400 || in.temperature[i] >= 850) return false;
    // The two hystereses must also be in order: 20 and 50 pass, 50 and 20 are refused. Checking
    // the lower against 0 and the upper against 850 therefore bounds both.
    if (in.temperature[4] < 0 || in.temperature[4] > in.temperature[5] || in.temperature[5] > 850)
        return false;
    // Here the limits themselves are allowed, so -400 and 850 pass.
    if (in.temperature[6] < -400 || in.temperature[6] > 850) return false;
    // Humidities from 1 to 999 pass, which is 0.1 % to 99.9 %.
    for (uint16_t h : in.humidity)
        if (h == 0 || h >= 1000) return false;
    return true;
}

int lpanel_control_set(vqxs_device_t *device, const zt674_control_t &in,
                       vqxs_device_request_t *request) {
    // All thresholds are checked before anything is sent, so one bad value leaves the panel's
    // settings as they are.
    if (!lpanel_control_valid(in))
        return recorder::refuse(device, "control threshold out of range");
    zt674_settings_t s{};
    s.selected = in.mode;
    std::copy(in.temperature, in.temperature + VQXS_ZT674_TEMPERATURES, s.values);
    std::copy(in.humidity, in.humidity + VQXS_ZT674_HUMIDITIES, s.more);
    return vqxs_device_call_on<zt674_settings_set_request>(device, *request, &s);
}

using lpanel_zt643_memory_rec =
    vqxs_record<zt643_memory_read_t, vqxs_zt643_memory_read_serialize>;
using lpanel_zt674_memory_rec =
    vqxs_record<zt643_memory_read_t, vqxs_zt674_memory_read_serialize>;
using lpanel_image_rec = vqxs_record<receiver_image_t, vqxc_receiver_image_serialize>;
using lpanel_clock_rec = vqxs_record<zt645_clock_t, vqxs_zt645_clock_serialize>;
using lpanel_interval_rec = vqxs_record<zt643_interval_t, vqxs_zt643_interval_serialize>;
using lpanel_control_rec = vqxs_record<zt674_control_t, vqxs_zt674_control_serialize>;

constexpr uint8_t lpanel_read_rights =
    VQXS_RIGHT_READ | VQXS_RIGHT_OPERATE | VQXS_RIGHT_CONFIGURE | VQXS_RIGHT_ADMIN;
// Covers everything that changes the panel: clock, interval, erase, commit and thresholds. Reading
// the memory needs only read rights, even when its records go into the database.
constexpr uint8_t lpanel_write_rights = VQXS_RIGHT_CONFIGURE | VQXS_RIGHT_ADMIN;

// The functions both models share but the memory read.
#define LPANEL_COMMON_FUNCTIONS                                                                    \
    vqxs_device_function<lpanel_clock_rec, vqxs_no_record, lpanel_clock>(                          \
        lpanel_fn_clock, lpanel_write_rights, "zapis czasu"),                                      \
        vqxs_device_function<vqxs_no_record, lpanel_interval_rec, lpanel_interval_get>(            \
            lpanel_fn_interval_get, lpanel_read_rights, "odczyt danych", 1),                       \
        vqxs_device_function<lpanel_interval_rec, vqxs_no_record, lpanel_interval_set>(            \
            lpanel_fn_interval_set, lpanel_write_rights, "zapis danych"),                          \
        vqxs_device_function<vqxs_no_record, vqxs_no_record, lpanel_erase>(                        \
            lpanel_fn_erase, lpanel_write_rights, "kasowanie pamięci"),                            \
        vqxs_device_function<vqxs_no_record, vqxs_no_record, lpanel_init>(                         \
            lpanel_fn_init, lpanel_write_rights, "zapis danych")

// The memory entry is separate from the shared ones because each model has its own serializer for
// the request. The table is passed on without a count, so the entry with code -1 must stay last.
const vqxs_device_command_entry_t lpanel_zt643_functions[] = {
    vqxs_device_function<lpanel_zt643_memory_rec, lpanel_image_rec, lpanel_memory>(
        lpanel_fn_memory, lpanel_read_rights, "odczyt pamięci"),
    LPANEL_COMMON_FUNCTIONS,
    {-1, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

// Adds the two threshold functions, which the ZT643 table does not offer.
const vqxs_device_command_entry_t lpanel_zt674_functions[] = {
    vqxs_device_function<lpanel_zt674_memory_rec, lpanel_image_rec, lpanel_memory>(
        lpanel_fn_memory, lpanel_read_rights, "odczyt pamięci"),
    LPANEL_COMMON_FUNCTIONS,
    vqxs_device_function<vqxs_no_record, lpanel_control_rec, lpanel_control_get>(
        ZT674_REQ_SETTINGS_GET, lpanel_read_rights, "odczyt danych", 1),
    vqxs_device_function<lpanel_control_rec, vqxs_no_record, lpanel_control_set>(
        ZT674_REQ_SETTINGS_SET, lpanel_write_rights, "zapis danych"),
    {-1, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

#undef LPANEL_COMMON_FUNCTIONS

// Both models get the same callbacks and private data, and differ in keyword, driver, record size,
// serializer and functions. A callback therefore has to find out the model itself, from
// device->type.
constexpr vqxs_device_class_ops_t lpanel_class(const char *keyword, const dev_driver_t *driver,
                                               uint32_t data_size,
                                               vqxs_record_serializer_t serializer,
                                               const vqxs_device_command_entry_t *functions) {
    return {
        .keyword = keyword,
        .driver = driver,
        .private_size = sizeof(lpanel_private_t),
        .data_size = data_size,
        .data_serializer = serializer,
        .input_count = 0,
        .var_count = 3,
        .configure = lpanel_configure,
        .poll = lpanel_poll,
        .log = lpanel_log,
        .publish = lpanel_publish,
        .functions = functions,
    };
}

const vqxs_device_class_ops_t zt643_device_class =
    lpanel_class("ZT643", &dev_zt643_driver, VQXS_ZT643_DATA_SIZE, vqxs_zt643_data_serialize,
                 lpanel_zt643_functions);
// The keyword must stay equal to the text lpanel_is_zt674 compares with, or the panel would be
// handled as a ZT643.
const vqxs_device_class_ops_t zt674_device_class =
    lpanel_class("ZT674", &dev_zt674_driver, VQXS_ZT674_DATA_SIZE, vqxs_zt674_data_serialize,
                 lpanel_zt674_functions);

} // namespace

// Entry point of the class: the common class code handles every query with the help of the table
// above.
int zt643_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_device_class_query(&zt643_device_class, device, code, arg);
}

int zt674_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_device_class_query(&zt674_device_class, device, code, arg);
}
