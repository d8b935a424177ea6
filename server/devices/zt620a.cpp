// The ZT620A climate controller (composting and growing rooms): the shared controller class
// (zt62x_controller.h) with what only this model has: the eight output channels sampled at
// every poll into rings of 3600 samples (averages, command 1000), the timed self-tuning run
// (commands 1001 and 1002; the poll writes the saved settings back when the time is over), and
// the boil data: while the downloaded log shows the boil phase (4), its humidity and
// temperatures also go into a database file of their own in the site's data folder, named
// after the boil's start ("gotowanie - <device> - YYYYMMDDhhmmss.fdb"), whose start time
// survives restarts in the nvs tree ("zt620/<address>", "boil-time").
#include <iterator>
#include <string>

#include "base/config.h"
#include "common/byteorder.h"
#include "common/sys/error.h"
#include "db/buffered.h"
#include "devices/db_cache.h"
#include "base/vqxs.h"
#include "devices/zt62x_controller.h"
#include "records/zt620a_record.h"
#include "zt620/zt620a.h"

namespace {

using zt62x::alarm_row;
using zt62x::value_row;

constexpr unsigned zt620a_sample_ring = 3600;
constexpr unsigned zt620a_channels = 8;
constexpr uint8_t zt620a_tuning_idle = 5;
constexpr uint32_t zt620a_boil_phase = 4;

struct zt620a_extra {
    uint16_t sample_start;
    uint16_t sample_write;
    uint8_t samples[zt620a_channels][zt620a_sample_ring]; // duties, %
    zt620a_settings_t saved;                               // settings before the self-tuning
    uint64_t tuning_end;                                   // tick seconds, 0 none
    uint8_t tuning_state;
    int16_t tuning_counter;
    vqxdb_t *boil; // the open boil data file (log-read lock)
};

int32_t zt620a_v(const zt620a_state_t &s, int i) { return s.values[i]; }

// One boil pass of the log writer: only the run into the data cache keeps boil data.
struct zt620a_boil_pass {
    bool cache;
    uint32_t start; // the boil's first record time, 0 none
};

struct zt620a_model : zt62x::model_defaults {
    using data_t = zt620a_data_t;
    using state_t = zt620a_state_t;
    using answer_t = zt620a_log_answer_t;
    using record_t = zt620a_log_record_t;
    using extra_t = zt620a_extra;
    using priv_t = zt62x::private_of<zt620a_model>;

    static constexpr const char *name = "ZT620A";
    static constexpr const dev_driver_t *driver = &dev_zt620a_driver;
    static constexpr vqxs_record_serializer_t data_serializer = vqxs_zt620a_data_serialize;
    static constexpr int32_t data_version = VQXS_ZT620A_RECORD_VERSION;
    static constexpr uint32_t var_slots = 23;
    static constexpr bool group_member = true;
    static constexpr bool gas = true;
    static constexpr bool outside_air = true;
    using state_request = zt620a_state_request;
    using clock_set_request = zt620a_clock_set_request;
    using log_read_request = zt620a_log_read_request;
    using log_free_request = zt620a_log_free_request;
    using outside_air_request = zt620a_outside_air_request;
    static constexpr int air_level = SYS_LOG_INFO;
    static constexpr const char *air_send_text = "ZT620A <%s> sending ext air data rh <%d> t <%d>";
    static constexpr const char *air_deferred_text =
        "ZT620A <%s> sending ext air data deferred, no valid data";
    static constexpr const char *manual_read_text = "ZT620A <%s> manual log read: cnt <%u>";

    static constexpr alarm_row alarms[] = {
        {1, "alarm-zt620a-rh.wav", "alarm wilgotnosci"},
        {2, "alarm-zt620a-t-air.wav", "alarm temperatury powietrza"},
        {4, "alarm-zt620a-t-wet.wav", "alarm psychrometru - termometr suchy"},
        {8, "alarm-zt620a-t-compost.wav", "alarm sredniej temperatury podloza"},
        {16, "alarm-zt620a-t-compost-1.wav", "alarm temperatury podloza nr 1"},
        {32, "alarm-zt620a-t-compost-2.wav", "alarm temperatury podloza nr 2"},
        {64, "alarm-zt620a-t-compost-3.wav", "alarm temperatury podloza nr 3"},
        {128, "alarm-zt620a-t-compost-4.wav", "alarm temperatury podloza nr 4"},
        {256, "alarm-zt620a-t-heater.wav", "alarm temperatury nagrzewnicy"},
        {512, "alarm-zt620a-t-cooler.wav", "alarm temperatury chlodnicy"},
        {1024, "alarm-zt620a-co2.wav", "alarm stezenia CO2"},
    };
    static constexpr size_t alarm_count = std::size(alarms);

    static constexpr value_row<state_t> vars[] = {
        {"RH", ZT62X_INFO_RH, [](const state_t &s) { return zt620a_v(s, ZT620A_RH); }},
        {"T powietrza", ZT62X_INFO_T, [](const state_t &s) { return zt620a_v(s, ZT620A_T_AIR); }},
        {"T podłoża 1", ZT62X_INFO_T, [](const state_t &s) { return zt620a_v(s, ZT620A_T_COMPOST1); }},
        {"T podłoża 2", ZT62X_INFO_T, [](const state_t &s) { return zt620a_v(s, ZT620A_T_COMPOST2); }},
        {"T podłoża 3", ZT62X_INFO_T, [](const state_t &s) { return zt620a_v(s, ZT620A_T_COMPOST3); }},
        {"T podłoża 4", ZT62X_INFO_T, [](const state_t &s) { return zt620a_v(s, ZT620A_T_COMPOST4); }},
        {"T podłoża", ZT62X_INFO_T, [](const state_t &s) { return zt620a_v(s, ZT620A_T_COMPOST); }},
        {"T nagrzewnicy", ZT62X_INFO_T, [](const state_t &s) { return zt620a_v(s, ZT620A_T_HEATER); }},
        {"T chłodnicy", ZT62X_INFO_T, [](const state_t &s) { return zt620a_v(s, ZT620A_T_COOLER); }},
        {"CO2", ZT62X_INFO_CO2, [](const state_t &s) { return int32_t(uint16_t(s.values[ZT620A_CO2])); }},
        {"nawilżanie", ZT62X_INFO_OUTPUT, [](const state_t &s) { return int32_t(s.humidifying); }},
        {"osuszanie", ZT62X_INFO_OUTPUT, [](const state_t &s) { return int32_t(s.drying); }},
        {"grzanie", ZT62X_INFO_OUTPUT, [](const state_t &s) { return int32_t(s.heating); }},
        {"chłodzenie", ZT62X_INFO_OUTPUT, [](const state_t &s) { return int32_t(s.cooling); }},
        {"para", ZT62X_INFO_OUTPUT, [](const state_t &s) { return int32_t(s.steam); }},
        {"wentylacja", ZT62X_INFO_OUTPUT, [](const state_t &s) { return int32_t(s.ventilation); }},
        {"powietrze", ZT62X_INFO_OUTPUT, [](const state_t &s) { return int32_t(s.fresh_air); }},
    };
    static constexpr size_t var_count = std::size(vars);

    static constexpr value_row<record_t> series[] = {
        {"faza", "b1||8|2|2|00|04|00|3", [](const record_t &r) { return int32_t(r.phase); }},
        {"nawilżanie", ZT62X_INFO_OUTPUT, [](const record_t &r) { return int32_t(r.humidifying); }},
        {"osuszanie", ZT62X_INFO_OUTPUT, [](const record_t &r) { return int32_t(r.drying); }},
        {"grzanie", ZT62X_INFO_OUTPUT, [](const record_t &r) { return int32_t(r.heating); }},
        {"chłodzenie", ZT62X_INFO_OUTPUT, [](const record_t &r) { return int32_t(r.cooling); }},
        {"para", ZT62X_INFO_OUTPUT, [](const record_t &r) { return int32_t(r.steam); }},
        {"wentylacja", ZT62X_INFO_OUTPUT, [](const record_t &r) { return int32_t(r.ventilation); }},
        {"powietrze", ZT62X_INFO_OUTPUT, [](const record_t &r) { return int32_t(r.fresh_air); }},
        {"RH", ZT62X_INFO_RH, [](const record_t &r) { return int32_t(r.rh); }},
        {"RH zadana", ZT62X_INFO_RH, [](const record_t &r) { return int32_t(r.rh_set); }},
        {"T powietrza", ZT62X_INFO_T, [](const record_t &r) { return int32_t(r.t_air); }},
        {"T mokry", ZT62X_INFO_T, [](const record_t &r) { return int32_t(r.t_wet); }},
        {"T podłoża 1", ZT62X_INFO_T, [](const record_t &r) { return int32_t(r.t_compost1); }},
        {"T podłoża 2", ZT62X_INFO_T, [](const record_t &r) { return int32_t(r.t_compost2); }},
        {"T podłoża 3", ZT62X_INFO_T, [](const record_t &r) { return int32_t(r.t_compost3); }},
        {"T podłoża 4", ZT62X_INFO_T, [](const record_t &r) { return int32_t(r.t_compost4); }},
        {"T podłoża", ZT62X_INFO_T, [](const record_t &r) { return int32_t(r.t_compost); }},
        {"T nagrzewnicy", ZT62X_INFO_T, [](const record_t &r) { return int32_t(r.t_heater); }},
        {"T chłodnicy", ZT62X_INFO_T, [](const record_t &r) { return int32_t(r.t_cooler); }},
        {"T powietrza zadana", ZT62X_INFO_T, [](const record_t &r) { return int32_t(r.t_air_set); }},
        {"T podłoża zadana", ZT62X_INFO_T, [](const record_t &r) { return int32_t(r.t_compost_set); }},
        {"CO2", ZT62X_INFO_CO2, [](const record_t &r) { return int32_t(uint16_t(r.co2)); }},
        {"CO2 zadane", ZT62X_INFO_CO2, [](const record_t &r) { return int32_t(uint16_t(r.co2_set)); }},
    };

    static const vqxs_device_command_entry_t functions[];

    static void init_extra(extra_t &x) { x.tuning_state = zt620a_tuning_idle; }
    // STOP closes the boil file.
    static int stop(vqxs_device_t *device);
    static int event_text(vqxs_device_t *device, vqxs_device_event_text_t *text) {
        return zt62x::event_text(text, device->name, alarms, alarm_count);
    }

    // One sample per output channel; the oldest is dropped when the ring is full.
    static void after_state(vqxs_device_t *device, priv_t *p, const state_t &s) {
        const uint8_t duty[zt620a_channels] = {s.heating,     s.cooling,   s.humidifying,
                                               s.drying,      s.steam,     s.ventilation,
                                               s.fresh_air,   s.output_x};
        zt62x::device_hold hold(device);
        extra_t &x = p->extra;
        for (unsigned ch = 0; ch < zt620a_channels; ++ch)
            x.samples[ch][x.sample_write] = duty[ch];
        x.sample_write = uint16_t((x.sample_write + 1) % zt620a_sample_ring);
        if (x.sample_write == x.sample_start)
            x.sample_start = uint16_t((x.sample_start + 1) % zt620a_sample_ring);
    }

    static void gas_state(const state_t &s, vqxs_zt62x_gas_state_t *g) {
        zt62x::gas_block(s, int16_t(s.gas_co2), zt62x::no_value, g);
    }

    // A run whose time is over gets the saved settings back once; its state stays as it is
    // until the end command.
    static int tuning_steps(vqxs_device_t *device, vqxs_device_poll_t *poll, priv_t *p,
                            data_t *record) {
        const uint64_t now = sys_tick_sec();
        zt620a_settings_t saved{};
        bool due;
        {
            zt62x::device_hold hold(device);
            due = p->extra.tuning_end != 0 && now >= p->extra.tuning_end;
            if (due) saved = p->extra.saved;
        }
        if (due) {
            int rc = vqxs_device_call_on<zt620a_settings_write_request>(device, poll->request,
                                                                        &saved);
            if (rc != 0) return rc;
        }
        zt62x::device_hold hold(device);
        if (due) p->extra.tuning_end = 0;
        record->tuning_state = p->extra.tuning_state;
        record->tuning_counter = p->extra.tuning_counter;
        return 0;
    }

    static void log_intro(vqxs_device_t *, uint32_t first, uint32_t last, uint32_t) {
        zt62x::log_time_range(name, first, last);
    }

    static zt620a_boil_pass log_begin(vqxs_device_t *device, vqxdb_t *db) {
        zt620a_boil_pass pass{db == vqxs_db_main(), 0};
        if (pass.cache) pass.start = boil_time(device);
        return pass;
    }
    static void log_record(vqxs_device_t *device, zt620a_boil_pass &pass, const record_t &r);
    static void log_end(vqxs_device_t *, zt620a_boil_pass &) {}

    static uint32_t boil_time(vqxs_device_t *device);
    static void store_boil_time(vqxs_device_t *device, uint32_t time);
    static void boil_close(priv_t *p);
};

using zt620a_class = zt62x::controller<zt620a_model>;
using zt620a_priv = zt620a_model::priv_t;

zt620a_priv *zt620a_private(vqxs_device_t *device) {
    return zt62x::private_record<zt620a_model>(device);
}

std::string zt620a_nvs_section(vqxs_device_t *device) {
    char section[16];
    std::snprintf(section, sizeof section, "zt620/%02u", unsigned(zt620a_private(device)->address));
    return section;
}

uint32_t zt620a_model::boil_time(vqxs_device_t *device) {
    if (device->config == nullptr) return 0;
    std::string section = zt620a_nvs_section(device);
    cfg_node_t *nvs = vqxs_config_lock_nvs(device->config);
    int t = nvs != nullptr ? cfg_get_int_at(nvs, section.c_str(), "boil-time", 0) : 0;
    vqxs_config_unlock_nvs(device->config);
    return uint32_t(t);
}

void zt620a_model::store_boil_time(vqxs_device_t *device, uint32_t time) {
    if (device->config == nullptr) return;
    std::string section = zt620a_nvs_section(device);
    cfg_node_t *nvs = vqxs_config_lock_nvs(device->config);
    if (nvs != nullptr) cfg_set_int_at(nvs, section.c_str(), "boil-time", int(time));
    vqxs_config_unlock_nvs(device->config);
}

int zt620a_model::stop(vqxs_device_t *device) {
    boil_close(zt620a_private(device));
    return 0;
}

void zt620a_model::boil_close(priv_t *p) {
    if (p->extra.boil == nullptr) return;
    vqxdb_close(p->extra.boil);
    delete p->extra.boil;
    p->extra.boil = nullptr;
}

// The boil file's path: in the site's data folder, named after the device (made safe as a file
// name) and the boil's start in local time; empty when the device knows no data folder (the
// file is then not made, rather than made in the process's working folder).
std::string zt620a_boil_path(vqxs_device_t *device, uint32_t start) {
    std::string folder;
    if (device->config != nullptr) {
        const vqxs_config_settings_t *s = vqxs_config_lock_paths(device->config);
        if (s != nullptr && s->dir_data != nullptr) folder = s->dir_data;
        vqxs_config_unlock_paths(device->config);
    }
    if (folder.empty()) return folder;
    if (folder.back() != '/') folder += '/';
    std::string name = device->name;
    vqxs_db_file_name_clean(name);
    struct tm local {};
    sys_localtime(&local, &start);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04u%02u%02u%02u%02u%02u", unsigned(local.tm_year + 1900),
                  unsigned(local.tm_mon + 1), unsigned(local.tm_mday), unsigned(local.tm_hour),
                  unsigned(local.tm_min), unsigned(local.tm_sec));
    return folder + "gotowanie - " + name + " - " + stamp + ".fdb";
}

void zt620a_model::log_record(vqxs_device_t *device, zt620a_boil_pass &pass, const record_t &r) {
    if (!pass.cache) return;
    priv_t *p = zt620a_private(device);
    if (r.phase != zt620a_boil_phase) {
        if (pass.start == 0 && p->extra.boil == nullptr) return;
        vqxs_log(SYS_LOG_NOTICE, "ZT620A <%s> boil data file close", device->name);
        pass.start = 0;
        store_boil_time(device, 0);
        boil_close(p);
        return;
    }
    if (pass.start == 0) {
        pass.start = r.time;
        store_boil_time(device, r.time);
        vqxs_log(SYS_LOG_NOTICE, "ZT620A <%s> boil data start", device->name);
    }
    if (p->extra.boil == nullptr) {
        std::string path = zt620a_boil_path(device, pass.start);
        if (path.empty()) {
            vqxs_error_set(SYS_LOG_ERROR, VQXS_E_DATA_FILE, "cannot open boil data file <%s>",
                           "no data folder");
            return;
        }
        auto *db = new (std::nothrow) vqxdb_t;
        if (db == nullptr) {
            vqxs_error_no_memory();
            return;
        }
        vqxdb_init(db);
        vqxdb_open_options_t options;
        vqxdb_open_options_init(&options);
        int rc = vqxdb_open(db, ("fdb:" + path).c_str(), 0, &options, 0);
        if (rc != 0) {
            delete db;
            vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_DATA_FILE, rc, "cannot open boil data file <%s>",
                               path.c_str());
            return; // this record's boil data is dropped
        }
        p->extra.boil = db;
        vqxs_log(SYS_LOG_NOTICE, "ZT620A <%s> boil data file open <%s>", device->name, path.c_str());
    }
    // The boil file is a side copy of values the data cache already took through the engine's
    // write: it goes to the database alone, not to the exports and alarms a second time.
    const value_row<record_t> *rows[] = {&series[8], &series[10], &series[16]}; // RH, T, T podłoża
    for (const value_row<record_t> *row : rows) {
        uint8_t cell[4 + VQXDB_VALUE_SIZE];
        vqx::put_le32(cell, r.time);
        zt62x::value_cell(row->value(r), cell + 4);
        std::string table = std::string(device->db_name) + "/" + row->name;
        int rc = vqxdb_data_append(p->extra.boil, table.c_str(), row->info, cell, true);
        if (rc != 0) {
            boil_close(p);
            vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_DATA_FILE, rc, "cannot write boil data file");
            return;
        }
    }
}

// ---- commands ----

int zt620a_averages(vqxs_device_t *device, const zt620a_averages_request_t &in,
                    zt620a_averages_t &out) {
    const zt620a_extra &x = zt620a_private(device)->extra;
    zt62x::device_hold hold(device);
    const unsigned available =
        (x.sample_write + zt620a_sample_ring - x.sample_start) % zt620a_sample_ring;
    out = zt620a_averages_t{};
    out.samples = int16_t(available);
    if (available == 0) return 0;
    const unsigned n = in.samples == 0 || in.samples > available ? available : in.samples;
    for (unsigned ch = 0; ch < zt620a_channels; ++ch) {
        unsigned long sum = 0;
        for (unsigned k = 0; k < n; ++k)
            sum += x.samples[ch][(x.sample_write + zt620a_sample_ring - 1 - k) % zt620a_sample_ring];
        out.average[ch] = uint8_t(double(sum) / double(n) + 0.5);
    }
    return 0;
}

int zt620a_tuning_start(vqxs_device_t *device, const zt620a_tuning_start_t &in,
                        zt620a_tuning_answer_t &out, vqxs_device_request_t *request) {
    zt620a_extra &x = zt620a_private(device)->extra;
    auto refused = [device] {
        return vqxs_error_set_sys(SYS_LOG_WARNING, VQXS_E_INTERNAL, SYS_E_INTERNAL,
                                  "ZT620A <%s> self-tuning already running", device->name);
    };
    {
        zt62x::device_hold hold(device);
        if (x.tuning_state != zt620a_tuning_idle) return refused();
    }
    zt620a_settings_t settings{};
    int rc = vqxs_device_call_on<zt620a_settings_read_request>(device, *request, &settings);
    if (rc != 0) return vqxs_device_comm_error(device, rc);
    zt62x::device_hold hold(device);
    // A second start that read the settings at the same time finds the run begun.
    if (x.tuning_state != zt620a_tuning_idle) return refused();
    x.saved = settings;
    x.tuning_end = sys_tick_sec() + in.duration;
    ++x.tuning_counter;
    x.tuning_state = in.mode;
    out.state = x.tuning_state;
    out.counter = x.tuning_counter;
    return 0;
}

int zt620a_tuning_end(vqxs_device_t *device, vqxs_device_request_t *request) {
    zt620a_extra &x = zt620a_private(device)->extra;
    zt620a_settings_t saved;
    {
        zt62x::device_hold hold(device);
        if (x.tuning_state == zt620a_tuning_idle) return 0;
        saved = x.saved;
    }
    int rc = vqxs_device_call_on<zt620a_settings_write_request>(device, *request, &saved);
    if (rc != 0) return vqxs_device_comm_error(device, rc);
    zt62x::device_hold hold(device);
    ++x.tuning_counter;
    x.tuning_end = 0;
    x.tuning_state = zt620a_tuning_idle;
    return 0;
}

} // namespace

const vqxs_device_command_entry_t zt620a_model::functions[] = {
    zt620a_class::ident_function(),
    zt620a_class::firmware_function(),
    zt620a_class::clock_function<zt620a_clock_set_request>(),
    vqxs_device_driver_function<zt620a_init_request, nullptr, nullptr>(VQXS_RIGHT_CONFIGURE,
                                                                      "Inicjacja urządzenia"),
    zt620a_class::read_function<zt620a_state_request, vqxs_zt620a_state_serialize>(
        "Odczyt ustawień"),
    zt620a_class::read_function<zt620a_settings_read_request, vqxs_zt620a_settings_serialize>("Odczyt ustawień"),
    zt620a_class::settings_write_function<zt620a_settings_write_request, vqxs_zt620a_settings_serialize>(),
    zt620a_class::log_read_function(),
    zt620a_class::log_erase_function<zt620a_log_erase_request>(),
    vqxs_device_function<
        vqxs_record<zt620a_averages_request_t, vqxs_zt620a_averages_request_serialize>,
        vqxs_record<zt620a_averages_t, vqxs_zt620a_averages_serialize>, zt620a_averages>(
        1000, VQXS_RIGHT_READ, "Odczyt średnich wartości", 1),
    vqxs_device_function<vqxs_record<zt620a_tuning_start_t, vqxs_zt620a_tuning_start_serialize>,
                         vqxs_record<zt620a_tuning_answer_t, vqxs_zt620a_tuning_answer_serialize>,
                         zt620a_tuning_start>(1001, VQXS_RIGHT_CONFIGURE,
                                              "Rozpoczęcie samostrojenia"),
    vqxs_device_function<vqxs_no_record, vqxs_no_record, zt620a_tuning_end>(
        1002, VQXS_RIGHT_CONFIGURE, "Zakończenie samostrojenia"),
    {-1, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

int zt620a_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_device_class_query(&zt620a_class::ops, device, code, arg);
}
