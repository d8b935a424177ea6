// The K480 sensor family's device class.
#include "devices/k480.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/config.h"
#include "base/status.h"
#include "base/vqxs.h"
#include "common/byteorder.h"
#include "common/cfg.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/units.h"
#include "db/buffered.h"
#include "db/infostr.h"
#include "db/vqxdb.h"
#include "devices/device_class.h"
#include "devices/device_services.h"
#include "devices/device_status.h"
#include "k480/k480_driver.h"
#include "records/device_records.h"
#include "records/k480_record.h"

namespace {

// A K480 sensor sends its frames by itself (about once a second) and the simulator takes a
// second per reading, so the read paces the polls: the next one follows at once. After a
// failure the next poll waits this long.
constexpr uint32_t k480dev_retry_ms = 1000;
constexpr int k480dev_channels = 8;

// The pressure compensation of the air-speed transmitters (kinds 15 and 28), from the device's
// keys: "compensation" (on), "calibration_var_enable" (1: the current pressure from the
// variable "calibration_var"), "default_pressure" and "calibration_pressure" (tenths of hPa,
// 10132), "settings_done" (the settings were stored by the client).
constexpr int32_t k480dev_standard_pressure = 10132;
struct k480dev_compensation_t {
    uint8_t on;
    uint8_t from_variable;
    uint8_t settings_done;
    int32_t default_pressure;
    int32_t calibration_pressure;
    char variable[256];
};

// The class's private record (zeroed by the framework; plain data only).
struct k480dev_private_t {
    k480_data_t reading;            // the last good reading
    k480_description_t description; // its description
    uint8_t valid;                  // the last poll gave a reading
    uint8_t timeouts_changed;       // the timeouts are still to be handed to the driver
    uint32_t char_timeout;          // ms
    uint32_t packet_timeout;        // ms
    k480dev_compensation_t compensation; // the ZT702's and ZT704's pressure compensation
    uint8_t derived[3]; // the ZT652's and ZT652A's dew point, mixing ratio, enthalpy published
};

k480dev_private_t *k480dev_private(vqxs_device_t *device) {
    return static_cast<k480dev_private_t *>(device->private_data);
}

class k480dev_lock {
  public:
    explicit k480dev_lock(vqxs_device_t *device) : device_(device) { vqxs_device_lock(device_); }
    ~k480dev_lock() { vqxs_device_unlock(device_); }
    k480dev_lock(const k480dev_lock &) = delete;
    k480dev_lock &operator=(const k480dev_lock &) = delete;

  private:
    vqxs_device_t *device_;
};

// Per quantity of the reading description: the variable name, its description and the
// database's quantity code.
struct k480dev_quantity_row {
    const char *name;
    const char *description;
    uint16_t db_quantity;
};

const k480dev_quantity_row k480dev_quantities[] = {
    {"X", "Wartość", 0},                    // 0: not a quantity
    {"U", "Napięcie", 24},                  // K480_Q_VOLTAGE
    {"I", "Prąd", 25},                      // K480_Q_CURRENT
    {"D", "Odległość", 16},                 // K480_Q_DISTANCE
    {"T", "Temperatura", 6},                // K480_Q_TEMPERATURE
    {"T1", "Temperatura sucha", 6},         // K480_Q_DRY_BULB
    {"T2", "Temperatura mokra", 6},         // K480_Q_WET_BULB
    {"RH", "Wilgotność", 5},                // K480_Q_HUMIDITY
    {"P", "Ciśnienie", 7},                  // K480_Q_PRESSURE
    {"DIR", "Kierunek wiatru", 9},          // K480_Q_DIRECTION
    {"V", "Prędkość wiatru", 8},            // K480_Q_SPEED
    {"WAT", "Woda", 32},                    // K480_Q_WATER
    {"RES", "Rezystancja", 0},              // K480_Q_RESISTANCE
    {"EC", "Przewodność", 31},              // K480_Q_CONDUCTANCE
    {"E", "Przenikalność", 0},              // K480_Q_PERMITTIVITY
    {"CO2", "Stężenie CO2", 13},            // K480_Q_CO2
    {"O2", "Stężenie O2", 14},              // K480_Q_O2
    {"S", "Promieniowanie", 10},            // K480_Q_RADIATION
    {"S", "Stężenie", 0},                   // K480_Q_CONCENTRATION
    {"PM2.5", "Pył PM2.5", 0},              // K480_Q_PM25
    {"PM10", "Pył PM10", 0},                // K480_Q_PM10
    {"PIR", "Ruch", 0},                     // K480_Q_MOTION
    {"P cal", "Ciśnienie kalibracyjne", 7}, // K480_Q_CAL_PRESSURE
    {"P diff", "Różnica ciśnień", 7},       // K480_Q_DIFF_PRESSURE
    {"R", "Moc dawki", 15},                 // K480_Q_DOSE
};

static_assert(sizeof k480dev_quantities / sizeof k480dev_quantities[0] == K480_Q_DOSE + 1,
              "one row per quantity code of the reading description");

const k480dev_quantity_row &k480dev_quantity(uint16_t quantity) {
    unsigned q = quantity & 0xFFu;
    if (q >= sizeof k480dev_quantities / sizeof k480dev_quantities[0]) q = 0;
    return k480dev_quantities[q];
}

// A channel's value is a reading when it is valid and has decimals.
bool k480dev_channel_valid(const k480_channel_t &channel) {
    return channel.state == K480_STATE_VALID && channel.decimals != K480_NO_DECIMALS;
}

// Names, infos and quantities of every channel of a description; a name met before gets
// "_2", "_3" ...
struct k480dev_vars {
    char name[k480dev_channels][24];
    char info[k480dev_channels][96];
    uint16_t quantity[k480dev_channels];
};

void k480dev_name_channels(const k480_description_t &desc, k480dev_vars *out) {
    for (int i = 0; i < desc.count && i < k480dev_channels; ++i) {
        char base[12];
        k480_device_channel_var(&desc.channels[i], base, sizeof base, out->info[i],
                                sizeof out->info[i], &out->quantity[i]);
        int copies = 1;
        for (int j = 0; j < i; ++j)
            if (std::strncmp(out->name[j], base, std::strlen(base)) == 0 &&
                (out->name[j][std::strlen(base)] == '\0' || out->name[j][std::strlen(base)] == '_'))
                ++copies;
        if (copies == 1)
            std::snprintf(out->name[i], sizeof out->name[i], "%s", base);
        else
            std::snprintf(out->name[i], sizeof out->name[i], "%s_%d", base, copies);
    }
}

// The value cell of a channel: the fixed-point value as a signed 32-bit number, or the
// invalid marker.
void k480dev_cell(const k480_channel_t &channel, bool valid, uint8_t *cell) {
    std::memset(cell, 0, 5);
    vqx::put_le32(cell, valid ? uint32_t(channel.value) : 0x80000000u);
}

// The type keyword the simulator knows for a family keyword (its table spells the "_K480"
// models with a hyphen).
std::string k480dev_sim_keyword(const char *type) {
    std::string keyword = type != nullptr ? type : "";
    if (k480_sim_model_kind(keyword.c_str()) != 0) return keyword;
    std::string hyphen = keyword;
    for (char &c : hyphen)
        if (c == '_') c = '-';
    return k480_sim_model_kind(hyphen.c_str()) != 0 ? hyphen : keyword;
}

uint32_t k480dev_timeout(const cfg_node_t *tree, const char *section, const char *key,
                         uint32_t fallback, const char *device) {
    int value = cfg_get_int_at(tree, section, key, int(fallback));
    if (value < int(K480_SETUP_TIMEOUT_MIN) || uint32_t(value) > K480_SETUP_TIMEOUT_MAX) {
        vqxs_log(SYS_LOG_WARNING, "K480 (%s): invalid %s %d ms, using %u ms", device, key, value,
                 fallback);
        return fallback;
    }
    return uint32_t(value);
}

// The reading as a client decodes it from the record: its kind's fields, zero elsewhere.
void k480dev_normalise(k480_data_t *reading) {
    pbuf_t pb;
    pbuf_init(&pb);
    k480_data_t clean;
    if (vqxs_k480_data_serialize(&pb, PBUF_MODE_ENCODE, reading, VQXS_K480_RECORD_VERSION,
                                 nullptr) == 0) {
        pbuf_rewind(&pb);
        if (vqxs_k480_data_serialize(&pb, PBUF_MODE_DECODE, &clean, VQXS_K480_RECORD_VERSION,
                                     nullptr) == 0)
            *reading = clean;
    }
    pbuf_free(&pb);
}

// The compensation keys of the device's section (the configuration lock held by the caller).
void k480dev_read_compensation(const cfg_node_t *tree, const char *section,
                               k480dev_compensation_t *c) {
    *c = {};
    c->on = cfg_get_int_at(tree, section, "compensation", 0) != 0 ? 1 : 0;
    c->from_variable = cfg_get_int_at(tree, section, "calibration_var_enable", 1) != 0 ? 1 : 0;
    c->settings_done = cfg_get_int_at(tree, section, "settings_done", 0) != 0 ? 1 : 0;
    c->default_pressure =
        cfg_get_int_at(tree, section, "default_pressure", k480dev_standard_pressure);
    c->calibration_pressure =
        cfg_get_int_at(tree, section, "calibration_pressure", k480dev_standard_pressure);
    const char *name = cfg_get_value_at(tree, section, "calibration_var");
    std::snprintf(c->variable, sizeof c->variable, "%s", name != nullptr ? name : "");
}

// ---- the ZT652's derived quantities ----

// The keys that switch the dew point, the mixing ratio and the enthalpy on, in that order.
const char *const k480dev_derived_keys[3] = {"log_dew_point", "log_mixing_ratio", "log_enthalpy"};
constexpr int k480dev_derived_count = 3;

bool k480dev_has_derived(const char *type) {
    return type != nullptr && (std::strcmp(type, "ZT652") == 0 || std::strcmp(type, "ZT652A") == 0);
}

void k480dev_read_derived(const cfg_node_t *tree, const char *section, uint8_t flags[3]) {
    for (int i = 0; i < k480dev_derived_count; ++i)
        flags[i] = cfg_get_int_at(tree, section, k480dev_derived_keys[i], 0) != 0 ? 1 : 0;
}

// A derived value as a variable and a data series: name, description, info, quantity, cell.
struct k480dev_derived_t {
    const char *name;
    const char *description;
    char info[96];
    uint16_t quantity;
    bool valid;
    uint8_t cell[5];
};

// A channel's value in tenths (false unless it is a valid reading).
bool k480dev_tenths(const k480_channel_t &c, int *out) {
    if (c.state != K480_STATE_VALID || c.decimals == K480_NO_DECIMALS || c.decimals > 6) return false;
    double v = double(c.value);
    for (int d = c.decimals; d > 1; --d) v /= 10.0;
    for (int d = c.decimals; d < 1; ++d) v *= 10.0;
    *out = int(std::lround(v));
    return true;
}

// The switched-on derived quantities of a reading's temperature and humidity (humidity_derived_
// values): dew point "DP" (tenths of a degree), mixing ratio "MR" (hundredths of g/kg) and
// enthalpy "H" (tenths of kJ/kg); not valid when the reading lacks either. Their count.
int k480dev_derived_values(const k480_description_t &desc, const uint8_t flags[3],
                           k480dev_derived_t out[3]) {
    int t = 0, rh = 0;
    bool have_t = false, have_rh = false;
    for (int i = 0; i < desc.count && i < k480dev_channels; ++i) {
        const k480_channel_t &c = desc.channels[i];
        if ((c.quantity & 0xFF) == K480_Q_TEMPERATURE && !have_t) have_t = k480dev_tenths(c, &t);
        if ((c.quantity & 0xFF) == K480_Q_HUMIDITY && !have_rh) have_rh = k480dev_tenths(c, &rh);
    }
    int dew = 0;
    double mixing = 0, enthalpy = 0;
    const bool valid = have_t && have_rh;
    if (valid) humidity_derived_values(t, rh, &dew, &mixing, &enthalpy);
    const struct {
        const char *name, *description;
        int32_t value;
        uint8_t decimals, unit, quantity;
    } rows[3] = {
        {"DP", "Temperatura punktu rosy", dew, 1, K480_U_CELSIUS, K480_Q_TEMPERATURE},
        {"MR", "Masa wilgoci", int32_t(std::lround(mixing * 100)), 2, K480_U_NONE, 0},
        {"H", "Entalpia", int32_t(std::lround(enthalpy * 10)), 1, K480_U_NONE, 0},
    };
    int n = 0;
    for (int i = 0; i < k480dev_derived_count; ++i) {
        if (flags[i] == 0) continue;
        k480dev_derived_t &d = out[n++];
        k480_channel_t channel{};
        channel.state = K480_STATE_VALID;
        channel.decimals = rows[i].decimals;
        channel.unit = rows[i].unit;
        channel.quantity = rows[i].quantity;
        char base[12];
        k480_device_channel_var(&channel, base, sizeof base, d.info, sizeof d.info, &d.quantity);
        d.name = rows[i].name;
        d.description = rows[i].description;
        d.valid = valid;
        std::memset(d.cell, 0, sizeof d.cell);
        vqx::put_le32(d.cell, valid ? uint32_t(rows[i].value) : 0x80000000u);
    }
    return n;
}

// The current pressure in tenths of hPa from the variable: false when it is missing, not
// valid, not finite, or its value x 10 does not fit 32 bits (never a wrapped value).
bool k480dev_variable_pressure(const char *name, int32_t *out) {
    vqxs_device_var_reading_t r{};
    if (name[0] == '\0' || vqxs_device_read_var(name, &r) != 0 || !r.valid) return false;
    vqxdb_info_t info{};
    double value = 0;
    if (vqxdb_info_parse(&info, r.info) != 0 || !vqxdb_value_to_double(r.value, &info, &value, false))
        return false;
    const double tenths = std::round(value * 10.0);
    if (!std::isfinite(tenths) || tenths < double(INT32_MIN) || tenths > double(INT32_MAX))
        return false;
    *out = int32_t(tenths);
    return true;
}

// The compensation of a kind-15 or kind-28 reading: its trailing block filled, and its speed
// multiplied by the square root of calibration / current pressure (truncated) when both are
// known and the settings were stored; else the speed error set.
void k480dev_compensate(const k480dev_compensation_t &c, k480_data_t *reading) {
    if (reading->kind != 15 && reading->kind != 28) return;
    const bool k15 = reading->kind == 15;
    k480_trailer_t &t = k15 ? reading->k15.trailer : reading->k28.trailer;
    uint8_t &speed_error = k15 ? reading->k15.d : reading->k28.d;
    uint16_t &speed = k15 ? reading->k15.value2 : reading->k28.value2;
    t = {};
    t.state = c.on;
    if (!c.on) return;
    t.byte2 = c.from_variable;
    int32_t current = 0;
    bool valid = true;
    if (c.from_variable && c.variable[0] != '\0')
        valid = k480dev_variable_pressure(c.variable, &current);
    else
        current = c.default_pressure;
    t.byte1 = valid ? 1 : 0;
    t.word2 = valid ? uint32_t(current) : 0;
    const int64_t calibration = k15 ? int64_t(c.calibration_pressure) : int64_t(reading->k28.value3);
    if (k15) t.word1 = uint32_t(c.calibration_pressure);
    if (!valid || current <= 0 || !c.settings_done || (!k15 && calibration <= 0)) {
        speed_error = 1;
        return;
    }
    const double factor = std::sqrt(double(calibration) / double(current));
    const double compensated = std::trunc(double(speed) * factor);
    if (!std::isfinite(compensated) || compensated < 0 || compensated > 65535) {
        speed_error = 1;
        return;
    }
    speed = uint16_t(compensated);
}

// ---- queries ----

int k480dev_config(vqxs_device_t *device, vqxs_device_config_t *config) {
    k480dev_private_t *p = k480dev_private(device);
    device->data_version = VQXS_K480_RECORD_VERSION;
    uint32_t char_timeout = k480dev_timeout(config->tree, config->section, "char_timeout",
                                            K480_CHAR_TIMEOUT_MS, device->name);
    uint32_t packet_timeout = k480dev_timeout(config->tree, config->section, "packet_timeout",
                                              K480_PACKET_TIMEOUT_MS, device->name);
    k480dev_compensation_t compensation;
    k480dev_read_compensation(config->tree, config->section, &compensation);
    uint8_t derived[3] = {};
    if (k480dev_has_derived(config->type != nullptr ? config->type : device->type))
        k480dev_read_derived(config->tree, config->section, derived);
    {
        k480dev_lock lock(device);
        p->char_timeout = char_timeout;
        p->packet_timeout = packet_timeout;
        p->timeouts_changed = 0;
        p->compensation = compensation;
        std::memcpy(p->derived, derived, sizeof derived);
    }
    // The driver learns the model it simulates on a "demo:" path from the open's parameter.
    std::string keyword =
        k480dev_sim_keyword(config->type != nullptr ? config->type : device->type);
    int rc = vqxs_device_open(device, keyword.c_str());
    if (rc != 0) return rc;
    auto *ctx = static_cast<k480_ctx_t *>(device->driver_ctx);
    if (ctx != nullptr) {
        ctx->char_timeout_ms = char_timeout;
        ctx->packet_timeout_ms = packet_timeout;
    }
    return 0;
}

struct k480dev_log_job {
    const k480_description_t *description;
    const k480dev_vars *vars;
    uint32_t time;
    const k480dev_derived_t *derived;
    int derived_count;
};

// Writes one measurement per channel at the job's time (the invalid marker for a channel
// without a reading) through the engine's measurement write, which also exports it, checks it
// against the logged-value alarms and keeps the archive time.
int k480dev_log_writer(vqxs_device_t *device, vqxdb_t *db, void *user, uint32_t *time) {
    auto *job = static_cast<k480dev_log_job *>(user);
    for (int i = 0; i < job->description->count && i < k480dev_channels; ++i) {
        const k480_channel_t &channel = job->description->channels[i];
        uint8_t record[VQXDB_DATA_RECORD_SIZE];
        vqx::put_le32(record, job->time);
        k480dev_cell(channel, k480dev_channel_valid(channel), record + 4);
        std::string table = std::string(device->db_name) + "/" + job->vars->name[i];
        int rc = vqxs_device_data_write(db, table.c_str(), job->vars->info[i], record);
        if (rc != 0) return rc;
    }
    for (int i = 0; i < job->derived_count; ++i) {
        const k480dev_derived_t &d = job->derived[i];
        uint8_t record[VQXDB_DATA_RECORD_SIZE];
        vqx::put_le32(record, job->time);
        std::memcpy(record + 4, d.cell, 5);
        std::string table = std::string(device->db_name) + "/" + d.name;
        int rc = vqxs_device_data_write(db, table.c_str(), d.info, record);
        if (rc != 0) return rc;
    }
    *time = job->time;
    return 0;
}

int k480dev_poll(vqxs_device_t *device, vqxs_device_poll_t *poll, bool *read) {
    k480dev_private_t *p = k480dev_private(device);
    poll->interval_ms = device->poll_period != 0 ? device->poll_period : k480dev_retry_ms;

    // New set-up values reach the driver here: this thread runs the device's driver requests.
    {
        k480dev_lock lock(device);
        auto *ctx = static_cast<k480_ctx_t *>(device->driver_ctx);
        if (p->timeouts_changed && ctx != nullptr) {
            ctx->char_timeout_ms = p->char_timeout;
            ctx->packet_timeout_ms = p->packet_timeout;
            p->timeouts_changed = 0;
        }
    }

    k480_data_t reading{};
    vqxs_device_request_t request = poll->request;
    vqxs_device_request_set(&request, dev_request_make<k480_read_request>(&reading));
    int rc = vqxs_device_call(device, &request);
    if (rc == 0 && reading.kind <= K480_KIND_UNKNOWN)
        rc = vqxs_error_set(SYS_LOG_NOTICE, VQXS_E_DEVICE_DATA, "K480 (%s): answer not recognised",
                            device->name);
    if (rc != 0) {
        {
            k480dev_lock lock(device);
            p->valid = 0;
        }
        if (rc == VQXS_E_LOCKED) return rc; // the group closes: no status change
        return vqxs_device_comm_error(device, rc);
    }

    // Bytes of the record that the reading's kind does not use keep whatever the driver's
    // working copy held; the record clients decode has them zeroed. Passing the reading
    // through the codec makes the two records equal byte for byte.
    k480dev_normalise(&reading);
    k480dev_compensation_t compensation;
    {
        k480dev_lock lock(device);
        compensation = p->compensation;
    }
    k480dev_compensate(compensation, &reading);

    k480_description_t description{};
    k480_describe(&description, &reading, false);
    {
        k480dev_lock lock(device);
        p->reading = reading;
        p->description = description;
        p->valid = 1;
        device->serial = reading.serial;
    }
    if (device->poll_period == 0) poll->interval_ms = 0;
    vqxs_device_set_comm_time(device, 0, false);
    // The reading is the one a due server-side log writes (k480dev_log).
    *read = true;
    return vqxs_device_set_status(device, VQXS_DEVICE_STATUS_OK, &reading);
}

// One due log: the channels of the last reading's description at the log's time.
int k480dev_log(vqxs_device_t *device, uint32_t time) {
    k480_description_t description;
    uint8_t flags[3];
    {
        k480dev_lock lock(device);
        description = k480dev_private(device)->description;
        std::memcpy(flags, k480dev_private(device)->derived, sizeof flags);
    }
    if (description.count == 0) return 0;
    k480dev_vars vars{};
    k480dev_name_channels(description, &vars);
    k480dev_derived_t derived[3];
    const int derived_count = k480dev_derived_values(description, flags, derived);
    k480dev_log_job job{&description, &vars, time, derived, derived_count};
    uint32_t t = job.time;
    return vqxs_device_write_log_data(device, k480dev_log_writer, &job, &t, true, nullptr);
}

int k480dev_publish_vars(vqxs_device_t *device, vqxs_vars_t *vars) {
    k480dev_private_t *p = k480dev_private(device);
    k480_description_t description;
    bool valid;
    uint8_t flags[3];
    {
        k480dev_lock lock(device);
        description = p->description;
        valid = p->valid != 0 && device->status == VQXS_DEVICE_STATUS_OK;
        std::memcpy(flags, p->derived, sizeof flags);
    }
    if (description.count == 0) return 0; // nothing read yet
    k480dev_vars names{};
    k480dev_name_channels(description, &names);
    for (int i = 0; i < description.count && i < k480dev_channels; ++i) {
        const k480_channel_t &channel = description.channels[i];
        bool good = valid && k480dev_channel_valid(channel);
        uint8_t cell[5];
        k480dev_cell(channel, good, cell);
        int rc = vqxs_device_add_var(device, vars, vqxs_device_var(device, i), good, cell,
                                     names.name[i], k480dev_quantity(channel.quantity).description,
                                     VQXS_DEVICE_VAR_GROUP_DEFAULT, VQXS_DEVICE_VAR_POSITION_NONE,
                                     VQXS_VAR_GROUP_MEASUREMENTS, names.info[i]);
        if (rc != 0) return rc;
    }
    k480dev_derived_t derived[3];
    const int count = k480dev_derived_values(description, flags, derived);
    for (int i = 0; i < count; ++i) {
        const k480dev_derived_t &d = derived[i];
        const bool good = valid && d.valid;
        uint8_t cell[5];
        std::memcpy(cell, d.cell, sizeof cell);
        if (!good) vqx::put_le32(cell, 0x80000000u);
        int rc = vqxs_device_add_var(device, vars, vqxs_device_var(device, k480dev_channels + i),
                                     good, cell, d.name, d.description,
                                     VQXS_DEVICE_VAR_GROUP_DEFAULT, VQXS_DEVICE_VAR_POSITION_NONE,
                                     VQXS_VAR_GROUP_COMPUTED, d.info);
        if (rc != 0) return rc;
    }
    return 0;
}

// ---- device functions ----

int k480_read_settings(vqxs_device_t *device, k480_setup_t &out) {
    k480dev_private_t *p = k480dev_private(device);
    k480dev_lock lock(device);
    out.char_timeout = p->char_timeout;
    out.packet_timeout = p->packet_timeout;
    return 0;
}

int k480_write_settings(vqxs_device_t *device, const k480_setup_t &in,
                        vqxs_device_request_t *request) {
    auto *event = static_cast<vqxs_device_user_event_t *>(request->param5);
    k480dev_private_t *p = k480dev_private(device);
    if (in.char_timeout < K480_SETUP_TIMEOUT_MIN || in.char_timeout > K480_SETUP_TIMEOUT_MAX ||
        in.packet_timeout < K480_SETUP_TIMEOUT_MIN || in.packet_timeout > K480_SETUP_TIMEOUT_MAX)
        return vqxs_error_set_sys(SYS_LOG_WARNING, VQXS_E_VQXC_DATA, SYS_ERROR_INVALID_PARAMETER,
                                  "K480 (%s): invalid set-up %u ms / %u ms", device->name,
                                  in.char_timeout, in.packet_timeout);
    if (device->config != nullptr) {
        cfg_node_t *tree = vqxs_config_lock(device->config);
        int rc = cfg_set_int_at(tree, device->section, "char_timeout", int(in.char_timeout));
        if (rc == 0)
            rc = cfg_set_int_at(tree, device->section, "packet_timeout", int(in.packet_timeout));
        vqxs_config_unlock(device->config);
        if (rc != 0)
            return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_CONFIG_INVALID, rc,
                                      "K480 (%s): cannot write the set-up", device->name);
    }
    {
        k480dev_lock lock(device);
        p->char_timeout = in.char_timeout;
        p->packet_timeout = in.packet_timeout;
        p->timeouts_changed = 1;
    }
    if (event != nullptr)
        vqxdb_text_list_printf(&event->list, "Timeout znaku: %u ms, timeout pakietu: %u ms",
                               in.char_timeout, in.packet_timeout);
    return 0;
}

// The logging settings (functions 102/103). The ZT633's client sends 1 in the record's second
// field whatever it read, as the validity of its {logging_on, valid} record: for the ZT633 that
// field is the validity (1, else the write is refused), only logging_on is taken and the
// configured period stays, so that a write never logs every second. The other models take
// the generic record as the framework's built-in functions do.
bool k480dev_is_zt633(const vqxs_device_t *device) {
    return device->type != nullptr && std::strcmp(device->type, "ZT633") == 0;
}

int k480dev_builtin(vqxs_device_t *device, int32_t code, vqxs_device_request_t *request) {
    for (const vqxs_device_command_entry_t *row = vqxs_device_builtin_commands; row->code != -1;
         ++row)
        if (row->code == code) return row->execute(device, request);
    return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "K480 (%s): no built-in function %d",
                          device->name, code);
}

int k480_read_logging(vqxs_device_t *device, vqxs_device_log_settings_t &out,
                      vqxs_device_request_t *request) {
    if (!k480dev_is_zt633(device)) return k480dev_builtin(device, VQXS_DEVICE_CMD_LOG_READ, request);
    k480dev_lock lock(device);
    out.log_run = device->log_run != 0;
    out.log_period = K480_ZT633_LOGGING_VALID;
    return 0;
}

int k480_write_logging(vqxs_device_t *device, const vqxs_device_log_settings_t &in,
                       vqxs_device_request_t *request) {
    if (!k480dev_is_zt633(device))
        return k480dev_builtin(device, VQXS_DEVICE_CMD_LOG_WRITE, request);
    if (in.log_period != K480_ZT633_LOGGING_VALID)
        return vqxs_error_set_sys(SYS_LOG_WARNING, VQXS_E_VQXC_DATA, SYS_ERROR_INVALID_PARAMETER,
                                  "ZT633 (%s): logging record not marked valid (%u)",
                                  device->name, in.log_period);
    {
        k480dev_lock lock(device);
        device->log_run = in.log_run ? 1 : 0; // the period stays as configured
    }
    return vqxs_device_write_log_config(device, request);
}

// ---- pressure compensation functions (ZT702, ZT704) ----

bool k480dev_is(const vqxs_device_t *device, const char *type) {
    return device->type != nullptr && std::strcmp(device->type, type) == 0;
}

// The keys stored in one configuration transaction: on a failure the keys written so far get
// their old values back, so a failed store leaves the old settings.
struct k480dev_key {
    const char *name;
    std::string value;
};
int k480dev_store(vqxs_device_t *device, const k480dev_key *keys, size_t count) {
    if (device->config == nullptr) {
        // A device without a configuration store (a test's): the keys go on a scratch tree
        // beside the present settings.
        k480dev_compensation_t present;
        {
            k480dev_lock lock(device);
            present = k480dev_private(device)->compensation;
        }
        cfg_node_t scratch;
        cfg_init(&scratch);
        const char *section = "device/0";
        int rc = cfg_set_int_at(&scratch, section, "compensation", present.on);
        if (rc == 0) rc = cfg_set_int_at(&scratch, section, "calibration_var_enable", present.from_variable);
        if (rc == 0) rc = cfg_set_int_at(&scratch, section, "settings_done", present.settings_done);
        if (rc == 0) rc = cfg_set_int_at(&scratch, section, "default_pressure", present.default_pressure);
        if (rc == 0)
            rc = cfg_set_int_at(&scratch, section, "calibration_pressure", present.calibration_pressure);
        if (rc == 0) rc = cfg_set_string_at(&scratch, section, "calibration_var", present.variable);
        for (size_t i = 0; rc == 0 && i < count; ++i)
            rc = cfg_set_string_at(&scratch, section, keys[i].name, keys[i].value.c_str());
        k480dev_compensation_t fresh;
        if (rc == 0) k480dev_read_compensation(&scratch, section, &fresh);
        cfg_destroy(&scratch);
        if (rc != 0)
            return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_CONFIG_INVALID, rc,
                                      "K480 (%s): cannot store the settings", device->name);
        k480dev_lock lock(device);
        k480dev_private(device)->compensation = fresh;
        return 0;
    }
    cfg_node_t *tree = vqxs_config_lock(device->config);
    std::vector<std::pair<std::string, bool>> old;
    int rc = 0;
    size_t done = 0;
    for (; done < count; ++done) {
        const char *was = cfg_get_value_at(tree, device->section, keys[done].name);
        old.emplace_back(was != nullptr ? was : "", was != nullptr);
        rc = cfg_set_string_at(tree, device->section, keys[done].name, keys[done].value.c_str());
        if (rc != 0) break;
    }
    if (rc != 0)
        for (size_t i = 0; i <= done && i < count; ++i) {
            if (old[i].second)
                cfg_set_string_at(tree, device->section, keys[i].name, old[i].first.c_str());
            else
                cfg_delete_value_at(tree, device->section, keys[i].name);
        }
    k480dev_compensation_t fresh;
    if (rc == 0) k480dev_read_compensation(tree, device->section, &fresh);
    vqxs_config_unlock(device->config);
    if (rc != 0)
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_CONFIG_INVALID, rc,
                                  "K480 (%s): cannot store the settings", device->name);
    k480dev_lock lock(device);
    k480dev_private(device)->compensation = fresh; // the next poll uses them
    return 0;
}

int k480dev_refuse(vqxs_device_t *device, const char *what) {
    return vqxs_error_set_sys(SYS_LOG_WARNING, VQXS_E_VQXC_DATA, SYS_ERROR_INVALID_PARAMETER,
                              "K480 (%s): %s refused", device->name, what);
}

int k480dev_pressure(vqxs_device_t *device, const int32_t &in, const char *model) {
    if (!k480dev_is(device, model)) return k480dev_refuse(device, "function of another model");
    if (in < K480_COMPENSATION_PRESSURE_MIN || in > K480_COMPENSATION_PRESSURE_MAX)
        return k480dev_refuse(device, "compensation pressure out of range");
    const k480dev_key keys[] = {{"default_pressure", std::to_string(in)}};
    return k480dev_store(device, keys, 1);
}
int k480_zt702_pressure(vqxs_device_t *device, const int32_t &in) {
    return k480dev_pressure(device, in, "ZT702");
}
int k480_zt704_pressure(vqxs_device_t *device, const int32_t &in) {
    return k480dev_pressure(device, in, "ZT704");
}

// The settings of 1005/1007: refused before anything is stored when the name does not end in
// its field or a pressure is not positive.
int k480dev_compensation(vqxs_device_t *device, const char *model, uint8_t use_variable,
                         const int32_t *calibration, int32_t current, const char (&name)[256]) {
    if (!k480dev_is(device, model)) return k480dev_refuse(device, "function of another model");
    if (std::memchr(name, 0, sizeof name) == nullptr)
        return k480dev_refuse(device, "variable name without its end");
    if (current <= 0 || (calibration != nullptr && *calibration <= 0))
        return k480dev_refuse(device, "pressure not positive");
    std::vector<k480dev_key> keys = {
        {"calibration_var", name},
        {"calibration_var_enable", use_variable != 0 ? "1" : "0"},
        {"default_pressure", std::to_string(current)},
    };
    if (calibration != nullptr) keys.push_back({"calibration_pressure", std::to_string(*calibration)});
    keys.push_back({"settings_done", "1"});
    return k480dev_store(device, keys.data(), keys.size());
}
int k480_zt702_compensation(vqxs_device_t *device, const zt702_compensation_t &in) {
    return k480dev_compensation(device, "ZT702", in.use_variable, &in.calibration_pressure,
                                in.current_pressure, in.variable);
}
int k480_zt704_compensation(vqxs_device_t *device, const zt704_compensation_t &in) {
    return k480dev_compensation(device, "ZT704", in.use_variable, nullptr, in.current_pressure,
                                in.variable);
}

// ---- the ZT652's logging settings (functions 1002, 1003) ----

int k480_zt652_read_logging(vqxs_device_t *device, zt652_settings_t &out) {
    if (!k480dev_has_derived(device->type))
        return k480dev_refuse(device, "function of another model");
    k480dev_lock lock(device);
    out.log.log_run = device->log_run != 0;
    out.log.log_period = device->log_period;
    const uint8_t *flags = k480dev_private(device)->derived;
    out.dew_point = flags[0];
    out.mixing_ratio = flags[1];
    out.enthalpy = flags[2];
    return 0;
}

// The three switches stored in one configuration transaction (a failed store leaves the old
// ones), then the generic settings as the built-in write stores them.
int k480_zt652_write_logging(vqxs_device_t *device, const zt652_settings_t &in,
                             vqxs_device_request_t *request) {
    if (!k480dev_has_derived(device->type))
        return k480dev_refuse(device, "function of another model");
    if (in.log.log_period < K480_LOG_PERIOD_MIN || in.log.log_period > K480_LOG_PERIOD_MAX)
        return k480dev_refuse(device, "logging period outside 10..60000 s");
    const uint8_t flags[3] = {in.dew_point, in.mixing_ratio, in.enthalpy};
    const k480dev_key keys[3] = {
        {k480dev_derived_keys[0], flags[0] != 0 ? "1" : "0"},
        {k480dev_derived_keys[1], flags[1] != 0 ? "1" : "0"},
        {k480dev_derived_keys[2], flags[2] != 0 ? "1" : "0"},
    };
    int rc = k480dev_store(device, keys, 3);
    if (rc != 0) return rc;
    {
        k480dev_lock lock(device);
        std::memcpy(k480dev_private(device)->derived, flags, sizeof flags);
        device->log_run = in.log.log_run ? 1 : 0;
        device->log_period = in.log.log_period;
    }
    return vqxs_device_write_log_config(device, request);
}

using k480dev_zt652_logging = vqxs_record<zt652_settings_t, zt652_settings_serialize>;
using k480dev_setup = vqxs_record<k480_setup_t, k480_setup_serialize>;
using k480dev_pressure_rec = vqxs_record<int32_t, k480_pressure_serialize>;
using k480dev_zt702_rec = vqxs_record<zt702_compensation_t, zt702_compensation_serialize>;
using k480dev_zt704_rec = vqxs_record<zt704_compensation_t, zt704_compensation_serialize>;
using k480dev_logging =
    vqxs_record<vqxs_device_log_settings_t, vqxs_device_log_settings_serialize>;

const vqxs_device_command_entry_t k480dev_functions[] = {
    vqxs_device_function<vqxs_no_record, k480dev_setup, k480_read_settings>(
        K480_FUNC_READ_SETUP, VQXS_RIGHT_CONFIGURE, "Odczyt ustawień", 1),
    vqxs_device_function<k480dev_setup, vqxs_no_record, k480_write_settings>(
        K480_FUNC_WRITE_SETUP, VQXS_RIGHT_CONFIGURE, "Zapis ustawień"),
    vqxs_device_function<k480dev_pressure_rec, vqxs_no_record, k480_zt702_pressure>(
        K480_FUNC_ZT702_PRESSURE, VQXS_RIGHT_CONFIGURE, "Zapis ustawień"),
    vqxs_device_function<k480dev_zt702_rec, vqxs_no_record, k480_zt702_compensation>(
        K480_FUNC_ZT702_COMPENSATION, VQXS_RIGHT_CONFIGURE, "Zapis ustawień"),
    vqxs_device_function<k480dev_pressure_rec, vqxs_no_record, k480_zt704_pressure>(
        K480_FUNC_ZT704_PRESSURE, VQXS_RIGHT_CONFIGURE, "Zapis ustawień"),
    vqxs_device_function<k480dev_zt704_rec, vqxs_no_record, k480_zt704_compensation>(
        K480_FUNC_ZT704_COMPENSATION, VQXS_RIGHT_CONFIGURE, "Zapis ustawień"),
    vqxs_device_function<vqxs_no_record, k480dev_zt652_logging, k480_zt652_read_logging>(
        K480_FUNC_ZT652_READ_LOGGING, VQXS_RIGHT_READ, "Odczyt ustawień rejestracji", 1),
    vqxs_device_function<k480dev_zt652_logging, vqxs_no_record, k480_zt652_write_logging>(
        K480_FUNC_ZT652_WRITE_LOGGING, VQXS_RIGHT_CONFIGURE, "Zapis ustawień rejestracji"),
    vqxs_device_function<vqxs_no_record, k480dev_logging, k480_read_logging>(
        VQXS_DEVICE_CMD_LOG_READ, VQXS_RIGHT_CONFIGURE, "Odczyt ustawień rejestracji", 1),
    vqxs_device_function<k480dev_logging, vqxs_no_record, k480_write_logging>(
        VQXS_DEVICE_CMD_LOG_WRITE, VQXS_RIGHT_CONFIGURE, "Zapis ustawień rejestracji"),
    {-1, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

} // namespace


bool k480_device_last_reading(vqxs_device_t *device, k480_data_t *out) {
    if (out == nullptr) return false;
    std::memset(out, 0, sizeof *out);
    if (device == nullptr || device->query != k480_device_query || device->private_data == nullptr)
        return false;
    k480dev_private_t *p = k480dev_private(device);
    k480dev_lock lock(device);
    if (!p->valid) return false;
    *out = p->reading;
    return true;
}

bool k480_device_is_family(const char *type) {
    const vqxc_device_model_t *row = vqxc_device_model_find(type);
    return row != nullptr && row->codec == vqxs_k480_data_serialize;
}

void k480_device_channel_var(const k480_channel_t *channel, char *name, size_t name_size,
                             char *info, size_t info_size, uint16_t *quantity) {
    const k480dev_quantity_row &row = k480dev_quantity(channel->quantity);
    unsigned number = channel->quantity >> 8;
    if (number != 0)
        std::snprintf(name, name_size, "%s%u", row.name, number);
    else
        std::snprintf(name, name_size, "%s", row.name);
    unsigned decimals = channel->decimals == K480_NO_DECIMALS ? 0 : channel->decimals;
    if (decimals > 6) decimals = 6;
    // The display mask: eight digits with the decimal point at its place.
    char mask[16] = "88888888";
    if (decimals > 0) {
        std::snprintf(mask, sizeof mask, "%.*s.%.*s", int(8 - decimals), "88888888", int(decimals),
                      "888888");
    }
    std::snprintf(info, info_size, "s9.%u|%s|%s|%u|4|80000001|7fffffff|80000000|80000000|7",
                  decimals, k480_unit_text(channel->unit), mask, unsigned(row.db_quantity));
    *quantity = row.db_quantity;
}

namespace {

const vqxs_device_class_ops_t k480_device_class = {
    .keyword = "K480",
    .match = k480_device_is_family,
    .driver = &dev_k480_driver,
    .private_size = sizeof(k480dev_private_t),
    .data_size = VQXS_K480_RECORD_SIZE,
    .data_serializer = vqxs_k480_data_serialize,
    .data_flat = true,
    .var_count = k480dev_channels + k480dev_derived_count,
    .configure = k480dev_config,
    .poll = k480dev_poll,
    .log = k480dev_log,
    .publish = k480dev_publish_vars,
    .functions = k480dev_functions,
};

} // namespace

int k480_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_device_class_query(&k480_device_class, device, code, arg);
}
