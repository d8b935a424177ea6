// The ZT684 weather station class.
#include "devices/zt684.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <string>
#include <vector>

#include "base/status.h"
#include "base/vqxs.h"
#include "common/cfg.h"
#include "common/sys/error.h"
#include "devices/device_class.h"
#include "devices/device_services.h"
#include "devices/device_status.h"
#include "devices/log_image.h"
#include "devices/receiver_class.h"
#include "devices/recorder_values.h"
#include "devices/zt62x_controller.h"
#include "records/zt684_record.h"
#include "zt7e/zt684.h"

namespace {

static_assert(ZT684_SLOTS == VQXS_ZT684_MODULES && ZT684_SLOT_SIZE == VQXS_ZT684_MODULE_SIZE);

constexpr uint32_t zt684dev_poll_ms = 10000;
constexpr int zt684dev_clock_tolerance_s = 30;
constexpr uint16_t zt684dev_log_step = 5;          // records a poll
constexpr uint32_t zt684dev_log_to = 0x7FFFFFFFu;  // the newest record
constexpr uint32_t zt684dev_firmware_max = 4u << 20; // bytes of a firmware file
constexpr int32_t zt684dev_event_housing = 10;
constexpr int zt684dev_values_per_module = 8;
constexpr uint32_t zt684dev_no_record = 0xFFFFFFFFu;

// A variable slot's name "<input name>/<suffix>", made when the slot first holds that suffix and
// again only when the module in its place names another (the input names are the device's
// for its life, as is this record).
constexpr size_t zt684dev_name_size = 96;
struct zt684dev_slot_name_t {
    const char *suffix; // the literal the name was made with; nullptr: none yet
    uint8_t fits;       // name holds it (else it is made at each publish)
    char name[zt684dev_name_size];
};

struct zt684dev_private_t {
    zt684_device_data_t record;
    uint32_t clock_tolerance;
    uint8_t comm_mode;
    uint8_t offset_known; // offset_written holds the offset written last
    int8_t offset_written;
    uint8_t housing_armed;
    uint8_t housing_open;
    uint32_t last_record; // the newest record stored (zt684dev_no_record: none yet)
    uint8_t position_loaded; // the position file was read
    uint32_t position_saved; // the position the file holds
    uint8_t record_shown; // the current data were last shown with `record` (the poll's thread)
    // The name each variable slot was published under (publish's thread only).
    zt684dev_slot_name_t names[ZT684_SLOTS * zt684dev_values_per_module];
};

// The reading position kept across restarts: one record {station serial, newest record
// stored} in the data folder's "zt684_position_<id>.dat".
struct zt684dev_position_t {
    uint32_t serial;
    uint32_t last_record;
};
constexpr uint16_t zt684dev_position_version = 1;

std::string zt684dev_position_file(const vqxs_device_t *device) {
    return "zt684_position_" + std::to_string(device->id) + ".dat";
}

zt684dev_private_t *zt684dev(vqxs_device_t *device) {
    return static_cast<zt684dev_private_t *>(device->private_data);
}

// The stored position of the station with this serial (zt684dev_no_record: none).
uint32_t zt684dev_position_load(vqxs_device_t *device, uint32_t serial) {
    std::vector<std::vector<uint8_t>> blocks;
    if (receiver_cache_load(device, zt684dev_position_file(device), zt684dev_position_version,
                            sizeof(zt684dev_position_t), &blocks) != 0 ||
        blocks.size() != 1)
        return zt684dev_no_record;
    zt684dev_position_t pos;
    std::memcpy(&pos, blocks[0].data(), sizeof pos);
    return pos.serial == serial ? pos.last_record : zt684dev_no_record;
}

// Writes the position when it moved.
int zt684dev_position_save(vqxs_device_t *device, uint32_t serial, uint32_t last) {
    zt684dev_private_t *p = zt684dev(device);
    {
        zt62x::device_hold hold(device);
        if (last == zt684dev_no_record || p->position_saved == last) return 0;
    }
    const zt684dev_position_t pos{serial, last};
    int rc = receiver_cache_save(device, "ZT684", zt684dev_position_file(device),
                                 zt684dev_position_version, {{&pos, sizeof pos}});
    if (rc == 0) {
        zt62x::device_hold hold(device);
        p->position_saved = last;
    }
    return rc;
}

// ---- the modules' values ----

template <typename T, typename Slot>
T zt684dev_field(const Slot &slot, unsigned at) {
    T v;
    std::memcpy(&v, slot.field + (at - 4), sizeof v);
    return v;
}

// The info texts of the values: "s9.<decimals>|<unit>|<mask>|<quantity>|4|...", the mask the
// display width with the decimals in place. Literals, so a value's info is a pointer that stays.
#define ZT684DEV_INFO(decimals, mask, unit, quantity)                                             \
    "s9." #decimals "|" unit "|" mask "|" #quantity "|4|80000001|7fffffff|80000000|80000000|7"
#define ZT684DEV_INFO0(unit, quantity) ZT684DEV_INFO(0, "88888888", unit, quantity)
#define ZT684DEV_INFO1(unit, quantity) ZT684DEV_INFO(1, "8888888.8", unit, quantity)
#define ZT684DEV_INFO2(unit, quantity) ZT684DEV_INFO(2, "888888.88", unit, quantity)
#define ZT684DEV_INFO3(unit, quantity) ZT684DEV_INFO(3, "88888.888", unit, quantity)

constexpr const char *zt684dev_t_info = ZT684DEV_INFO1("°C", 6);
constexpr const char *zt684dev_rh_info = ZT684DEV_INFO1("%", 5);
constexpr const char *zt684dev_p_info = ZT684DEV_INFO1("hPa", 7);
// Type 7's sunshine by [decimals][klx], type 8's irradiance by [decimals][unit], type 10's
// voltage by [mA].
constexpr const char *zt684dev_sun_info[2][2] = {
    {ZT684DEV_INFO0("W/m^2", 0), ZT684DEV_INFO0("klx", 0)},
    {ZT684DEV_INFO1("W/m^2", 0), ZT684DEV_INFO1("klx", 0)},
};
constexpr const char *zt684dev_light_info[2][4] = {
    {ZT684DEV_INFO0("W/m2", 0), ZT684DEV_INFO0("klx", 0), ZT684DEV_INFO0("umol/sm2", 0),
     ZT684DEV_INFO0("0.01 W/m2", 0)},
    {ZT684DEV_INFO1("W/m2", 0), ZT684DEV_INFO1("klx", 0), ZT684DEV_INFO1("umol/sm2", 0),
     ZT684DEV_INFO1("0.01 W/m2", 0)},
};
constexpr const char *zt684dev_input_info[2] = {ZT684DEV_INFO3("V", 0), ZT684DEV_INFO3("mA", 0)};
constexpr const char *zt684dev_t_suffix[8] = {"T0 AVG", "T1 AVG", "T2 AVG", "T3 AVG",
                                              "T4 AVG", "T5 AVG", "T6 AVG", "T7 AVG"};

// The values of one module's block, in their order within the module: emit(suffix, info,
// value, valid), suffix and info literals. Slot is the driver's slot or the record's module
// (the same bytes).
template <typename Slot, typename Emit>
void zt684dev_module_values(const Slot &s, Emit &&emit) {
    auto flag = [&](unsigned at) { return s.field[at - 4] != 0; };
    auto u16 = [&](unsigned at) { return int32_t(zt684dev_field<uint16_t>(s, at)); };
    auto i16 = [&](unsigned at) { return int32_t(zt684dev_field<int16_t>(s, at)); };
    switch (s.type) {
    case 1:
        emit("RAIN", ZT684DEV_INFO3("mm", 0), int32_t(zt684dev_field<uint32_t>(s, 4)), true);
        break;
    case 2:
        emit("RH AVG", zt684dev_rh_info, u16(16), !flag(8));
        emit("T AVG", zt684dev_t_info, i16(32), !flag(7));
        break;
    case 3:
        for (int k = 0; k < 8; ++k)
            emit(zt684dev_t_suffix[k], zt684dev_t_info, i16(36 + 2 * k), s.field[8 + k - 4] == 0);
        break;
    case 4:
        emit("RH AVG", zt684dev_rh_info, u16(32), !flag(9));
        emit("T AVG", zt684dev_t_info, i16(48), !flag(8));
        emit("P AVG", zt684dev_p_info, u16(16), !flag(7));
        break;
    case 6:
        emit("V AVG", ZT684DEV_INFO1("m/s", 0), u16(28), !flag(8));
        emit("DIR AVG", ZT684DEV_INFO0("°", 0), u16(14), !flag(7));
        break;
    case 7:
        emit("S AVG", zt684dev_sun_info[flag(6) ? 1 : 0][flag(9) ? 1 : 0], u16(12), !flag(8));
        emit("TS", ZT684DEV_INFO0("s", 0), int32_t(zt684dev_field<uint32_t>(s, 28)), true);
        break;
    case 8: {
        const int decimals = flag(10) ? 1 : 0;
        emit("S1 AVG", zt684dev_light_info[decimals][s.field[12 - 4] & 3], u16(18), !flag(8));
        if (flag(6))
            emit("S2 AVG", zt684dev_light_info[decimals][s.field[13 - 4] & 3], u16(32), !flag(9));
        break;
    }
    case 10:
        emit("V AVG", zt684dev_input_info[flag(7) ? 1 : 0], u16(12), !flag(9));
        break;
    case 11:
        emit("P AVG", ZT684DEV_INFO1("", 0), u16(22), true);
        emit("C AVG", ZT684DEV_INFO1("mS/m", 0), u16(36), true);
        emit("RH AVG", zt684dev_rh_info, i16(52), !flag(8));
        emit("T AVG", ZT684DEV_INFO2("°C", 6), i16(68), !flag(7));
        break;
    case 12: {
        const int32_t snow = i16(6);
        emit("SNOW", ZT684DEV_INFO0("mm", 0), snow, flag(4) && snow != int32_t(int16_t(0x8000)));
        break;
    }
    default: // none, or a block that names no series
        break;
    }
}

// The values of one log record or of the current data, their names kept alive here, for the
// data cache.
struct zt684dev_values {
    std::deque<std::string> texts;
    std::deque<recorder::series> series;
    std::vector<recorder::value> values; // valid ones only

    void add(vqxs_device_t *device, int module, const char *suffix, const char *info,
             int32_t value, bool valid, uint32_t time) {
        if (!valid) return;
        const char *input = vqxs_device_input_name(device, module);
        std::string &text = texts.emplace_back();
        text.reserve(std::strlen(input) + 1 + std::strlen(suffix));
        text.append(input).append(1, '/').append(suffix);
        series.push_back({texts.back().c_str(), info}); // the info is a literal
        values.push_back({time, &series.back(), value});
    }
};

void zt684dev_slot_values(vqxs_device_t *device, const zt684_slot_t *slots, uint32_t time,
                          zt684dev_values *out) {
    for (int i = 0; i < ZT684_SLOTS; ++i)
        zt684dev_module_values(slots[i], [&](const char *suffix, const char *info, int32_t value,
                                             bool valid) {
            out->add(device, i, suffix, info, value, valid, time);
        });
}

// ---- the poll ----

// What a poll reads of the private record at its start, under one hold of the device lock.
struct zt684dev_poll_state {
    uint32_t clock_tolerance;
    bool offset_known;
    int8_t offset_written;
    bool position_loaded;
    uint8_t auto_read; // the reading's state as shown
    uint16_t read_progress;
};

// The local time's offset from UTC in whole hours now.
int8_t zt684dev_local_offset() {
    const time_t now = time_t(vqxs_time_now());
    struct tm local {};
    if (localtime_r(&now, &local) == nullptr) return 0;
    return int8_t(local.tm_gmtoff / 3600);
}

// The settings' byte 113 kept at the local offset: read, changed and written back under the
// memory-read lock (function 14 takes it too).
int zt684dev_keep_offset(vqxs_device_t *device, const vqxs_device_request_t &base,
                         const zt684dev_poll_state &state) {
    zt684dev_private_t *p = zt684dev(device);
    const int8_t offset = zt684dev_local_offset();
    // A settings write since the poll began finds the station's byte as it is, and leaves it.
    if (state.offset_known && state.offset_written == offset) return 0;
    int rc = vqxs_device_log_read_lock(device);
    if (rc != 0) return rc;
    zt684_settings_t s{};
    rc = vqxs_device_call_on<zt684_get_settings_request>(device, base, &s);
    if (rc == 0 && int8_t(s.utc_offset) != offset) {
        s.utc_offset = uint8_t(offset);
        rc = vqxs_device_call_on<zt684_set_settings_request>(device, base, &s);
    }
    vqxs_device_log_read_unlock(device);
    if (rc != 0) return rc;
    zt62x::device_hold hold(device);
    p->offset_known = 1;
    p->offset_written = offset;
    return 0;
}

void zt684dev_status(const zt684_status_t &st, zt684_device_data_t *r) {
    r->station_ok = 1;
    r->rom_major = st.major;
    r->rom_minor = st.minor;
    r->rom_day = st.day;
    r->rom_month = st.month;
    r->rom_year = st.year;
    r->flash_major = st.bytes7[0];
    r->flash_minor = st.bytes7[1];
    r->flash_patch = st.bytes7[2];
    r->flash_day = st.date2_day;
    r->flash_month = st.date2_month;
    r->flash_year = st.date2_year;
    std::memcpy(r->station_id, st.station_id, sizeof r->station_id);
    r->station_id[sizeof r->station_id - 1] = 0;
    r->housing_open = st.byte25 != 0;
    r->station_time = st.station_time;
    r->newest_record = st.newest_record;
    r->next_log_time = st.value35;
    r->log_count = st.log.count;
    r->log_bytes = st.log.byte_size;
    r->log_size = st.log.w2;
    r->record_size = st.log.w3;
    r->log_first = st.log.first;
    r->log_last = st.log.last;
    r->mains_voltage = st.bytes63[0];
    r->solar_voltage = st.bytes63[1];
    r->battery_voltage = st.bytes63[2];
    r->internal_t = st.bytes63[3];
    r->battery_t = st.bytes63[4];
    r->status_last = st.byte30;
}

int zt684dev_read(vqxs_device_t *device, const vqxs_device_request_t &base,
                  const zt684dev_poll_state &state, zt684_device_data_t *r) {
    zt684_info_t info{};
    int rc = vqxs_device_call_on<zt684_info_request>(device, base, &info);
    if (rc != 0) return rc;
    r->level = info.level;
    r->serial = info.serial;
    r->rom_major = info.major;
    r->rom_minor = info.minor;
    r->rom_day = info.day;
    r->rom_month = info.month;
    r->rom_year = info.year;
    if (info.second_present && info.level != 0) {
        zt684_status_t st{};
        rc = vqxs_device_call_on<zt684_get_status_request>(device, base, &st);
        if (rc != 0) return rc;
        zt684dev_status(st, r);
        int32_t clock = int32_t(r->station_time);
        rc = recorder::sync_clock(device, base, ZT684_REQ_SET_TIME, state.clock_tolerance, &clock,
                                  &r->auto_clock);
        if (rc != 0) return rc;
        r->station_time = uint32_t(clock);
        if (info.level >= ZT684_SETTINGS_LEVEL_MIN)
            rc = zt684dev_keep_offset(device, base, state);
        if (rc != 0) return rc;
    } else {
        r->auto_clock = zt62x::effective_auto_sync_clock(device) != 0;
    }
    zt684_data_t data{};
    rc = vqxs_device_call_on<zt684_get_data_request>(device, base, &data);
    if (rc != 0) return rc;
    r->results_time = data.time;
    static_assert(sizeof r->module == sizeof data.slots);
    std::memcpy(r->module, data.slots, sizeof r->module);
    return 0;
}

// The reading's progress in tenths of a per cent.
uint16_t zt684dev_progress(const zt684_device_data_t &r, uint32_t last) {
    if (!r.auto_read) return VQXS_ZT684_MANUAL_READ;
    if (r.log_count == 0 || (last != zt684dev_no_record && last >= r.newest_record))
        return VQXS_ZT684_ALL_READ;
    if (last == zt684dev_no_record || last < r.log_first) return 0;
    const uint64_t done = uint64_t(last - r.log_first) + 1;
    return uint16_t(std::min<uint64_t>(done * 1000 / r.log_count, VQXS_ZT684_ALL_READ - 1));
}

// One read of log records from `from` on (at most `count`); their values into `out`, the
// newest number read into *newest.
int zt684dev_log_read(vqxs_device_t *device, const vqxs_device_request_t &base,
                      const zt684_log_range_t &range, zt684dev_values *out, uint32_t *newest,
                      uint32_t *records) {
    zt684_log_t log{};
    zt684_log_range_t asked = range;
    int rc = vqxs_device_call_on<zt684_get_log_request>(device, base, &asked, &log);
    if (rc != 0) return rc;
    *records = log.count;
    for (uint32_t k = 0; k < log.count; ++k) {
        const zt684_log_record_t &rec = log.records[k];
        zt684dev_slot_values(device, rec.data.slots, rec.data.time, out);
        if (*newest == zt684dev_no_record || rec.number > *newest) *newest = rec.number;
    }
    vqxs_device_call_on<zt684_free_log_request>(device, base, &log);
    return 0;
}

// The device's current-data snapshot holds a record (the device lock held): empty only when its
// encoding failed, when the record must be shown again even if it did not change.
bool zt684dev_snapshot_kept(vqxs_device_t *device) {
    return vqxs::device::from_view(device)->snapshot()->length > 0;
}

// The newest record stored as this poll's record finds it (the device lock held): forgotten
// when the station's numbers went back (a new station, its numbering begun again), so it is
// read from its oldest record; the last stored time keeps out what is stored already.
uint32_t zt684dev_last_locked(zt684dev_private_t *p, const zt684_device_data_t &r) {
    if (p->last_record != zt684dev_no_record && r.log_count != 0 &&
        r.newest_record < p->last_record)
        p->last_record = zt684dev_no_record;
    return p->last_record;
}

// One step of the automatic reading after the newest record stored (last).
int zt684dev_auto_read(vqxs_device_t *device, const vqxs_device_request_t &base,
                       zt684_device_data_t *r, uint32_t last) {
    zt684dev_private_t *p = zt684dev(device);
    r->auto_read = zt62x::effective_auto_log_read(device) != 0;
    const bool due = r->auto_read && r->station_ok && r->log_count != 0 &&
                     (last == zt684dev_no_record || r->newest_record > last);
    int rc = 0;
    if (due) {
        rc = vqxs_device_log_read_lock(device);
        if (rc != 0) return rc;
        const uint32_t from = last == zt684dev_no_record ? r->log_first : last + 1;
        const zt684_log_range_t range{1, from, 1, zt684dev_log_to, zt684dev_log_step};
        zt684dev_values values;
        uint32_t newest = last, records = 0;
        rc = zt684dev_log_read(device, base, range, &values, &newest, &records);
        if (rc == 0) rc = recorder::store(device, values.values);
        // Nothing more to read past a read that brought nothing.
        if (rc == 0 && records == 0) newest = r->newest_record;
        vqxs_device_log_read_unlock(device);
        if (rc == 0) {
            {
                zt62x::device_hold hold(device);
                p->last_record = newest;
                last = newest;
            }
            rc = zt684dev_position_save(device, r->serial, newest);
        }
    }
    r->read_progress = zt684dev_progress(*r, last);
    return rc;
}

int zt684dev_poll(vqxs_device_t *device, vqxs_device_poll_t *poll, bool *read) {
    poll->interval_ms = device->poll_period != 0 ? device->poll_period : zt684dev_poll_ms;
    zt684dev_private_t *p = zt684dev(device);
    zt684dev_poll_state state;
    {
        zt62x::device_hold hold(device);
        state = {p->clock_tolerance,   p->offset_known != 0,  p->offset_written,
                 p->position_loaded != 0, p->record.auto_read, p->record.read_progress};
    }
    zt684_device_data_t record{};
    int rc = zt684dev_read(device, poll->request, state, &record);
    if (rc != 0) {
        {
            zt62x::device_hold hold(device);
            p->housing_armed = 0;
        }
        return zt62x::poll_failure(device, rc);
    }
    // The reading position kept across restarts, read at the first poll that shows the station.
    const bool load = !state.position_loaded && record.station_ok;
    const uint32_t stored = load ? zt684dev_position_load(device, record.serial) : 0;
    // Until this poll's step of the reading, its state stays as it was shown (only the poll
    // changes it).
    record.auto_read = state.auto_read;
    record.read_progress = state.read_progress;
    bool housing_changed, unchanged;
    uint32_t last;
    {
        zt62x::device_hold hold(device);
        if (load) {
            if (p->last_record == zt684dev_no_record) p->last_record = stored;
            p->position_saved = stored;
            p->position_loaded = 1;
        }
        // The record is shown again only when it is not the one shown last with its snapshot.
        unchanged = p->record_shown && zt684dev_snapshot_kept(device) &&
                    std::memcmp(&p->record, &record, sizeof record) == 0;
        if (!unchanged) p->record = record;
        // The housing's event, after a good poll that showed it before.
        housing_changed = record.station_ok && p->housing_armed &&
                          p->housing_open != record.housing_open;
        if (record.station_ok) {
            p->housing_armed = 1;
            p->housing_open = record.housing_open;
        }
        last = zt684dev_last_locked(p, record);
    }
    vqxs_device_set_comm_time(device, 0, false);
    *read = true;
    rc = vqxs_device_set_status(device, VQXS_DEVICE_STATUS_OK, unchanged ? nullptr : &record);
    p->record_shown = 1;
    if (housing_changed)
        vqxs_device_raise_event(device, zt684dev_event_housing, 0, record.housing_open);
    // The reading's step changes the record's reading state only: shown again when it did.
    const auto shown_auto_read = record.auto_read;
    const auto shown_progress = record.read_progress;
    const int read_rc = zt684dev_auto_read(device, poll->request, &record, last);
    if (read_rc != 0 && read_rc != VQXS_E_LOCKED)
        vqxs_log(SYS_LOG_WARNING, "ZT684 <%s> logging memory read failed: 0x%x", device->name,
                 unsigned(read_rc));
    if (record.auto_read == shown_auto_read && record.read_progress == shown_progress) return rc;
    {
        zt62x::device_hold hold(device);
        p->record = record;
    }
    p->record_shown = device->status == VQXS_DEVICE_STATUS_OK;
    if (p->record_shown) vqxs_device_set_status(device, VQXS_DEVICE_STATUS_OK, &record);
    return rc;
}

// ---- values ----

// The slot's name for suffix: made again only when the slot held another suffix, which then
// lets go of that variable first, so no value lands in another's variable.
const char *zt684dev_slot_name(vqxs_device_t *device, int module, int index, const char *suffix,
                               std::string *made) {
    zt684dev_slot_name_t &held = zt684dev(device)->names[index];
    if (held.suffix != suffix) {
        if (held.suffix == nullptr || std::strcmp(held.suffix, suffix) != 0) {
            void **slot = vqxs_device_var(device, index);
            if (slot != nullptr) *slot = nullptr;
            const char *input = vqxs_device_input_name(device, module);
            const size_t input_len = std::strlen(input), suffix_len = std::strlen(suffix);
            held.fits = input_len + 1 + suffix_len < sizeof held.name;
            if (held.fits) {
                std::memcpy(held.name, input, input_len);
                held.name[input_len] = '/';
                std::memcpy(held.name + input_len + 1, suffix, suffix_len + 1);
            }
        }
        held.suffix = suffix;
    }
    if (held.fits) return held.name;
    made->assign(vqxs_device_input_name(device, module)).append(1, '/').append(suffix);
    return made->c_str();
}

int zt684dev_publish(vqxs_device_t *device, vqxs_vars_t *vars) {
    struct item {
        int module, index;
        const char *suffix, *info;
        int32_t value;
        bool valid;
    };
    item items[ZT684_SLOTS * zt684dev_values_per_module];
    size_t count = 0;
    bool ok;
    {
        // The values are taken from the kept record in place: literals and numbers only.
        zt62x::device_hold hold(device);
        ok = device->status == VQXS_DEVICE_STATUS_OK;
        const zt684_device_data_t &r = zt684dev(device)->record;
        if (r.station_ok || r.results_time != 0) {
            for (int i = 0; i < ZT684_SLOTS; ++i) {
                int place = 0;
                zt684dev_module_values(r.module[i], [&](const char *suffix, const char *info,
                                                        int32_t value, bool valid) {
                    items[count++] = {i, i * zt684dev_values_per_module + place++, suffix, info,
                                      value, valid};
                });
            }
        }
    }
    std::string made;
    for (size_t k = 0; k < count; ++k) {
        const item &it = items[k];
        const char *name = zt684dev_slot_name(device, it.module, it.index, it.suffix, &made);
        uint8_t cell[VQXDB_VALUE_SIZE];
        zt62x::value_cell(it.value, cell);
        int rc = vqxs_device_add_var(device, vars, vqxs_device_var(device, it.index),
                                     ok && it.valid, cell, name, name,
                                     VQXS_DEVICE_VAR_GROUP_DEFAULT, VQXS_DEVICE_VAR_POSITION_NONE,
                                     0, it.info);
        if (rc != 0) return rc;
    }
    return 0;
}

int zt684dev_log(vqxs_device_t *device, uint32_t time) {
    bool ok;
    const zt684_device_data_t r = recorder::current(device, zt684dev(device)->record, &ok);
    if (!ok) return 0;
    zt684_slot_t slots[ZT684_SLOTS];
    std::memcpy(slots, r.module, sizeof slots);
    zt684dev_values v;
    zt684dev_slot_values(device, slots, time, &v);
    return recorder::log_now(device, v.values, time);
}

int zt684dev_configure(vqxs_device_t *device, vqxs_device_config_t *config) {
    device->data_version = VQXS_ZT684_RECORD_VERSION;
    const int tolerance = cfg_get_int_at(config->tree, config->section, "clock_sync_diff",
                                         zt684dev_clock_tolerance_s);
    const int mode = cfg_get_int_at(config->tree, config->section, "comm_mode", 0);
    zt684_open_t open{0, uint8_t(mode)};
    {
        zt62x::device_hold hold(device);
        zt684dev_private_t *p = zt684dev(device);
        p->clock_tolerance = uint32_t(std::max(tolerance, 0));
        p->comm_mode = open.comm_mode;
        p->last_record = zt684dev_no_record;
        p->position_saved = zt684dev_no_record;
        p->record.read_progress = VQXS_ZT684_MANUAL_READ;
    }
    return vqxs_device_open(device, &open);
}

// ---- device functions ----

int zt684dev_serial_get(vqxs_device_t *device, zt684_value_t &out,
                        vqxs_device_request_t *request) {
    uint16_t serial = 0;
    int rc = vqxs_device_call_on<zt684_get_serial_request>(device, *request, &serial);
    if (rc == 0) out.value = serial;
    return rc;
}

int zt684dev_serial_set(vqxs_device_t *device, const zt684_value_t &in,
                        vqxs_device_request_t *request) {
    uint16_t serial = uint16_t(in.value);
    return vqxs_device_call_on<zt684_set_serial_request>(device, *request, &serial);
}

int zt684dev_clock(vqxs_device_t *device, const zt684_value_t &in,
                   vqxs_device_request_t *request) {
    uint32_t when = in.value;
    return vqxs_device_call_on<zt684_set_time_request>(device, *request, &when);
}

template <class K>
int zt684dev_plain(vqxs_device_t *device, vqxs_device_request_t *request) {
    return vqxs_device_call_on<K>(device, *request);
}

int zt684dev_settings_get(vqxs_device_t *device, zt684_settings_t &out,
                          vqxs_device_request_t *request) {
    return vqxs_device_call_on<zt684_get_settings_request>(device, *request, &out);
}

int zt684dev_settings_set(vqxs_device_t *device, const zt684_settings_t &in,
                          vqxs_device_request_t *request) {
    if (!vqxs_zt684_settings_terminated(in))
        return recorder::refuse(device, "a settings text does not end in its field");
    int rc = vqxs_device_log_read_lock(device);
    if (rc != 0) return rc;
    zt684_settings_t s = in;
    s.utc_offset = uint8_t(zt684dev_local_offset()); // the station keeps local time
    rc = vqxs_device_call_on<zt684_set_settings_request>(device, *request, &s);
    vqxs_device_log_read_unlock(device);
    if (rc == 0) {
        zt62x::device_hold hold(device);
        zt684dev(device)->offset_known = 1;
        zt684dev(device)->offset_written = int8_t(s.utc_offset);
    }
    return rc;
}

int zt684dev_st62_get(vqxs_device_t *device, zt684_calibration_t &out,
                      vqxs_device_request_t *request) {
    return vqxs_device_call_on<zt684_get_calibration_request>(device, *request, &out);
}

int zt684dev_st62_set(vqxs_device_t *device, const zt684_st62_calibration_t &in,
                      vqxs_device_request_t *request) {
    uint8_t bytes[sizeof in.bytes];
    std::memcpy(bytes, in.bytes, sizeof bytes);
    return vqxs_device_call_on<zt684_set_calibration_request>(device, *request, &bytes);
}

struct zt684dev_image_job {
    const zt684dev_values *values;
};

// Function 19: the whole memory as a database image, or what is missing into the data cache.
int zt684dev_memory(vqxs_device_t *device, const zt684_memory_read_t &in, receiver_image_t &out,
                    vqxs_device_request_t *request) {
    const int kind = vqxs_zt684_memory_read_kind(in);
    if (kind < 0) return recorder::refuse(device, "a memory read other than direct or stored");
    bool ok;
    const zt684_device_data_t shown = recorder::current(device, zt684dev(device)->record, &ok);
    int rc = vqxs_device_log_read_lock(device);
    if (rc != 0) return rc;
    zt684dev_private_t *p = zt684dev(device);
    uint32_t last;
    {
        zt62x::device_hold hold(device);
        last = p->last_record;
    }
    zt684dev_values values;
    uint32_t newest = last, records = 0;
    if (kind == 1) {
        const zt684_log_range_t all{0, 0, 0, 0, 0xFFFF};
        rc = zt684dev_log_read(device, *request, all, &values, &newest, &records);
        if (rc == 0 && !values.values.empty()) {
            recorder::job job{&values.values, true};
            rc = log_image_make_with(device, "zt684", recorder::writer, &job, &out.bytes);
        }
    } else {
        // Everything after the last record stored, in steps of the automatic reading's size.
        uint32_t from = last == zt684dev_no_record ? 0 : last + 1;
        // Bounded by the records the station holds, should it not keep to the range asked.
        uint32_t steps = shown.log_count / zt684dev_log_step + 2;
        do {
            const zt684_log_range_t range{1, from, 1, zt684dev_log_to, zt684dev_log_step};
            values = zt684dev_values{};
            rc = zt684dev_log_read(device, *request, range, &values, &newest, &records);
            if (rc == 0) rc = recorder::store(device, values.values);
            if (rc == 0 && newest != zt684dev_no_record) from = newest + 1;
        } while (rc == 0 && records != 0 && newest < shown.newest_record && --steps != 0);
        if (rc == 0) {
            {
                zt62x::device_hold hold(device);
                p->last_record = newest;
            }
            rc = zt684dev_position_save(device, shown.serial, newest);
        }
    }
    vqxs_device_log_read_unlock(device);
    return rc;
}

// Function 9: the client's bytes are the total length (u32), then the firmware file's text
// ended by a zero byte; anything else, or a file above 4 MB, is refused before the station is
// touched.
int zt684dev_firmware(vqxs_device_t *device, vqxs_device_request_t *request) {
    auto *in = static_cast<pbuf_t *>(request->param3);
    uint32_t total = 0;
    if (in == nullptr || in->data == nullptr || pbuf_get_u32(in, &total) != 0)
        return recorder::refuse(device, "a firmware request without its length");
    const uint32_t size = in->length - in->cursor;
    if (total != size + 4 || size < 2 || size > zt684dev_firmware_max)
        return recorder::refuse(device, "a firmware file empty, cut or above 4 MB");
    std::string text(reinterpret_cast<const char *>(in->data + in->cursor), size);
    if (text.back() != '\0') return recorder::refuse(device, "a firmware file without its end");
    vqxs_device_request_t call = *request;
    call.param3 = call.param4 = nullptr;
    return vqxs_device_call_on<zt684_firmware_request>(
        device, call, dev_bytes<const char>{text.data(), uint32_t(text.size())});
}

using zt684dev_serial_rec = vqxs_record<zt684_value_t, vqxs_zt684_serial_serialize>;
using zt684dev_clock_rec = vqxs_record<zt684_value_t, vqxs_zt684_clock_serialize>;
using zt684dev_settings_rec = vqxs_record<zt684_settings_t, vqxs_zt684_settings_serialize>;
using zt684dev_st62_rec = vqxs_record<zt684_calibration_t, vqxs_zt684_st62_serialize>;
using zt684dev_cal_rec =
    vqxs_record<zt684_st62_calibration_t, vqxs_zt684_st62_calibration_serialize>;
using zt684dev_memory_rec = vqxs_record<zt684_memory_read_t, vqxs_zt684_memory_read_serialize>;
using zt684dev_image_rec = vqxs_record<receiver_image_t, vqxc_receiver_image_serialize>;

constexpr uint8_t zt684dev_read_rights =
    VQXS_RIGHT_READ | VQXS_RIGHT_OPERATE | VQXS_RIGHT_CONFIGURE | VQXS_RIGHT_ADMIN;
constexpr uint8_t zt684dev_write_rights = VQXS_RIGHT_CONFIGURE | VQXS_RIGHT_ADMIN;

const vqxs_device_command_entry_t zt684dev_functions[] = {
    vqxs_device_function<vqxs_no_record, zt684dev_serial_rec, zt684dev_serial_get>(
        ZT684_REQ_GET_SERIAL, zt684dev_read_rights, "Odczyt numeru seryjnego", 1),
    vqxs_device_function<zt684dev_serial_rec, vqxs_no_record, zt684dev_serial_set>(
        ZT684_REQ_SET_SERIAL, zt684dev_write_rights, "Zapis numeru seryjnego"),
    vqxs_device_function<vqxs_no_record, vqxs_no_record, zt684dev_plain<zt684_restart_request>>(
        ZT684_REQ_RESTART, zt684dev_write_rights, "Restart stacji"),
    {ZT684_REQ_FIRMWARE, zt684dev_write_rights, nullptr, nullptr, zt684dev_firmware,
     "Ładowanie programu", 0},
    vqxs_device_function<zt684dev_clock_rec, vqxs_no_record, zt684dev_clock>(
        ZT684_REQ_SET_TIME, zt684dev_write_rights, "Ustawienie zegara"),
    vqxs_device_function<vqxs_no_record, vqxs_no_record, zt684dev_plain<zt684_reset_rain_request>>(
        ZT684_REQ_RESET_RAIN, zt684dev_write_rights, "Zerowanie deszczomierza"),
    vqxs_device_function<vqxs_no_record, zt684dev_settings_rec, zt684dev_settings_get>(
        ZT684_REQ_GET_SETTINGS, zt684dev_write_rights, "Odczyt ustawień", 1),
    vqxs_device_function<zt684dev_settings_rec, vqxs_no_record, zt684dev_settings_set>(
        ZT684_REQ_SET_SETTINGS, zt684dev_write_rights, "Zapis ustawień"),
    vqxs_device_function<vqxs_no_record, zt684dev_st62_rec, zt684dev_st62_get>(
        ZT684_REQ_GET_CALIBRATION, zt684dev_read_rights, "Odczyt danych ST62", 1),
    vqxs_device_function<zt684dev_cal_rec, vqxs_no_record, zt684dev_st62_set>(
        ZT684_REQ_SET_CALIBRATION, zt684dev_write_rights, "Zapis kalibracji ST62"),
    vqxs_device_function<zt684dev_memory_rec, zt684dev_image_rec, zt684dev_memory>(
        ZT684_REQ_GET_LOG, zt684dev_read_rights, "Odczyt pamięci rejestracji"),
    vqxs_device_function<vqxs_no_record, vqxs_no_record, zt684dev_plain<zt684_clear_log_request>>(
        ZT684_REQ_CLEAR_LOG, zt684dev_write_rights, "Kasowanie pamięci rejestracji"),
    {-1, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

const vqxs_device_class_ops_t zt684_device_class = {
    .keyword = "ZT684",
    .driver = &dev_zt684_driver,
    .private_size = sizeof(zt684dev_private_t),
    .data_size = VQXS_ZT684_DATA_SIZE,
    .data_serializer = vqxs_zt684_data_serialize,
    .data_flat = true,
    .input_count = ZT684_SLOTS,
    .var_count = ZT684_SLOTS * zt684dev_values_per_module,
    .configure = zt684dev_configure,
    .poll = zt684dev_poll,
    .log = zt684dev_log,
    .publish = zt684dev_publish,
    .functions = zt684dev_functions,
};

} // namespace

int zt684_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_device_class_query(&zt684_device_class, device, code, arg);
}
