// The ZT620A and ZT620B record codecs (see zt620a_record.h).
#include "records/zt620a_record.h"

#include <initializer_list>

#include "common/sys/error.h"
#include "records/zt62x_fields.h"

namespace {

// Each codec here lists its fields once and runs them through a zt62x_fields cursor, so the same
// calls size, encode or decode depending on mode, and the order of the calls is the wire order.
// State and settings also branch on the format version: 1 to 6 take the older forms, any other
// number the current one. The state, identification and current-data codecs give 0 even when a
// field failed, while settings and command records pass the cursor's result through strict.
// Decode-only defaults stand behind a mode test, so that sizing and encoding leave the record as
// it was.
constexpr int k_mode_encode = PBUF_MODE_ENCODE;
constexpr int k_mode_decode = PBUF_MODE_DECODE;

// ---- state ---------------------------------------------------------------------------------

void state_current(zt62x_fields &io, zt620a_state_t &s) {
    io.u32(s.clock);
    io.i16(s.log_first);
    io.i16(s.log_last);
    io.u32(s.time_a);
    io.u32(s.log_newest);
    io.byte32(s.byte_a);
    io.byte32(s.byte_b);
    io.u32(s.elapsed);
    io.u32(s.count_a);
    io.u32(s.count_b);
    io.i16(s.alarms);
    io.u8(s.byte_c);
    io.u8(s.gas_request);
    io.u8(s.valve_internal);
    io.u8(s.valve_external);
    io.u8(s.co2_source);
    io.u8(s.ext_inlet_source);
    io.i16(s.measure_time);
    io.u16(s.gas_co2);
    io.i16(s.gas_time_left);
    // The two outputs come before heating here, but in state_old output_y follows cooling and
    // output_x follows fresh_air, so the two lists cannot be merged.
    io.u8(s.output_x);
    io.u8(s.output_y);
    io.u8(s.heating);
    io.u8(s.cooling);
    io.u8(s.humidifying);
    io.u8(s.drying);
    io.u8(s.steam);
    io.u8(s.ventilation);
    io.u8(s.fresh_air);
    io.i16s(s.values);
    io.i16(s.dew_point);
    io.f32(s.mixing_ratio);
    io.f32(s.enthalpy);
    io.i16(s.analog_out);
    io.u8s(s.valid);
    io.u8s(s.derived_valid);
    io.i16s(s.extra);
    io.u8s(s.extra_valid);
}

// Format versions 1-6 (decoded and sized only).
void state_old(zt62x_fields &io, zt620a_state_t &s, int32_t version) {
    io.u32(s.clock);
    io.i16(s.log_first);
    io.i16(s.log_last);
    io.u32(s.time_a);
    io.u32(s.log_newest);
    io.low_byte(s.byte_a);
    io.low_byte(s.byte_b);
    // Only three bytes travel in the older forms, where the current form sends the whole 32-bit
    // count.
    io.three_bytes(s.count_a);
    io.u8(s.gas_request);
    io.u8(s.valve_internal);
    io.u8(s.valve_external);
    io.u8(s.co2_source);
    io.u8(s.ext_inlet_source);
    io.i16(s.measure_time);
    io.u16(s.gas_co2);
    io.i16(s.gas_time_left);
    io.u8(s.heating);
    io.u8(s.cooling);
    io.u8(s.output_y);
    io.u8(s.humidifying);
    io.u8(s.drying);
    io.u8(s.steam);
    io.u8(s.ventilation);
    io.u8(s.fresh_air);
    io.u8(s.output_x);
    io.i16s(s.values);
    io.i16(s.dew_point);
    io.f32(s.mixing_ratio);
    io.f32(s.enthalpy);
    io.u8s(s.valid);
    io.u8s(s.derived_valid);
    io.i16s(s.extra);
    io.u8s(s.extra_valid);
    io.i16(s.alarms);
    io.u32(s.elapsed);
    io.filler8(); // read and dropped
    const bool decode = io.mode == k_mode_decode;
    // From here each version only appends to the one before: version 1 ends at the filler, 2 and 3
    // add analog_out (2 bytes), 4 adds count_b (6 in all), 5 and 6 add byte_c (7 in all). A read
    // beyond a version's end would take bytes of whatever follows the state, such as the tuning
    // fields of the current data.
    if (version == 1) {
        if (decode) {
            s.count_b = 0;
            s.analog_out = -1;
            s.byte_c = 255;
        }
        return;
    }
    io.i16(s.analog_out);
    if (version <= 3) {
        if (decode) s.count_b = 0;
        return;
    }
    io.u32(s.count_b);
    if (version == 4) {
        if (decode) s.byte_c = 255;
        return;
    }
    io.u8(s.byte_c);
}

// Version 0, negative numbers and 7 upwards all count as the current form.
bool old_form(int32_t version) { return version >= 1 && version <= 6; }

// ---- settings ------------------------------------------------------------------------------

// The phase block of a layout in the current form (and versions 3-6).
void phase(zt62x_fields &io, zt620a_settings_t &s) {
    // The layout decides the length of the block: 29 words (58 bytes) for layout 1, 19 words (38
    // bytes) for layout 2, and 20 words plus 7 single bytes (47 bytes) for the rest. Layouts 3 to
    // 8 share the last branch, which would also take an invalid number, so the caller must have
    // checked the layout first.
    if (s.layout == 1) {
        for (int k = 0; k < 29; k++) io.u16(s.phase[k]);
    } else if (s.layout == 2) {
        for (int k = 0; k < 19; k++) io.u16(s.phase[k]);
    } else {
        // 8-bit items 0, 1, 6, 11, 12, 17, 22; the others 16-bit.
        static const bool narrow[27] = {true,  true,  false, false, false, false, true,  false, false,
                                        false, false, true,  true,  false, false, false, false, true,
                                        false, false, false, false, true,  false, false, false, false};
        for (int k = 0; k < 27; k++) {
            if (narrow[k]) {
                io.low_byte(s.phase[k]);
            } else {
                io.u16(s.phase[k]);
            }
        }
    }
}

// Version 2's layout-2 phase block, with its fillers and two words.
void phase_v2_layout2(zt62x_fields &io, zt620a_settings_t &s) {
    // Both ends are included: items(0, 3) carries four words.
    auto items = [&](int from, int to) {
        for (int k = from; k <= to; k++) io.u16(s.phase[k]);
    };
    // The same 19 items as in phase, but with seven filler bytes and two words strewn between
    // them. Leaving one out would shift every later field of the record.
    io.filler8();
    io.filler8();
    items(0, 3);
    io.filler8();
    items(4, 7);
    io.filler8();
    io.filler8();
    items(8, 11);
    io.filler8();
    items(12, 15);
    io.filler8();
    items(16, 17);
    io.word(0);
    io.word(0);
    io.u16(s.phase[18]);
}

void blk2_k(zt62x_fields &io, zt620a_settings_t &s) {
    // Items 1 and 3 take two bytes and the other five take one, 9 bytes in all. Both
    // settings_common and settings_v1 use this list, so a change here alters every version.
    io.low_byte(s.blk2_k[0]);
    io.u16(s.blk2_k[1]);
    io.low_byte(s.blk2_k[2]);
    io.u16(s.blk2_k[3]);
    io.low_byte(s.blk2_k[4]);
    io.low_byte(s.blk2_k[5]);
    io.low_byte(s.blk2_k[6]);
}

void blk3(zt62x_fields &io, zt620a_settings_t &s) {
    // Shared by all settings versions. Bytes and words alternate as listed, with no padding
    // between them.
    io.u8s(s.blk3_a);
    io.u16s(s.blk3_b);
    io.u8s(s.blk3_c);
    io.u16(s.blk3_d);
    io.u8(s.blk3_e);
    io.u16s(s.blk3_f);
    io.u8s(s.blk3_g);
    io.u16s(s.blk3_h);
    io.u8(s.blk3_i);
    io.u16s(s.blk3_j);
    io.u8s(s.blk3_k);
    io.u16s(s.blk3_l);
    io.u8(s.blk3_m);
    io.u16s(s.blk3_n);
    io.u8(s.blk3_o);
}

// The current form (version 0 or 7 on) and versions 2-6.
void settings_common(zt62x_fields &io, zt620a_settings_t &s, int32_t version) {
    // The layout has already travelled and been checked by the caller, since the phase block below
    // depends on it.
    const bool old = old_form(version);
    io.u8(s.mark1);
    io.byte32(s.hw_a);
    io.u32(s.hw_b);
    io.byte32(s.hw_c);
    io.byte32(s.hw_d);
    io.u32(s.hw_e);
    if (old) {
        io.three_bytes(s.hw_f);
    } else {
        io.u32(s.hw_f);
    }
    io.u8(s.gen_a);
    io.i16(s.gen_b);
    io.u8(s.gen_c);
    io.u8(s.gen_d);
    io.byte32s(s.inputs);
    io.byte32s(s.relay_no);
    io.byte32s(s.relay_inv);
    // Only layout 2 has a form of its own in version 2; layouts 3 to 8 of that version use the
    // common block.
    if (version == 2 && s.layout == 2) {
        phase_v2_layout2(io, s);
    } else {
        phase(io, s);
    }
    io.u8(s.mark2);
    io.u8s(s.blk2_a);
    // The current form carries all of blk2_b, version 6 its first two entries, versions 2 to 5
    // none. The settings codec fills in the rest after decoding.
    if (!old) {
        io.u8s(s.blk2_b);
    } else if (version == 6) {
        io.u8(s.blk2_b[0]);
        io.u8(s.blk2_b[1]);
    }
    io.u8s(s.blk2_c);
    if (!old) io.u8(s.blk2_d);
    // The older forms lack the seventh entry, which the settings codec later copies from entry 3.
    for (int i = 0; i < (old ? 6 : 7); i++) io.i16(s.blk2_e[i]);
    io.u16s(s.blk2_f);
    io.u16s(s.blk2_g);
    io.u8s(s.blk2_h);
    io.i16s(s.blk2_i);
    for (int i = 0; i < 10; i++) {
        // Entries 4 and 5 do not exist in the older forms, so these carry eight words instead of
        // ten.
        if (old && (i == 4 || i == 5)) continue;
        io.u16(s.blk2_j[i]);
    }
    blk2_k(io, s);
    io.i16(s.blk2_l);
    io.u8(s.blk2_m);
    io.u16s(s.blk2_n);
    io.u8(s.mark3);
    blk3(io, s);
    io.u8(s.mark4);
}

// Version 1: no layout, layout-2 phase items, its own order.
void settings_v1(zt62x_fields &io, zt620a_settings_t &s) {
    io.u8(s.mark1);
    io.u8(s.gen_a);
    io.i16(s.gen_b);
    io.u8(s.gen_c);
    io.u8(s.gen_d);
    io.byte32s(s.inputs);
    io.byte32s(s.relay_no);
    io.byte32s(s.relay_inv);
    // Items 0 to 17 only; item 18 travels later, among the blk2_h bytes.
    for (int k = 0; k < 18; k++) io.u16(s.phase[k]);
    io.word(10);
    io.word(1000);
    io.u8s(s.blk2_a);
    io.u8(s.mark2);
    io.u8s(s.blk2_c);
    for (int i = 0; i < 6; i++) io.i16(s.blk2_e[i]);
    io.u16s(s.blk2_f);
    io.u16s(s.blk2_g);
    io.u8(s.blk2_h[0]);
    io.u8(s.blk2_h[1]);
    io.u16(s.phase[18]);
    io.u8(s.blk2_h[3]);
    io.u8(s.blk2_h[4]);
    io.i16s(s.blk2_i);
    io.u16(s.blk2_j[0]);
    io.byte32(s.hw_a);
    io.u32(s.hw_b);
    io.byte32(s.hw_c);
    io.byte32(s.hw_d);
    io.u32(s.hw_e);
    // hw_f is split because its middle byte travels near the end of the record, far from the other
    // two. For 0x123456 the bytes 0x56 and 0x12 go here and 0x34 goes just before mark4.
    uint8_t f0 = uint8_t(s.hw_f), f2 = uint8_t(s.hw_f >> 16), f1 = uint8_t(s.hw_f >> 8);
    io.u8(f0);
    io.u8(f2);
    // The blk2_j words are scattered in this form: 0 went before the hw fields, these five go
    // here, and 7 and 8 follow blk3. Entries 4 and 5 are not carried.
    for (int i : {1, 2, 3, 6, 9}) io.u16(s.blk2_j[i]);
    blk2_k(io, s);
    io.i16(s.blk2_l);
    io.u8(s.blk2_m);
    io.u16s(s.blk2_n);
    io.u8(s.mark3);
    blk3(io, s);
    io.u16(s.blk2_j[7]);
    io.u16(s.blk2_j[8]);
    io.u8(f1);
    // Joined only once all three bytes have been read, and only on decoding: elsewhere it would
    // clear the top byte of the caller's hw_f, turning 0xAB123456 into 0x00123456.
    if (io.mode == k_mode_decode) s.hw_f = uint32_t(f0) | uint32_t(f1) << 8 | uint32_t(f2) << 16;
    io.u8(s.mark4);
}

// These codecs run every field (the tolerant zt62x_fields), so a decoder fills what the data
// holds; the records a client sends turn the first failure into this result.
int strict(int rc) { return rc == 0 ? 0 : SYS_ERROR_INVALID_DATA; }

} // namespace

// Always the same 15 bytes, eleven single bytes and two words, whatever the version.
int vqxs_zt62x_ident_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    auto &id = *static_cast<zt62x_ident_t *>(record);
    zt62x_fields io{pb, mode, size, false};
    io.u8(id.rom_major);
    io.u8(id.rom_minor);
    io.u8(id.rom_day);
    io.u8(id.rom_month);
    io.u16(id.rom_year);
    io.u8(id.app_state);
    io.u8(id.model);
    io.u8(id.flash_major);
    io.u8(id.flash_minor);
    io.u8(id.flash_day);
    io.u8(id.flash_month);
    io.u16(id.flash_year);
    io.u8(id.layout);
    return 0;
}

int vqxs_zt620a_state_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size) {
    auto &s = *static_cast<zt620a_state_t *>(record);
    // Tested before the cursor exists, so a refused encode writes nothing. Sizing an older version
    // still works.
    if (old_form(version) && mode == k_mode_encode) return SYS_ERROR_INVALID_STATE;
    zt62x_fields io{pb, mode, size, false};
    if (old_form(version)) {
        state_old(io, s, version);
    } else {
        state_current(io, s);
    }
    return 0;
}

int vqxs_zt620a_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size) {
    auto &d = *static_cast<zt620a_data_t *>(record);
    // Identification, state and the fields below follow one another in the same buffer and size
    // counter. In the current form they take 15, 116 and 11 bytes, together VQXS_ZT620A_DATA_SIZE.
    vqxs_zt62x_ident_serialize(pb, mode, &d.ident, version, size);
    vqxs_zt620a_state_serialize(pb, mode, &d.state, version, size);
    zt62x_fields io{pb, mode, size, false};
    io.u8(d.tuning_state);
    io.i16(d.tuning_counter);
    io.i8(d.auto_log_read);
    io.i8(d.auto_sync_clock);
    io.i16(d.log_position);
    // Humidity travels before temperature, the reverse of their order in the struct.
    io.i16(d.ext_rh);
    io.i16(d.ext_t);
    return 0;
}

int vqxs_zt620a_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size) {
    auto &s = *static_cast<zt620a_settings_t *>(record);
    zt62x_fields io{pb, mode, size, false};
    if (version == 1) {
        settings_v1(io, s);
        // Version 1 sends no layout; its phase items are those of layout 2, so the decoded record
        // is marked as such.
        if (mode == k_mode_decode) s.layout = 2;
    } else {
        // On sizing and encoding the layout is known beforehand, so a bad one is refused before
        // anything is written. On decoding it still holds an old value and is tested after the
        // read. Layout 1 passes in version 3 but not in version 2.
        if (mode != k_mode_decode && (s.layout < (version == 2 ? 2 : 1) || s.layout > 8)) return SYS_ERROR_INVALID_DATA;
        io.u8(s.layout);
        // Without a layout from the data the choice of phase block would rest on an old value, so
        // decoding ends here.
        if (io.rc != 0) return strict(io.rc);
        if (s.layout < (version == 2 ? 2 : 1) || s.layout > 8) return SYS_ERROR_INVALID_DATA;
        settings_common(io, s, version);
    }
    // Gives the fields that the older forms lack their values. This must follow the decoding,
    // because blk2_e[6] is copied from the entry just read. Version 6 brought blk2_b[0] and
    // blk2_b[1] itself, so they are set only up to version 5.
    if (mode == k_mode_decode && old_form(version)) {
        if (version <= 5) {
            s.blk2_b[0] = 0;
            s.blk2_b[1] = 100;
        }
        s.blk2_b[2] = 0;
        s.blk2_b[3] = 100;
        s.blk2_d = 0;
        s.blk2_e[6] = s.blk2_e[3];
        s.blk2_j[4] = 0;
        s.blk2_j[5] = 0;
    }
    // On failure the record may already be partly overwritten, so a caller must not use it unless
    // the result is 0.
    return strict(io.rc);
}

int vqxs_zt620a_log_request_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    auto &q = *static_cast<zt620a_log_request_t *>(record);
    zt62x_fields io{pb, mode, size, false};
    io.u32(q.time_from);
    io.u32(q.time_to);
    io.u16(q.selector);
    return strict(io.rc);
}

int vqxs_zt620a_averages_request_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    zt62x_fields io{pb, mode, size, false};
    io.u32(static_cast<zt620a_averages_request_t *>(record)->samples);
    return strict(io.rc);
}

int vqxs_zt620a_averages_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    auto &a = *static_cast<zt620a_averages_t *>(record);
    zt62x_fields io{pb, mode, size, false};
    io.u8s(a.average);
    // The sample count is 16-bit in the answer, although the request carries 32 bits.
    io.i16(a.samples);
    return strict(io.rc);
}

int vqxs_zt620a_tuning_start_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    auto &t = *static_cast<zt620a_tuning_start_t *>(record);
    zt62x_fields io{pb, mode, size, false};
    io.u8(t.mode); // the mode travels first
    io.u32(t.duration);
    return strict(io.rc);
}

int vqxs_zt620a_tuning_answer_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    auto &t = *static_cast<zt620a_tuning_answer_t *>(record);
    zt62x_fields io{pb, mode, size, false};
    io.u8(t.state);
    io.i16(t.counter);
    return strict(io.rc);
}

int vqxs_zt620a_clock_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    zt62x_fields io{pb, mode, size, false};
    // The record is a bare 32-bit clock value, not a struct.
    io.u32(*static_cast<uint32_t *>(record));
    return strict(io.rc);
}
