// What the ZT620 controller classes share and that does not depend on the model.
#include "devices/zt62x_controller.h"

#include <string>

#include "base/config.h"
#include "common/byteorder.h"
#include "common/sys/error.h"
#include "db/infostr.h"
#include "devices/device_manager.h"
#include "devices/k480.h"

namespace zt62x {

namespace {

// Reads one integer setting of the site, chosen by the member pointer `key`. The value is copied
// while the paths lock is held, since the settings pointer is used only between lock and unlock.
// Without a configuration, or with no settings record behind it, the answer is 0; the unlock runs
// in the second case too.
int8_t site_setting(vqxs_device_t *device, int vqxs_config_settings_t::*key) {
    if (device->config == nullptr) return 0;
    const vqxs_config_settings_t *s = vqxs_config_lock_paths(device->config);
    int value = s != nullptr ? s->*key : 0;
    vqxs_config_unlock_paths(device->config);
    return int8_t(value);
}

} // namespace

// Only -1 defers to the site. A device value of 0 is a real choice: with 0 here and 1 at the site
// the result is 0, and the poll then skips the automatic log read.
int8_t effective_auto_log_read(vqxs_device_t *device) {
    if (device->auto_log_read != -1) return device->auto_log_read;
    return site_setting(device, &vqxs_config_settings_t::auto_log_read);
}

int8_t effective_auto_sync_clock(vqxs_device_t *device) {
    if (device->auto_sync_clock != -1) return device->auto_sync_clock;
    return site_setting(device, &vqxs_config_settings_t::auto_sync_clock);
}

// The template's poll sets its interval to retry_ms before its first request, so returning from
// here leaves the next attempt 60 s away.
int poll_failure(vqxs_device_t *device, int rc) {
    if (rc == VQXS_E_LOCKED) return rc; // the group closes: no status change
    return vqxs_device_comm_error(device, rc);
}

// The whole cell is cleared first, so bytes past the four written are 0. For example 253 gives fd
// 00 00 00, and a 16-bit 0x8000 widened with its sign gives 00 80 ff ff, which keeps the "none"
// mark in the low two bytes.
void value_cell(int32_t value, uint8_t cell[VQXDB_VALUE_SIZE]) {
    std::memset(cell, 0, VQXDB_VALUE_SIZE);
    vqx::put_le32(cell, uint32_t(value));
}

int write_series(vqxs_device_t *device, vqxdb_t *db, uint32_t time, const char *name,
                 const char *info, int32_t value) {
    // Record layout: four bytes of little-endian time, then the value cell.
    uint8_t record[4 + VQXDB_VALUE_SIZE];
    vqx::put_le32(record, time);
    value_cell(value, record + 4);
    std::string table = std::string(device->db_name) + "/" + name;
    return vqxs_device_data_write(db, table.c_str(), info, record);
}

int publish_vars(vqxs_device_t *device, vqxs_vars_t *vars, bool valid, const char *const *names,
                 const char *const *infos, const int32_t *values, size_t count) {
    // The index is also the device's slot number, so the order of a model's variable table decides
    // which slot each variable keeps.
    for (size_t i = 0; i < count; ++i) {
        void **slot = vqxs_device_var(device, int(i));
        // The quantity is the variable's at its making: read from the info only until the
        // slot holds the variable.
        vqxdb_info_t parsed{};
        if (slot == nullptr || *slot == nullptr) vqxdb_info_parse(&parsed, infos[i]);
        uint8_t cell[VQXDB_VALUE_SIZE];
        value_cell(values[i], cell);
        int rc = vqxs_device_add_var(device, vars, slot, valid, cell, names[i], names[i],
                                     VQXS_DEVICE_VAR_GROUP_DEFAULT, VQXS_DEVICE_VAR_POSITION_NONE,
                                     VQXS_VAR_GROUP_MEASUREMENTS, infos[i]);
        // The first failure ends the loop; variables handled before it stay as they were
        // published.
        if (rc != 0) return rc;
    }
    return 0;
}

int event_text(vqxs_device_event_text_t *text, const char *device_name, const alarm_row *rows,
               size_t count) {
    // A missing or zero-sized buffer counts as nothing to do, not as an error.
    if (text == nullptr || text->buffer == nullptr || text->size <= 0) return 0;
    const size_t size = size_t(text->size);
    // Emptied up front, so an unknown bit or an unhandled kind leaves an empty string instead of
    // old bytes.
    text->buffer[0] = '\0';
    const alarm_row *row = nullptr;
    // The scan does not stop at a match: if two rows held the same bit, the later one would win.
    for (size_t i = 0; i < count; ++i)
        if (rows[i].bit == uint16_t(text->event)) row = &rows[i];
    // A bit outside the table has neither a text nor a sound: the classes raise none for it.
    if (row == nullptr || row->text == nullptr) return 0;
    const char *state = text->state != 0 ? "wlaczenie alarmu" : "wylaczenie alarmu";
    const char *alias = vqxs_device_site_alias();
    switch (text->kind) {
    case 0:
        std::snprintf(text->buffer, size, "%s - %s\n%s", device_name, row->text, state);
        break;
    case 1:
        std::snprintf(text->buffer, size, "Serwer: %s\nUrzadzenie: %s\nZdarzenie: %s - %s", alias,
                      device_name, row->text, state);
        break;
    case 4:
        std::snprintf(text->buffer, size, "%s: %s: %s - %s", alias, device_name, row->text, state);
        break;
    case 5:
        std::snprintf(text->buffer, size, "%s", row->sound);
        break;
    case 13:
        std::snprintf(text->buffer, size, "%s - %s", device_name, row->text);
        break;
    default:
        break;
    }
    return 0;
}

// Events go out in table order, with the bit itself as the event code. Example: before 0x0005 and
// now 0x0006 raise event 1 with state 0 and event 2 with state 1, while bit 0x0004 is unchanged
// and stays silent.
void alarm_edges(vqxs_device_t *device, const alarm_row *rows, size_t count, uint16_t before,
                 uint16_t now) {
    for (size_t i = 0; i < count; ++i) {
        const uint16_t bit = rows[i].bit;
        if ((before & bit) == (now & bit)) continue;
        vqxs_device_raise_event(device, int32_t(bit), 0, (now & bit) != 0 ? 1 : 0);
    }
}

// On false, `rh` and `t` are left untouched, so the caller presets them. `found` separates the two
// failures: with a device present but no usable reading the caller asks again at the next poll,
// with no device it waits out its 30 s period.
bool outside_air_reading(vqxs_device_t *device, int16_t *rh, int16_t *t, bool *found) {
    vqxs_device_t *source = vqxs_device_find_by_type(vqxs_device_get_manager(device), "ZT652");
    *found = source != nullptr;
    if (source == nullptr) return false;
    k480_data_t reading;
    if (!k480_device_last_reading(source, &reading) || reading.kind != 6) return false;
    *rh = int16_t(reading.k6.value1);
    *t = int16_t(reading.k6.value2);
    return true;
}

int firmware_command(vqxs_device_t *device, vqxs_device_request_t *request, const char *model,
                     void (*marking)(vqxs_device_t *), void (*done)(vqxs_device_t *)) {
    const auto *in = static_cast<const pbuf_t *>(request->param3);
    const uint32_t size = in != nullptr && in->data != nullptr && in->length >= in->cursor
                              ? in->length - in->cursor
                              : 0;
    // The request takes the image as 65536 bytes: shorter input would make it read past what
    // the client sent, so anything but the whole image is refused before the controller is
    // touched.
    if (size != ZT62X_FIRMWARE_SIZE)
        return vqxs_error_set_sys(SYS_LOG_WARNING, VQXS_E_INTERNAL, SYS_ERROR_INVALID_PARAMETER,
                                  "%s <%s> firmware image of %u bytes refused (%u expected)", model,
                                  device->name, unsigned(size), unsigned(ZT62X_FIRMWARE_SIZE));
    // Runs only once the size has passed, so a refused image never changes the state shown to
    // clients.
    marking(device);
    // Points into the client's buffer without copying, so that buffer must stay unchanged until
    // the call returns.
    zt62x_firmware_t image{in->data + in->cursor, size};
    zt62x_flash_error_t flash{};
    // Working on a copy keeps the client's request intact while the code and parameters are
    // replaced for the driver.
    vqxs_device_request_t call = *request;
    vqxs_device_request_set(&call, dev_request_make<zt62x_firmware_request>(&image, &flash));
    call.param3 = call.param4 = nullptr;
    int rc = vqxs_device_call(device, &call);
    // Only a successful transfer gets here; the template's `done` clears the identified flag,
    // which makes the next poll identify the controller again.
    if (rc == 0) done(device);
    return rc;
}

void log_time_range(const char *model, uint32_t first, uint32_t last) {
    std::string text = std::string(model) + ": log data time range";
    vqxs_log_time_range(SYS_LOG_INFO, text.c_str(), first, last);
}

int temp_log_file(char *out, size_t size, const char *model) {
    // A name without a dot makes the system layer create a new unique file: two manual reads
    // (of two devices, or two clients) never write into one file.
    std::string base = std::string("vqx_") + model;
    // The system's code is kept as the detail of the reported error, while the caller gets
    // VQXS_E_SYSTEM.
    int rc = sys_temp_file_name(out, size, base.c_str());
    if (rc != 0)
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc, "cannot get tmp file name");
    return 0;
}

int load_log_file(pbuf_t *answer, const char *path) {
    int rc = pbuf_load_file(answer, path);
    // Deleted before the load result is checked, so a failed read leaves no temporary file behind
    // either.
    sys_file_delete(path);
    if (rc != 0)
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc, "cannot read data file: %s",
                                  path);
    return 0;
}

} // namespace zt62x
