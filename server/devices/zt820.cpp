// The ZT820 and ZT824 CO2 loggers' device classes.
#include "devices/zt820.h"

#include <cstdio>
#include <cstring>

#include "base/vqxs.h"
#include "common/byteorder.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "db/buffered.h"
#include "db/vqxdb.h"
#include "devices/device_class.h"
#include "devices/device_services.h"
#include "devices/log_image.h"
#include "devices/receiver_class.h"
#include "devices/time_source.h"
#include "devices/ztmod_class.h"
#include "k480/k480_describe.h"
#include "modbus_instruments/co2_logger.h"
#include "records/zt820_record.h"

namespace {

constexpr uint32_t zt820dev_poll_ms = 1000;
constexpr uint16_t zt820dev_log_firmware = 20202; // a ZT820 keeps a log from this firmware on
constexpr int16_t zt820dev_no_second = 0x7FFF;    // a one-value file's temperature
constexpr uint16_t zt820dev_temperature_error = 1u << 2;
constexpr uint16_t zt820dev_hundredths = 1u << 0;
constexpr uint8_t zt820dev_logging_on = 0xFF;

// What differs between the two models: the driver requests of the log, each made by the model's
// kind with its records.
struct zt820dev_model_t {
    const char *keyword;
    bool zt824;
    dev_driver_request_t (*erase)();
    dev_driver_request_t (*read)(zt820_log_t *);
    dev_driver_request_t (*free)(const int32_t *, zt820_log_t *);
    dev_driver_request_t (*poll)(const zt820_time_t *, zt820_poll_t *);
};
constexpr zt820dev_model_t zt820dev_zt820 = {
    "ZT820",
    false,
    dev_request_make<zt820_clear_log_request>,
    dev_request_make<zt820_read_log_request>,
    dev_request_make<zt820_free_log_request>,
    dev_request_make<zt820_poll_request>,
};
constexpr zt820dev_model_t zt820dev_zt824 = {
    "ZT824",
    true,
    dev_request_make<zt824_clear_log_request>,
    dev_request_make<zt824_read_log_request>,
    dev_request_make<zt824_free_log_request>,
    dev_request_make<zt824_poll_request>,
};

// One driver request made by a model's kind, on the queue place of `base`.
int zt820dev_call(vqxs_device_t *device, const vqxs_device_request_t &base,
                  const dev_driver_request_t &made) {
    vqxs_device_request_t r = base;
    vqxs_device_request_set(&r, made);
    return vqxs_device_call(device, &r);
}

struct zt820dev_private_t {
    ztmod_class_state_t state; // first: the skeleton's
    zt820_data_t data;
    uint32_t memory_time; // the newest memory sample stored in the data cache
    bool memory_time_known;
};

zt820dev_private_t *zt820dev(vqxs_device_t *device) {
    return static_cast<zt820dev_private_t *>(device->private_data);
}

int zt820dev_config(vqxs_device_t *device, vqxs_device_config_t *config) {
    device->data_version = VQXC_ZT820_RECORD_VERSION;
    return ztmod_class_open(device, config);
}

bool zt820dev_has_log(const zt820dev_model_t &m, const zt820_data_t &d) {
    return m.zt824 || d.version >= zt820dev_log_firmware;
}

// The two values of a record or a memory sample: CO2 (ppm, or hundredths of %) and the
// temperature (tenths of a degree).
void zt820dev_co2_value(int32_t co2, bool hundredths, ztmod_value_t *out) {
    ztmod_class_scaled_value(co2, true, hundredths ? 2 : 0,
                             hundredths ? K480_U_PERCENT : K480_U_PPM, K480_Q_CO2, "CO2",
                             "Stężenie CO2", out);
}
void zt820dev_t_value(int32_t t, bool valid, ztmod_value_t *out) {
    ztmod_class_scaled_value(t, valid, 1, K480_U_CELSIUS, K480_Q_TEMPERATURE, "T", "Temperatura",
                             out);
}

void zt820dev_fill(zt820_data_t *d, const zt820_poll_t &p) {
    d->id_word = p.identity.protocol;
    d->serial = p.identity.word;
    d->version = p.identity.firmware;
    d->co2_mode = p.status.flags;
    d->log_flags = p.status.reg9;
    d->relay_bits = p.status.reg11;
    d->status_bits = p.status.reg10;
    d->log_file = p.status.file;
    d->co2 = p.status.co2;
    d->temperature = p.status.temperature;
    d->clock = p.status.clock;
    d->calibration_time = uint32_t(p.status.status_time);
    const uint16_t *w = p.config.words;
    d->settings = {w[0],          w[1],          w[2],          w[3],          w[4],
                   int16_t(w[5]), int16_t(w[6]), int16_t(w[7]), int16_t(w[8]), int16_t(w[9])};
    d->log_count = p.summary.total;
    d->log_memory = p.summary.per_mille;
    d->log_first = p.summary.first;
    d->log_last = p.summary.last;
}

// ---- the logging memory ----

// The memory's samples after `after` as rows "CO2" and "T" of the device's series: into the
// data cache through the engine's write, or appended to an image file.
struct zt820dev_log_job {
    const zt820_log_t *log;
    uint32_t after;
    bool hundredths;
    bool to_file;
};

int zt820dev_log_writer(vqxs_device_t *device, vqxdb_t *db, void *user, uint32_t *time) {
    const auto *job = static_cast<const zt820dev_log_job *>(user);
    uint32_t newest = *time;
    for (uint16_t i = 0; i < job->log->count; ++i) {
        const zt820_sample_t &s = job->log->samples[i];
        if (s.time <= job->after) continue;
        ztmod_value_t values[2];
        int n = 0;
        zt820dev_co2_value(s.first, job->hundredths, &values[n++]);
        if (s.second != zt820dev_no_second) zt820dev_t_value(s.second, true, &values[n++]);
        for (int k = 0; k < n; ++k) {
            uint8_t record[VQXDB_DATA_RECORD_SIZE];
            vqx::put_le32(record, s.time);
            std::memcpy(record + 4, values[k].cell, 5);
            char table[320];
            const int length =
                std::snprintf(table, sizeof table, "%s/%s", device->db_name, values[k].name);
            if (length < 0 || size_t(length) >= sizeof table)
                return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, SYS_ERROR_INVALID_PARAMETER,
                                          "%s: series name too long", device->name);
            const int rc = job->to_file
                               ? vqxdb_data_append(db, table, values[k].info, record, false)
                               : vqxs_device_data_write(db, table, values[k].info, record);
            if (rc != 0) return rc;
        }
        if (s.time > newest) newest = s.time;
    }
    *time = newest;
    return 0;
}

// The whole memory as the driver has copied it (request `read`), released after use.
class zt820dev_memory {
  public:
    zt820dev_memory(vqxs_device_t *device, const vqxs_device_request_t &base,
                    const zt820dev_model_t &m)
        : device_(device), base_(base), model_(m) {}
    ~zt820dev_memory() {
        int32_t release = 1;
        zt820dev_call(device_, base_, model_.free(&release, &log_));
    }
    zt820dev_memory(const zt820dev_memory &) = delete;
    zt820dev_memory &operator=(const zt820dev_memory &) = delete;
    int read() { return zt820dev_call(device_, base_, model_.read(&log_)); }
    const zt820_log_t &log() const { return log_; }

  private:
    vqxs_device_t *device_;
    vqxs_device_request_t base_;
    const zt820dev_model_t &model_;
    zt820_log_t log_{};
};

// Automatic reading: once the driver has the whole memory, the samples newer than those
// stored go into the data cache.
int zt820dev_auto_read(vqxs_device_t *device, const vqxs_device_request_t &base,
                       const zt820dev_model_t &m, const zt820_data_t &d) {
    if (d.auto_read == 0 || d.log_count < 0 || d.log_last == -1) return 0;
    zt820dev_private_t *p = zt820dev(device);
    vqxs_device_lock(device);
    if (!p->memory_time_known) {
        p->memory_time = device->last_log_time;
        p->memory_time_known = true;
    }
    uint32_t after = p->memory_time;
    vqxs_device_unlock(device);
    if (uint32_t(d.log_last) <= after) return 0;
    zt820dev_memory memory(device, base, m);
    int rc = memory.read();
    if (rc != 0) return rc;
    zt820dev_log_job job{&memory.log(), after, (d.co2_mode & zt820dev_hundredths) != 0, false};
    uint32_t newest = after;
    rc = vqxs_device_write_log_data(device, zt820dev_log_writer, &job, &newest, true, nullptr);
    if (rc != 0) return rc;
    vqxs_device_lock(device);
    p->memory_time = newest;
    vqxs_device_unlock(device);
    vqxs_log(SYS_LOG_INFO, "device (%s): logging memory read up to %lu", device->name,
             static_cast<unsigned long>(newest));
    return 0;
}

// ---- poll ----

int zt820dev_set_clock(vqxs_device_t *device, uint32_t now, void *user) {
    const auto *base = static_cast<const vqxs_device_request_t *>(user);
    zt820_time_t t{int32_t(now), sys_timezone_offset()};
    return vqxs_device_call_on<zt820_set_clock_request>(device, *base, &t);
}

template <const zt820dev_model_t &M>
int zt820dev_poll(vqxs_device_t *device, vqxs_device_poll_t *poll, bool *read) {
    poll->interval_ms = device->poll_period != 0 ? device->poll_period : zt820dev_poll_ms;
    zt820_time_t keep{-1, 0}; // the clock is the class's to set
    zt820_poll_t answer{};
    int rc = zt820dev_call(device, poll->request, M.poll(&keep, &answer));
    if (rc != 0) return ztmod_class_poll_lost(device, rc);
    zt820_data_t d{};
    zt820dev_fill(&d, answer);
    if (M.zt824) d.co2_mode = 0; // the ZT824 has no CO2 mode
    d.clock_sync = ztmod_class_auto_sync_clock(device) ? 1 : 0;
    d.auto_read = zt820dev_has_log(M, d) && vqxs_device_get_auto_log_read(device) ? 1 : 0;
    vqxs_device_lock(device);
    device->serial = d.serial;
    vqxs_device_unlock(device);
    bool set = false;
    rc = ztmod_class_clock_check(device, d.clock, ZTMOD_CLASS_CLOCK_DIFF, zt820dev_set_clock,
                                 &poll->request, &set);
    if (rc == 0) rc = zt820dev_auto_read(device, poll->request, M, d);
    if (rc != 0) return ztmod_class_poll_lost(device, rc);
    ztmod_value_t values[2];
    zt820dev_co2_value(d.co2, !M.zt824 && (d.co2_mode & zt820dev_hundredths) != 0, &values[0]);
    zt820dev_t_value(d.temperature, (d.status_bits & zt820dev_temperature_error) == 0,
                     &values[1]);
    return ztmod_class_poll_done(device, d, values, 2, read);
}

// ---- device functions ----

int zt820dev_get_settings(vqxs_device_t *device, zt820_settings_t &out,
                          vqxs_device_request_t *request) {
    zt820_config_t c{};
    const int rc = vqxs_device_call_on<zt820_get_config_request>(device, *request, &c);
    if (rc != 0) return rc;
    const uint16_t *w = c.words;
    out = {uint16_t(w[0] & 0xFF), w[1],          w[2],          w[3],          w[4],
           int16_t(w[5]),         int16_t(w[6]), int16_t(w[7]), int16_t(w[8]), int16_t(w[9])};
    return 0;
}

int zt820dev_set_settings(vqxs_device_t *device, const zt820_settings_t &in,
                          vqxs_device_request_t *request) {
    const uint8_t period = uint8_t(in.log_period & 0xFF);
    const uint8_t logging = uint8_t(in.log_period >> 8);
    const unsigned samples = in.options & 0xFFu;
    if (period == 0) return ztmod_class_refuse(device, "settings with a logging period of 0");
    if (samples < 1 || samples > 16)
        return ztmod_class_refuse(device, "settings with an averaged sample count outside 1..16");
    if (logging != 0 && logging != zt820dev_logging_on)
        return ztmod_class_refuse(device, "settings with an unknown logging switch");
    zt820_config_t c{};
    c.words[0] = uint16_t(period | (logging != 0 ? 0x100u : 0u));
    c.words[1] = in.options;
    c.words[2] = in.alarm_config;
    c.words[3] = in.meter_flags;
    c.words[4] = in.word4;
    c.words[5] = uint16_t(in.alarm1_low);
    c.words[6] = uint16_t(in.alarm1_high);
    c.words[7] = uint16_t(in.alarm2_low);
    c.words[8] = uint16_t(in.alarm2_high);
    c.words[9] = uint16_t(in.utc_offset);
    return vqxs_device_call_on<zt820_set_config_request>(device, *request, &c);
}

int zt820dev_clock(vqxs_device_t *device, const zt820_clock_t &in,
                   vqxs_device_request_t *request) {
    zt820_time_t t{int32_t(in.time), sys_timezone_offset()};
    return vqxs_device_call_on<zt820_set_clock_request>(device, *request, &t);
}

int zt820dev_factory_cal(vqxs_device_t *device, vqxs_device_request_t *request) {
    return vqxs_device_call_on<zt820_set_bit_request>(device, *request);
}

template <const zt820dev_model_t &M>
int zt820dev_erase(vqxs_device_t *device, vqxs_device_request_t *request) {
    return zt820dev_call(device, *request, M.erase());
}

// The memory as the image of a database file (empty when the memory holds no sample).
template <const zt820dev_model_t &M>
int zt820dev_memory_image(vqxs_device_t *device, receiver_image_t &out,
                          vqxs_device_request_t *request) {
    zt820dev_memory memory(device, *request, M);
    int rc = memory.read();
    if (rc != 0 || memory.log().count == 0) return rc;
    const zt820_data_t d = ztmod_class_data<zt820_data_t>(device);
    zt820dev_log_job job{&memory.log(), 0, !M.zt824 && (d.co2_mode & zt820dev_hundredths) != 0,
                         true};
    return log_image_make_with(device, M.zt824 ? "zt824" : "zt820", zt820dev_log_writer, &job,
                               &out.bytes);
}

using zt820dev_settings_rec = vqxs_record<zt820_settings_t, vqxc_zt820_settings_serialize>;
using zt820dev_clock_rec = vqxs_record<zt820_clock_t, vqxc_zt820_clock_serialize>;
using zt820dev_image_rec = vqxs_record<receiver_image_t, vqxc_receiver_image_serialize>;

#define ZT820DEV_COMMON_FUNCTIONS                                                                 \
    vqxs_device_function<vqxs_no_record, zt820dev_settings_rec, zt820dev_get_settings>(          \
        VQXC_ZT820_FUNC_GET_SETTINGS, VQXS_RIGHT_READ, "Odczyt ustawień", 1),                    \
        vqxs_device_function<zt820dev_settings_rec, vqxs_no_record, zt820dev_set_settings>(      \
            VQXC_ZT820_FUNC_SET_SETTINGS, VQXS_RIGHT_CONFIGURE, "Zapis ustawień"),               \
        vqxs_device_function<zt820dev_clock_rec, vqxs_no_record, zt820dev_clock>(                \
            VQXC_ZT820_FUNC_CLOCK, VQXS_RIGHT_CONFIGURE, "Ustawianie czasu")

const vqxs_device_command_entry_t zt820dev_functions[] = {
    ZT820DEV_COMMON_FUNCTIONS,
    vqxs_device_function<vqxs_no_record, vqxs_no_record, zt820dev_factory_cal>(
        VQXC_ZT820_FUNC_FACTORY_CAL, VQXS_RIGHT_CONFIGURE, "Kasowanie danych kalibracyjnych"),
    vqxs_device_function<vqxs_no_record, vqxs_no_record, zt820dev_erase<zt820dev_zt820>>(
        VQXC_ZT820_FUNC_ERASE, VQXS_RIGHT_CONFIGURE, "Kasowanie pamięci rejestracji"),
    vqxs_device_function<vqxs_no_record, zt820dev_image_rec, zt820dev_memory_image<zt820dev_zt820>>(
        VQXC_ZT820_FUNC_MEMORY, VQXS_RIGHT_READ, "Odczyt pamięci rejestracji", 1),
    {-1, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

const vqxs_device_command_entry_t zt824dev_functions[] = {
    ZT820DEV_COMMON_FUNCTIONS,
    vqxs_device_function<vqxs_no_record, vqxs_no_record, zt820dev_erase<zt820dev_zt824>>(
        VQXC_ZT824_FUNC_ERASE, VQXS_RIGHT_CONFIGURE, "Kasowanie pamięci rejestracji"),
    vqxs_device_function<vqxs_no_record, zt820dev_image_rec, zt820dev_memory_image<zt820dev_zt824>>(
        VQXC_ZT824_FUNC_MEMORY, VQXS_RIGHT_READ, "Odczyt pamięci rejestracji", 1),
    {-1, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

const vqxs_device_class_ops_t zt820_device_class = ztmod_class_row(
    "ZT820", &dev_zt820_driver, sizeof(zt820dev_private_t), VQXC_ZT820_RECORD_SIZE,
    vqxc_zt820_data_serialize, zt820dev_config, zt820dev_poll<zt820dev_zt820>, zt820dev_functions);
const vqxs_device_class_ops_t zt824_device_class = ztmod_class_row(
    "ZT824", &dev_zt824_driver, sizeof(zt820dev_private_t), VQXC_ZT820_RECORD_SIZE,
    vqxc_zt824_data_serialize, zt820dev_config, zt820dev_poll<zt820dev_zt824>, zt824dev_functions);

} // namespace

int zt820_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_device_class_query(&zt820_device_class, device, code, arg);
}

int zt824_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_device_class_query(&zt824_device_class, device, code, arg);
}
