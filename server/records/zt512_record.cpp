// The Wi-Fi logger devices' current-data records and request records.
#include "records/zt512_record.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "common/sys/error.h"
#include "records/record_fields.h"
#include "records/ztlog_data_list.h"

namespace {

// Runs the field functions of one record in order; the first failure stops the rest.
struct zt512rec_io : record_fields {
    void b(uint8_t &v) { flag(v); }
    // The comma fold runs left to right, so the order of the arguments is the order on the wire.
    template <typename... B> void bools(B &...bytes) { (flag(bytes), ...); }
    // A fixed block behind its u32 length; decoding takes exactly the block's size.
    void block(void *bytes, uint32_t n) {
        if (rc != 0) return;
        // len passes the block's size in and, on decoding, comes back as the length received: a
        // 20-byte blob for the 24-byte relay password is refused below.
        uint32_t len = n;
        rc = pbuf_field_blob(pb, mode, bytes, &len, size);
        if (rc == 0 && mode == PBUF_MODE_DECODE && len != n) rc = SYS_ERROR_INVALID_DATA;
    }
    // A text of a fixed buffer: length-prefixed with its NUL; decoding keeps it terminated.
    void text(char *buf, uint32_t cap) {
        if (rc != 0) return;
        // This writes into the caller's record, when sizing as well as when encoding, so both see
        // the same string. A 33-byte name buffer therefore carries at most 32 characters.
        if (mode != PBUF_MODE_DECODE) buf[cap - 1] = '\0';
        uint32_t c = cap;
        rc = pbuf_field_string(pb, mode, buf, &c, size);
    }
};

// The order of these calls is the wire order, and it differs from the struct's: serial goes first
// here but is declared last. The same list serves sizing, encoding and decoding, and is shared by
// the single settings record, a logger's pending settings and the group record, so moving a line
// changes all of them.
void zt512rec_settings(zt512rec_io &io, vqxc_zt512_settings_t &s) {
    io.u16(s.serial);
    io.u16(s.interval);
    io.u16(s.server_timeout);
    io.u8(s.router_timeout);
    io.flag(s.back_off);
    io.u8(s.rec_period);
    io.u8(s.meas_period);
    io.bools(s.rec_on, s.rec_dew_point, s.rec_moisture, s.rec_enthalpy);
    io.bools(s.signal_t, s.signal_rh, s.signal_door, s.signal_power);
    io.i16(s.t_lo);
    io.i16(s.t_hi);
    io.i16(s.rh_lo);
    io.i16(s.rh_hi);
    io.u16(s.door_time);
    io.u8(s.alarm_delay);
    io.u8(s.power_alarm_delay);
    io.flag(s.rename);
    // The name goes as its full 32 bytes and block() adds no terminator, so a name filling the
    // field has no NUL; readers must bound it by the field's size.
    io.block(s.name, sizeof s.name);
    io.flag(s.relay_on);
    io.flag(s.relay_present);
    io.block(s.relay_account, sizeof s.relay_account);
    io.block(s.relay_password, sizeof s.relay_password);
    io.bools(s.change_config, s.change_name, s.change_relay);
}

// Both the list codec and the single-logger codec run this sequence. The two names are
// length-prefixed texts, so loggers can differ in encoded length and one can't be found by
// multiplying an index. A field added or moved here shifts what follows it for the peer.
void zt512rec_logger(zt512rec_io &io, vqxc_zt512_logger_t &l) {
    io.flag(l.removed);
    io.u32(l.last_contact);
    io.u32(l.spare1);
    io.u16(l.contact_correction);
    io.u32(l.spare2);
    io.u16(l.serial);
    io.u8(l.fw_major);
    io.u8(l.fw_minor);
    io.u8(l.fw_beta);
    io.u8(l.fw_build);
    io.u16(l.fw_year);
    io.u8(l.fw_month);
    io.u8(l.fw_day);
    io.u16(l.spare3);
    io.flag(l.fw_valid);
    io.i16(l.rssi);
    io.u32(l.rssi_time);
    io.i16(l.temperature);
    io.i16(l.humidity);
    io.i16(l.spare4);
    io.i16(l.dew_point);
    io.u32(l.spare5);
    io.u32(l.spare6);
    io.u16(l.battery_voltage);
    io.u16(l.server_interval);
    io.u16(l.server_timeout);
    io.u8(l.router_timeout);
    io.flag(l.energy_saving);
    io.u32(l.time);
    io.u16(l.page_address);
    io.u16(l.page_record);
    io.u16(l.router_time);
    io.u16(l.server_time);
    io.u16(l.awake_time);
    io.i8(l.router_fail);
    io.i8(l.server_fail);
    io.bools(l.rec_on, l.authorization, l.valid);
    io.bools(l.st_thermohygrometer, l.st_baud, l.st_wake_button, l.st_wake_usb, l.st_wake_alarm,
             l.st_wake_power, l.st_power_usb, l.st_wifi_awake, l.st_wifi_off, l.st_power_accu,
             l.st_wifi_by_usb, l.st_ext_range, l.st_door_sensor);
    io.u8(l.battery_state);
    io.bools(l.start_rej, l.mem_erased, l.overwrite, l.err_mis, l.alarm_t_lo, l.alarm_t_hi,
             l.alarm_rh_lo, l.alarm_rh_hi, l.alarm_door, l.latch_t_lo, l.latch_t_hi, l.latch_rh_lo,
             l.latch_rh_hi, l.latch_door, l.st2_reserved, l.alarm_power, l.latch_power,
             l.door_open);
    io.bools(l.err_flash0, l.err_flash1, l.err_t_meas, l.err_rh_meas, l.err_clock, l.err_iic,
             l.low_wifi_voltage, l.latch_low_wifi_voltage, l.low_rec_voltage,
             l.latch_low_rec_voltage, l.last_conn_error);
    io.u8(l.rec_period);
    io.u8(l.meas_period);
    io.u32(l.last_rec_time);
    io.u8(l.rec_count);
    io.bools(l.rec_dew_point, l.rec_moisture, l.rec_enthalpy);
    // All 20 values travel whatever rec_count says, which keeps the layout independent of the
    // data; a reader has to consult rec_count itself.
    for (int16_t &v : l.rec_values)
        io.i16(v);
    io.i16(l.t_lo);
    io.i16(l.t_hi);
    io.i16(l.rh_lo);
    io.i16(l.rh_hi);
    io.u16(l.door_min_time);
    io.u8(l.alarm_delay);
    io.u8(l.power_alarm_delay);
    io.bools(l.t_alarm_on, l.rh_alarm_on, l.door_alarm_on, l.power_alarm_on);
    io.u32(l.commands_sent);
    io.u32(l.comm_errors);
    io.u32(l.spare7);
    io.u16(l.spare8);
    io.u8(l.spare9);
    io.flag(l.spare10);
    io.u8(l.link_state);
    io.flag(l.mem_fill_unknown);
    io.u16(l.mem_fill);
    io.text(l.name, sizeof l.name);
    io.bools(l.has_humidity, l.has_door);
    io.u16(l.spare11);
    io.bools(l.spare12, l.spare13);
    // The pending settings are carried even when none are pending. Their flag comes after them, so
    // a decoder can't use it to skip the section.
    zt512rec_settings(io, l.pending);
    io.flag(l.settings_pending);
    io.bools(l.pending_version, l.pending_clear_memory, l.pending_clear_alarms,
             l.pending_clear_errors, l.pending_clear_counters);
    io.flag(l.name_rename);
    io.text(l.current_name, sizeof l.current_name);
    io.bools(l.relay_present, l.relay_on);
    io.block(l.relay_account, sizeof l.relay_account);
    io.block(l.relay_password, sizeof l.relay_password);
}

// The apply switches and the chosen loggers of a group settings record.
void zt512rec_group(zt512rec_io &io, uint8_t &logging, uint8_t &alarms, uint8_t &connection,
                    uint16_t &count, uint16_t *serials) {
    // These calls do nothing once io.rc is set, so a failure in the settings part before them is
    // kept and returned.
    io.bools(logging, alarms, connection);
    io.u16(count);
    // On decoding, count comes from the wire and must be bounded before it drives the loop over
    // serials: 4096 just fits the array, 4097 ends with 13 and no serial is touched. The rc test
    // comes first so that a count that was never read isn't judged. After a refusal the record
    // still holds the refused count.
    if (io.rc == 0 && count > VQXC_ZT512_GROUP_MAX) io.rc = 13;
    // Only the chosen entries travel, so three loggers take three numbers after the count.
    // Decoding leaves entries from count onwards as they were, and a buffer that ends early stops
    // the loop with the entries read so far in place.
    for (uint16_t i = 0; i < count && io.rc == 0; ++i)
        io.u16(serials[i]);
}

void zt527rec_logger(zt512rec_io &io, vqxc_zt527_logger_t &l) {
    // Calls the buffer function directly instead of block(), because the size is fixed and no
    // length goes in front. It therefore has to test rc itself to keep an earlier failure.
    if (io.rc == 0) io.rc = pbuf_field_bytes(io.pb, io.mode, l.block, sizeof l.block, io.size);
}

// The header and the list; item(io, item) runs one logger's fields.
template <typename Item>
int zt512rec_data(pbuf_t *pb, int mode, void *record, int32_t version, int32_t highest,
                  uint32_t *size, void (*item)(zt512rec_io &, Item &)) {
    // Shared entry of both models: each public function supplies its item type, its highest
    // version and its field function. Record, version and mode are checked before the list code
    // runs, so a refused call leaves the held list alone.
    if (record == nullptr || version < 1 || version > highest) return SYS_ERROR_INVALID_PARAMETER;
    if (mode != PBUF_MODE_SIZE && mode != PBUF_MODE_ENCODE && mode != PBUF_MODE_DECODE)
        return SYS_ERROR_INVALID_PARAMETER;
    // Both models use the same header struct, and nothing in it says which items the list holds.
    // Item must match them: a ZT527 record passed to the ZT512 function would have its raw blocks
    // read as logger fields.
    return ztlog_record::data_list(pb, mode, static_cast<vqxc_zt512_data_t *>(record), size, item);
}

} // namespace

int vqxc_zt512_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size) {
    return zt512rec_data<vqxc_zt512_logger_t>(pb, mode, record, version, VQXC_ZT512_RECORD_VERSION,
                                              size, zt512rec_logger);
}

int vqxc_zt527_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size) {
    return zt512rec_data<vqxc_zt527_logger_t>(pb, mode, record, version, VQXC_ZT527_RECORD_VERSION,
                                              size, zt527rec_logger);
}

int vqxc_zt512_logger_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    // The inner braces fill the record_fields base with the buffer, the mode and the size counter.
    zt512rec_io io{{pb, mode, size}};
    zt512rec_logger(io, *static_cast<vqxc_zt512_logger_t *>(record));
    return io.rc;
}

int vqxc_zt512_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    zt512rec_io io{{pb, mode, size}};
    zt512rec_settings(io, *static_cast<vqxc_zt512_settings_t *>(record));
    return io.rc;
}

int vqxc_zt512_logger_request_serialize(pbuf_t *pb, int mode, void *record, int32_t,
                                        uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    return pbuf_field_u16(pb, mode, static_cast<uint16_t *>(record), size);
}

int vqxc_zt512_wifi_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    // No version is checked here or in the other request codecs; the parameter is there for the
    // common signature.
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    return pbuf_field_bytes(pb, mode, static_cast<vqxc_zt512_wifi_t *>(record)->block,
                            VQXC_ZT512_WIFI_SIZE, size);
}

int vqxc_zt527_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    return pbuf_field_bytes(pb, mode, static_cast<vqxc_zt527_settings_t *>(record)->block,
                            VQXC_ZT527_SETTINGS_SIZE, size);
}

int vqxc_zt512_fw_reply_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *r = static_cast<vqxc_zt512_fw_reply_t *>(record);
    zt512rec_io io{{pb, mode, size}};
    if (mode == PBUF_MODE_DECODE) {
        // Length 0 stands for no log.
        uint32_t len = 0;
        // The length is read ahead to tell an empty log from a real one. For a non-zero length the
        // four bytes are given back, since text() reads the length itself. If this read fails,
        // neither branch runs and log keeps its content.
        io.rc = pbuf_field_u32(pb, mode, &len, size);
        if (io.rc == 0 && len == 0) {
            r->log[0] = '\0';
        } else if (io.rc == 0) {
            pbuf_unread(pb, 4);
            io.text(r->log, sizeof r->log);
        }
    } else if (r->log[0] == '\0') {
        uint32_t zero = 0;
        io.u32(zero);
    } else {
        io.text(r->log, sizeof r->log);
    }
    io.flag(r->success);
    return io.rc;
}

int vqxc_zt512_group_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t,
                                        uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *g = static_cast<vqxc_zt512_group_settings_t *>(record);
    zt512rec_io io{{pb, mode, size}};
    zt512rec_settings(io, g->settings);
    // Runs even if the settings failed; the rc carried in io turns it into a no-op then.
    zt512rec_group(io, g->apply_logging, g->apply_alarms, g->apply_connection, g->count,
                   g->serials);
    return io.rc;
}

int vqxc_zt527_group_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t,
                                        uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *g = static_cast<vqxc_zt527_group_settings_t *>(record);
    zt512rec_io io{{pb, mode, size}};
    // The first field, so there is no earlier failure to preserve and rc is assigned directly.
    io.rc = pbuf_field_bytes(pb, mode, g->block, sizeof g->block, size);
    zt512rec_group(io, g->apply_logging, g->apply_alarms, g->apply_connection, g->count,
                   g->serials);
    return io.rc;
}

int vqxc_zt512_wifi_diag_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *d = static_cast<vqxc_zt512_wifi_diag_t *>(record);
    zt512rec_io io{{pb, mode, size}};
    // The list's order is the wire order. The loop variable is a plain pointer, so sizeof would
    // give the pointer's size; the shared constant is the capacity, which requires all eight
    // buffers to keep that length.
    for (char *text : {d->ping_gateway, d->ping_server, d->ip_data, d->conn_call, d->assoc,
                       d->wifi_settings, d->networks, d->ping_from_server})
        io.text(text, VQXC_ZT512_DIAG_TEXT);
    return io.rc;
}

void vqxc_zt512_data_free(vqxc_zt512_data_t *data) {
    if (data == nullptr) return;
    // Set before clearing so that the items are released as owned ones whatever the flag held
    // until now.
    data->loggers.owns = 1;
    list_clear(&data->loggers);
}
