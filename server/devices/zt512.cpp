// The Wi-Fi logger device class.
#include "devices/zt512.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/cache_file.h"
#include "base/config.h"
#include "base/status.h"
#include "base/vqxs.h"
#include "common/byteorder.h"
#include "common/cfg.h"
#include "common/log.h"
#include "common/sys/file.h"
#include "common/sys/time.h"
#include "db/vqxdb.h"
#include "devices/device_class.h"
#include "devices/device_services.h"
#include "devices/device_status.h"
#include "records/device_records.h"
#include "records/radio_logger_records.h"
#include "ztdp/zt512.h"
#include "ztdp/zt527.h"

namespace {

constexpr uint32_t zt512dev_poll_ms = 1000;
constexpr uint16_t zt512dev_cache_version = 1;

// Offsets of the class's part of a logger's model block (see zt512dev_progress).
constexpr size_t zt512dev_mb_time = 0;
constexpr size_t zt512dev_mb_page = 4;
constexpr size_t zt512dev_mb_cycle = 6;
constexpr size_t zt512dev_mb_removed = 7;
constexpr size_t zt512dev_mb_contact = 8;

// One alarm of a logger: its id and its text (zt512_device_alarms says when it is on).
struct zt512dev_alarm_row {
    int32_t id;
    const char *text;
};

const zt512dev_alarm_row zt512dev_alarm_rows[ZT512_ALARM_COUNT] = {
    {ZT512_ALARM_MISSING, "brak rejestratora"}, {ZT512_ALARM_T_LO, "alarm dolny T"},
    {ZT512_ALARM_T_HI, "alarm górny T"},        {ZT512_ALARM_RH_LO, "alarm dolny RH"},
    {ZT512_ALARM_RH_HI, "alarm górny RH"},      {ZT512_ALARM_POWER, "alarm zasilania zewn."},
    {ZT512_ALARM_DOOR, "alarm otwarcia drzwi"},
};

class zt512dev_lock {
  public:
    explicit zt512dev_lock(vqxs_device_t *device) : device_(device) { vqxs_device_lock(device_); }
    ~zt512dev_lock() { vqxs_device_unlock(device_); }
    zt512dev_lock(const zt512dev_lock &) = delete;
    zt512dev_lock &operator=(const zt512dev_lock &) = delete;

  private:
    vqxs_device_t *device_;
};

// A series of the data cache: its info text (unit, decimals, quantity) and quantity code.
struct zt512dev_series {
    const char *info;
    uint16_t quantity;
};
const zt512dev_series zt512dev_t_series = {
    "s9.1|°C|8888888.8|6|4|80000001|7fffffff|80000000|80000000|7", 6};
const zt512dev_series zt512dev_rh_series = {
    "s9.1|%|8888888.8|5|4|80000001|7fffffff|80000000|80000000|7", 5};
// A door input's state: 1 open, 0 closed.
const zt512dev_series zt512dev_door_series = {
    "s9.0||88888888|0|4|80000001|7fffffff|80000000|80000000|7", 0};

uint32_t zt512dev_mb32(const zt512_data_t &d, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, d.model_block + at, 4);
    return v;
}

// The logger's name as clients show it: its own, else "ZT-512 nr <serial>".
std::string zt512dev_logger_name(const zt512_data_t &d) {
    if (d.name[0] != '\0') return std::string(d.name, strnlen(d.name, sizeof d.name));
    char text[24];
    std::snprintf(text, sizeof text, "ZT-512 nr %u", unsigned(d.serial));
    return text;
}

void zt512dev_copy_text(char *out, size_t size, const char *in, size_t in_size) {
    size_t n = strnlen(in, in_size);
    if (n >= size) n = size - 1;
    std::memcpy(out, in, n);
    out[n] = '\0';
}

// The pending settings as clients see them; the relay password never leaves the engine.
void zt512dev_settings_out(const zt512_settings_t &s, uint16_t serial, vqxc_zt512_settings_t *o) {
    *o = vqxc_zt512_settings_t{};
    o->interval = s.a;
    o->server_timeout = s.b;
    o->router_timeout = s.c;
    o->back_off = s.d;
    o->t_lo = int16_t(s.e1), o->t_hi = int16_t(s.e2);
    o->rh_lo = int16_t(s.e3), o->rh_hi = int16_t(s.e4);
    o->door_time = s.e5;
    o->alarm_delay = s.f1, o->power_alarm_delay = s.f2;
    o->signal_t = s.k1, o->signal_rh = s.k2, o->signal_door = s.k3, o->signal_power = s.k4;
    o->rec_period = s.g1, o->meas_period = s.g2;
    o->rec_on = s.h1, o->rec_dew_point = s.h3, o->rec_moisture = s.h4, o->rec_enthalpy = s.h5;
    o->rename = s.write_name;
    std::memcpy(o->name, s.name, sizeof o->name);
    o->relay_on = s.h2;
    o->relay_present = s.address1[0] != '\0';
    std::memcpy(o->relay_account, s.address1, sizeof o->relay_account);
    zt512dev_copy_text(o->relay_password, sizeof o->relay_password, ZT512_PASSWORD_PLACEHOLDER,
                       sizeof ZT512_PASSWORD_PLACEHOLDER);
    o->change_config = s.write_config, o->change_name = s.write_name;
    o->change_relay = s.write_address;
    o->serial = serial;
}

void zt512dev_settings_in(const vqxc_zt512_settings_t &o, zt512_settings_order_t *r) {
    std::memset(r, 0, sizeof *r);
    zt512_settings_t &s = r->settings;
    s.a = o.interval, s.b = o.server_timeout, s.c = o.router_timeout, s.d = o.back_off;
    s.e1 = uint16_t(o.t_lo), s.e2 = uint16_t(o.t_hi);
    s.e3 = uint16_t(o.rh_lo), s.e4 = uint16_t(o.rh_hi), s.e5 = o.door_time;
    s.f1 = o.alarm_delay, s.f2 = o.power_alarm_delay;
    s.k1 = o.signal_t, s.k2 = o.signal_rh, s.k3 = o.signal_door, s.k4 = o.signal_power;
    s.g1 = o.rec_period, s.g2 = o.meas_period;
    s.h1 = o.rec_on, s.h3 = o.rec_dew_point, s.h4 = o.rec_moisture, s.h5 = o.rec_enthalpy;
    s.h2 = o.relay_on;
    std::memcpy(s.name, o.name, sizeof s.name);
    s.name[sizeof s.name - 1] = '\0';
    std::memcpy(s.address1, o.relay_account, sizeof s.address1);
    s.address1[sizeof s.address1 - 1] = '\0';
    std::memcpy(s.address2, o.relay_password, sizeof s.address2);
    s.address2[sizeof s.address2 - 1] = '\0';
    s.write_config = o.change_config, s.write_name = o.change_name || o.rename;
    s.write_address = o.change_relay;
    r->serial = o.serial;
}

// One logger of the driver as the current-data record carries it.
void zt512dev_logger_out(const zt512_data_t &d, uint32_t now, uint32_t factor, bool full_level,
                         vqxc_zt512_logger_t *l) {
    std::memset(l, 0, sizeof *l);
    const zt512_status_t &s = d.status;
    l->removed = d.removed != 0;
    l->last_contact = zt512dev_mb32(d, zt512dev_mb_contact);
    l->serial = d.serial;
    l->fw_major = d.firmware.major, l->fw_minor = d.firmware.minor;
    l->fw_beta = d.firmware.build, l->fw_build = d.firmware.patch;
    l->fw_year = d.firmware.year, l->fw_month = d.firmware.month, l->fw_day = d.firmware.day;
    l->fw_valid = d.feature_known;
    l->temperature = s.temperature;
    l->humidity = int16_t(s.humidity[0]);
    l->dew_point = s.dew_point;
    l->server_interval = s.a;
    l->server_timeout = s.b;
    l->router_timeout = s.c;
    l->energy_saving = s.d;
    l->time = s.clock;
    l->page_address = s.memory_pointer;
    l->page_record = s.page_cycle;
    l->router_time = s.time_router;
    l->server_time = s.time_service;
    l->awake_time = s.time_first_frame;
    l->rec_on = s.h1;
    l->valid = s.valid;
    l->st_thermohygrometer = s.t_present;
    l->rec_period = s.g1, l->meas_period = s.g2;
    l->last_rec_time = s.newest_sample;
    l->rec_count = s.recent_count;
    l->rec_dew_point = s.h3, l->rec_moisture = s.h4, l->rec_enthalpy = s.h5;
    for (unsigned i = 0; i < VQXC_ZT512_REC_VALUES && i < ZT512_RECENT_WORDS; ++i)
        l->rec_values[i] = int16_t(s.recent[i]);
    l->t_lo = int16_t(s.e1), l->t_hi = int16_t(s.e2);
    l->rh_lo = int16_t(s.e3), l->rh_hi = int16_t(s.e4);
    l->door_min_time = s.e5;
    l->alarm_delay = s.f1, l->power_alarm_delay = s.f2;
    l->t_alarm_on = s.k1, l->rh_alarm_on = s.k2, l->door_alarm_on = s.k3;
    l->power_alarm_on = s.k4;
    l->commands_sent = d.query_count;
    l->comm_errors = d.repeat_count;
    l->link_state = zt512_device_link_state(now, l->last_contact, s.a, factor, !full_level);
    uint16_t fill = 0;
    l->mem_fill_unknown = !zt512_device_mem_fill(s.memory_pointer, s.page_cycle, &fill);
    l->mem_fill = fill;
    zt512dev_copy_text(l->name, sizeof l->name, d.name, sizeof d.name);
    l->has_humidity = s.t_present;
    l->has_door = s.second_channel;
    l->st_door_sensor = s.second_channel;
    zt512_device_door(&s, &l->door_open, &l->alarm_door);
    zt512dev_settings_out(d.pending_settings, d.pending_serial, &l->pending);
    l->settings_pending = d.settings_pending;
    l->pending_version = d.read_version;
    l->pending_clear_memory = d.clear_memory;
    l->pending_clear_alarms = d.clear_alarms;
    l->pending_clear_errors = d.clear_errors;
    l->pending_clear_counters = d.clear_counters;
    l->name_rename = 0;
    zt512dev_copy_text(l->current_name, sizeof l->current_name, d.name, sizeof d.name);
    l->relay_present = d.address_known;
    l->relay_on = s.h2;
    std::memcpy(l->relay_account, d.address1, sizeof l->relay_account);
    std::memcpy(l->relay_password, ZT512_PASSWORD_PLACEHOLDER,
                sizeof ZT512_PASSWORD_PLACEHOLDER - 1);
}

// ---- the model rows ----

// What the class does its own way for each logger model; everything else (polls, measurements,
// the cache file, variables, alarms) is written once over these rows.
//
// The class's part of each logger's model block (kept in the cache file, read back by the
// driver at a restore): the newest measurement taken (u32), its page (u16) and ring cycle (u8),
// the removed flag (u8), and the time of the last contact (u32, Unix seconds) at `mb_contact`.
struct zt512dev_progress {
    uint32_t taken = 0;
    uint16_t page = 0;
    uint8_t cycle = 0;
    uint32_t contact = 0;
};

// One published series value of a measurement or of the current values.
struct zt512dev_value {
    std::string suffix; // "T", "RH", "P2", ...
    const zt512dev_series *series;
    const char *description;
    int32_t value;
    bool valid;
};

struct zt512dev_row512 {
    using data_t = zt512_data_t;
    using set_t = zt512_data_set_t;
    using taken_t = zt512_taken_t;
    using record_t = zt512_record_t;
    using poll_request = zt512_poll_request;
    using records_request = zt512_records_request;
    using records_done_request = zt512_records_done_request;
    using restore_request = zt512_restore_request;
    using item_t = vqxc_zt512_logger_t;
    static constexpr const char *keyword = "ZT512";
    static constexpr const char *file_prefix = "zt512_";
    static constexpr size_t mb_contact = 8;
    static const dev_driver_t *driver() { return &dev_zt512_driver; }
    static constexpr vqxs_record_serializer_t data_serializer = vqxc_zt512_data_serialize;
    static uint16_t serial(const data_t &d) { return d.serial; }
    static uint8_t removed(const data_t &d) { return d.removed; }
    static uint8_t *model_block(data_t &d) { return d.model_block; }
    static uint32_t service_start(const data_t &d) { return d.service_start; }
    static std::string name(const data_t &d) { return zt512dev_logger_name(d); }
    static void scrub(data_t &d) {
        zt512dev_copy_text(d.address2, sizeof d.address2, ZT512_PASSWORD_PLACEHOLDER,
                           sizeof ZT512_PASSWORD_PLACEHOLDER);
        zt512dev_copy_text(d.pending_settings.address2, sizeof d.pending_settings.address2,
                           ZT512_PASSWORD_PLACEHOLDER, sizeof ZT512_PASSWORD_PLACEHOLDER);
    }
    static void item(const data_t &d, uint32_t contact, uint32_t now, uint32_t factor, item_t *l) {
        bool full = !d.feature_known || d.feature_level >= zt512_model.full_level;
        zt512dev_logger_out(d, now, factor, full, l);
        l->last_contact = contact;
        l->link_state = zt512_device_link_state(now, contact, d.status.a, factor, !full);
    }
    static bool item_removed(const item_t &l) { return l.removed != 0; }
    static uint32_t alarms(const item_t &l) { return zt512_device_alarms(&l); }
    static const char *alarm_text(int32_t event) {
        return event >= 1 && event <= ZT512_ALARM_COUNT ? zt512dev_alarm_rows[event - 1].text
                                                        : nullptr;
    }
    // The values of a measurement (for the data cache) and of the current state (variables).
    static std::vector<zt512dev_value> values(const record_t &r) {
        std::vector<zt512dev_value> v = {{"T", &zt512dev_t_series, "Temperatura", r.value1, true}};
        if (r.th_pair) v.push_back({"RH", &zt512dev_rh_series, "Wilgotność", r.humidity, true});
        // A door logger's second value is its door input.
        if (r.second_present) v.push_back({"DOOR", &zt512dev_door_series, "Drzwi", r.value2, true});
        return v;
    }
    static std::vector<zt512dev_value> values(const item_t &l, bool valid) {
        std::vector<zt512dev_value> v = {
            {"T", &zt512dev_t_series, "Temperatura", l.temperature, valid}};
        if (l.has_humidity)
            v.push_back({"RH", &zt512dev_rh_series, "Wilgotność", l.humidity, valid});
        if (l.has_door) v.push_back({"DOOR", &zt512dev_door_series, "Drzwi", l.door_open, valid});
        return v;
    }
    static bool item_valid(const item_t &l) { return l.valid && l.link_state == 2; }
};

// ---- the ZT527 ----

uint16_t zt527dev_u16(const uint8_t *p) {
    return uint16_t(p[0] | (p[1] << 8));
}
void zt527dev_put16(uint8_t *p, uint16_t v) {
    p[0] = uint8_t(v), p[1] = uint8_t(v >> 8);
}

// Offsets of the ZT527 logger block the class reads or fills.
constexpr size_t zt527dev_power_alarm = 51;
constexpr size_t zt527dev_kinds = 64;
constexpr size_t zt527dev_low = 73;
constexpr size_t zt527dev_high = 81;
constexpr size_t zt527dev_enabled = 114;
constexpr size_t zt527dev_interval = 122;
constexpr size_t zt527dev_values = 128;
constexpr size_t zt527dev_humidity = 156;
constexpr size_t zt527dev_page = 164;
constexpr size_t zt527dev_cycle = 166;
constexpr size_t zt527dev_valid = 24 + ZT527_ST_VALID;
constexpr size_t zt527dev_state = 464;
constexpr size_t zt527dev_fill_unknown = 465;
constexpr size_t zt527dev_has_humidity = 466;
constexpr size_t zt527dev_fill = 468;
constexpr size_t zt527dev_name = 470;
constexpr size_t zt527dev_contact = 612;
constexpr size_t zt527dev_name_size = 32;

// Input kinds: the short name that builds series and variable names, the long one, the unit
// and the decimals of the raw value, and the database's quantity code.
struct zt527dev_kind_row {
    const char *short_name;
    const char *long_name;
    const zt512dev_series *series;
};

const zt512dev_series zt527dev_series_rows[] = {
    {"s9.0||88888888|0|4|80000001|7fffffff|80000000|80000000|7", 0},
    {"s9.1|°C|8888888.8|6|4|80000001|7fffffff|80000000|80000000|7", 6},
    {"s9.1|%|8888888.8|5|4|80000001|7fffffff|80000000|80000000|7", 5},
    {"s9.1|hPa|8888888.8|7|4|80000001|7fffffff|80000000|80000000|7", 7},
    {"s9.0|lx|88888888|0|4|80000001|7fffffff|80000000|80000000|7", 0},
    {"s9.0|W/m2|88888888|10|4|80000001|7fffffff|80000000|80000000|7", 10},
    {"s9.1|mm|8888888.8|0|4|80000001|7fffffff|80000000|80000000|7", 0},
    {"s9.1|m/s|8888888.8|8|4|80000001|7fffffff|80000000|80000000|7", 8},
    {"s9.0|°|88888888|9|4|80000001|7fffffff|80000000|80000000|7", 9},
};

// Kinds 1..12 (index 0: an input of no kind).
const zt527dev_kind_row zt527dev_kind_rows[13] = {
    {nullptr, "Wejście", &zt527dev_series_rows[0]},
    {"T", "Temperatura", &zt527dev_series_rows[1]},
    {"T", "Temperatura", &zt527dev_series_rows[1]},
    {"RH", "Wilgotność", &zt527dev_series_rows[2]},
    {"P", "Ciśnienie", &zt527dev_series_rows[3]},
    {"P", "Ciśnienie", &zt527dev_series_rows[3]},
    {"R", "Natężenie oświetlenia", &zt527dev_series_rows[4]},
    {"S", "Natężenie promieniowania", &zt527dev_series_rows[5]},
    {"UV", "Natężenie promieniowania UV", &zt527dev_series_rows[5]},
    {"RAIN", "Opad", &zt527dev_series_rows[6]},
    {"SPEED", "Prędkość wiatru", &zt527dev_series_rows[7]},
    {"DIR", "Kierunek wiatru", &zt527dev_series_rows[8]},
    {"BIN", "Wejście binarne", &zt527dev_series_rows[0]},
};

// The kind group of a kind (1 and 2 share one, 4 and 5 another), 0 for none.
int zt527dev_group(uint8_t kind) {
    if (kind == 0 || kind > 12) return 0;
    if (kind == 2) return 1;
    if (kind == 5) return 4;
    return kind;
}

// The short name of input i of a logger with these kinds: the kind's name, with the ordinal
// when its group holds two or more inputs; an input of no kind is "IN" with its number.
std::string zt527dev_channel_name(const uint8_t kinds[ZT527_CHANNELS], unsigned i) {
    int group = zt527dev_group(kinds[i]);
    if (group == 0) return "IN" + std::to_string(i + 1);
    unsigned count = 0, ordinal = 0;
    for (unsigned k = 0; k < ZT527_CHANNELS; ++k)
        if (zt527dev_group(kinds[k]) == group) {
            ++count;
            if (k <= i) ++ordinal;
        }
    std::string name = zt527dev_kind_rows[kinds[i]].short_name;
    return count >= 2 ? name + std::to_string(ordinal) : name;
}

struct zt512dev_row527 {
    using data_t = zt527_data_t;
    using set_t = zt527_data_set_t;
    using taken_t = zt527_taken_t;
    using record_t = zt527_record_t;
    using poll_request = zt527_poll_request;
    using records_request = zt527_records_request;
    using records_done_request = zt527_records_done_request;
    using restore_request = zt527_restore_request;
    using item_t = vqxc_zt527_logger_t;
    static constexpr const char *keyword = "ZT527";
    static constexpr const char *file_prefix = "zt527_";
    // The driver's model block holds the client's state, fill and name fields from its byte 8 on
    // (block 464..501): the contact goes behind them.
    static constexpr size_t mb_contact = 46;
    static const dev_driver_t *driver() { return &dev_zt527_driver; }
    static constexpr vqxs_record_serializer_t data_serializer = vqxc_zt527_data_serialize;
    static uint16_t serial(const data_t &d) { return zt527dev_u16(d.data() + ZT527_D_SERIAL); }
    static uint8_t removed(const data_t &d) { return d[ZT527_D_REMOVED]; }
    static uint8_t *model_block(data_t &d) { return d.data() + ZT527_D_MODEL_BLOCK; }
    static uint32_t service_start(const data_t &d) {
        uint32_t v;
        std::memcpy(&v, d.data() + zt527dev_contact, 4);
        return v;
    }
    static std::string name(const data_t &d) {
        const char *text = reinterpret_cast<const char *>(d.data() + ZT527_D_NAME);
        size_t n = strnlen(text, ZT512_NAME_SIZE);
        if (n != 0) return std::string(text, n);
        return "ZT-527 nr " + std::to_string(serial(d));
    }
    static void scrub(data_t &d) {
        uint8_t *at[2] = {d.data() + ZT527_D_ADDRESS2,
                          d.data() + ZT527_D_SETTINGS + ZT527_S_ADDRESS2};
        for (uint8_t *p : at) {
            if (p[0] == 0) continue;
            std::memset(p, 0, ZT512_ADDRESS2_SIZE);
            std::memcpy(p, ZT512_PASSWORD_PLACEHOLDER, sizeof ZT512_PASSWORD_PLACEHOLDER - 1);
        }
    }
    static void item(const data_t &d, uint32_t contact, uint32_t now, uint32_t factor, item_t *l) {
        std::memcpy(l->block, d.data(), sizeof l->block);
        uint8_t *p = l->block;
        bool full = !p[12] || zt527dev_u16(p + ZT527_D_LEVEL) >= zt527_model.full_level;
        std::memset(p + zt527dev_state, 0, zt527dev_name + zt527dev_name_size - zt527dev_state);
        p[zt527dev_state] = zt512_device_link_state(
            now, contact, zt527dev_u16(p + zt527dev_interval), factor, !full);
        uint16_t fill = 0;
        p[zt527dev_fill_unknown] = !zt527_device_mem_fill(zt527dev_u16(p + zt527dev_page),
                                                          zt527dev_u16(p + zt527dev_cycle), &fill);
        zt527dev_put16(p + zt527dev_fill, fill);
        p[zt527dev_has_humidity] = p[zt527dev_humidity];
        std::string own(
            reinterpret_cast<const char *>(d.data() + ZT527_D_NAME),
            strnlen(reinterpret_cast<const char *>(d.data() + ZT527_D_NAME), ZT512_NAME_SIZE));
        std::memcpy(p + zt527dev_name, own.data(), std::min(own.size(), zt527dev_name_size - 1));
        std::memcpy(p + zt527dev_contact, &contact, 4);
    }
    static bool item_removed(const item_t &l) { return l.block[ZT527_D_REMOVED] != 0; }
    static uint32_t alarms(const item_t &l) { return zt527_device_alarms(l.block); }
    static const char *alarm_text(int32_t event) {
        if (event == 1) return "brak rejestratora";
        if (event >= 2 && event < 10) return "próg dolny";
        if (event >= 10 && event < 18) return "próg górny";
        if (event == 18) return "alarm zasilania zewnętrznego";
        return nullptr;
    }
    static std::vector<zt512dev_value> values(const record_t &r) {
        // The record carries no kinds: the names come from the logger's inputs (filled in by
        // the caller through zt527dev_named).
        std::vector<zt512dev_value> v;
        for (unsigned i = 0; i < ZT527_CHANNELS; ++i)
            if (r.present[i])
                v.push_back({std::to_string(i), nullptr, nullptr, r.values[i],
                             r.values[i] != ZT527_INVALID});
        return v;
    }
    static std::vector<zt512dev_value> values(const item_t &l, bool valid) {
        std::vector<zt512dev_value> v;
        for (unsigned i = 0; i < ZT527_CHANNELS; ++i) {
            if (!l.block[zt527dev_enabled + i] || l.block[zt527dev_kinds + i] == 0) continue;
            int16_t raw = int16_t(zt527dev_u16(l.block + zt527dev_values + 2 * i));
            v.push_back({std::to_string(i), nullptr, nullptr, raw, valid && raw != ZT527_INVALID});
        }
        return v;
    }
    static bool item_valid(const item_t &l) {
        return l.block[zt527dev_valid] && l.block[zt527dev_state] == 2;
    }
};

// The input numbers of ZT527 values become their channel's name, series and description.
template <typename M> void zt512dev_named(const uint8_t *, std::vector<zt512dev_value> &) {}

template <>
void zt512dev_named<zt512dev_row527>(const uint8_t *block, std::vector<zt512dev_value> &values) {
    uint8_t kinds[ZT527_CHANNELS];
    for (unsigned i = 0; i < ZT527_CHANNELS; ++i) {
        kinds[i] = block != nullptr ? block[zt527dev_kinds + i] : 0;
        if (kinds[i] > 12) kinds[i] = 0;
    }
    for (zt512dev_value &v : values) {
        unsigned i = unsigned(std::stoul(v.suffix));
        const zt527dev_kind_row &row = zt527dev_kind_rows[kinds[i]];
        v.suffix = zt527dev_channel_name(kinds, i);
        v.series = row.series;
        v.description = row.long_name;
    }
}

template <typename M> const uint8_t *zt512dev_block(const typename M::data_t &) {
    return nullptr;
}
template <> const uint8_t *zt512dev_block<zt512dev_row527>(const zt527_data_t &d) {
    return d.data();
}
template <> const uint8_t *zt512dev_block<zt512dev_row512>(const zt512_data_t &) {
    return nullptr;
}

// ---- the class over a row ----

template <typename M> struct zt512dev_state {
    typename M::set_t set;                          // the driver's loggers, kept across polls
    std::map<uint16_t, uint32_t> seen;              // serial -> service start of the last contact
    std::map<uint16_t, zt512dev_progress> progress; // serial -> the class's part
    std::map<uint16_t, uint32_t> alarms;            // serial -> alarm bits raised
    std::vector<typename M::item_t> loggers;        // the published loggers (device lock)
    vqxc_zt512_data_t published{};                  // the list the current-data record points to
    uint32_t saved_membership = 0;                  // the list revision the cache file holds
    uint32_t timeout_factor = ZT512_DEV_TIMEOUT_FACTOR;
    std::string networks, update_server, ftp_user, ftp_password;
    zt512_open_param_t param{};
};

template <typename M> struct zt512dev_private_t { zt512dev_state<M> *state; };

template <typename M> zt512dev_state<M> *zt512dev_get(vqxs_device_t *device) {
    auto *p = static_cast<zt512dev_private_t<M> *>(device->private_data);
    return p != nullptr ? p->state : nullptr;
}

void zt512dev_progress_get(const uint8_t *mb, size_t contact_at, zt512dev_progress *out) {
    std::memcpy(&out->taken, mb + zt512dev_mb_time, 4);
    std::memcpy(&out->page, mb + zt512dev_mb_page, 2);
    out->cycle = mb[zt512dev_mb_cycle];
    std::memcpy(&out->contact, mb + contact_at, 4);
}

void zt512dev_progress_put(uint8_t *mb, size_t contact_at, const zt512dev_progress &in,
                           uint8_t removed) {
    std::memcpy(mb + zt512dev_mb_time, &in.taken, 4);
    std::memcpy(mb + zt512dev_mb_page, &in.page, 2);
    mb[zt512dev_mb_cycle] = in.cycle;
    mb[zt512dev_mb_removed] = removed;
    std::memcpy(mb + contact_at, &in.contact, 4);
}

// ---- the cache data file ----

template <typename M> std::string zt512dev_cache_name(const vqxs_device_t *device) {
    return M::file_prefix + std::to_string(device->id) + ".dat";
}

std::string zt512dev_data_path(vqxs_device_t *device, const std::string &name) {
    const vqxs_config_settings_t *st = vqxs_config_lock_paths(device->config);
    std::string dir = st != nullptr && st->dir_data != nullptr ? st->dir_data : "";
    vqxs_config_unlock_paths(device->config);
    return dir + "/" + name;
}

// The loggers saved whole with the class's part (the relay password replaced), behind the
// file's version; written through a temporary file, so the file on disk is always the old or
// the new one.
template <typename M> int zt512dev_cache_save(vqxs_device_t *device, zt512dev_state<M> *st) {
    if (device->config == nullptr) return 0;
    char *bytes = nullptr;
    size_t size = 0;
    FILE *memory = open_memstream(&bytes, &size);
    if (memory == nullptr) return vqxs_error_no_memory();
    bool ok = vqxs_cache_file_write_version(memory, zt512dev_cache_version);
    for (const typename M::data_t &d : st->set.loggers) {
        if (!ok) break;
        typename M::data_t saved = d;
        M::scrub(saved);
        zt512dev_progress_put(M::model_block(saved), M::mb_contact, st->progress[M::serial(d)],
                              M::removed(d));
        ok = std::fwrite(&saved, sizeof saved, 1, memory) == 1;
    }
    ok = std::fclose(memory) == 0 && ok;
    int rc = 0;
    std::string path = zt512dev_data_path(device, zt512dev_cache_name<M>(device));
    if (!ok)
        rc = vqxs_error_no_memory();
    else if (int w = sys_file_write_atomic(path.c_str(), bytes, size, 0600); w != 0)
        rc = vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_WRITE_DATA_FILE, w,
                                "%s (%s): cannot write cache file %s", M::keyword, device->name,
                                path.c_str());
    std::free(bytes);
    if (rc == 0) st->saved_membership = st->set.membership_changes;
    return rc;
}

template <typename M>
int zt512dev_cache_load(vqxs_device_t *device, std::vector<typename M::data_t> *out) {
    if (device->config == nullptr) return 0;
    void *buffer = nullptr;
    uint32_t size = sizeof(typename M::data_t);
    std::string name = zt512dev_cache_name<M>(device);
    int rc =
        vqxs_cache_file_read(device->config, name.c_str(), &buffer, &size, zt512dev_cache_version);
    if (rc == 0 && buffer != nullptr) {
        size_t n = size / sizeof(typename M::data_t);
        out->resize(n);
        std::memcpy(static_cast<void *>(out->data()), buffer, n * sizeof(typename M::data_t));
    }
    std::free(buffer);
    return rc;
}

// ---- measurements ----

template <typename M> struct zt512dev_write_job {
    const std::vector<typename M::taken_t> *taken;
    const std::vector<std::string> *names;
    const std::vector<uint32_t> *after;         // per entry: only records later than this
    const std::vector<const uint8_t *> *blocks; // per entry: the logger's block, or NULL
};

int zt512dev_write_one(vqxdb_t *db, const std::string &name, const char *info, uint32_t time,
                       int32_t value, bool valid) {
    uint8_t record[VQXDB_DATA_RECORD_SIZE] = {};
    vqx::put_le32(record, time);
    vqx::put_le32(record + 4, valid ? uint32_t(value) : 0x80000000u);
    return vqxs_device_data_write(db, name.c_str(), info, record);
}

template <typename M>
int zt512dev_writer(vqxs_device_t *device, vqxdb_t *db, void *user, uint32_t *time) {
    auto *job = static_cast<zt512dev_write_job<M> *>(user);
    uint32_t newest = *time;
    for (size_t i = 0; i < job->taken->size(); ++i) {
        const std::string table = std::string(device->db_name) + "/";
        for (const typename M::record_t &r : (*job->taken)[i].records) {
            if (r.time <= (*job->after)[i]) continue; // taken before
            std::vector<zt512dev_value> values = M::values(r);
            zt512dev_named<M>((*job->blocks)[i], values);
            for (const zt512dev_value &v : values) {
                int rc = zt512dev_write_one(
                    db, table + zt512_device_series_name((*job->names)[i], v.suffix.c_str()),
                    v.series->info, r.time, v.value, v.valid);
                if (rc != 0) return rc;
            }
            if (r.time > newest) newest = r.time;
        }
    }
    *time = newest;
    return 0;
}

// ---- queries ----

bool zt512dev_is_server_path(const char *path) {
    return path != nullptr &&
           (std::strncmp(path, "udps:", 5) == 0 || std::strncmp(path, "incoming:", 9) == 0 ||
            std::strncmp(path, "proxy:", 6) == 0);
}

std::string zt512dev_key(const vqxs_device_config_t *config, const char *key) {
    const char *v = cfg_get_value_at(config->tree, config->section, key);
    return v != nullptr ? v : "";
}

template <typename M> int zt512dev_config(vqxs_device_t *device, vqxs_device_config_t *config) {
    auto *p = static_cast<zt512dev_private_t<M> *>(device->private_data);
    device->data_version = VQXC_ZT512_RECORD_VERSION;
    if (p->state == nullptr) {
        p->state = new (std::nothrow) zt512dev_state<M>();
        if (p->state == nullptr) return vqxs_error_no_memory();
        list_init(&p->state->published.loggers, true);
    }
    zt512dev_state<M> *st = p->state;
    int factor = cfg_get_int_at(config->tree, config->section, "timeout_factor",
                                int(ZT512_DEV_TIMEOUT_FACTOR));
    st->timeout_factor = factor >= 1 ? uint32_t(factor) : ZT512_DEV_TIMEOUT_FACTOR;
    // The client cap, the accepted sender networks and the module maker's account.
    int max_clients = cfg_get_int_at(config->tree, config->section, "max_clients", 0);
    st->networks = zt512dev_key(config, "networks");
    st->update_server = zt512dev_key(config, "update_server");
    st->ftp_user = zt512dev_key(config, "ftp_user");
    st->ftp_password = zt512dev_key(config, "ftp_password");
    st->param = zt512_open_param_t{};
    st->param.max_clients = max_clients > 0 ? uint32_t(max_clients) : 0;
    st->param.networks = st->networks.empty() ? nullptr : st->networks.c_str();
    st->param.update_server = st->update_server.empty() ? nullptr : st->update_server.c_str();
    st->param.ftp_user = st->ftp_user.empty() ? nullptr : st->ftp_user.c_str();
    st->param.ftp_password = st->ftp_password.empty() ? nullptr : st->ftp_password.c_str();
    int rc = vqxs_device_open(device, &st->param);
    if (rc != 0) return rc;

    // The loggers of the last run go back to the driver, with where their measurements stood.
    std::vector<typename M::data_t> saved;
    rc = zt512dev_cache_load<M>(device, &saved);
    if (rc != 0)
        vqxs_log(SYS_LOG_WARNING, "%s (%s): cache file not read (%08x), loggers start afresh",
                 M::keyword, device->name, unsigned(rc));
    if (!saved.empty()) {
        rc = vqxs_device_call_direct<typename M::restore_request>(device, &saved);
        if (rc != 0) {
            vqxs_log(SYS_LOG_WARNING, "%s (%s): loggers not restored (%08x)", M::keyword,
                     device->name, unsigned(rc));
        } else {
            st->set.loggers = saved;
            for (typename M::data_t &d : st->set.loggers) {
                zt512dev_progress_get(M::model_block(d), M::mb_contact,
                                      &st->progress[M::serial(d)]);
                st->seen[M::serial(d)] = M::service_start(d);
            }
        }
    }
    return 0;
}

// Raises and ends the alarms whose state changed (outside the device lock).
void zt512dev_alarm_changes(vqxs_device_t *device, uint16_t serial, uint32_t before, uint32_t now) {
    for (int id = 1; id <= 32; ++id) {
        uint32_t bit = 1u << (id - 1);
        if ((before & bit) == (now & bit)) continue;
        vqxs_device_raise_event(device, id, serial, (now & bit) != 0 ? 1 : 0);
    }
}

template <typename M> int zt512dev_poll(vqxs_device_t *device, vqxs_device_poll_t *poll, bool *) {
    zt512dev_state<M> *st = zt512dev_get<M>(device);
    poll->interval_ms = device->poll_period != 0 ? device->poll_period : zt512dev_poll_ms;
    if (st == nullptr) return VQXS_E_INTERNAL;

    int rc = vqxs_device_call_on<typename M::poll_request>(device, poll->request, &st->set);
    if (rc != 0) {
        if (rc == VQXS_E_LOCKED) return rc;
        return vqxs_device_comm_error(device, rc);
    }
    uint32_t now = sys_time_now();
    for (const typename M::data_t &d : st->set.loggers) {
        uint16_t serial = M::serial(d);
        uint32_t start = M::service_start(d);
        auto seen = st->seen.find(serial);
        if (start != 0 && (seen == st->seen.end() || seen->second != start)) {
            st->seen[serial] = start;
            st->progress[serial].contact = now;
        }
    }

    // Measurements: into the data cache and flushed, the loggers saved, then acknowledged.
    std::vector<typename M::taken_t> taken;
    rc = vqxs_device_call_on<typename M::records_request>(device, poll->request, &taken);
    int result = 0;
    if (rc == 0 && !taken.empty()) {
        std::vector<std::string> names;
        std::vector<uint32_t> after;
        std::vector<const uint8_t *> blocks;
        for (const typename M::taken_t &e : taken) {
            const typename M::data_t *d = nullptr;
            for (const typename M::data_t &x : st->set.loggers)
                if (M::serial(x) == e.serial) d = &x;
            typename M::data_t blank{};
            if (d == nullptr) {
                std::memcpy(static_cast<void *>(&blank), &e.serial, 2);
            }
            names.push_back(M::name(d != nullptr ? *d : blank));
            after.push_back(st->progress[e.serial].taken);
            blocks.push_back(d != nullptr ? zt512dev_block<M>(*d) : nullptr);
        }
        zt512dev_write_job<M> job{&taken, &names, &after, &blocks};
        uint32_t t = 0;
        rc = vqxs_device_write_log_data(device, zt512dev_writer<M>, &job, &t, true, nullptr);
        if (rc == 0) {
            for (const typename M::taken_t &e : taken) {
                zt512dev_progress &pr = st->progress[e.serial];
                for (const typename M::record_t &r : e.records)
                    if (r.time > pr.taken) pr.taken = r.time;
                if (e.last_record_time > pr.taken) pr.taken = e.last_record_time;
                pr.page = e.last_page;
                pr.cycle = e.page_cycle;
            }
            rc = zt512dev_cache_save<M>(device, st);
        }
        if (rc == 0) {
            rc = vqxs_device_call_on<typename M::records_done_request>(device, poll->request,
                                                                       &taken);
        }
        if (rc != 0) result = rc; // not acknowledged: the driver offers them again
    } else if (rc == 0 && st->set.membership_changes != st->saved_membership) {
        // A logger came, went or was removed: the list is saved without measurements too.
        zt512dev_cache_save<M>(device, st);
    }

    // The current-data record.
    vqxc_zt512_data_t record{};
    list_init(&record.loggers, true);
    std::vector<typename M::item_t> loggers;
    std::vector<std::pair<uint16_t, uint32_t>> alarm_bits;
    for (const typename M::data_t &d : st->set.loggers) {
        uint16_t serial = M::serial(d);
        if (serial == 0) continue;
        auto *item = static_cast<typename M::item_t *>(std::calloc(1, sizeof(typename M::item_t)));
        if (item == nullptr || list_append(&record.loggers, item) == nullptr) {
            std::free(item);
            vqxc_zt512_data_free(&record);
            return vqxs_error_no_memory();
        }
        M::item(d, st->progress[serial].contact, now, st->timeout_factor, item);
        loggers.push_back(*item);
        alarm_bits.emplace_back(serial, M::removed(d) ? 0u : M::alarms(*item));
    }
    record.revision = st->set.membership_changes;
    record.changes = st->set.content_changes;
    record.now = now;
    record.direct = !zt512dev_is_server_path(vqxs_device_path(device));

    vqxs_device_set_comm_time(device, 0, false);
    {
        zt512dev_lock lock(device);
        st->loggers = loggers;
    }
    int status_rc = vqxs_device_set_status(device, VQXS_DEVICE_STATUS_OK, &record);
    {
        // The record's list now is the one the device's current data points to.
        zt512dev_lock lock(device);
        vqxc_zt512_data_free(&st->published);
        st->published = record;
    }
    for (const auto &[serial, bits] : alarm_bits) {
        uint32_t before = st->alarms[serial];
        if (before != bits) zt512dev_alarm_changes(device, serial, before, bits);
        st->alarms[serial] = bits;
    }
    return result != 0 ? result : status_rc;
}

template <typename M> std::string zt512dev_item_name(const typename M::item_t &l);
template <> std::string zt512dev_item_name<zt512dev_row512>(const vqxc_zt512_logger_t &l) {
    zt512_data_t named{};
    named.serial = l.serial;
    zt512dev_copy_text(named.name, sizeof named.name, l.name, sizeof l.name);
    return zt512dev_logger_name(named);
}
template <> std::string zt512dev_item_name<zt512dev_row527>(const vqxc_zt527_logger_t &l) {
    zt527_data_t named{};
    std::memcpy(named.data(), l.block, 2);
    std::memcpy(named.data() + ZT527_D_NAME, l.block + zt527dev_name, zt527dev_name_size - 1);
    return zt512dev_row527::name(named);
}
template <typename M> uint16_t zt512dev_item_serial(const typename M::item_t &l) {
    uint16_t serial;
    std::memcpy(&serial, reinterpret_cast<const uint8_t *>(&l) + 0, 2);
    return serial;
}
template <> uint16_t zt512dev_item_serial<zt512dev_row512>(const vqxc_zt512_logger_t &l) {
    return l.serial;
}
template <typename M> const uint8_t *zt512dev_item_block(const typename M::item_t &) {
    return nullptr;
}
template <> const uint8_t *zt512dev_item_block<zt512dev_row527>(const vqxc_zt527_logger_t &l) {
    return l.block;
}

template <typename M> int zt512dev_publish_vars(vqxs_device_t *device, vqxs_vars_t *vars) {
    zt512dev_state<M> *st = zt512dev_get<M>(device);
    if (st == nullptr) return 0;
    std::vector<typename M::item_t> loggers;
    bool communicating;
    {
        zt512dev_lock lock(device);
        loggers = st->loggers;
        communicating = device->status == VQXS_DEVICE_STATUS_OK;
    }
    int slot = 0;
    for (const typename M::item_t &l : loggers) {
        if (M::item_removed(l)) continue;
        std::string name = zt512dev_item_name<M>(l);
        std::vector<zt512dev_value> values = M::values(l, communicating && M::item_valid(l));
        zt512dev_named<M>(zt512dev_item_block<M>(l), values);
        for (const zt512dev_value &v : values) {
            if (slot >= ZT512_DEV_VARS) return 0;
            uint8_t cell[5] = {};
            vqx::put_le32(cell, v.valid ? uint32_t(v.value) : 0x80000000u);
            const std::string var = zt512_device_series_name(name, v.suffix.c_str());
            uint16_t quantity = v.series->quantity;
            int rc =
                vqxs_device_add_var(device, vars, vqxs_device_var(device, slot++), v.valid, cell,
                                    var.c_str(), v.description, VQXS_DEVICE_VAR_GROUP_DEFAULT,
                                    VQXS_DEVICE_VAR_POSITION_NONE, quantity, v.series->info);
            if (rc != 0) return rc;
        }
    }
    return 0;
}

template <typename M>
int zt512dev_event_text(vqxs_device_t *device, vqxs_device_event_text_t *text) {
    const char *what = M::alarm_text(text->event);
    if (what == nullptr || text->buffer == nullptr || text->size <= 0) return VQXS_E_NOT_SUPPORTED;
    zt512dev_state<M> *st = zt512dev_get<M>(device);
    std::string name;
    if (st != nullptr) {
        zt512dev_lock lock(device);
        for (const typename M::item_t &l : st->loggers)
            if (zt512dev_item_serial<M>(l) == uint16_t(text->param))
                name = zt512dev_item_name<M>(l);
    }
    if (name.empty()) name = "nr " + std::to_string(text->param);
    std::snprintf(text->buffer, size_t(text->size), "%s: %s", name.c_str(), what);
    return 0;
}

template <typename M> void zt512dev_stop(vqxs_device_t *device) {
    auto *p = static_cast<zt512dev_private_t<M> *>(device->private_data);
    if (p == nullptr || p->state == nullptr) return;
    {
        zt512dev_lock lock(device);
        // The current-data record points into this list: it is emptied with the device.
        void *record = vqxs::device::from_view(device)->data_record();
        if (record != nullptr) std::memset(record, 0, vqxs::device::from_view(device)->data_size());
        vqxc_zt512_data_free(&p->state->published);
    }
    delete p->state;
    p->state = nullptr;
}

// ---- device functions ----

int zt512dev_write_settings(vqxs_device_t *device, const vqxc_zt512_settings_t &in,
                            vqxs_device_request_t *request) {
    zt512_settings_order_t r;
    zt512dev_settings_in(in, &r);
    return vqxs_device_call_on<zt512_settings_request>(device, *request, &r);
}

int zt512dev_firmware(vqxs_device_t *device, vqxc_zt512_fw_reply_t &reply,
                      vqxs_device_request_t *request) {
    vqxc_zt512_fw_reply_t *out = &reply;
    zt512_fw_update_t update;
    int rc = vqxs_device_call_on<zt512_firmware_request>(device, *request, &update);
    zt512dev_copy_text(out->log, sizeof out->log, update.log.c_str(), update.log.size() + 1);
    out->success = update.success;
    return rc;
}

// The Wi-Fi module's configuration: read and written on the logger of a direct link.
int zt512dev_wifi_read(vqxs_device_t *device, vqxc_zt512_wifi_t &wifi,
                       vqxs_device_request_t *request) {
    wifly_config_t config{};
    int rc = vqxs_device_call_on<zt512_wifi_read_request>(device, *request, &config);
    if (rc == 0) zt512_device_wifi_to_block(&config, wifi.block);
    return rc;
}

int zt512dev_wifi_write(vqxs_device_t *device, const vqxc_zt512_wifi_t &wifi,
                        vqxs_device_request_t *request) {
    wifly_config_t config{};
    zt512_device_wifi_from_block(wifi.block, &config);
    return vqxs_device_call_on<zt512_wifi_write_request>(device, *request, &config);
}

// The Wi-Fi module's network test on the logger of a direct link: each step's answer as the
// clients' eight texts.
int zt512dev_net_test(vqxs_device_t *device, vqxc_zt512_wifi_diag_t &diag,
                      vqxs_device_request_t *request) {
    vqxc_zt512_wifi_diag_t *out = &diag;
    zt512_net_test_t test;
    int rc = vqxs_device_call_on<zt512_net_test_request>(device, *request, &test);
    const std::pair<char *, const std::string *> texts[] = {
        {out->ping_gateway, &test.ping_g}, {out->ping_server, &test.ping_h},
        {out->ip_data, &test.get_ip},      {out->conn_call, &test.join},
        {out->assoc, &test.show_net},      {out->wifi_settings, &test.get_wlan},
        {out->networks, &test.scan},       {out->ping_from_server, &test.system_ping},
    };
    for (const auto &[to, from] : texts)
        zt512dev_copy_text(to, VQXC_ZT512_DIAG_TEXT, from->c_str(), from->size() + 1);
    return rc;
}

// Settings for a group of loggers: the edited logger's as a settings write, the other chosen
// loggers' groups as the apply switches say (the driver keeps their own values otherwise).
int zt512dev_group_settings(vqxs_device_t *device, const vqxc_zt512_group_settings_t &group_in,
                            vqxs_device_request_t *request) {
    const vqxc_zt512_group_settings_t *in = &group_in;
    zt512_settings_order_t own;
    zt512dev_settings_in(in->settings, &own);
    zt512_group_settings_t group;
    group.settings = own.settings;
    group.serial = own.serial;
    group.serials.assign(in->serials,
                         in->serials + std::min<uint16_t>(in->count, VQXC_ZT512_GROUP_MAX));
    group.apply[0] = in->apply_logging;
    group.apply[1] = in->apply_alarms;
    group.apply[2] = in->apply_connection;
    return vqxs_device_call_on<zt512_settings_many_request>(device, *request, &group);
}

int zt527dev_group_settings(vqxs_device_t *device, const vqxc_zt527_group_settings_t &group_in,
                            vqxs_device_request_t *request) {
    const vqxc_zt527_group_settings_t *in = &group_in;
    zt527_group_settings_t group;
    std::memcpy(group.settings, in->block, sizeof group.settings);
    group.serials.assign(in->serials,
                         in->serials + std::min<uint16_t>(in->count, VQXC_ZT512_GROUP_MAX));
    group.apply[0] = in->apply_logging;
    group.apply[1] = in->apply_alarms;
    group.apply[2] = in->apply_connection;
    return vqxs_device_call_on<zt527_settings_many_request>(device, *request, &group);
}

// The ZT527's settings: the client's raw block as the driver's record.
int zt527dev_write_settings(vqxs_device_t *device, const vqxc_zt527_settings_t &in,
                            vqxs_device_request_t *request) {
    static_assert(sizeof in.block == sizeof(zt527_settings_t), "the ZT527 settings block");
    zt527_settings_t settings;
    std::memcpy(settings.block, in.block, sizeof settings.block);
    return vqxs_device_call_on<zt527_settings_request>(device, *request, &settings);
}

// A function that is the driver's request of kind K on the logger the client names.
template <class K>
constexpr vqxs_device_command_entry_t zt512dev_logger_function(uint8_t rights, const char *text) {
    return vqxs_device_driver_function<K, vqxc_zt512_logger_request_serialize, nullptr>(rights,
                                                                                        text);
}

// The logger orders both models have.
constexpr vqxs_device_command_entry_t zt512dev_clear_memory_entry =
    zt512dev_logger_function<zt512_clear_memory_request>(VQXS_RIGHT_CONFIGURE,
                                                         "Kasowanie pamięci rejestracji");
constexpr vqxs_device_command_entry_t zt512dev_clear_alarms_entry =
    zt512dev_logger_function<zt512_clear_alarms_request>(VQXS_RIGHT_OPERATE | VQXS_RIGHT_CONFIGURE,
                                                         "Kasowanie alarmów");
constexpr vqxs_device_command_entry_t zt512dev_clear_errors_entry =
    zt512dev_logger_function<zt512_clear_errors_request>(VQXS_RIGHT_OPERATE | VQXS_RIGHT_CONFIGURE,
                                                         "Kasowanie błędów");
constexpr vqxs_device_command_entry_t zt512dev_remove_entry =
    zt512dev_logger_function<zt512_remove_request>(VQXS_RIGHT_CONFIGURE, "Usuwanie rejestratora");
constexpr vqxs_device_command_entry_t zt512dev_cancel_entry =
    zt512dev_logger_function<zt512_cancel_request>(VQXS_RIGHT_CONFIGURE,
                                                   "Anulowanie zmian ustawień");
constexpr vqxs_device_command_entry_t zt512dev_clear_counters_entry =
    zt512dev_logger_function<zt512_clear_counters_request>(
        VQXS_RIGHT_OPERATE | VQXS_RIGHT_CONFIGURE, "Kasowanie liczników");

using zt512dev_wifi_record = vqxs_record<vqxc_zt512_wifi_t, vqxc_zt512_wifi_serialize>;

// The network test's answers hold the module's Wi-Fi settings: the administrator's, as the
// module's configuration is.
constexpr vqxs_device_command_entry_t zt512dev_net_test_entry =
    vqxs_device_function<vqxs_no_record,
                         vqxs_record<vqxc_zt512_wifi_diag_t, vqxc_zt512_wifi_diag_serialize>,
                         zt512dev_net_test>(ZT512_REQ_NET_TEST, VQXS_RIGHT_ADMIN,
                                            "Test połączenia wifi", 1);

constexpr vqxs_device_command_entry_t zt512dev_wifi_read_entry =
    vqxs_device_function<vqxs_no_record, zt512dev_wifi_record, zt512dev_wifi_read>(
        ZT512_REQ_WIFI_READ, VQXS_RIGHT_ADMIN, "Odczyt konfiguracji wifi", 1);
constexpr vqxs_device_command_entry_t zt512dev_wifi_write_entry =
    vqxs_device_function<zt512dev_wifi_record, vqxs_no_record, zt512dev_wifi_write>(
        ZT512_REQ_WIFI_WRITE, VQXS_RIGHT_ADMIN, "Zapis konfiguracji wifi");
constexpr vqxs_device_command_entry_t zt512dev_firmware_entry =
    vqxs_device_function<vqxs_no_record,
                         vqxs_record<vqxc_zt512_fw_reply_t, vqxc_zt512_fw_reply_serialize>,
                         zt512dev_firmware>(ZT512_REQ_FIRMWARE, VQXS_RIGHT_ADMIN,
                                            "Aktualizacja firmware modułu wifi");

const vqxs_device_command_entry_t zt512dev_commands[] = {
    zt512dev_wifi_read_entry,
    zt512dev_wifi_write_entry,
    zt512dev_firmware_entry,
    vqxs_device_function<vqxs_record<vqxc_zt512_settings_t, vqxc_zt512_settings_serialize>,
                         vqxs_no_record, zt512dev_write_settings>(
        ZT512_REQ_SETTINGS, VQXS_RIGHT_CONFIGURE, "Zapis ustawień rejestratora"),
    zt512dev_clear_memory_entry,
    zt512dev_clear_alarms_entry,
    zt512dev_clear_errors_entry,
    zt512dev_remove_entry,
    zt512dev_cancel_entry,
    zt512dev_logger_function<zt512_version_request>(VQXS_RIGHT_OPERATE | VQXS_RIGHT_CONFIGURE,
                                                    "Odczyt wersji rejestratora"),
    zt512dev_clear_counters_entry,
    vqxs_device_driver_function<zt512_module_mode5_request, nullptr, nullptr>(
        VQXS_RIGHT_ADMIN, "Przywrócenie ustawień fabrycznych modułu wifi"),
    zt512dev_net_test_entry,
    // The module's link is restarted, and the logger sends its measurements on the new one.
    vqxs_device_driver_function<zt512_module_restart_request, nullptr, nullptr>(
        VQXS_RIGHT_OPERATE | VQXS_RIGHT_CONFIGURE, "Wysłanie testowych pomiarów z rejestratora"),
    vqxs_device_function<
        vqxs_record<vqxc_zt512_group_settings_t, vqxc_zt512_group_settings_serialize>,
        vqxs_no_record, zt512dev_group_settings>(ZT512_REQ_SETTINGS_MANY, VQXS_RIGHT_CONFIGURE,
                                                 "Zapis ustawień rejestratorów"),
    {-1, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

// The ZT527's functions: as the ZT512's, its settings as the raw block the driver takes as it
// is (the logger number inside), and the read after a power failure.
const vqxs_device_command_entry_t zt527dev_commands[] = {
    vqxs_device_function<vqxs_record<vqxc_zt527_settings_t, vqxc_zt527_settings_serialize>,
                         vqxs_no_record, zt527dev_write_settings>(
        ZT512_REQ_SETTINGS, VQXS_RIGHT_CONFIGURE, "Zapis ustawień rejestratora"),
    zt512dev_wifi_read_entry,
    zt512dev_wifi_write_entry,
    zt512dev_firmware_entry,
    zt512dev_clear_memory_entry,
    zt512dev_clear_alarms_entry,
    zt512dev_clear_errors_entry,
    zt512dev_remove_entry,
    zt512dev_cancel_entry,
    zt512dev_clear_counters_entry,
    zt512dev_logger_function<zt527_read_after_failure_request>(
        VQXS_RIGHT_CONFIGURE, "Odczyt pamięci po utracie zasilania"),
    zt512dev_net_test_entry,
    vqxs_device_function<
        vqxs_record<vqxc_zt527_group_settings_t, vqxc_zt527_group_settings_serialize>,
        vqxs_no_record, zt527dev_group_settings>(ZT512_REQ_SETTINGS_MANY, VQXS_RIGHT_CONFIGURE,
                                                 "Zapis ustawień rejestratorów"),
    {-1, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

} // namespace

std::string zt512_device_series_name(const std::string &logger_name, const char *suffix) {
    char full[400];
    vqxc_radio_series_name("", "", logger_name.c_str(), suffix, full, sizeof full);
    return std::string(full + 2); // past the empty site and device
}

bool zt512_device_mem_fill(uint16_t page, uint16_t cycle, uint16_t *fill) {
    *fill = 0;
    if (page < ZT512_RING_FIRST || page >= ZT512_PAGES) return false;
    if (cycle != 0) {
        *fill = 1000; // the ring has wrapped: the oldest pages are being overwritten
        return true;
    }
    *fill = uint16_t((uint32_t(page - ZT512_RING_FIRST) * 1000u) / ZT512_RING_PAGES);
    return true;
}

uint8_t zt512_device_link_state(uint32_t now, uint32_t last_contact, uint16_t interval,
                                uint32_t factor, bool unsupported) {
    if (unsupported) return 3;
    if (last_contact == 0 || interval == 0) return 0;
    if (last_contact > now) return 2; // the clock went back: the contact is recent
    uint64_t limit = uint64_t(interval) * (factor != 0 ? factor : ZT512_DEV_TIMEOUT_FACTOR);
    return uint64_t(now - last_contact) <= limit ? 2 : 0;
}

uint32_t zt512_device_alarms(const vqxc_zt512_logger_t *l) {
    uint32_t bits = 0;
    auto set = [&](int id, bool on) {
        if (on) bits |= 1u << (id - 1);
    };
    set(ZT512_ALARM_MISSING, l->link_state != 2);
    bool measured = l->valid && l->link_state == 2;
    set(ZT512_ALARM_T_LO, measured && l->t_alarm_on && l->temperature < l->t_lo);
    set(ZT512_ALARM_T_HI, measured && l->t_alarm_on && l->temperature > l->t_hi);
    set(ZT512_ALARM_RH_LO, measured && l->has_humidity && l->rh_alarm_on && l->humidity < l->rh_lo);
    set(ZT512_ALARM_RH_HI, measured && l->has_humidity && l->rh_alarm_on && l->humidity > l->rh_hi);
    set(ZT512_ALARM_POWER, l->alarm_power != 0);
    set(ZT512_ALARM_DOOR, measured && l->has_door && l->door_alarm_on && l->alarm_door != 0);
    return bits;
}

void zt512_device_door(const zt512_status_t *s, uint8_t *open, uint8_t *alarm) {
    *open = 0;
    *alarm = 0;
    const unsigned pairs = std::min<unsigned>(s->recent_count, ZT512_RECENT_WORDS / 2);
    if (!s->second_channel || pairs == 0 || s->newest_sample == 0) return;
    // The recent values are pairs (temperature, door), newest first.
    unsigned run = 0;
    while (run < pairs && s->recent[2 * run + 1] != 0)
        ++run;
    if (run == 0) return;
    *open = 1;
    const uint32_t step = uint32_t(s->g1) * 60;
    const uint32_t since = s->newest_sample - std::min(s->newest_sample, (run - 1) * step);
    *alarm = s->clock >= since && s->clock - since >= s->e5 ? 1 : 0;
}

namespace {

// Offsets of the fields of the Wi-Fi module block.
struct zt512dev_wifi_text {
    size_t at, size;
};
const zt512dev_wifi_text zt512dev_wifi_texts[] = {
    {20, 256}, // host name
    {280, 64}, // SSID
    {344, 65}, // key
    {428, 20}, // MAC text
};

char *zt512dev_wifi_field(wifly_config_t *c, int i) {
    char *fields[] = {c->host_name, c->ssid, c->key, c->mac};
    return fields[i];
}
size_t zt512dev_wifi_field_size(int i) {
    const size_t sizes[] = {sizeof(wifly_config_t::host_name), sizeof(wifly_config_t::ssid),
                            sizeof(wifly_config_t::key), sizeof(wifly_config_t::mac)};
    return sizes[i];
}

} // namespace

void zt512_device_wifi_from_block(const uint8_t b[VQXC_ZT512_WIFI_SIZE], wifly_config_t *c) {
    *c = wifly_config_t{};
    c->ip = vqx::get_le32(b);
    c->netmask = vqx::get_le32(b + 4);
    c->gateway = vqx::get_le32(b + 8);
    c->dns = vqx::get_le32(b + 12);
    c->host_address = vqx::get_le32(b + 16);
    c->host_port = vqx::get_le16(b + 276);
    c->dhcp = b[278];
    c->channel = b[409];
    c->ext_antenna = b[410];
    c->rate_flag = b[411];
    c->version = vqx::get_le16(b + 426);
    c->mac_valid = b[448];
    for (int i = 0; i < 4; ++i) {
        const zt512dev_wifi_text &t = zt512dev_wifi_texts[i];
        size_t n = std::min({strnlen(reinterpret_cast<const char *>(b + t.at), t.size),
                             zt512dev_wifi_field_size(i) - 1});
        std::memcpy(zt512dev_wifi_field(c, i), b + t.at, n);
        zt512dev_wifi_field(c, i)[n] = '\0';
    }
}

void zt512_device_wifi_to_block(const wifly_config_t *in, uint8_t b[VQXC_ZT512_WIFI_SIZE]) {
    std::memset(b, 0, VQXC_ZT512_WIFI_SIZE);
    wifly_config_t c = *in;
    vqx::put_le32(b, c.ip);
    vqx::put_le32(b + 4, c.netmask);
    vqx::put_le32(b + 8, c.gateway);
    vqx::put_le32(b + 12, c.dns);
    vqx::put_le32(b + 16, c.host_address);
    vqx::put_le16(b + 276, c.host_port);
    b[278] = c.dhcp;
    b[409] = c.channel;
    b[410] = c.ext_antenna;
    b[411] = c.rate_flag;
    vqx::put_le16(b + 426, c.version);
    b[448] = c.mac_valid;
    for (int i = 0; i < 4; ++i) {
        const zt512dev_wifi_text &t = zt512dev_wifi_texts[i];
        const char *text = zt512dev_wifi_field(&c, i);
        size_t n = std::min(strnlen(text, zt512dev_wifi_field_size(i)), t.size - 1);
        std::memcpy(b + t.at, text, n);
    }
}

bool zt527_device_mem_fill(uint16_t page, uint16_t cycle, uint16_t *fill) {
    *fill = 0;
    if (page < ZT527_RING_FIRST || page >= ZT527_PAGES) return false;
    if (cycle != 0) {
        *fill = 1000;
        return true;
    }
    *fill = uint16_t((uint32_t(page - ZT527_RING_FIRST) * 1000u) / ZT527_RING_PAGES);
    return true;
}

uint32_t zt527_device_alarms(const uint8_t *block) {
    uint32_t bits = 0;
    if (block[zt527dev_state] != 2) bits |= 1u;
    for (unsigned i = 0; i < ZT527_CHANNELS; ++i) {
        if (!block[zt527dev_enabled + i] || block[zt527dev_kinds + i] == 0) continue;
        if (block[zt527dev_low + i]) bits |= 1u << (2 + i - 1);
        if (block[zt527dev_high + i]) bits |= 1u << (10 + i - 1);
    }
    if (block[zt527dev_power_alarm]) bits |= 1u << (18 - 1);
    return bits;
}

namespace {

template <typename M> int zt512dev_stop_query(vqxs_device_t *device) {
    zt512dev_stop<M>(device);
    return 0;
}

// The texts of the loggers' events.
template <typename M> int zt512dev_query(vqxs_device_t *device, int32_t code, void *arg) {
    if (code != VQXS_QUERY_EVENT_TEXT) return VQXS_E_NOT_SUPPORTED;
    return zt512dev_event_text<M>(device, static_cast<vqxs_device_event_text_t *>(arg));
}

// A model's class row; its record and codec are those of its model row.
template <typename M>
vqxs_device_class_ops_t zt512dev_class(const vqxs_device_command_entry_t *functions) {
    return {
        .keyword = M::keyword,
        .driver = M::driver(),
        .private_size = sizeof(zt512dev_private_t<M>),
        .data_size = sizeof(vqxc_zt512_data_t),
        .data_serializer = M::data_serializer,
        .var_count = ZT512_DEV_VARS,
        .configure = zt512dev_config<M>,
        .poll = zt512dev_poll<M>,
        .publish = zt512dev_publish_vars<M>,
        .stop = zt512dev_stop_query<M>,
        .functions = functions,
        .query = zt512dev_query<M>,
    };
}

const vqxs_device_class_ops_t zt512_device_class =
    zt512dev_class<zt512dev_row512>(zt512dev_commands);
const vqxs_device_class_ops_t zt527_device_class =
    zt512dev_class<zt512dev_row527>(zt527dev_commands);

} // namespace

int zt512_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_device_class_query(&zt512_device_class, device, code, arg);
}

int zt527_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_device_class_query(&zt527_device_class, device, code, arg);
}
