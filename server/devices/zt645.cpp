// The ZT645 and ZT647 panel recorder classes.
#include "devices/zt645.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "ahex/panel.h"
#include "ahex/zt645.h"
#include "ahex/zt643v3.h"
#include "ahex/zt647.h"
#include "base/status.h"
#include "base/vqxs.h"
#include "common/byteorder.h"
#include "common/cfg.h"
#include "common/sys/error.h"
#include "common/sys/file.h"
#include "common/sys/time.h"
#include "db/vqxdb.h"
#include "devices/device_class.h"
#include "devices/device_services.h"
#include "devices/device_status.h"
#include "devices/receiver_class.h"
#include "devices/recorder_values.h"
#include "devices/time_source.h"
#include "devices/zt62x_controller.h"
#include "records/panel_records.h"

namespace {

// Handed to recorder::poll as the first of the steps in paneldev_poll. The automatic reading takes
// one step a poll, so this period also sets how fast a sweep moves through the memory.
constexpr uint32_t paneldev_poll_ms = 5000;
// Default for the "clock_sync_diff" setting, used by paneldev_configure when the configuration
// gives no value.
constexpr int paneldev_clock_tolerance_s = 30;
// Pages of the logging memory read a poll by the automatic reading, and the pause between
// two sweeps.
constexpr uint16_t paneldev_sweep_pages = 4;
// Compared with sys_tick_sec() in paneldev_auto_read and counted from the end of a sweep, not from
// its start, so a long sweep still gets the whole pause after it.
constexpr uint64_t paneldev_sweep_pause_s = 60;
// Upper limit on the page count taken from the panel. It bounds the length of a sweep and the
// highest position a manual read accepts: a panel reporting 300 pages is treated as having 256, so
// 255 is the last valid position.
constexpr uint16_t paneldev_pages_max = 256;
// The panels' clock counts from 2000-01-01 00:00:00 UTC.
constexpr uint32_t paneldev_epoch = 946684800u;

// Device functions (the driver's request codes where a function is one request).
constexpr int32_t paneldev_fn_memory = PANEL_REQ_LOG_READ;
// These numbers key the function table that the ZT645 and ZT647 share. The ZT643v3 runs the same
// handlers under its own request codes, so its table names those codes directly.
constexpr int32_t paneldev_fn_clock = PANEL_REQ_CLOCK_SET;
constexpr int32_t paneldev_fn_log_get = PANEL_REQ_LOG_SETTINGS_GET;
constexpr int32_t paneldev_fn_log_set = PANEL_REQ_LOG_SETTINGS_SET;
constexpr int32_t paneldev_fn_erase = PANEL_REQ_LOG_CLEAR;
constexpr int32_t paneldev_fn_pressure_get = PANEL_REQ_PRESSURE_DEFAULT_GET;
constexpr int32_t paneldev_fn_pressure_set = PANEL_REQ_PRESSURE_DEFAULT_SET;

// A model's driver requests (0: the model has none) and the form of its memory's records.
struct paneldev_row {
    // Matched against the device's type text by paneldev_row_of, so it has to be the same text as
    // the keyword in the model's class row.
    const char *keyword;
    // Only status2 and pressure are tested for 0 before use, and values2 is skipped together with
    // status2. A row for another model therefore needs a real code in each of the other members,
    // since those requests are made without a test.
    uint32_t info, clock_get, status1, values1, status2, values2, pressure, log_read, clock_set,
        log_get, log_set, log_clear, log_free;
    // Picks the record list type in paneldev_log_read. The two kinds of list have different
    // layouts, so a wrong flag would have the driver fill a structure of the other kind.
    bool v3; // the ZT643v3's records of T1 and RH
};
// The initialisers are positional and follow the member order of paneldev_row. A member added in
// the middle has to be added at the same place in all three rows, or the later codes move to the
// wrong request.
const paneldev_row paneldev_zt645 = {"ZT645",
                                     PANEL_REQ_INFO,
                                     PANEL_REQ_CLOCK_GET,
                                     PANEL_REQ_STATUS1,
                                     PANEL_REQ_VALUES1,
                                     PANEL_REQ_STATUS2,
                                     PANEL_REQ_VALUES2,
                                     PANEL_REQ_PRESSURE,
                                     PANEL_REQ_LOG_READ,
                                     PANEL_REQ_CLOCK_SET,
                                     PANEL_REQ_LOG_SETTINGS_GET,
                                     PANEL_REQ_LOG_SETTINGS_SET,
                                     PANEL_REQ_LOG_CLEAR,
                                     ZT645_REQ_LOG_FREE,
                                     false};
// Differs from the ZT645's row only in the keyword and in the code that frees a record list.
const paneldev_row paneldev_zt647 = {"ZT647",
                                     PANEL_REQ_INFO,
                                     PANEL_REQ_CLOCK_GET,
                                     PANEL_REQ_STATUS1,
                                     PANEL_REQ_VALUES1,
                                     PANEL_REQ_STATUS2,
                                     PANEL_REQ_VALUES2,
                                     PANEL_REQ_PRESSURE,
                                     PANEL_REQ_LOG_READ,
                                     PANEL_REQ_CLOCK_SET,
                                     PANEL_REQ_LOG_SETTINGS_GET,
                                     PANEL_REQ_LOG_SETTINGS_SET,
                                     PANEL_REQ_LOG_CLEAR,
                                     ZT647_REQ_LOG_FREE,
                                     false};
// Has one status and one values request, placed in the first interface's members. The three zeros
// are status2, values2 and pressure, so a poll of this model asks for no second probe and leaves
// the pressure marked absent.
const paneldev_row paneldev_zt643v3 = {"ZT643v3",
                                       ZT643V3_REQ_INFO,
                                       ZT643V3_REQ_CLOCK_GET,
                                       ZT643V3_REQ_STATUS,
                                       ZT643V3_REQ_VALUES,
                                       0,
                                       0,
                                       0,
                                       ZT643V3_REQ_LOG_READ,
                                       ZT643V3_REQ_CLOCK_SET,
                                       ZT643V3_REQ_LOG_SETTINGS_GET,
                                       ZT643V3_REQ_LOG_SETTINGS_SET,
                                       ZT643V3_REQ_LOG_CLEAR,
                                       ZT643V3_REQ_LOG_FREE,
                                       true};

// State kept for each device between polls. It is reached from the poll and from the device
// functions, so its fields are read and written under the device lock, held briefly and never
// across a driver request. Zero is the starting state of the page count and the sweep fields;
// paneldev_configure fills in only the tolerance and the two reading markers of the record.
struct paneldev_private_t {
    zt645_data_t record; // the published current data
    // Seconds, not negative: paneldev_configure raises a negative setting to 0.
    uint32_t clock_tolerance;
    // Capped at paneldev_pages_max. paneldev_log_set puts it back to 0 so that the next user asks
    // the panel again.
    uint16_t pages;      // logging memory pages (0: not known yet)
    // Meaningful only while sweeping is set; otherwise the next step starts at page 0 whatever is
    // stored here.
    uint16_t sweep_page; // next page of the automatic reading
    // Clearing this is enough to restart the reading from page 0, which is how the manual read,
    // the erase and the settings write do it.
    uint8_t sweeping;
    // Not touched when a sweep is abandoned, so the pause after the last completed sweep still
    // applies to the restarted one.
    uint64_t sweep_done; // tick seconds when the last sweep ended (0: none yet)
};

// The cast relies on the class row asking for sizeof(paneldev_private_t) bytes of private data, as
// paneldev_class does for all three models.
paneldev_private_t *paneldev(vqxs_device_t *device) {
    return static_cast<paneldev_private_t *>(device->private_data);
}

// Any type text other than "ZT647" and "ZT643v3" gets the ZT645's row, so a new model left out of
// this list would quietly be driven with the ZT645's codes.
const paneldev_row &paneldev_row_of(const vqxs_device_t *device) {
    for (const paneldev_row *row : {&paneldev_zt647, &paneldev_zt643v3})
        if (std::strcmp(device->type, row->keyword) == 0) return *row;
    return paneldev_zt645;
}

// A driver request of kind K's records made with the model's own code for it (the models number
// some of the requests they share differently; the driver's table checks the records against
// its row of that code).
template <class K, class... Records>
int paneldev_call(vqxs_device_t *device, const vqxs_device_request_t &base, uint32_t code,
                  Records... records) {
    // Works on a copy, so the caller's request stays as it was and can serve as the base of
    // several calls in a row, as it does in paneldev_read_values.
    vqxs_device_request_t r = base;
    vqxs_device_request_set(&r, dev_request_make<K>(records...));
    // Has to come after the records are set, so that the row's code is the one in force when the
    // call is made. For example, the list of a ZT647 is freed with the request kind written for
    // ZT645_REQ_LOG_FREE, but under the code ZT647_REQ_LOG_FREE.
    r.code = code;
    return vqxs_device_call(device, &r);
}

// ---- series and variables ----

using paneldev_value = recorder::value;
// Measurements point at these series objects instead of copying them, so the objects must outlive
// every list of values; at namespace scope they do.
const recorder::series paneldev_t1 = {"T1",
                                      "s9.2|°C|888888.88|6|4|80000001|7fffffff|80000000|80000000|7"};
const recorder::series paneldev_t2 = {"T2",
                                      "s9.2|°C|888888.88|6|4|80000001|7fffffff|80000000|80000000|7"};
const recorder::series paneldev_rh = {"RH",
                                      "s9.1|%|8888888.8|5|4|80000001|7fffffff|80000000|80000000|7"};
const recorder::series paneldev_dp = {"DP",
                                      "s9.1|°C|8888888.8|6|4|80000001|7fffffff|80000000|80000000|7"};
const recorder::series paneldev_p = {"P",
                                     "s9.1|hPa|8888888.8|7|4|80000001|7fffffff|80000000|80000000|7"};

// The measurements of the memory's records.
std::vector<paneldev_value> paneldev_memory_values(const panel_log_list_t &list) {
    std::vector<paneldev_value> out;
    for (uint32_t i = 0; i < list.count; ++i) {
        const panel_log_record_t &r = list.records[i];
        if (r.t1_logged && !r.t1_invalid) out.push_back({r.time, &paneldev_t1, r.t1});
        if (r.t2_logged && !r.t2_invalid) out.push_back({r.time, &paneldev_t2, r.t2});
        if (r.rh_logged && !r.rh_invalid) out.push_back({r.time, &paneldev_rh, int32_t(r.rh)});
        if (r.p_logged && !r.p_invalid) out.push_back({r.time, &paneldev_p, r.p});
    }
    return out;
}

// The measurements of the ZT643v3's records: value 1 the temperature, value 2 the humidity.
std::vector<paneldev_value> paneldev_memory_values(const zt643v3_log_t &list) {
    std::vector<paneldev_value> out;
    for (uint32_t i = 0; i < list.count; ++i) {
        const zt643v3_log_record_t &r = list.records[i];
        if (r.v1_present && !r.v1_error) out.push_back({r.time, &paneldev_t1, r.v1});
        if (r.v2_present && !r.v2_error) out.push_back({r.time, &paneldev_rh, r.v2});
    }
    return out;
}

// The current values of a record with their validity.
std::vector<paneldev_value> paneldev_current_values(const zt645_data_t &r, uint32_t time, bool ok) {
    std::vector<paneldev_value> out;
    if (!ok) return out;
    if (r.t1_present) out.push_back({time, &paneldev_t1, r.t1});
    if (r.t2_present) out.push_back({time, &paneldev_t2, r.t2});
    if (r.rh_present) out.push_back({time, &paneldev_rh, r.rh});
    if (r.dp_present) out.push_back({time, &paneldev_dp, r.dew_point});
    if (!r.pressure_absent) out.push_back({time, &paneldev_p, int32_t(r.pressure)});
    return out;
}

// One read of the logging memory (the driver's request `in`) as measurements; the driver's
// record list is freed.
template <class List>
int paneldev_log_read_as(vqxs_device_t *device, const vqxs_device_request_t &base,
                         panel_log_read_t *in, std::vector<paneldev_value> *values) {
    // Written once for both list types: List selects the request kinds at compile time, while the
    // codes come from the device's row at run time. The two have to agree, which paneldev_log_read
    // ensures by choosing List from the row's v3 flag.
    const paneldev_row &row = paneldev_row_of(device);
    constexpr bool v3 = std::is_same_v<List, zt643v3_log_t>;
    using read_kind = std::conditional_t<v3, zt643v3_log_read_request, panel_log_read_request>;
    using free_kind = std::conditional_t<v3, zt643v3_log_free_request,
                                         panel_log_free_request<ZT645_REQ_LOG_FREE>>;
    // Zeroed so that a null records pointer reliably means that the driver allocated nothing and
    // there is nothing to free.
    List list{};
    int rc = paneldev_call<read_kind>(device, base, row.log_read, in, &list);
    // Converted before the list is freed, because the measurements are copied out of its records.
    // After a failed read the caller's values are left untouched.
    if (rc == 0) *values = paneldev_memory_values(list);
    // Tested apart from the result of the read, so a list handed over by a failed read is released
    // too. If the driver's own free request fails, the memory is released here with std::free.
    if (list.records != nullptr &&
        paneldev_call<free_kind>(device, base, row.log_free, &list) != 0)
        std::free(list.records);
    // The result of the read alone; a failed free request does not turn a good read into an error.
    return rc;
}

int paneldev_log_read(vqxs_device_t *device, const vqxs_device_request_t &base,
                      panel_log_read_t *in, std::vector<paneldev_value> *values) {
    // The only place where the record form is chosen, so both the automatic and the manual read go
    // through here.
    if (paneldev_row_of(device).v3)
        return paneldev_log_read_as<zt643v3_log_t>(device, base, in, values);
    return paneldev_log_read_as<panel_log_list_t>(device, base, in, values);
}

// The memory's page count (read when not known yet).
int paneldev_pages(vqxs_device_t *device, const vqxs_device_request_t &base, bool refresh,
                   uint16_t *pages) {
    // Answers from the stored count when it can. The lock is dropped before the driver request and
    // taken again to store the answer, so a slow panel does not block other users of the private
    // data.
    paneldev_private_t *p = paneldev(device);
    {
        zt62x::device_hold hold(device);
        *pages = p->pages;
    }
    // A stored 0 means unknown, so a panel that really reports 0 pages is asked again on every
    // call. With refresh set the panel is asked even when a count is stored.
    if (*pages != 0 && !refresh) return 0;
    panel_log_settings_t settings{};
    int rc = paneldev_call<panel_log_settings_get_request>(device, base,
                                                   paneldev_row_of(device).log_get, &settings);
    // The stored count survives a failed request; callers must not use *pages when the result is
    // not 0.
    if (rc != 0) return rc;
    *pages = std::min<uint16_t>(settings.pages, paneldev_pages_max);
    zt62x::device_hold hold(device);
    p->pages = *pages;
    return 0;
}

// ---- the poll ----

int paneldev_read_values(vqxs_device_t *device, const vqxs_device_request_t &base,
                         zt645_data_t *r) {
    // Asks in a fixed order: identification, the probe interfaces it announces, pressure, clock.
    // The first failed request ends the reading with its error, which leaves the record only
    // partly filled, so the record is good to use only when the result is 0.
    const paneldev_row &row = paneldev_row_of(device);
    panel_ident_t ident{};
    int rc = paneldev_call<panel_info_request>(device, base, row.info, &ident);
    if (rc != 0) return rc;
    r->version = ident.firmware;
    r->serial = ident.config;
    // Copies no more than the smaller of the two fields, and the zero byte written next ends the
    // name even when the panel's text fills its whole field.
    std::memcpy(r->modem_name, ident.name, std::min(sizeof r->modem_name, sizeof ident.name));
    r->modem_name[VQXS_PANEL_NAME_SIZE] = '\0';

    // Zeroed because the choice of probe further down refers to s1 and v1 even when neither
    // interface was asked.
    panel_status_t s1{}, s2{};
    panel_values_t v1{}, v2{};
    bool first = false, second = false;
    if (ident.flag_e) {
        rc = paneldev_call<panel_status1_request>(device, base, row.status1, &s1);
        // An absent probe is not an error: the request succeeds, first stays false, the values
        // request is skipped and rc is still 0, so the poll goes on. The single test of rc after
        // this covers both the status and the values request.
        first = rc == 0 && s1.i1_absent == 0;
        // The values request also takes the status just read, so the status always has to be
        // fetched first.
        if (first) rc = paneldev_call<panel_values1_request>(device, base, row.values1, &s1, &v1);
        if (rc != 0) return rc;
    }
    // The test of the row's code keeps the ZT643v3, which has 0 there, from being asked for a
    // second interface.
    if (ident.interface2 && row.status2 != 0) {
        rc = paneldev_call<panel_status2_request>(device, base, row.status2, &s2);
        second = rc == 0 && s2.i2_absent == 0;
        if (second) rc = paneldev_call<panel_values2_request>(device, base, row.values2, &s2, &v2);
        if (rc != 0) return rc;
    }
    // Both flags are recorded on their own, so with two probes fitted the record shows both as
    // present although the measurements come from the second only.
    r->probe_absent_1 = first ? 0 : 1;
    r->probe_absent_2 = second ? 0 : 1;
    // The second interface's probe, when fitted, is the one measuring.
    const panel_status_t &s = second ? s2 : s1;
    // Chosen by the same condition as the status, so that the presence flags and the values always
    // belong to the same probe.
    const panel_values_t &v = second ? v2 : v1;
    if (first || second) {
        r->probe_version = s.kind;
        r->probe_serial = s.module;
        r->calibration_month = s.month;
        r->calibration_year = s.year;
        // A quantity counts as present only when the probe has it and its reading carries no
        // error. Logging and publishing look at this one flag, so a T1 with an error is left out
        // there even though its number is still copied into the record.
        r->t1_present = s.t1_present && !v.t1_error;
        r->t2_present = s.t2_present && !v.t2_error;
        r->rh_present = s.rh_present && !v.rh_error;
        r->dp_present = s.dp_present && !v.dp_error;
        r->wv_present = s.fifth_present && !v.fifth_error;
        r->t_hi_res = v.hundredths;
        r->t1 = v.t1;
        r->t2 = v.t2;
        r->rh = int16_t(v.rh);
        r->dew_point = v.dp;
        r->water_vapour = int32_t(v.fifth);
    }

    // Set first so that a model without a pressure request, the ZT643v3, reports the pressure as
    // absent.
    r->pressure_absent = 1;
    if (row.pressure != 0) {
        panel_pressure_t pressure{};
        rc = paneldev_call<panel_pressure_request>(device, base, row.pressure, &pressure);
        if (rc != 0) return rc;
        // A reading with an error is marked absent as well, so it is neither logged nor published.
        // The number is forced to 0 only when the panel has no pressure sensor.
        r->pressure_absent = pressure.absent != 0 || pressure.error != 0;
        r->pressure = pressure.absent != 0 ? 0 : pressure.pressure;
    }

    uint32_t clock = 0;
    // Read last, so that the time is as fresh as possible when paneldev_sync_clock compares it.
    rc = paneldev_call<panel_clock_get_request>(device, base, row.clock_get, &clock);
    if (rc != 0) return rc;
    r->panel_time = int32_t(clock);
    return 0;
}

// Copies the tolerance out under the lock and lets go of it before the shared routine talks to the
// panel. That routine gets the addresses of panel_time and auto_clock, so what it finds or sets
// shows up in the record being built.
int paneldev_sync_clock(vqxs_device_t *device, const vqxs_device_request_t &base, zt645_data_t *r) {
    uint32_t tolerance;
    {
        zt62x::device_hold hold(device);
        tolerance = paneldev(device)->clock_tolerance;
    }
    return recorder::sync_clock(device, base, paneldev_row_of(device).clock_set, tolerance,
                                &r->panel_time, &r->auto_clock);
}

// One step of the automatic reading.
int paneldev_auto_read(vqxs_device_t *device, const vqxs_device_request_t &base, zt645_data_t *r) {
    // Reads at most paneldev_sweep_pages pages and leaves the place to continue in the private
    // data. With 10 pages the steps start at 0, 4 and 8; the first two report 40 and 80 percent
    // with positions 4 and 8, and the third reaches 12, which is past the end, so it completes the
    // sweep with 100 percent.
    paneldev_private_t *p = paneldev(device);
    // Both markers are set before any return, so a step that is switched off, pausing or failing
    // shows no progress instead of figures from an earlier poll.
    r->read_progress = VQXS_PANEL_NO_PROGRESS;
    r->log_position = VQXS_PANEL_NO_POSITION;
    r->auto_read = zt62x::effective_auto_log_read(device) != 0;
    if (!r->auto_read) {
        // Switching the reading off forgets the position, so switching it on again begins at page
        // 0.
        zt62x::device_hold hold(device);
        p->sweeping = 0;
        p->sweep_page = 0;
        return 0;
    }
    uint16_t start;
    {
        zt62x::device_hold hold(device);
        // The pause holds back only the start of a sweep, never the steps of a running one. Before
        // the first completed sweep sweep_done is 0 and there is no pause.
        if (!p->sweeping && p->sweep_done != 0 &&
            sys_tick_sec() - p->sweep_done < paneldev_sweep_pause_s)
            return 0;
        start = p->sweeping ? p->sweep_page : 0;
    }
    // Taken after the device lock has been released. From here to the unlock every way out has to
    // release it, including the two early returns.
    int rc = vqxs_device_log_read_lock(device);
    if (rc != 0) return rc;
    uint16_t pages = 0;
    // The count is read afresh at the start of a sweep and taken from the stored value for the
    // later steps, so one sweep normally keeps to one memory size and costs a single settings
    // request.
    rc = paneldev_pages(device, base, start == 0, &pages);
    // No pages with rc 0 is a success with nothing to read; the poll carries on and the next one
    // asks again.
    if (rc != 0 || pages == 0) {
        vqxs_device_log_read_unlock(device);
        return rc;
    }
    panel_log_read_t in{1, uint8_t(start == 0), start, paneldev_sweep_pages};
    std::vector<paneldev_value> values;
    rc = paneldev_log_read(device, base, &in, &values);
    // The sweep state is left alone, so the next poll tries the same pages again instead of
    // skipping them.
    if (rc != 0) {
        vqxs_device_log_read_unlock(device);
        return rc;
    }
    // Held in 32 bits so that neither this sum nor the percentage worked out from it can overflow.
    const uint32_t next = uint32_t(start) + paneldev_sweep_pages;
    const bool complete = next >= pages;
    int store_rc = 0;
    // Done under the memory-read lock, so a manual read cannot store into the data cache at the
    // same time.
    if (complete) store_rc = recorder::store(device, values);
    vqxs_device_log_read_unlock(device);
    {
        zt62x::device_hold hold(device);
        p->sweeping = complete ? 0 : 1;
        p->sweep_page = complete ? 0 : uint16_t(next);
        // Raised to at least 1 because 0 is reserved for "no sweep yet"; a sweep ending in the
        // first tick second would otherwise get no pause.
        if (complete) p->sweep_done = std::max<uint64_t>(sys_tick_sec(), 1);
    }
    if (!complete) {
        // Here next is below pages, so the result is at most 99 and fits the byte; 100 is left for
        // the completed sweep.
        r->read_progress = uint8_t(next * 100 / pages);
        r->log_position = uint16_t(next);
    } else {
        r->read_progress = 100;
    }
    // A failed store is reported only after the sweep has been marked as ended, so another try
    // waits for the next sweep, a minute later.
    return store_rc;
}

// The current data at the size of the model table's record (the framework copies that many
// bytes).
int paneldev_show(vqxs_device_t *device, const zt645_data_t &record) {
    // zt645_data_t alone is shorter than the ZT647's record, so handing it over directly would let
    // the copy run past its end. The zeroed tail makes up the difference, and the assertion stops
    // the build if the sizes ever change so that this no longer holds.
    struct {
        zt645_data_t record;
        uint8_t rest[VQXS_ZT647_DATA_SIZE - sizeof(zt645_data_t)];
    } shown{};
    static_assert(sizeof shown >= VQXS_ZT645_DATA_SIZE && sizeof shown >= VQXS_ZT647_DATA_SIZE);
    shown.record = record;
    return vqxs_device_set_status(device, VQXS_DEVICE_STATUS_OK, &shown);
}

int paneldev_poll(vqxs_device_t *device, vqxs_device_poll_t *poll, bool *read) {
    // The initialisers are positional: the period, then the reading, clock, memory and display
    // steps, then the way to the stored record. The steps keep no state of their own, so one
    // static table serves all the devices of the three models.
    static constexpr recorder::poll_steps<zt645_data_t> steps{
        paneldev_poll_ms, paneldev_read_values, paneldev_sync_clock, paneldev_auto_read,
        paneldev_show,
        [](vqxs_device_t *d) { return &paneldev(d)->record; }};
    return recorder::poll(device, poll, read, steps);
}

// Takes a copy of the record through recorder::current, so the values logged together come from
// one poll even if another one finishes meanwhile. When ok is false the list passed on is empty.
int paneldev_log(vqxs_device_t *device, uint32_t time) {
    bool ok;
    const zt645_data_t record = recorder::current(device, paneldev(device)->record, &ok);
    return recorder::log_now(device, paneldev_current_values(record, time, ok), time);
}

int paneldev_publish(vqxs_device_t *device, vqxs_vars_t *vars) {
    bool ok;
    const zt645_data_t r = recorder::current(device, paneldev(device)->record, &ok);
    // All five variables are listed for every model, with a flag saying whether each has a value.
    // A ZT643v3 thus still has T2 and P, marked as not present. The number of entries matches
    // var_count in paneldev_class, and the two have to change together.
    const recorder::variable values[] = {
        {&paneldev_t1, r.t1, r.t1_present != 0},
        {&paneldev_t2, r.t2, r.t2_present != 0},
        {&paneldev_rh, r.rh, r.rh_present != 0},
        {&paneldev_dp, r.dew_point, r.dp_present != 0},
        {&paneldev_p, int32_t(r.pressure), r.pressure_absent == 0},
    };
    return recorder::publish(device, vars, values, ok);
}

// Sets up the state first and opens the device last, so the tolerance and the markers are in place
// before the device can be used. The result is that of the opening.
int paneldev_configure(vqxs_device_t *device, vqxs_device_config_t *config) {
    device->data_version = VQXS_PANEL_RECORD_VERSION;
    const int tolerance = cfg_get_int_at(config->tree, config->section, "clock_sync_diff",
                                         paneldev_clock_tolerance_s);
    {
        zt62x::device_hold hold(device);
        paneldev_private_t *p = paneldev(device);
        // A negative setting would become a huge number in the conversion to unsigned and in
        // effect switch the synchronisation off; -5 is therefore taken as 0.
        p->clock_tolerance = uint32_t(std::max(tolerance, 0));
        // A zeroed record would read as a sweep standing at 0 percent on page 0, so the two
        // markers are set before the first poll.
        p->record.read_progress = VQXS_PANEL_NO_PROGRESS;
        p->record.log_position = VQXS_PANEL_NO_POSITION;
    }
    return vqxs_device_open(device, nullptr);
}

// ---- device functions ----

int paneldev_memory(vqxs_device_t *device, const zt645_memory_read_t &in, receiver_image_t &out,
                    vqxs_device_request_t *request) {
    // Checks the request, then the position, then reads under the memory-read lock. With direct 0
    // the measurements go to the data cache and the answer stays empty; with direct 1 they come
    // back as the bytes of a database file. Anything else in these three fields is refused before
    // the panel is asked.
    if (in.mode != 1 || in.direct > 1 || in.zero != 0)
        return recorder::refuse(device, "invalid memory read request");
    uint16_t pages = 0;
    int rc = paneldev_pages(device, *request, false, &pages);
    if (rc != 0) return rc;
    // The position counts pages from 0: with 10 pages 9 is the last one accepted. A panel
    // reporting no pages has every position refused.
    if (in.position >= pages) return recorder::refuse(device, "memory position out of range");
    rc = vqxs_device_log_read_lock(device);
    if (rc != 0) return rc;
    panel_log_read_t window{1, 1, in.position, 0};
    std::vector<paneldev_value> values;
    rc = paneldev_log_read(device, *request, &window, &values);
    if (rc == 0 && in.direct == 0) {
        rc = recorder::store(device, values);
    } else if (rc == 0 && !values.empty()) {
        // The records as a database file of their own, its bytes the answer.
        char path[SYS_PATH_MAX + 1];
        // The file writer works on a path, not on memory, so the image takes a detour through a
        // temporary file. An empty list skips all of this and gives a success with no bytes.
        rc = zt62x::temp_log_file(path, sizeof path, device->type);
        if (rc == 0) {
            // Holds a pointer to the local list, which therefore has to stay alive until the write
            // has returned.
            recorder::job job{&values, true};
            rc = vqxs_device_write_log_data(device, recorder::writer, &job, nullptr, false, path);
            pbuf_t file;
            // Initialised before the write is tried, so that pbuf_free further down is valid on
            // each path, including the one where nothing was loaded.
            pbuf_init(&file);
            if (rc == 0) {
                rc = zt62x::load_log_file(&file, path);
            } else {
                // After a failed write nothing else would pick up the partial file, so it is
                // removed here.
                sys_file_delete(path);
            }
            // Copied out before the buffer is freed, and only when both the write and the load
            // succeeded, so a failure never leaves a partial image in the answer.
            if (rc == 0) out.bytes.assign(file.data, file.data + file.length);
            pbuf_free(&file);
        }
    }
    vqxs_device_log_read_unlock(device);
    // The reading starts its sweep again on what is now in the memory.
    zt62x::device_hold hold(device);
    // Reached after a failed read too, though not after a refusal, which returns earlier. The time
    // of the last sweep is kept, so a sweep that ended less than a minute ago still delays the
    // restart.
    paneldev(device)->sweeping = 0;
    return rc;
}

// The limit itself is allowed: 946684800 is accepted and 946684799 refused, since the panel's
// counter has no value for an earlier time. Unlike the automatic synchronisation, this ignores the
// tolerance and always sends the time.
int paneldev_clock(vqxs_device_t *device, const zt645_clock_t &in, vqxs_device_request_t *request) {
    if (in.time < paneldev_epoch) return recorder::refuse(device, "clock before 2000");
    uint32_t when = in.time;
    return paneldev_call<panel_clock_set_request>(device, *request, paneldev_row_of(device).clock_set,
                                                  &when);
}

// Also serves the ZT643v3, with the request code taken from the model's row. The page count is
// passed on as the panel reports it, without the limit that paneldev_pages applies.
int paneldev_log_get(vqxs_device_t *device, zt645_log_settings_t &out,
                     vqxs_device_request_t *request) {
    panel_log_settings_t s{};
    int rc = paneldev_call<panel_log_settings_get_request>(device, *request,
                                                           paneldev_row_of(device).log_get, &s);
    if (rc != 0) return rc;
    out.memory_size = s.pages;
    out.interval = s.interval;
    out.log_flags = s.word3;
    return 0;
}

int paneldev_log_set(vqxs_device_t *device, const zt645_log_settings_t &in,
                     vqxs_device_request_t *request) {
    // Positional, in the order page count, interval, flags; it mirrors the assignments in
    // paneldev_log_get.
    panel_log_settings_t s{in.memory_size, in.interval, in.log_flags};
    int rc = paneldev_call<panel_log_settings_set_request>(device, *request,
                                                           paneldev_row_of(device).log_set, &s);
    zt62x::device_hold hold(device);
    // Both resets happen whether or not the write succeeded, because the stored count can no
    // longer be relied on after an attempt. The running sweep is dropped as its position belongs
    // to the earlier settings.
    paneldev(device)->pages = 0; // read again
    paneldev(device)->sweeping = 0;
    return rc;
}

// A sweep in progress would go on from a page in the middle of a memory that has just been
// emptied, so it is sent back to the start, even when the request reports an error.
int paneldev_erase(vqxs_device_t *device, vqxs_device_request_t *request) {
    int rc = paneldev_call<panel_log_clear_request>(device, *request,
                                                    paneldev_row_of(device).log_clear);
    zt62x::device_hold hold(device);
    paneldev(device)->sweeping = 0;
    return rc;
}

int paneldev_pressure_get(vqxs_device_t *device, zt645_pressure_t &out,
                          vqxs_device_request_t *request) {
    uint32_t hpa = 0;
    // Called with the request kind's own code, not through the model's row. That is enough because
    // only the ZT645 and ZT647, which share this code, list the function; a model numbering it
    // differently would need paneldev_call.
    int rc = vqxs_device_call_on<panel_pressure_default_get_request>(device, *request, &hpa);
    // The driver gives 32 bits and the record holds 16, so a larger number is cut to 65535 instead
    // of wrapping: 70000 would otherwise show as 4464.
    if (rc == 0) out.hpa = uint16_t(std::min<uint32_t>(hpa, 0xFFFFu));
    return rc;
}

int paneldev_pressure_set(vqxs_device_t *device, const zt645_pressure_t &in,
                          vqxs_device_request_t *request) {
    // The request takes the address of a 32-bit value, so the 16-bit field is widened into a local
    // that lives until the call returns.
    uint32_t hpa = in.hpa;
    return vqxs_device_call_on<panel_pressure_default_set_request>(device, *request, &hpa);
}

// One settings byte read as the panel holds it.
template <uint32_t Code>
int paneldev_byte_get(vqxs_device_t *device, zt645_byte_t &out, vqxs_device_request_t *request) {
    // The driver writes straight into the answer record, so no copy or conversion is needed. Code
    // is a template parameter because each table row needs a handler of its own.
    return vqxs_device_call_on<panel_byte_get_request<Code>>(device, *request, &out.value);
}

// One settings byte written; a value above Max is refused before anything is sent.
template <uint32_t Code, uint8_t Max>
int paneldev_byte_set(vqxs_device_t *device, const zt645_byte_t &in,
                      vqxs_device_request_t *request) {
    // With Max 0xFF every byte passes. With paneldev_option_max the values 0 to 2 pass and 3 is
    // refused.
    if (in.value > Max) return recorder::refuse(device, "settings value out of range");
    uint8_t value = in.value;
    return vqxs_device_call_on<panel_byte_set_request<Code>>(device, *request, &value);
}

// The panel display (register 0238), its ranges checked before anything is sent.
int paneldev_display_get(vqxs_device_t *device, zt645_display_t &out,
                         vqxs_device_request_t *request) {
    panel_register_0238_t reg{};
    int rc = vqxs_device_call_on<panel_0238_get_request>(device, *request, &reg);
    // The answer is filled only after a successful request; a to d go to the same four fields, in
    // the same order, as paneldev_display_set takes them from.
    if (rc == 0) out = {reg.a, reg.b, reg.c, reg.d};
    return rc;
}

int paneldev_display_set(vqxs_device_t *device, const zt645_display_t &in,
                         vqxs_device_request_t *request) {
    // One field out of range refuses the whole request, so the panel never gets part of a setting.
    // The highest values allowed are 1, 2, 1 and 3, in field order.
    if (in.pressure_hpa > 1 || in.temp_resolution > 2 || in.field3_mode > 1 || in.field4_mode > 3)
        return recorder::refuse(device, "display setting out of range");
    panel_register_0238_t reg{in.pressure_hpa, in.temp_resolution, in.field3_mode, in.field4_mode};
    return vqxs_device_call_on<panel_0238_set_request>(device, *request, &reg);
}

// The history shown on the panel: the display flags of register 0248 in the record's wire
// order (automatic, pressure, RH, T1, T2).
template <uint32_t Code>
int paneldev_history_get(vqxs_device_t *device, zt645_history_t &out,
                         vqxs_device_request_t *request) {
    panel_display_settings_t d{};
    int rc = vqxs_device_call_on<panel_display_get_request<Code>>(device, *request, &d);
    if (rc != 0) return rc;
    // The record's order is not the order of the bits: its five fields come from bits 7, 1, 3, 0
    // and 2. Each is reduced to 0 or 1.
    out.automatic = d.bit7 != 0;
    out.show_pressure = d.bit1 != 0;
    out.show_rh = d.bit3 != 0;
    out.show_t1 = d.bit0 != 0;
    out.show_t2 = d.bit2 != 0;
    return 0;
}

template <uint32_t Code>
int paneldev_history_set(vqxs_device_t *device, const zt645_history_t &in,
                         vqxs_device_request_t *request) {
    // Filled by position in the record's order, so it depends on the member order of the driver's
    // structure. Swapping two names here would compile and switch the wrong curve on the panel.
    panel_display_settings_t d{in.automatic, in.show_pressure, in.show_rh, in.show_t1, in.show_t2};
    return vqxs_device_call_on<panel_display_set_request<Code>>(device, *request, &d);
}

// The modem alarm thresholds and the exceedance signalling: the driver's threshold registers
// (whose ranges the driver checks before anything is sent), the flags as 0 or 1.
int paneldev_modem_alarm_get(vqxs_device_t *device, zt645_modem_alarm_t &out,
                             vqxs_device_request_t *request) {
    panel_alarm_settings_t a{};
    int rc = vqxs_device_call_on<panel_alarm_get_request>(device, *request, &a);
    if (rc != 0) return rc;
    // The driver keeps twelve numbers in one array: 0 to 7 are the thresholds and 8 to 11 the
    // hystereses, which the record holds in two arrays.
    std::copy(a.thresholds, a.thresholds + 8, out.threshold);
    std::copy(a.thresholds + 8, a.thresholds + 12, out.hysteresis);
    for (int i = 0; i < 8; ++i)
        out.enabled[i] = a.flags[i] != 0;
    out.repeat_time = a.word;
    return 0;
}

// Puts the two arrays back together in the layout that paneldev_modem_alarm_get takes apart; the
// two functions have to change together.
int paneldev_modem_alarm_set(vqxs_device_t *device, const zt645_modem_alarm_t &in,
                             vqxs_device_request_t *request) {
    panel_alarm_settings_t a{};
    std::copy(in.threshold, in.threshold + 8, a.thresholds);
    std::copy(in.hysteresis, in.hysteresis + 4, a.thresholds + 8);
    std::copy(in.enabled, in.enabled + 8, a.flags);
    a.word = in.repeat_time;
    return vqxs_device_call_on<panel_alarm_set_request>(device, *request, &a);
}

// A separate set of registers from the modem alarm's, with eight thresholds, no hystereses and a
// delay in place of the repeat time.
int paneldev_alarm_get(vqxs_device_t *device, zt645_alarm_t &out, vqxs_device_request_t *request) {
    panel_alarm2_settings_t a{};
    int rc = vqxs_device_call_on<panel_alarm2_get_request>(device, *request, &a);
    if (rc != 0) return rc;
    std::copy(a.values, a.values + 8, out.threshold);
    for (int i = 0; i < 8; ++i)
        out.enabled[i] = a.flags[i] != 0;
    out.signal_delay = a.word;
    return 0;
}

// The reverse of paneldev_alarm_get. The whole group is written at once, so a client changing one
// threshold has to send the other values along, normally after reading them.
int paneldev_alarm_set(vqxs_device_t *device, const zt645_alarm_t &in,
                       vqxs_device_request_t *request) {
    panel_alarm2_settings_t a{};
    std::copy(in.threshold, in.threshold + 8, a.values);
    std::copy(in.enabled, in.enabled + 8, a.flags);
    a.word = in.signal_delay;
    return vqxs_device_call_on<panel_alarm2_set_request>(device, *request, &a);
}

// The ZT647's power-failure signalling: registers 0271 (the byte) and 0273 (the delay).
int paneldev_power_alarm_get(vqxs_device_t *device, zt647_power_alarm_t &out,
                             vqxs_device_request_t *request) {
    // Listed only in the ZT647's function table, and called with that model's own request kinds.
    panel_register_0271_t reg{};
    int rc = vqxs_device_call_on<zt647_0271_get_request>(device, *request, &reg);
    if (rc == 0) out = {reg.byte, reg.word};
    return rc;
}

// The byte and the delay go to the panel in one request, so neither can be changed without
// supplying the other.
int paneldev_power_alarm_set(vqxs_device_t *device, const zt647_power_alarm_t &in,
                             vqxs_device_request_t *request) {
    panel_register_0271_t reg{in.power_alarm_on, in.power_alarm_delay};
    return vqxs_device_call_on<zt647_0271_set_request>(device, *request, &reg);
}

// The modem PIN: four digits, never echoed nor logged.
constexpr uint32_t paneldev_pin_max = 9999;
// Code differs between the ZT645 and the ZT647, so each table has its own instance of this
// handler.
template <uint32_t Code>
int paneldev_pin(vqxs_device_t *device, const zt645_pin_t &in, vqxs_device_request_t *request) {
    // The PIN travels as a number, so 0042 arrives as 42, and 10000 is the first value refused.
    // The message leaves the number out on purpose, as refusals may be shown or logged.
    if (in.pin > paneldev_pin_max) return recorder::refuse(device, "PIN out of range");
    uint32_t pin = in.pin;
    return vqxs_device_call_on<panel_pin_request<Code>>(device, *request, &pin);
}

// The PAP texts, each ending inside its field, as the 33 bytes the panel keeps; never echoed
// nor logged.
template <uint32_t Code>
int paneldev_pap(vqxs_device_t *device, const zt645_pap_t &in, vqxs_device_request_t *request) {
    // Both fields have to contain a zero byte somewhere; a text that fills its field completely is
    // refused, and the message does not quote it.
    if (std::memchr(in.user, 0, sizeof in.user) == nullptr ||
        std::memchr(in.password, 0, sizeof in.password) == nullptr)
        return recorder::refuse(device, "PAP text not ending inside its field");
    // Ties the record's text length to the driver's buffer. For 33 bytes the length is 16: the
    // user name takes bytes 0 to 15, the password 16 to 31 and the flag byte 32, so the copies
    // fill the buffer exactly.
    static_assert(2 * VQXS_PANEL_PAP_TEXT + 1 == PANEL_PAP_SIZE, "the PAP texts the panel keeps");
    panel_pap_t bytes;
    std::memcpy(bytes, in.user, VQXS_PANEL_PAP_TEXT);
    std::memcpy(bytes + VQXS_PANEL_PAP_TEXT, in.password, VQXS_PANEL_PAP_TEXT);
    bytes[2 * VQXS_PANEL_PAP_TEXT] = char(in.flag);
    const int rc = vqxs_device_call_on<panel_pap_request<Code>>(device, *request, &bytes);
    std::memset(bytes, 0, sizeof bytes);
    return rc;
}

using paneldev_memory_rec = vqxs_record<zt645_memory_read_t, vqxs_zt645_memory_read_serialize>;
using paneldev_image_rec = vqxs_record<receiver_image_t, vqxc_receiver_image_serialize>;
using paneldev_clock_rec = vqxs_record<zt645_clock_t, vqxs_zt645_clock_serialize>;
using paneldev_log_rec = vqxs_record<zt645_log_settings_t, vqxs_zt645_log_settings_serialize>;
using paneldev_pressure_rec = vqxs_record<zt645_pressure_t, vqxs_zt645_pressure_serialize>;
using paneldev_byte_rec = vqxs_record<zt645_byte_t, vqxs_zt645_byte_serialize>;
using paneldev_pin_rec = vqxs_record<zt645_pin_t, vqxs_zt645_pin_serialize>;
using paneldev_pap_rec = vqxs_record<zt645_pap_t, vqxs_zt645_pap_serialize>;
using paneldev_display_rec = vqxs_record<zt645_display_t, vqxs_zt645_display_serialize>;
using paneldev_history_rec = vqxs_record<zt645_history_t, vqxs_zt645_history_serialize>;
using paneldev_modem_alarm_rec =
    vqxs_record<zt645_modem_alarm_t, vqxs_zt645_modem_alarm_serialize>;
using paneldev_alarm_rec = vqxs_record<zt645_alarm_t, vqxs_zt645_alarm_serialize>;
using paneldev_power_alarm_rec =
    vqxs_record<zt647_power_alarm_t, vqxs_zt647_power_alarm_serialize>;

// Attached to the functions that only read from the panel. The memory read is among them, although
// with direct 0 it also adds to the data cache.
constexpr uint8_t paneldev_read_rights =
    VQXS_RIGHT_READ | VQXS_RIGHT_OPERATE | VQXS_RIGHT_CONFIGURE | VQXS_RIGHT_ADMIN;
// Leaves out the read and operate rights; used for each function that changes something in the
// panel.
constexpr uint8_t paneldev_write_rights = VQXS_RIGHT_CONFIGURE | VQXS_RIGHT_ADMIN;

// The functions the ZT645 and ZT647 share.
#define PANELDEV_COMMON_FUNCTIONS                                                                  \
    vqxs_device_function<paneldev_memory_rec, paneldev_image_rec, paneldev_memory>(               \
        paneldev_fn_memory, paneldev_read_rights, "Odczyt pamięci rejestracji"),                   \
        vqxs_device_function<paneldev_clock_rec, vqxs_no_record, paneldev_clock>(                  \
            paneldev_fn_clock, paneldev_write_rights, "Ustawienie zegara"),                        \
        vqxs_device_function<vqxs_no_record, paneldev_log_rec, paneldev_log_get>(                  \
            paneldev_fn_log_get, paneldev_read_rights, "Odczyt ustawień rejestracji", 1),          \
        vqxs_device_function<paneldev_log_rec, vqxs_no_record, paneldev_log_set>(                  \
            paneldev_fn_log_set, paneldev_write_rights, "Zapis ustawień rejestracji"),             \
        vqxs_device_function<vqxs_no_record, vqxs_no_record, paneldev_erase>(                      \
            paneldev_fn_erase, paneldev_write_rights, "Kasowanie pamięci rejestracji"),            \
        vqxs_device_function<vqxs_no_record, paneldev_pressure_rec, paneldev_pressure_get>(        \
            paneldev_fn_pressure_get, paneldev_read_rights, "Odczyt ciśnienia domyślnego", 1),     \
        vqxs_device_function<paneldev_pressure_rec, vqxs_no_record, paneldev_pressure_set>(        \
            paneldev_fn_pressure_set, paneldev_write_rights, "Zapis ciśnienia domyślnego"),        \
        vqxs_device_function<vqxs_no_record, paneldev_display_rec, paneldev_display_get>(          \
            PANEL_REQ_0238_GET, paneldev_read_rights, "Odczyt ustawień wyświetlacza", 1),          \
        vqxs_device_function<paneldev_display_rec, vqxs_no_record, paneldev_display_set>(          \
            PANEL_REQ_0238_SET, paneldev_write_rights, "Zapis ustawień wyświetlacza"),             \
        vqxs_device_function<vqxs_no_record, paneldev_modem_alarm_rec, paneldev_modem_alarm_get>(  \
            PANEL_REQ_ALARM_GET, paneldev_read_rights, "Odczyt progów alarmowych modemu", 1),      \
        vqxs_device_function<paneldev_modem_alarm_rec, vqxs_no_record, paneldev_modem_alarm_set>(  \
            PANEL_REQ_ALARM_SET, paneldev_write_rights, "Zapis progów alarmowych modemu"),         \
        vqxs_device_function<vqxs_no_record, paneldev_alarm_rec, paneldev_alarm_get>(              \
            PANEL_REQ_ALARM2_GET, paneldev_read_rights, "Odczyt sygnalizacji przekroczeń", 1),     \
        vqxs_device_function<paneldev_alarm_rec, vqxs_no_record, paneldev_alarm_set>(              \
            PANEL_REQ_ALARM2_SET, paneldev_write_rights, "Zapis sygnalizacji przekroczeń")

// The external-device option: 0 modem, 1 printer, 2 none.
constexpr uint8_t paneldev_option_max = 2;

// The shared functions come first, then those whose request codes belong to the ZT645. In the
// settings rows the same code is both the function's number and the template argument of its
// handler; if they differed, the function would address another register than its number says. The
// row with -1 closes the table, so new rows go above it.
const vqxs_device_command_entry_t paneldev_zt645_functions[] = {
    PANELDEV_COMMON_FUNCTIONS,
    vqxs_device_function<paneldev_pin_rec, vqxs_no_record, paneldev_pin<ZT645_REQ_PIN>>(
        ZT645_REQ_PIN, paneldev_write_rights, "Zmiana numeru PIN modemu"),
    vqxs_device_function<paneldev_pap_rec, vqxs_no_record, paneldev_pap<ZT645_REQ_PAP>>(
        ZT645_REQ_PAP, paneldev_write_rights, "Zmiana hasła PAP modemu"),
    vqxs_device_function<vqxs_no_record, paneldev_byte_rec, paneldev_byte_get<ZT645_REQ_0234_GET>>(
        ZT645_REQ_0234_GET, paneldev_read_rights, "Odczyt czasu wyłączenia", 1),
    vqxs_device_function<paneldev_byte_rec, vqxs_no_record,
                         paneldev_byte_set<ZT645_REQ_0234_SET, 0xFF>>(
        ZT645_REQ_0234_SET, paneldev_write_rights, "Zapis czasu wyłączenia"),
    vqxs_device_function<vqxs_no_record, paneldev_history_rec,
                         paneldev_history_get<ZT645_REQ_DISPLAY_GET>>(
        ZT645_REQ_DISPLAY_GET, paneldev_read_rights, "Odczyt historii na panelu", 1),
    vqxs_device_function<paneldev_history_rec, vqxs_no_record,
                         paneldev_history_set<ZT645_REQ_DISPLAY_SET>>(
        ZT645_REQ_DISPLAY_SET, paneldev_write_rights, "Zapis historii na panelu"),
    vqxs_device_function<vqxs_no_record, paneldev_byte_rec, paneldev_byte_get<ZT645_REQ_MODE_GET>>(
        ZT645_REQ_MODE_GET, paneldev_read_rights, "Odczyt opcji urządzeń zewnętrznych", 1),
    vqxs_device_function<paneldev_byte_rec, vqxs_no_record,
                         paneldev_byte_set<ZT645_REQ_MODE_SET, paneldev_option_max>>(
        ZT645_REQ_MODE_SET, paneldev_write_rights, "Zapis opcji urządzeń zewnętrznych"),
    {-1, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

// Uses the ZT647's codes even for handlers the ZT645 has too, such as the PIN and PAP ones. The
// battery byte and the power-failure signalling exist only here, and the modem state can be read
// but has no matching write.
const vqxs_device_command_entry_t paneldev_zt647_functions[] = {
    PANELDEV_COMMON_FUNCTIONS,
    vqxs_device_function<vqxs_no_record, paneldev_byte_rec, paneldev_byte_get<ZT647_REQ_0266_GET>>(
        ZT647_REQ_0266_GET, paneldev_read_rights, "Odczyt ustawień baterii", 1),
    vqxs_device_function<paneldev_byte_rec, vqxs_no_record,
                         paneldev_byte_set<ZT647_REQ_0266_SET, 0xFF>>(
        ZT647_REQ_0266_SET, paneldev_write_rights, "Zapis ustawień baterii"),
    vqxs_device_function<vqxs_no_record, paneldev_power_alarm_rec, paneldev_power_alarm_get>(
        ZT647_REQ_0271_GET, paneldev_read_rights, "Odczyt sygnalizacji zaniku zasilania", 1),
    vqxs_device_function<paneldev_power_alarm_rec, vqxs_no_record, paneldev_power_alarm_set>(
        ZT647_REQ_0271_SET, paneldev_write_rights, "Zapis sygnalizacji zaniku zasilania"),
    vqxs_device_function<paneldev_pin_rec, vqxs_no_record, paneldev_pin<ZT647_REQ_PIN>>(
        ZT647_REQ_PIN, paneldev_write_rights, "Zmiana numeru PIN modemu"),
    vqxs_device_function<paneldev_pap_rec, vqxs_no_record, paneldev_pap<ZT647_REQ_PAP>>(
        ZT647_REQ_PAP, paneldev_write_rights, "Zmiana hasła PAP modemu"),
    vqxs_device_function<vqxs_no_record, paneldev_byte_rec, paneldev_byte_get<ZT647_REQ_0234_GET>>(
        ZT647_REQ_0234_GET, paneldev_read_rights, "Odczyt czasu wyłączenia", 1),
    vqxs_device_function<paneldev_byte_rec, vqxs_no_record,
                         paneldev_byte_set<ZT647_REQ_0234_SET, 0xFF>>(
        ZT647_REQ_0234_SET, paneldev_write_rights, "Zapis czasu wyłączenia"),
    vqxs_device_function<vqxs_no_record, paneldev_history_rec,
                         paneldev_history_get<ZT647_REQ_DISPLAY_GET>>(
        ZT647_REQ_DISPLAY_GET, paneldev_read_rights, "Odczyt historii na panelu", 1),
    vqxs_device_function<paneldev_history_rec, vqxs_no_record,
                         paneldev_history_set<ZT647_REQ_DISPLAY_SET>>(
        ZT647_REQ_DISPLAY_SET, paneldev_write_rights, "Zapis historii na panelu"),
    vqxs_device_function<vqxs_no_record, paneldev_byte_rec, paneldev_byte_get<ZT647_REQ_MODE_GET>>(
        ZT647_REQ_MODE_GET, paneldev_read_rights, "Odczyt stanu modemu", 1),
    {-1, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

#undef PANELDEV_COMMON_FUNCTIONS

using paneldev_v3_log_rec = vqxs_record<zt645_log_settings_t, vqxs_zt643v3_log_settings_serialize>;

// Reuses the handlers of the other models; they find the right driver codes through
// paneldev_row_of. Only handlers that go through that row may be listed here, since the others
// carry codes of the ZT645 and ZT647. The logging settings use the same structure with a
// serialiser of their own.
const vqxs_device_command_entry_t paneldev_v3_functions[] = {
    vqxs_device_function<paneldev_memory_rec, paneldev_image_rec, paneldev_memory>(
        ZT643V3_REQ_LOG_READ, paneldev_read_rights, "Odczyt pamięci rejestracji"),
    vqxs_device_function<paneldev_clock_rec, vqxs_no_record, paneldev_clock>(
        ZT643V3_REQ_CLOCK_SET, paneldev_write_rights, "Ustawienie zegara"),
    vqxs_device_function<vqxs_no_record, paneldev_v3_log_rec, paneldev_log_get>(
        ZT643V3_REQ_LOG_SETTINGS_GET, paneldev_read_rights, "Odczyt ustawień rejestracji", 1),
    vqxs_device_function<paneldev_v3_log_rec, vqxs_no_record, paneldev_log_set>(
        ZT643V3_REQ_LOG_SETTINGS_SET, paneldev_write_rights, "Zapis ustawień rejestracji"),
    vqxs_device_function<vqxs_no_record, vqxs_no_record, paneldev_erase>(
        ZT643V3_REQ_LOG_CLEAR, paneldev_write_rights, "Kasowanie pamięci rejestracji"),
    {-1, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

// The class row of a model: the panels differ in driver, record and functions only.
constexpr vqxs_device_class_ops_t paneldev_class(const char *keyword, const dev_driver_t *driver,
                                                 uint32_t data_size,
                                                 vqxs_record_serializer_t serializer,
                                                 const vqxs_device_command_entry_t *functions) {
    // The private data and the five variables are the same for all models, so a change to either
    // reaches each of them. The record size and the serialiser describe the same wire record and
    // have to be given as a matching pair.
    return {
        .keyword = keyword,
        .driver = driver,
        .private_size = sizeof(paneldev_private_t),
        .data_size = data_size,
        .data_serializer = serializer,
        .input_count = 0,
        .var_count = 5,
        .configure = paneldev_configure,
        .poll = paneldev_poll,
        .log = paneldev_log,
        .publish = paneldev_publish,
        .functions = functions,
    };
}

// The keyword repeats the one in the model's paneldev_row. Were the two to differ, paneldev_row_of
// would fall back to the ZT645's codes for this class.
const vqxs_device_class_ops_t zt643v3_device_class =
    paneldev_class("ZT643v3", &dev_zt643v3_driver, VQXS_ZT643V3_DATA_SIZE,
                   vqxs_zt643v3_data_serialize, paneldev_v3_functions);
// This model would get its row through the fallback in paneldev_row_of, whatever its keyword.
const vqxs_device_class_ops_t zt645_device_class =
    paneldev_class("ZT645", &dev_zt645_driver, VQXS_ZT645_DATA_SIZE, vqxs_zt645_data_serialize,
                   paneldev_zt645_functions);
// Has the longest record of the classes that share zt645_data_t, which is why paneldev_show pads
// to this size.
const vqxs_device_class_ops_t zt647_device_class =
    paneldev_class("ZT647", &dev_zt647_driver, VQXS_ZT647_DATA_SIZE, vqxs_zt647_data_serialize,
                   paneldev_zt647_functions);

} // namespace

// The three query functions are the only names here visible outside the file. Each binds its
// model's class row and leaves the handling of the code and its argument to the common class
// query.
int zt645_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_device_class_query(&zt645_device_class, device, code, arg);
}

int zt647_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_device_class_query(&zt647_device_class, device, code, arg);
}

// Declared apart from the other two models' rows only by its class; the polling, logging and
// publishing behind it are the same functions.
int zt643v3_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_device_class_query(&zt643v3_device_class, device, code, arg);
}
