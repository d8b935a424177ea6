// The ZT432 I/O module's records.
#include "records/zt432_record.h"

#include <cstring>

#include "common/sys/error.h"
#include "records/k480_record.h"
#include "records/record_fields.h"

namespace {

// The head; false when the record ends with it (its state is not 0) or a field failed.
bool ztmod_record_head_fields(record_fields &io, ztmod_record_head_t &h) {
    io.u8(h.log_auto);
    io.u8(h.clock_sync);
    io.u16(h.log_read_progress);
    io.u16(h.type_number);
    io.u16(h.serial);
    io.u16(h.ident_word2);
    io.u16(h.ident_word3);
    io.u16(h.fw_major_minor);
    io.u16(h.fw_patch_beta);
    io.u16(h.ident_bytes);
    io.u16(h.data_format);
    io.u8(h.version);
    io.u8(h.fw_state);
    return io.rc == 0 && h.fw_state == VQXC_ZT432_STATE_OK; // nothing else is coded after a state
}

// A module's network settings as the ZT432's and ZT434's current data and configuration writes
// carry them: MAC, Ethernet mode, IP configuration, the four addresses, the five port bytes.
template <class R> void ztmod_rec_network(record_fields &io, R &r) {
    io.bytes(r.mac, sizeof r.mac);
    io.u8(r.eth_mode);
    io.u8(r.ip_mode);
    io.bytes(r.ip, 4);
    io.bytes(r.mask, 4);
    io.bytes(r.gateway, 4);
    io.bytes(r.peer, 4);
    io.u8(r.modbus_address);
    io.u8(r.port1_mode);
    io.u8(r.port1_option);
    io.u8(r.port2_mode);
    io.u8(r.port2_option);
}

void zt432rec_input(record_fields &io, zt432_input_t &in) {
    io.u8(in.kind);
    if (io.rc != 0) return;
    switch (in.kind) {
    case 1: case 3: case 4: case 5: case 9: case 10: case 11: io.i16(in.value16); break;
    case 6: case 7: io.u8(in.value8); break;
    case 8: io.u32(in.value32); break;
    case ZT432_KIND_K480:
        io.rc = vqxs_k480_data_serialize(io.pb, io.mode, &in.k480, VQXS_K480_RECORD_VERSION,
                                         io.size);
        break;
    default: break;
    }
}

void zt432rec_data(record_fields &io, zt432_data_t &d, int32_t version) {
    if (!ztmod_record_head_fields(io, d.head)) return;
    io.u8(d.password_set);
    ztmod_rec_network(io, d);
    io.u16(d.log_period);
    io.u32(d.uptime);
    io.u32(d.device_time);
    io.u16(d.log_used);
    io.u16(d.log_ratio);
    io.u32(d.log_first);
    io.u32(d.log_last);
    if (version >= 2) io.bytes(d.name, sizeof d.name);
    if (version >= 3) {
        io.u16(d.alarm_bits);
        io.u16(d.reserved16);
        io.u8(d.relay_bits);
    }
    if (version >= 4) io.u8(d.log_mode);
    if (version >= 5) {
        io.bytes(d.input_name, sizeof d.input_name);
        io.bytes(d.input_unit, sizeof d.input_unit);
    }
    if (version >= 6)
        for (auto &e : d.scaling) {
            io.i16(e.coef_a);
            io.i16(e.coef_b);
            io.u8(e.decimals);
            io.u8(e.reserved);
        }
    if (version >= 8) io.u8(d.alarms_valid);
    for (auto &in : d.inputs)
        if (io.rc == 0) zt432rec_input(io, in);
}

bool zt432rec_version_known(int32_t version) {
    return version >= 1 && version <= VQXC_ZT432_RECORD_VERSION;
}

// A record decoded into a zeroed copy first, so that a cut record leaves the caller's as it
// was and the fields of older formats read as 0.
template <class R, class Fields>
int zt432rec_run(pbuf_t *pb, int mode, void *record, uint32_t *size, Fields fields) {
    auto *r = static_cast<R *>(record);
    if (mode != PBUF_MODE_DECODE) {
        record_fields io{pb, mode, size};
        fields(io, *r);
        return io.rc;
    }
    R copy{};
    record_fields io{pb, mode, size};
    fields(io, copy);
    if (io.rc == 0) *r = copy;
    return io.rc;
}

// A record of 16-bit readings, one for each of its values.
template <class R> void ztmod_rec_words(record_fields &io, R &r) {
    for (auto &v : r.value) io.u16(v);
}
// A record of entries, each by Entry.
template <class R, auto Entry> void ztmod_rec_each(record_fields &io, R &r) {
    for (auto &e : r.entry) Entry(io, e);
}

} // namespace

int vqxc_zt432_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size) {
    if (!zt432rec_version_known(version)) return SYS_ERROR_INVALID_DATA;
    return zt432rec_run<zt432_data_t>(pb, mode, record, size, [version](record_fields &io,
                                                                          zt432_data_t &d) {
        zt432rec_data(io, d, version);
    });
}

int vqxc_zt432_config_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                uint32_t *size) {
    if (!zt432rec_version_known(version)) return SYS_ERROR_INVALID_DATA;
    return zt432rec_run<zt432_config_write_t>(
        pb, mode, record, size, [version](record_fields &io, zt432_config_write_t &c) {
            io.bytes(c.current_password, sizeof c.current_password);
            io.bytes(c.new_password, sizeof c.new_password);
            ztmod_rec_network(io, c);
            io.bytes(c.input_type, sizeof c.input_type);
            io.u16(c.log_period);
            if (version >= 2) {
                io.bytes(c.name, sizeof c.name);
                io.u16(c.reserved16);
            }
            if (version >= 4) {
                io.bytes(c.input_name, sizeof c.input_name);
                io.u8(c.log_mode);
            }
            if (version >= 5) {
                io.u8(c.change_flags);
                io.bytes(c.input_unit, sizeof c.input_unit);
            }
        });
}

int vqxc_zt432_readings_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    return zt432rec_run<zt432_readings_t>(pb, mode, record, size,
                                          ztmod_rec_words<zt432_readings_t>);
}

namespace {
void zt432rec_cal_entry(record_fields &io, zt432_calibration_t &e) {
    io.i16(e.offset);
    io.i16(e.cal_u);
    io.i16(e.cal_i);
    io.i16(e.cal_t);
}
} // namespace

int vqxc_zt432_cal_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    return zt432rec_run<zt432_cal_t>(pb, mode, record, size,
                                     ztmod_rec_each<zt432_cal_t, zt432rec_cal_entry>);
}

int vqxc_zt432_cal_entry_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    return zt432rec_run<zt432_calibration_t>(pb, mode, record, size, zt432rec_cal_entry);
}

int vqxc_zt432_cal_factors_serialize(pbuf_t *pb, int mode, void *record, int32_t,
                                     uint32_t *size) {
    return zt432rec_run<zt432_cal_factors_t>(pb, mode, record, size,
                                             [](record_fields &io, zt432_cal_factors_t &f) {
                                                 for (auto &v : f.value) io.i16(v);
                                             });
}

int vqxc_zt432_scaling_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                 uint32_t *size) {
    return zt432rec_run<zt432_scaling_record_t>(
        pb, mode, record, size, [version](record_fields &io, zt432_scaling_record_t &s) {
            for (auto &e : s.entry) {
                io.i16(e.coef_a);
                io.i16(e.coef_b);
                if (version >= 7) io.u8(e.decimals);
            }
        });
}

int vqxc_zt432_alarm_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    return zt432rec_run<zt432_alarm_t>(pb, mode, record, size,
                                       [](record_fields &io, zt432_alarm_t &a) {
                                           for (auto &e : a.entry) {
                                               io.u8(e.enabled); // not 0: the rule is on
                                               io.u8(e.input);
                                               io.u8(e.measurement);
                                               io.u8(e.output);
                                               io.i16(e.low);
                                               io.i16(e.high);
                                               io.u16(e.min_time);
                                           }
                                       });
}

int vqxc_zt432_names_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    return zt432rec_run<zt432_names_t>(pb, mode, record, size,
                                       [](record_fields &io, zt432_names_t &n) {
                                           io.bytes(n.text, sizeof n.text);
                                       });
}

int vqxc_zt432_clock_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    return zt432rec_run<uint32_t>(pb, mode, record, size,
                                  [](record_fields &io, uint32_t &t) { io.u32(t); });
}

int vqxc_zt432_reply_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    return zt432rec_run<uint8_t>(pb, mode, record, size,
                                 [](record_fields &io, uint8_t &b) { io.u8(b); });
}

// ---- ZT434 ----

namespace {

bool zt434rec_version_known(int32_t version) {
    return version >= 1 && version <= VQXC_ZT434_RECORD_VERSION;
}

} // namespace

int vqxc_zt434_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size) {
    if (!zt434rec_version_known(version)) return SYS_ERROR_INVALID_DATA;
    return zt432rec_run<zt434_data_t>(pb, mode, record, size, [version](record_fields &io,
                                                                          zt434_data_t &d) {
        if (!ztmod_record_head_fields(io, d.head)) return;
        io.u8(d.password_set);
        ztmod_rec_network(io, d);
        if (version >= 2) io.bytes(d.name, sizeof d.name);
        io.u32(d.uptime);
        for (auto &t : d.temperature) io.i16(t);
        if (io.rc == 0)
            io.rc = vqxs_k480_data_serialize(io.pb, io.mode, &d.k480_input,
                                             VQXS_K480_RECORD_VERSION, io.size);
    });
}

int vqxc_zt434_config_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                uint32_t *size) {
    if (!zt434rec_version_known(version)) return SYS_ERROR_INVALID_DATA;
    return zt432rec_run<zt434_config_write_t>(
        pb, mode, record, size, [version](record_fields &io, zt434_config_write_t &c) {
            io.bytes(c.current_password, sizeof c.current_password);
            io.bytes(c.new_password, sizeof c.new_password);
            ztmod_rec_network(io, c);
            if (version >= 2) io.bytes(c.name, sizeof c.name);
        });
}

int vqxc_zt434_readings_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    return zt432rec_run<zt434_readings_t>(pb, mode, record, size,
                                          ztmod_rec_words<zt434_readings_t>);
}

namespace {
void zt434rec_cal_entry(record_fields &io, zt434_calibration_t &e) {
    io.i16(e.offset);
    io.i16(e.coeff);
}
} // namespace

int vqxc_zt434_cal_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    return zt432rec_run<zt434_cal_t>(pb, mode, record, size,
                                     ztmod_rec_each<zt434_cal_t, zt434rec_cal_entry>);
}

int vqxc_zt434_cal_input_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    return zt432rec_run<zt434_cal_input_t>(pb, mode, record, size,
                                           [](record_fields &io, zt434_cal_input_t &c) {
                                               io.u16(c.offset);
                                               io.u16(c.cal_t);
                                           });
}

int vqxc_zt434_cal_entry_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    return zt432rec_run<zt434_calibration_t>(pb, mode, record, size, zt434rec_cal_entry);
}
