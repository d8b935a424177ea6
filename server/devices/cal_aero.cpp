// The air-flow calibration stand.
#include "devices/cal_aero.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <type_traits>

#include "base/config.h"
#include "base/status.h"
#include "common/cfg.h"
#include "common/sys/time.h"
#include "db/infostr.h"
#include "devices/device_class.h"
#include "devices/device_manager.h"
#include "devices/device_services.h"
#include "devices/device_status.h"
#include "devices/meter_class.h"
#include "flow/transmitter.h"
#include "flow/zt548ser.h"
#include "modbus_instruments/ode2.h"

namespace {

// Used when the device itself has no poll period; a non-zero device period wins in aero_poll.
constexpr uint32_t aero_poll_ms = 1000;
// Names longer than 255 characters are cut, because aero_copy_name keeps the last byte for the
// terminator.
constexpr size_t aero_name_size = 256;
// The library's invalid-data code: what the stand answers when the transmitter's reading or a
// recorded reference a command needs is not there (the other refusals are 0x30000002).
constexpr int aero_no_reading = 0x20000002;
// Every command needs the operate right (rights mask 2), as the inverter's do.
constexpr uint8_t aero_rights = 2;
// The orifice formula's own value of pi.
constexpr double aero_pi = 3.1415926;

// Set through cal_aero_set_finder and loaded by aero_find at a lookup; null means the device
// manager is asked. It is atomic because a poll may look a device up while another thread stores a
// new finder.
std::atomic<cal_aero_finder_t> g_aero_finder{nullptr};

// The transmitter's requests by its kind letter, each made by the driver's kind with its
// records (the ZT548SER numbers them apart from the ZT702SER and ZT704SER).
struct aero_tx_codes {
    // Copied into the record's kind at a poll; the record holds 0 when the transmitter is not
    // found or its type has no row.
    int16_t kind;
    const char *keyword;
    // These functions only make the request. Sending it is left to the caller, through
    // aero_request and vqxs_device_call.
    dev_driver_request_t (*mode)(const flow_mode_t *);
    dev_driver_request_t (*read_factor)(flow_cal_factor_t *);
    dev_driver_request_t (*write_factor)(const flow_cal_factor_t *, flow_write_status_t *);
    dev_driver_request_t (*write_table)(const flow_cal_table_t *, flow_write_status_t *);
};
// Builds a row for the two types that share the flow_tx request kinds and differ just in letter
// and keyword.
constexpr aero_tx_codes aero_tx_transmitter(int16_t kind, const char *keyword) {
    return {kind,
            keyword,
            dev_request_make<flow_tx_mode_request>,
            dev_request_make<flow_tx_cal_factor_request>,
            dev_request_make<flow_tx_write_factor_request>,
            dev_request_make<flow_tx_write_table_request>};
}
// A transmitter type is usable only with a row here. Without one the poll sets tx_error and the
// transmitter commands refuse with "no transmitter". The order of rows does not matter, since they
// are found by keyword.
const aero_tx_codes aero_tx_rows[] = {
    aero_tx_transmitter('F', "ZT702SER"),
    {'W', "ZT548SER", dev_request_make<zt548ser_mode_request>,
     dev_request_make<zt548ser_cal_factor_request>, dev_request_make<zt548ser_write_factor_request>,
     dev_request_make<zt548ser_write_table_request>},
    aero_tx_transmitter('d', "ZT704SER"),
};
// The three drivers' poll is one kind.
static_assert(std::is_same_v<flow_tx_poll_request, zt548ser_poll_request>);

// Exact, case-sensitive match on the device's type; null for a null or unknown type, which callers
// must test before they use the row.
const aero_tx_codes *aero_tx_row(const char *type) {
    if (type == nullptr) return nullptr;
    for (const aero_tx_codes &row : aero_tx_rows)
        if (std::strcmp(row.keyword, type) == 0) return &row;
    return nullptr;
}

// The pressure variables: Pitot tube, orifice, nozzle, static nozzle pressure.
enum { aero_var_pitot, aero_var_orifice, aero_var_nozzle, aero_var_static, aero_var_count };

// All state of one stand, shared by the poll and the commands under the device lock. Commands
// change the master fields below data and read measurements out of data, so they work with the
// values of the last poll. The poll alone refreshes data afterwards, which is why a command's
// effect shows in the record only after the next poll.
struct aero_private_t {
    cal_aero_data_t data; // the current-data record
    // Both device pointers stay null until a poll finds the devices by name; they are then kept
    // until aero_config clears the block.
    vqxs_device_t *tx_dev;
    vqxs_device_t *fan_dev;
    char tx_name[aero_name_size];
    char fan_name[aero_name_size];
    char var_name[aero_var_count][aero_name_size];
    uint32_t p_default;     // Pa
    int32_t k_default;      // x 100
    uint32_t flow4_default; // 0.01 m/s
    cal_aero_points_t points;   // the master lists; the record follows them at the next poll
    // Item 0 is reserved for the zero entry and flow entries begin at 1; cal_aero_fit depends on
    // this layout.
    cal_aero_entries_t entries;
    // Used by the one-point calibration only, and independent of the entries list.
    cal_aero_entry_t zero_ref, flow_ref;
    // From 1 to CAL_AERO_MODES; mode - 1 indexes the record's reference array, so 0 must never get
    // in here.
    uint8_t flow_mode;
    uint32_t mode_counter;
    // Indexed from 0, one below the flow mode. The zeros are kept in memory only, so a new
    // configuration loses them.
    cal_aero_var_t zero[3]; // saved zeros of the Pitot, orifice and nozzle pressures
    // The configuration holds these in thousandths. The first three shape the velocity of mode 3;
    // nozzle_p is a density that only the uncertainty in aero_add_point uses.
    double nozzle_c, nozzle_e, nozzle_b, nozzle_p;
};

aero_private_t *aero(vqxs_device_t *device) {
    return static_cast<aero_private_t *>(device->private_data);
}

// Holds the device lock for a scope, so that early returns and refusals release it too. The code
// copies what it needs and leaves the scope before calling another device, so the stand's lock is
// not held during such a call.
class aero_lock {
  public:
    explicit aero_lock(vqxs_device_t *device) : device_(device) { vqxs_device_lock(device_); }
    ~aero_lock() { vqxs_device_unlock(device_); }
    // A copy would unlock the same device a second time.
    aero_lock(const aero_lock &) = delete;
    aero_lock &operator=(const aero_lock &) = delete;

  private:
    vqxs_device_t *device_;
};

// An empty name means "not configured" and gives null. When a finder is installed its answer is
// final: a null from it is not followed by a search in the manager.
vqxs_device_t *aero_find(vqxs_device_t *device, const char *name) {
    if (name[0] == '\0') return nullptr;
    cal_aero_finder_t find = g_aero_finder.load();
    if (find != nullptr) return find(device, name);
    return vqxs_device_find_by_name(vqxs_device_get_manager(device), name);
}

// A request to another device: through that device's own queue, with the caller's node.
// A request of another device (the transmitter, the inverter) made on `base`: its code, records
// and their sizes those of the request made for that device's driver, never those of the
// command that asked.
vqxs_device_request_t aero_request(const vqxs_device_request_t &base,
                                   const dev_driver_request_t &made) {
    vqxs_device_request_t r = base;
    r.queue = nullptr;
    vqxs_device_request_set(&r, made);
    return r;
}

// The same with a request of kind K and its records.
template <class K, class... R>
vqxs_device_request_t aero_request_of(const vqxs_device_request_t &base, R... records) {
    // The records are handed over as pointers, at the call sites mostly to locals, so they must
    // stay alive until vqxs_device_call has returned.
    return aero_request(base, dev_request_make<K>(records...));
}

// ---- configuration ----

void aero_copy_name(char *out, const cfg_node_t *tree, const char *section, const char *key) {
    // A missing key becomes an empty name, which aero_find and aero_read_var both take as "nothing
    // to read".
    const char *v = cfg_get_value_at(tree, section, key);
    std::snprintf(out, aero_name_size, "%s", v != nullptr ? v : "");
}

// Resets the whole stand and loads its settings. Points, entries, references, saved zeros and the
// found devices are all dropped, so a device renamed in the configuration is looked up afresh by
// the next poll.
int aero_config(vqxs_device_t *device, vqxs_device_config_t *config) {
    aero_private_t *p = aero(device);
    if (p == nullptr) return VQXS_E_INTERNAL;
    device->data_version = VQXS_CAL_AERO_RECORD_VERSION;
    const cfg_node_t *tree = config->tree;
    const char *section = config->section;
    {
        aero_lock lock(device);
        // Clears first, since the fields set below are just those whose starting value is not
        // zero.
        std::memset(static_cast<void *>(p), 0, sizeof *p);
        aero_copy_name(p->tx_name, tree, section, "cal_aero_cal_dev");
        aero_copy_name(p->fan_name, tree, section, "cal_aero_fan_dev");
        aero_copy_name(p->var_name[aero_var_pitot], tree, section, "cal_aero_p_in");
        aero_copy_name(p->var_name[aero_var_orifice], tree, section, "cal_aero_p_out");
        aero_copy_name(p->var_name[aero_var_nozzle], tree, section, "cal_aero_p_nozzle");
        aero_copy_name(p->var_name[aero_var_static], tree, section, "cal_aero_p_static_nozzle");
        // In Pa: 101325 becomes 1013.25 hPa in aero_reference.
        p->p_default = uint32_t(cfg_get_int_at(tree, section, "cal_aero_p_default", 101325));
        // In hundredths: 1400 means a factor of 14.00.
        p->k_default = cfg_get_int_at(tree, section, "cal_aero_kfactor_default", 1400);
        // The manually entered velocity; the poll copies it unchanged into reference[3], the
        // reference of mode 4.
        p->flow4_default = uint32_t(cfg_get_int_at(tree, section, "cal_aero_flow4_default", 0));
        // Thousandths to plain numbers: the defaults 1000, 1000, 600 and 1200 give 1.0, 1.0, 0.6
        // and 1.2.
        p->nozzle_c = cfg_get_int_at(tree, section, "cal_aero_nozzle_c", 1000) / 1000.0;
        p->nozzle_e = cfg_get_int_at(tree, section, "cal_aero_nozzle_e", 1000) / 1000.0;
        p->nozzle_b = cfg_get_int_at(tree, section, "cal_aero_nozzle_b", 600) / 1000.0;
        p->nozzle_p = cfg_get_int_at(tree, section, "cal_aero_nozzle_p", 1200) / 1000.0;
        // Set in the master field and in the record alike, so the record shows a valid mode even
        // before the first poll.
        p->flow_mode = 1;
        p->mode_counter = 0;
        p->data.flow_mode = 1;
        // Both devices count as failed until a poll has read them.
        p->data.tx_error = 1;
        p->data.fan_error = 1;
    }
    vqxs_log(5, "create cal_aero: device aero: %s", p->tx_name);
    vqxs_log(5, "create cal_aero: device fan: %s", p->fan_name);
    return 0;
}

// ---- the poll ----

// The value of a variable block; false when the block holds none.
bool aero_value(const cal_aero_var_t &v, double *out) {
    // Three things can leave a block without a value: the valid flag, an info text that does not
    // parse, and a cell that fails the validity check. In the first two cases out is not touched.
    if (v.valid == 0) return false;
    vqxdb_info_t info;
    if (vqxdb_info_parse(&info, v.info) != 0) return false;
    // The library's cell is four value bytes followed by the attribute. The record keeps the two
    // apart, so they are joined again here; aero_read_var does the opposite split.
    uint8_t cell[5];
    std::memcpy(cell, v.value, 4);
    cell[4] = v.attribute;
    if (!vqxdb_value_is_valid(cell, &info)) return false;
    return vqxdb_value_to_double(cell, &info, out, false);
}

// Starts from an empty block, so an empty name or a failed read leaves valid at 0 and no value of
// an earlier poll stays behind.
void aero_read_var(const char *name, cal_aero_var_t *out) {
    *out = cal_aero_var_t{};
    if (name[0] == '\0') return;
    vqxs_device_var_reading_t reading{};
    if (vqxs_device_read_var(name, &reading) != 0) return;
    out->valid = reading.valid != 0 ? 1 : 0;
    std::memcpy(out->value, reading.value, 4);
    out->attribute = reading.value[4];
    // The record has room for four value bytes, so a larger reported size is cut to 4.
    out->size = uint8_t(reading.value_size > 4 ? 4 : reading.value_size);
    std::snprintf(out->info, sizeof out->info, "%s", reading.info);
}

// The pressure difference live minus zero (a zero without value counts 0); false without a
// live value.
bool aero_difference(const cal_aero_var_t &live, const cal_aero_var_t &zero, double *dp) {
    // A live 25 with a saved zero of 2 gives 23, and with no usable zero 25. A negative result is
    // still returned as true; callers reject it themselves.
    double value;
    if (!aero_value(live, &value)) return false;
    double z = 0;
    if (!aero_value(zero, &z)) z = 0;
    *dp = value - z;
    return true;
}

// A velocity in m/s as the record's 0.01 m/s; false when it is no finite number the field holds.
bool aero_store(double v, uint32_t *out) {
    // Rounds to the nearest hundredth: 1.234 m/s gives 123.4, then 123.9 with the half added, and
    // 123 is stored.
    double scaled = std::trunc(100 * v + 0.5);
    // Must come before the cast, because converting a NaN or an out-of-range double to uint32_t is
    // undefined behaviour.
    if (!std::isfinite(scaled) || scaled < 0 || scaled > 4294967295.0) return false;
    *out = uint32_t(scaled);
    return true;
}

// Density of humid air (kg/m3) at t °C, relative humidity rh % and p hPa.
bool aero_density(double t, double rh, double p, double *rho) {
    // Written as a negated "all in range", so a NaN in any input fails as well. The limits also
    // catch a wrong unit: 101325 Pa passed as hPa is refused.
    if (!(t >= -40 && t <= 85 && p >= 800 && p <= 1100 && rh >= 0 && rh <= 100)) return false;
    // Saturation vapour pressure; the last factor turns hPa into Pa, so 0 °C gives 611.2 Pa.
    double es = 6.112 * std::exp(17.67 * t / (t + 243.5)) * 100;
    // The sum below adds a dry-air part and a vapour part. At 20 °C, 50 % and 1013.25 hPa they are
    // about 1.191 and 0.009, together 1.20 kg/m3.
    double tk = t + 273.15;
    *rho = (100 * p - rh / 100 * es) * 353.18295 / (tk * 101325) + 2.165 * es / tk * rh / 100 / 1000;
    return std::isfinite(*rho) && *rho > 0;
}

// The nozzle's ratio term, used as a divisor: a ratio of 0.6 gives about 2.59. A ratio of 1 gives
// 0, a ratio of 0 infinity and one above 1 NaN, so the result must be checked before dividing by
// it.
double aero_nozzle_c(const aero_private_t &p) {
    return std::sqrt(1 / std::pow(p.nozzle_b, 4) - 1);
}

// The reference of mode 1, 2 or 3 from the work image; false when the computation fails.
bool aero_reference(int mode, const cal_aero_data_t &d, const aero_private_t &p, double t,
                    uint32_t *out) {
    // Measurements come from the image d and only the nozzle constants from p. The temperature t
    // is in °C, dp is live minus zero, and a negative dp fails in each mode, since its root is
    // taken.
    double dp;
    double v;
    switch (mode) {
    case 1: {
        if (!aero_difference(d.pitot, d.pitot_zero, &dp) || dp < 0) return false;
        double hpa = d.pressure / 100.0;
        // A default pressure of 0 would divide by zero below; it yields a reference of 0 that
        // counts as good.
        if (hpa == 0) {
            *out = 0;
            return true;
        }
        // Scales to the actual temperature and pressure. At 20 °C and 1013.25 hPa those terms
        // cancel and leave 1.291 * sqrt(dp): a dp of 10 gives 4.08 m/s, stored as 408.
        v = 1.291 * std::sqrt((t + 273) * dp * 1013.25 / hpa / 293);
        break;
    }
    case 2: {
        if (!aero_difference(d.orifice, d.orifice_zero, &dp) || dp < 0) return false;
        double k = d.kfactor / 100.0;
        // With k = 14 the bracket is about 0.792, so a dp of 25 gives 3.96 m/s, stored as 396.
        v = std::sqrt(dp) * (k * 0.004 / 0.0225 / aero_pi);
        break;
    }
    case 3: {
        double hpa;
        if (!aero_difference(d.nozzle, d.nozzle_zero, &dp) || dp < 0) return false;
        // The static pressure is read in hPa and is required: without it there is no density and
        // so no reference, whereas a missing zero simply counts as 0.
        if (!aero_value(d.nozzle_static, &hpa)) return false;
        double rho;
        // The stand takes the humidity as a fixed 50 %.
        if (!aero_density(t, 50, hpa, &rho)) return false;
        double c = aero_nozzle_c(p);
        if (c == 0 || !std::isfinite(c)) return false;
        // With the default nozzle settings, 20 °C, 1013.25 hPa and a dp of 100 this is about 4.98
        // m/s, stored as 498.
        v = std::sqrt(2 / rho * dp) * (p.nozzle_e * p.nozzle_c / c);
        break;
    }
    default:
        return false;
    }
    return aero_store(v, out);
}

// Runs in three stages: copy the state under the lock, read the devices and variables without it,
// then merge under the lock again. Commands may run during the middle stage, so the merge must
// take the lists and references from the master fields and not from the work image.
int aero_poll(vqxs_device_t *device, vqxs_device_poll_t *poll, bool *) {
    aero_private_t *p = aero(device);
    std::unique_ptr<cal_aero_data_t> work(new (std::nothrow) cal_aero_data_t);
    if (work == nullptr) return vqxs_error_no_memory();
    char tx_name[aero_name_size], fan_name[aero_name_size];
    char var_name[aero_var_count][aero_name_size];
    vqxs_device_t *tx_dev, *fan_dev;
    {
        aero_lock lock(device);
        *work = p->data;
        // From here to the zeros the image takes over the master settings, so that the references
        // below are computed with what the commands have set.
        work->pressure = p->p_default;
        work->kfactor = p->k_default;
        // Index 3 belongs to mode 4, which the loop over modes 1 to 3 leaves alone.
        work->reference[3] = p->flow4_default;
        work->flow_mode = p->flow_mode;
        work->mode_counter = p->mode_counter;
        work->pitot_zero = p->zero[0];
        work->orifice_zero = p->zero[1];
        work->nozzle_zero = p->zero[2];
        std::memcpy(tx_name, p->tx_name, sizeof tx_name);
        std::memcpy(fan_name, p->fan_name, sizeof fan_name);
        std::memcpy(var_name, p->var_name, sizeof var_name);
        tx_dev = p->tx_dev;
        fan_dev = p->fan_dev;
    }
    poll->interval_ms = device->poll_period != 0 ? device->poll_period : aero_poll_ms;
    poll->poll_after_call = 0;

    // The fan.
    if (fan_dev == nullptr) fan_dev = aero_find(device, fan_name);
    // A missing or failing fan does not fail the poll: fan_error is set and the record keeps the
    // last speed and mode read.
    bool fan_ok = false;
    if (fan_dev != nullptr && fan_dev->status == VQXS_DEVICE_STATUS_OK) {
        uint8_t allow_stale = 1;
        ode2_speed_t read{};
        vqxs_device_request_t r =
            aero_request_of<ode2_report_request>(poll->request, &allow_stale, &read);
        if (vqxs_device_call(fan_dev, &r) == 0) {
            // The speed's 16 bits are taken as a signed number, the reverse of the cast in
            // aero_fan_speed.
            work->fan.frequency = int16_t(read.speed);
            work->fan.mode = read.mode;
            fan_ok = true;
        }
    }
    work->fan_error = fan_ok ? 0 : 1;

    // The transmitter.
    if (tx_dev == nullptr) tx_dev = aero_find(device, tx_name);
    // A device of an unknown type is still remembered, but without a row it is not asked for data.
    const aero_tx_codes *row = tx_dev != nullptr ? aero_tx_row(tx_dev->type) : nullptr;
    int16_t kind = row != nullptr ? row->kind : 0;
    bool tx_ok = false;
    // A row exists only if tx_dev is not null, so the status can be read without a second test.
    if (row != nullptr && tx_dev->status == VQXS_DEVICE_STATUS_OK) {
        uint8_t allow_stale = 1;
        std::unique_ptr<flow_data_t> answer(new (std::nothrow) flow_data_t{});
        if (answer == nullptr) return vqxs_error_no_memory();
        vqxs_device_request_t r =
            aero_request_of<flow_tx_poll_request>(poll->request, &allow_stale, answer.get());
        // When the call fails, tx keeps the block of the last successful read and tx_error tells
        // that it is not current.
        if (vqxs_device_call(tx_dev, &r) == 0) {
            flow_block_from_data(answer.get(), &work->tx);
            tx_ok = true;
        }
    }
    work->tx_error = tx_ok ? 0 : 1;

    aero_read_var(var_name[aero_var_pitot], &work->pitot);
    aero_read_var(var_name[aero_var_orifice], &work->orifice);
    aero_read_var(var_name[aero_var_nozzle], &work->nozzle);
    aero_read_var(var_name[aero_var_static], &work->nozzle_static);

    // Tenths of a degree: 215 is 21.5 °C.
    double t = work->tx.temperature1 / 10.0;
    // All three computed references are kept up to date whatever the selected mode, so a command
    // given right after a mode change finds the new mode's reference already there.
    for (int mode = 1; mode <= 3; ++mode) {
        uint32_t v = 0;
        // The formulas of modes 1 and 3 need the transmitter's temperature; with tx_error set all
        // three modes are marked as failed, with reference 0.
        bool ok = !work->tx_error && aero_reference(mode, *work, *p, t, &v);
        work->reference[mode - 1] = ok ? v : 0;
        work->error[mode - 1] = ok ? 0 : 1;
    }

    {
        aero_lock lock(device);
        // The lookups are kept for later polls and for the commands. A null stored here makes the
        // next poll search again.
        p->tx_dev = tx_dev;
        p->fan_dev = fan_dev;
        // The lists already in the record are put aside, since the next assignment overwrites the
        // whole record, and are put back after it.
        cal_aero_points_t points = p->data.points;
        cal_aero_entries_t entries = p->data.entries;
        p->data = *work;
        p->data.points = points;
        p->data.entries = entries;
        p->data.kind = kind;
        // A list is copied only when its counter differs from the record's. A command that changes
        // a list without raising the counter would therefore never show in the record.
        if (p->data.points.counter != p->points.counter) p->data.points = p->points;
        if (p->data.entries.counter != p->entries.counter) p->data.entries = p->entries;
        // The references have no counter and are copied at each poll.
        p->data.zero_ref = p->zero_ref;
        p->data.flow_ref = p->flow_ref;
    }
    vqxs_device_set_comm_time(device, 0, false);
    // The status depends only on whether the transmitter was found. One that is found but does not
    // answer leaves the stand OK, with tx_error set in the record.
    return vqxs_device_set_status(
        device, tx_dev != nullptr ? VQXS_DEVICE_STATUS_OK : VQXS_DEVICE_STATUS_USB_MISSING,
        &p->data);
}

// ---- commands ----

// The input of every command: the fields its serializer fills.
struct aero_input_t {
    // A codec fills only its own field or fields, so a handler may read just what its codec in
    // aero_commands fills. For example, aero_set_flow_mode needs byte and u32 and must be paired
    // with aero_in_byte_u32.
    uint8_t byte;
    uint32_t u32;
    int32_t i32;
    int16_t i16;
    flow_cal_table_t table;
};

int aero_in_byte(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    return pbuf_field_u8b(pb, mode, &static_cast<aero_input_t *>(record)->byte, size);
}
int aero_in_bool(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    return pbuf_field_bool_byte(pb, mode, &static_cast<aero_input_t *>(record)->byte, size);
}
// The byte comes first and the number second; senders must keep this order. A failure on the byte
// ends the call before the number is handled.
int aero_in_byte_u32(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    auto *in = static_cast<aero_input_t *>(record);
    int rc = pbuf_field_u8b(pb, mode, &in->byte, size);
    return rc != 0 ? rc : pbuf_field_u32(pb, mode, &in->u32, size);
}
int aero_in_u32(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    return pbuf_field_u32(pb, mode, &static_cast<aero_input_t *>(record)->u32, size);
}
int aero_in_i32(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    return pbuf_field_i32(pb, mode, &static_cast<aero_input_t *>(record)->i32, size);
}
// Signed, so that a fan setpoint can be negative.
int aero_in_i16(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    return pbuf_field_i16(pb, mode, &static_cast<aero_input_t *>(record)->i16, size);
}
// The one input codec that passes the record version on, since the table's own serializer asks for
// it.
int aero_in_table(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size) {
    return flow_table_serialize(pb, mode, &static_cast<aero_input_t *>(record)->table, version,
                                size);
}
// One byte per flag in array order, stopping at the first failure.
int aero_out_status(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    auto *s = static_cast<flow_write_status_t *>(record);
    for (uint8_t &flag : s->flag) {
        int rc = pbuf_field_bool_byte(pb, mode, &flag, size);
        if (rc != 0) return rc;
    }
    return 0;
}

// Logs a warning with the stand's name and hands back the result of vqxs_error_set, so a handler
// can refuse in a single return.
int aero_refuse(vqxs_device_t *device, int code, const char *what) {
    return vqxs_error_set(SYS_LOG_WARNING, code, "cal_aero (%s): %s", device->name, what);
}

// Adds a comparison point (1001).
int aero_add_point(vqxs_device_t *device, vqxs_device_request_t *) {
    aero_private_t *p = aero(device);
    aero_lock lock(device);
    const cal_aero_data_t &d = p->data;
    // Tested first, because the point compares this velocity with the reference.
    if (d.tx.air_flow_valid == 0)
        return aero_refuse(device, aero_no_reading, "no air velocity of the transmitter");
    // The master mode, which may be newer than the one in the record; reference and error in the
    // record cover it anyway.
    const int mode = p->flow_mode;
    double u = 0;
    double dp = 0;
    switch (mode) {
    case 1:
        // In mode 1 an unusable pressure adds no point and still answers success, while modes 2
        // and 3 refuse. A dp of 0 is excluded because the next line divides by its root.
        if (!aero_difference(d.pitot, d.pitot_zero, &dp) || !(dp > 0) || d.error[0] != 0) return 0;
        // In hundredths of m/s: a dp of 100 gives 0.0646 * 5.3 * 100, about 34.2, stored as 34.
        u = std::trunc(0.6455 / std::sqrt(dp) * (0.05 * dp + 0.3) * 100 + 0.5);
        break;
    case 2: {
        if (d.error[1] != 0 || !aero_difference(d.orifice, d.orifice_zero, &dp) || dp < 0)
            return aero_refuse(device, VQXS_E_INTERNAL, "no orifice reference");
        // Zero flow is a legitimate point in this mode; 0.1 stands in for it to keep the division
        // by the root finite.
        if (dp == 0) dp = 0.1;
        double k = d.kfactor / 100.0;
        // The reference in m/s, as the first term.
        double reference = d.reference[1] / 100.0;
        // With k = 14, a dp of 25 and a reference of 3.96 the terms are about 0.1228 and 0.0013,
        // which gives 12 hundredths.
        u = std::trunc((k * 0.004 / 0.0225 / aero_pi * 0.5 / std::sqrt(dp) * (0.05 * dp + 0.3) +
                        reference * 0.18 / 100 / 5.5) *
                           100 +
                       0.5);
        break;
    }
    case 3: {
        if (d.error[2] != 0 || !aero_difference(d.nozzle, d.nozzle_zero, &dp) || dp < 0)
            return aero_refuse(device, VQXS_E_INTERNAL, "no nozzle reference");
        if (dp == 0) dp = 0.1;
        // The configured density, not the one aero_density works out for the reference.
        double rho = p->nozzle_p;
        double c = aero_nozzle_c(*p);
        if (rho == 0 || c == 0)
            return aero_refuse(device, VQXS_E_INTERNAL, "nozzle density or ratio is 0");
        // With the default settings and a dp of 100 this is about 2.5 before the half is added, so
        // 2 is stored.
        u = std::trunc(p->nozzle_e * p->nozzle_c * 2 / rho / c / std::sqrt(8 / rho * dp) * 100 +
                       0.5);
        break;
    }
    // The manual mode has no formula, so its points carry an uncertainty of 0.
    default:
        break;
    }
    // Has to stand before the cast to int32_t further down, which is undefined for a NaN or a
    // value out of range.
    if (!std::isfinite(u) || std::fabs(u) > 2147483647.0)
        return aero_refuse(device, VQXS_E_INTERNAL, "uncertainty out of range");
    if (p->points.count >= CAL_AERO_POINTS_MAX)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_NO_MEMORY, "cannot create aero_wz");
    cal_aero_point_t &point = p->points.items[p->points.count++];
    point.reference = d.reference[mode - 1];
    point.transmitter = d.tx.air_flow;
    // Both sides are made signed first, so a transmitter at 390 against a reference of 396 gives
    // -6 and does not wrap.
    point.difference = int32_t(d.tx.air_flow) - int32_t(point.reference);
    point.uncertainty = int32_t(u);
    // Tells the poll to copy the list into the record.
    ++p->points.counter;
    return 0;
}

// Sets the flow mode (1002): the given counter when it is above the held one, else one more.
int aero_set_flow_mode(vqxs_device_t *device, const aero_input_t &in) {
    aero_private_t *p = aero(device);
    // Keeps flow_mode - 1 a valid index for the code that reads references.
    if (in.byte < 1 || in.byte > CAL_AERO_MODES)
        return aero_refuse(device, VQXS_E_INTERNAL, "no such flow mode");
    aero_lock lock(device);
    p->flow_mode = in.byte;
    // With 5 held, a given 9 is taken as 9, while a given 3 or 5 gives 6, so setting the same mode
    // again is noticeable too.
    p->mode_counter = in.u32 > p->mode_counter ? in.u32 : p->mode_counter + 1;
    return 0;
}

// Saves the live pressure of a mode as its zero (1003, 1006, 1015).
template <int Mode> int aero_save_zero(vqxs_device_t *device, vqxs_device_request_t *) {
    aero_private_t *p = aero(device);
    aero_lock lock(device);
    const cal_aero_data_t &d = p->data;
    // Copies the whole block with its valid flag. Saving while there is no live value thus stores
    // an empty zero, which aero_difference counts as 0.
    p->zero[Mode] = Mode == 0 ? d.pitot : Mode == 1 ? d.orifice : d.nozzle;
    return 0;
}

int aero_remove_point(vqxs_device_t *device, const aero_input_t &in) {
    aero_private_t *p = aero(device);
    const uint8_t index = in.byte;
    aero_lock lock(device);
    if (index >= p->points.count) return aero_refuse(device, VQXS_E_INTERNAL, "no such point");
    // Closes the gap and keeps the order: removing index 1 of 4 moves items 2 and 3 down, and the
    // last slot is then cleared.
    for (uint16_t i = index; i + 1 < p->points.count; ++i)
        p->points.items[i] = p->points.items[i + 1];
    p->points.items[--p->points.count] = cal_aero_point_t{};
    ++p->points.counter;
    return 0;
}

int aero_clear_points(vqxs_device_t *device, vqxs_device_request_t *) {
    aero_private_t *p = aero(device);
    aero_lock lock(device);
    // The counter must outlive the clearing. Restarted at 0 it could climb back to the value the
    // record holds, and the poll would miss the change.
    uint32_t counter = p->points.counter;
    p->points = cal_aero_points_t{};
    p->points.counter = counter + 1;
    return 0;
}

// The reference of the current mode for references and entries; 0 or the refusal. Under the
// device lock.
int aero_current_reference(vqxs_device_t *device, const aero_private_t &p, uint32_t *reference) {
    const cal_aero_data_t &d = p.data;
    if (d.tx.voltage_valid == 0)
        return aero_refuse(device, aero_no_reading, "no raw reading of the transmitter");
    const int mode = p.flow_mode;
    // Mode 4 is entered by hand, so it has no error flag to check.
    if (mode < 1 || mode > CAL_AERO_MODES || (mode <= 3 && d.error[mode - 1] != 0))
        return aero_refuse(device, VQXS_E_INTERNAL, "the flow mode has no reference");
    *reference = d.reference[mode - 1];
    return 0;
}

// Records the zero (step 1) or flow (step 2) reference (1007).
int aero_record_reference(vqxs_device_t *device, const aero_input_t &in) {
    aero_private_t *p = aero(device);
    const uint8_t step = in.byte;
    aero_lock lock(device);
    // The zero step needs a usable reference of the current mode as well, although it stores 0 in
    // its place.
    uint32_t reference = 0;
    if (int rc = aero_current_reference(device, *p, &reference); rc != 0) return rc;
    const cal_aero_data_t &d = p->data;
    // The fields are reference, raw reading, temperature, pressure and valid. A flow step taken at
    // reference 0 succeeds but is stored as not valid, so the one-point calibration refuses it
    // later.
    if (step == 1)
        p->zero_ref = {0, d.tx.voltage, 0, 0, 1};
    else if (step == 2)
        p->flow_ref = {reference, d.tx.voltage, d.tx.temperature1, int32_t(d.pressure),
                       uint8_t(reference != 0 ? 1 : 0)};
    else
        return aero_refuse(device, VQXS_E_INTERNAL, "no such reference step");
    return 0;
}

int aero_clear_references(vqxs_device_t *device, vqxs_device_request_t *) {
    aero_private_t *p = aero(device);
    aero_lock lock(device);
    // Only the flags are cleared; the old numbers stay visible in the record.
    p->zero_ref.valid = 0;
    p->flow_ref.valid = 0;
    return 0;
}

// The transmitter and its request codes, or the refusal `missing`.
int aero_transmitter(vqxs_device_t *device, int missing, vqxs_device_t **tx,
                     const aero_tx_codes **row) {
    // Works with the pointer the last poll left, so before a poll has found the transmitter the
    // commands are refused. The lock covers just the copy of the pointer, since the caller goes on
    // to call the device.
    aero_private_t *p = aero(device);
    {
        aero_lock lock(device);
        *tx = p->tx_dev;
    }
    *row = *tx != nullptr ? aero_tx_row((*tx)->type) : nullptr;
    if (*row == nullptr) return aero_refuse(device, missing, "no transmitter");
    return 0;
}

int aero_tx_mode(vqxs_device_t *device, const aero_input_t &in, vqxs_device_request_t *request) {
    vqxs_device_t *tx;
    const aero_tx_codes *row;
    if (int rc = aero_transmitter(device, VQXS_E_INTERNAL, &tx, &row); rc != 0) return rc;
    flow_mode_t mode{in.byte, in.u32};
    vqxs_device_request_t r = aero_request(*request, row->mode(&mode));
    // The transmitter's answer becomes the command's own result.
    return vqxs_device_call(tx, &r);
}

// The calibration date: year - 2000 and month of the present UTC date.
void aero_stamp(flow_cal_factor_t *f) {
    uint32_t now = sys_time_now();
    struct tm tm {};
    sys_gmtime(&tm, &now);
    // tm_year counts from 1900 and tm_mon from 0, so a tm_year of 130 gives 30 and a tm_mon of 0
    // gives month 1.
    f->cal_year = uint8_t(tm.tm_year + 1900 - 2000);
    f->cal_month = uint8_t(tm.tm_mon + 1);
}

// Reads the transmitter's calibration factor, lets fill change it (0 or a refusal) and writes
// it back; the write's status flags are the command's output.
template <typename F>
int aero_write_factor(vqxs_device_t *device, vqxs_device_request_t *request, int missing,
                      F fill) {
    vqxs_device_t *tx;
    const aero_tx_codes *row;
    if (int rc = aero_transmitter(device, missing, &tx, &row); rc != 0) return rc;
    // Reading the present factor first keeps the fields that fill does not set. A failed read or a
    // refusal by fill returns before anything is written.
    flow_cal_factor_t factor{};
    vqxs_device_request_t r = aero_request(*request, row->read_factor(&factor));
    if (int rc = vqxs_device_call(tx, &r); rc != 0) return rc;
    if (int rc = fill(&factor); rc != 0) return rc;
    aero_stamp(&factor);
    // The output record is taken from the request itself, which is why the two calibration
    // handlers leave their status argument unnamed.
    auto *status = static_cast<flow_write_status_t *>(request->param2);
    // Built again from the original request, because reading and writing use different codes and
    // records.
    r = aero_request(*request, row->write_factor(&factor, status));
    return vqxs_device_call(tx, &r);
}

// One-point calibration (1010).
int aero_one_point(vqxs_device_t *device, flow_write_status_t &, vqxs_device_request_t *request) {
    aero_private_t *p = aero(device);
    // Copies, so that the lock is free during the exchange with the transmitter and a later
    // command cannot change the numbers halfway.
    cal_aero_entry_t zero, flow;
    {
        aero_lock lock(device);
        zero = p->zero_ref;
        flow = p->flow_ref;
    }
    if (zero.valid == 0 || flow.valid == 0)
        return aero_refuse(device, aero_no_reading, "no zero or flow reference");
    return aero_write_factor(device, request, aero_no_reading, [&](flow_cal_factor_t *f) {
        // Solves m² = f1 + f2 * sqrt(r) from two readings. With raw values 1000 and 2000 and a
        // reference of 400: z = 0.96, f1 = 0.9216, r = 4 and f2 = (4 - 0.9216) / 2 = 1.5392.
        double z = zero.raw / 1000.0 * 0.96;
        double m = flow.raw / 1000.0;
        // Cannot be 0 here: a flow reference is marked valid only when its velocity is not 0.
        double r = flow.reference / 100.0;
        double f1 = z * z;
        double f2 = (m * m - z * z) / std::sqrt(r);
        double f3 = flow.temperature / 10.0;
        // Tested after narrowing, as a finite double can still become infinite as a float.
        if (!std::isfinite(float(f1)) || !std::isfinite(float(f2)) || !std::isfinite(float(f3)))
            return aero_refuse(device, VQXS_E_INTERNAL, "calibration factor is not a number");
        f->factor1 = float(f1);
        f->factor2 = float(f2);
        // This form has a fixed square root and so no exponent; cal_aero_fit sets the same flag to
        // 1 and supplies one.
        f->has_factor4 = 0;
        f->factor3 = float(f3);
        f->extended = 0;
        return 0;
    });
}

// Adds a calibration entry (non-zero byte) or sets the zero entry (0) (1016).
int aero_add_entry(vqxs_device_t *device, const aero_input_t &in) {
    aero_private_t *p = aero(device);
    const uint8_t which = in.byte;
    aero_lock lock(device);
    uint32_t reference = 0;
    if (int rc = aero_current_reference(device, *p, &reference); rc != 0) return rc;
    const cal_aero_data_t &d = p->data;
    cal_aero_entries_t &list = p->entries;
    // The first entry of either sort creates slot 0 as a zero entry that is not yet valid, so flow
    // entries start at index 1 even when they are recorded before the zero.
    if (list.count == 0) {
        list.items[0] = cal_aero_entry_t{};
        list.count = 1;
        ++list.counter;
    }
    const cal_aero_entry_t entry{which != 0 ? reference : 0, d.tx.voltage, d.tx.temperature1,
                                 int32_t(d.pressure), 1};
    // Replaces slot 0 and never lengthens the list.
    if (which == 0) {
        list.items[0] = entry;
        ++list.counter;
    } else if (reference != 0) {
        // The limit counts slot 0 too. A flow entry with reference 0 never gets here: it is left
        // out and the command still succeeds, since its logarithm could not be fitted.
        if (list.count >= CAL_AERO_ENTRIES_MAX)
            return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_NO_MEMORY, "cannot create aero_cal");
        list.items[list.count++] = entry;
        ++list.counter;
    }
    return 0;
}

int aero_clear_entries(vqxs_device_t *device, vqxs_device_request_t *) {
    aero_private_t *p = aero(device);
    aero_lock lock(device);
    // Carried over for the same reason as in aero_clear_points.
    uint32_t counter = p->entries.counter;
    p->entries = cal_aero_entries_t{};
    p->entries.counter = counter + 1;
    return 0;
}

int aero_remove_entry(vqxs_device_t *device, const aero_input_t &in) {
    aero_private_t *p = aero(device);
    const uint8_t index = in.byte;
    aero_lock lock(device);
    cal_aero_entries_t &list = p->entries;
    if (index >= list.count) return aero_refuse(device, VQXS_E_INTERNAL, "no such entry");
    // Slot 0 is only marked as not valid; shifting would put a flow entry in the zero's place. The
    // fit then refuses until a new zero is recorded.
    if (index == 0) {
        list.items[0].valid = 0;
    } else {
        for (uint16_t i = index; i + 1 < list.count; ++i) list.items[i] = list.items[i + 1];
        list.items[--list.count] = cal_aero_entry_t{};
    }
    ++list.counter;
    return 0;
}

// Multi-point calibration (1019).
int aero_multi_point(vqxs_device_t *device, const aero_input_t &in, flow_write_status_t &,
                     vqxs_device_request_t *request) {
    aero_private_t *p = aero(device);
    // A snapshot for the fit, taken before the transmitter is read, so entries changed meanwhile
    // do not affect it.
    std::unique_ptr<cal_aero_entries_t> entries(new (std::nothrow) cal_aero_entries_t);
    if (entries == nullptr)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_NO_MEMORY, "cannot create matrix: cal_aero");
    {
        aero_lock lock(device);
        *entries = p->entries;
    }
    const bool scale = in.byte != 0;
    return aero_write_factor(device, request, aero_no_reading, [&](flow_cal_factor_t *f) {
        // Runs after the transmitter's factor has been read and before the write, so entries that
        // give no fit leave the transmitter unchanged.
        int rc = cal_aero_fit(entries->items, entries->count, scale, f);
        return rc == 0 ? 0 : aero_refuse(device, rc, "the calibration entries give no fit");
    });
}

// Puts the value into the configuration tree under the stand's section. A device without a
// configuration answers success, and the new value then lives in memory only.
int aero_set_default(vqxs_device_t *device, const char *key, int value) {
    if (device->config != nullptr) {
        cfg_node_t *tree = vqxs_config_lock(device->config);
        int rc = cfg_set_int_at(tree, device->section, key, value);
        vqxs_config_unlock(device->config);
        if (rc != 0) return rc;
    }
    return 0;
}

int aero_set_pressure(vqxs_device_t *device, const aero_input_t &in) {
    const uint32_t v = in.u32;
    // The configuration goes first: if it fails, the running value stays as it was and the two do
    // not diverge. Its lock is already released when the device lock is taken.
    if (int rc = aero_set_default(device, "cal_aero_p_default", int(v)); rc != 0) return rc;
    aero_lock lock(device);
    aero(device)->p_default = v;
    return 0;
}

int aero_set_kfactor(vqxs_device_t *device, const aero_input_t &in) {
    const int32_t v = in.i32;
    if (int rc = aero_set_default(device, "cal_aero_kfactor_default", v); rc != 0) return rc;
    aero_lock lock(device);
    aero(device)->k_default = v;
    return 0;
}

int aero_set_flow4(vqxs_device_t *device, const aero_input_t &in) {
    const uint32_t v = in.u32;
    if (int rc = aero_set_default(device, "cal_aero_flow4_default", int(v)); rc != 0) return rc;
    aero_lock lock(device);
    // In 0.01 m/s, so 250 becomes a mode 4 reference of 2.50 m/s at the next poll.
    aero(device)->flow4_default = v;
    return 0;
}

// Null until a poll has found the fan; the pointer is copied under the lock and used after it.
vqxs_device_t *aero_fan(vqxs_device_t *device) {
    aero_lock lock(device);
    return aero(device)->fan_dev;
}

int aero_fan_speed(vqxs_device_t *device, const aero_input_t &in, vqxs_device_request_t *request) {
    vqxs_device_t *fan = aero_fan(device);
    if (fan == nullptr) return aero_refuse(device, VQXS_E_INTERNAL, "no fan");
    // The sign travels in the 16 bits: -500 is sent as 65036 and the poll turns it back.
    ode2_speed_t setpoint{uint16_t(in.i16), 0};
    vqxs_device_request_t r = aero_request_of<ode2_set_speed_request>(*request, &setpoint);
    // Goes through the inverter's own function, whereas the fan mode below is a plain device call.
    return ode2_set_speed(fan, &r, true);
}

int aero_fan_mode(vqxs_device_t *device, const aero_input_t &in, vqxs_device_request_t *request) {
    vqxs_device_t *fan = aero_fan(device);
    if (fan == nullptr) return aero_refuse(device, VQXS_E_INTERNAL, "no fan");
    uint8_t mode = in.byte;
    vqxs_device_request_t r = aero_request_of<ode2_set_mode_request>(*request, &mode);
    return vqxs_device_call(fan, &r);
}

// Writes the raw settings block into the transmitter (1021).
int aero_raw_settings(vqxs_device_t *device, const aero_input_t &in, flow_write_status_t &status,
                      vqxs_device_request_t *request) {
    vqxs_device_t *tx;
    const aero_tx_codes *row;
    if (int rc = aero_transmitter(device, VQXS_E_INTERNAL, &tx, &row); rc != 0) return rc;
    // The table goes out as received. Unlike the calibrations, nothing is read first and no date
    // is stamped here.
    flow_cal_table_t table = in.table;
    vqxs_device_request_t r = aero_request(*request, row->write_table(&table, &status));
    return vqxs_device_call(tx, &r);
}

// The label shared by the commands that have no text of their own.
constexpr const char *aero_saved = "Zapis ustawień";

// A function's argument (one field of the shared input record, read by its codec) and the
// transmitter's write status the calibrations answer.
template <vqxs_record_serializer_t Codec> using aero_arg = vqxs_record<aero_input_t, Codec>;
using aero_status = vqxs_record<flow_write_status_t, aero_out_status>;

// A row names the input codec, the output record and the handler, then the code, the rights and
// the label. The row with code -1 ends the table, so new commands go above it.
const vqxs_device_command_entry_t aero_commands[] = {
    vqxs_device_function<vqxs_no_record, vqxs_no_record, aero_add_point>(
        1001, aero_rights, "Dodanie punktu wzorcowania"),
    vqxs_device_function<aero_arg<aero_in_byte_u32>, vqxs_no_record, aero_set_flow_mode>(
        1002, aero_rights, "Ustawienie trybu przepływu"),
    vqxs_device_function<vqxs_no_record, vqxs_no_record, aero_save_zero<0>>(1003, aero_rights,
                                                                            aero_saved),
    vqxs_device_function<aero_arg<aero_in_byte>, vqxs_no_record, aero_remove_point>(
        1004, aero_rights, aero_saved),
    vqxs_device_function<vqxs_no_record, vqxs_no_record, aero_clear_points>(1005, aero_rights,
                                                                            aero_saved),
    vqxs_device_function<vqxs_no_record, vqxs_no_record, aero_save_zero<1>>(1006, aero_rights,
                                                                            aero_saved),
    vqxs_device_function<aero_arg<aero_in_byte>, vqxs_no_record, aero_record_reference>(
        1007, aero_rights, aero_saved),
    vqxs_device_function<vqxs_no_record, vqxs_no_record, aero_clear_references>(1008, aero_rights,
                                                                                aero_saved),
    vqxs_device_function<aero_arg<aero_in_byte_u32>, vqxs_no_record, aero_tx_mode>(
        1009, aero_rights, "Ustawienie trybu urządzenia"),
    vqxs_device_function<vqxs_no_record, aero_status, aero_one_point>(
        1010, aero_rights, "Zapis danych kalibracyjnych"),
    vqxs_device_function<aero_arg<aero_in_u32>, vqxs_no_record, aero_set_pressure>(
        1011, aero_rights, "Zapis ciśnienia domyślnego"),
    vqxs_device_function<aero_arg<aero_in_i32>, vqxs_no_record, aero_set_kfactor>(
        1012, aero_rights, "Ustawienie współczynnika K"),
    vqxs_device_function<aero_arg<aero_in_i16>, vqxs_no_record, aero_fan_speed>(
        1013, aero_rights, "Ustawienie prędkości wentylatora"),
    vqxs_device_function<aero_arg<aero_in_byte>, vqxs_no_record, aero_fan_mode>(
        1014, aero_rights, "Ustawienie trybu wentylatora"),
    vqxs_device_function<vqxs_no_record, vqxs_no_record, aero_save_zero<2>>(1015, aero_rights,
                                                                            aero_saved),
    vqxs_device_function<aero_arg<aero_in_byte>, vqxs_no_record, aero_add_entry>(1016, aero_rights,
                                                                                 aero_saved),
    vqxs_device_function<vqxs_no_record, vqxs_no_record, aero_clear_entries>(1017, aero_rights,
                                                                             aero_saved),
    vqxs_device_function<aero_arg<aero_in_byte>, vqxs_no_record, aero_remove_entry>(
        1018, aero_rights, aero_saved),
    vqxs_device_function<aero_arg<aero_in_bool>, aero_status, aero_multi_point>(1019, aero_rights,
                                                                                aero_saved),
    vqxs_device_function<aero_arg<aero_in_u32>, vqxs_no_record, aero_set_flow4>(
        1020, aero_rights, "Ustawienie przepływu ręcznego"),
    vqxs_device_function<aero_arg<aero_in_table>, aero_status, aero_raw_settings>(1021, aero_rights,
                                                                                  aero_saved),
    {-1, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

// No driver of its own: it reads its transmitter, thermometers and fan through their devices.
const vqxs_device_class_ops_t cal_aero_device_class = {
    .keyword = "CAL_AERO",
    .private_size = sizeof(aero_private_t),
    .data_size = sizeof(cal_aero_data_t),
    .data_serializer = vqxs_cal_aero_data_serialize,
    .configure = aero_config,
    .poll = aero_poll,
    .functions = aero_commands,
};

} // namespace

// Fits m² = f1 + f2 * r^f4 by least squares on logarithms: f1 is the squared zero reading, and
// log10(m² - f1) is a straight line in log10(r) with intercept a and slope b. The record is
// written only once all checks have passed.
int cal_aero_fit(const cal_aero_entry_t *entries, size_t count, bool scale,
                 flow_cal_factor_t *record) {
    if (entries == nullptr || record == nullptr || count <= 2 || entries[0].valid == 0)
        return VQXS_E_INTERNAL;
    // Entry 0 is the zero and is no point of the line; at least two flow entries are needed to
    // give a slope.
    const size_t points = count - 1;
    if (points < 2 || points > 49) return VQXS_E_INTERNAL;
    double x = entries[0].raw / 1000.0;
    // The same 0.96 that the one-point calibration applies unconditionally.
    if (scale) x *= 0.96;
    // The means of temperature and pressure include the zero entry, so they are divided by count
    // and not by points.
    double sum_t = entries[0].temperature / 10.0;
    double sum_p = entries[0].pressure / 100.0;
    double sx = 0, sxx = 0, sy = 0, sxy = 0;
    for (size_t i = 1; i < count; ++i) {
        const cal_aero_entry_t &e = entries[i];
        if (e.valid == 0) return VQXS_E_INTERNAL;
        double m = e.raw / 1000.0;
        double r = e.reference / 100.0;
        // A raw reading not above the zero reading has no logarithm.
        double X = std::log10(r);
        double Y = std::log10(m * m - x * x);
        // Catches a reference of 0 as well, whose logarithm is minus infinity.
        if (!std::isfinite(X) || !std::isfinite(Y)) return VQXS_E_INTERNAL;
        sx += X;
        sxx += X * X;
        sy += Y;
        sxy += X * Y;
        sum_t += e.temperature / 10.0;
        sum_p += e.pressure / 100.0;
    }
    const double n = double(points);
    const double det = n * sxx - sx * sx;
    // Two entries with the same reference give 0 here: they fix no slope.
    if (det == 0 || !std::isfinite(det)) return VQXS_E_INTERNAL;
    // For r = 1 and 100 with m² - x² = 1 and 10, X is 0 and 2, Y is 0 and 1 and det is 4. This
    // gives a = 0 and b = 0.5, so f2 = 1 and f4 = 0.5, the square root of the one-point form.
    const double a = (sxx * sy - sx * sxy) / det;
    const double b = (n * sxy - sx * sy) / det;
    const double mean_t = sum_t / double(count);
    // In tenths of hPa: a mean of 1013.25 becomes 10133. The check below makes sure that it fits
    // the 16-bit field.
    const double mean_p = std::trunc(sum_p / double(count) * 10 + 0.5);
    const float f1 = float(x * x), f2 = float(std::pow(10.0, a)), f4 = float(b);
    if (!std::isfinite(f1) || !std::isfinite(f2) || !std::isfinite(f4) ||
        !std::isfinite(float(mean_t)) || !(mean_p >= 0 && mean_p <= 65535))
        return VQXS_E_INTERNAL;
    record->factor1 = f1;
    record->factor2 = f2;
    record->factor4 = f4;
    record->has_factor4 = 1;
    record->factor3 = float(mean_t);
    record->value_b = uint16_t(mean_p);
    record->extended = 1;
    return 0;
}

// A null finder brings back the search in the device manager. Devices a stand has already found
// are not looked up again until it is reconfigured.
void cal_aero_set_finder(cal_aero_finder_t finder) {
    g_aero_finder.store(finder);
}

// The class table is local to this source, so this query is how other code reaches the stand's
// configuration, poll and commands.
int cal_aero_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_device_class_query(&cal_aero_device_class, device, code, arg);
}
