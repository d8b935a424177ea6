// The ZT620E records and their wire conversions by data layout.
#include "zt620/zt620e.h"

#include <cstdlib>
#include <cstring>

#include "common/byteorder.h"
#include "common/sys/error.h"
#include "common/sys/time.h"

namespace {

// Layout 1 sends the flags byte as six bytes of 0 or 1, in this order of bits.
const uint8_t zt620e_flag_bits[6] = {3, 2, 5, 1, 0, 4};
// Layout 1 has no groups: the controller works with these fixed a values, b 0 and c 100.
const uint8_t zt620e_layout1_a[5] = {6, 1, 4, 3, 5};

// Where the layout puts values 32-34 of the state (values 35-65 follow them), bytes 29 and 30
// (0: not carried) and the groups' bytes (15: a, b, c of each; 20: all four).
struct zt620e_state_layout {
    size_t size, values32, bytes29, group_bytes;
};
// Indexed by layout, with an empty row 0 so that layout 0 gives size 0. From values32 on come 34
// words, 68 bytes: layout 2 ends at 118 + 68 = 186, and layout 6 at 123 + 68 = 191, where its
// bytes 29 and 30 bring it to 193. Layout 3 has 4 further bytes at the end that no field takes.
const zt620e_state_layout zt620e_state_layouts[7] = {
    {0, 0, 0, 0},        {175, 107, 0, 0},    {186, 118, 0, 15},   {190, 118, 0, 15},
    {188, 118, 186, 15}, {188, 118, 186, 15}, {193, 123, 191, 20},
};

struct zt620e_settings_layout {
    size_t size, values14, bytes12, group_bytes;
};
// The same tail of 68 bytes follows values14: 42 + 68 = 110 in layout 1, 58 + 68 + 2 = 128 in
// layout 6. The largest size here also sets the buffer in zt620e_settings_write.
const zt620e_settings_layout zt620e_settings_layouts[7] = {
    {0, 0, 0, 0},       {110, 42, 0, 0},    {121, 53, 0, 15},   {125, 53, 0, 15},
    {123, 53, 121, 15}, {123, 53, 121, 15}, {128, 58, 126, 20},
};

} // namespace

size_t zt620e_state_size(uint8_t layout) {
    // Both the empty row and the range test give 0, which the request handlers take as a layout
    // they cannot serve.
    return layout <= 6 ? zt620e_state_layouts[layout].size : 0;
}

size_t zt620e_settings_size(uint8_t layout) {
    return layout <= 6 ? zt620e_settings_layouts[layout].size : 0;
}

void zt620e_state_from_wire(const uint8_t *w, uint8_t layout, zt620e_state_t *s) {
    // The layout indexes the table unchecked; zt620e_state_read rules out bad ones by their size
    // of 0 before it gets here. Up to byte 95 the offsets are the same in every layout, and they
    // part from 96 on.
    const zt620e_state_layout &l = zt620e_state_layouts[layout];
    s->clock = vqx::get_be32(w);
    s->log_first = int16_t(vqx::get_be16(w + 4));
    s->log_last = int16_t(vqx::get_be16(w + 6));
    s->value1 = vqx::get_be32(w + 8);
    s->log_newest = vqx::get_be32(w + 12);
    // Byte 16 is present in layout 1 too, as value 3 starts at 17 in every layout, but it is not
    // taken over as byte 1.
    s->byte1 = layout == 1 ? 0 : w[16];
    for (int i = 0; i < 13; ++i)
        s->values3_15[i] = vqx::get_be16(w + 17 + 2 * i);
    std::memcpy(s->bytes2_6, w + 43, 5);
    for (int i = 0; i < 11; ++i)
        s->values16_26[i] = vqx::get_be16(w + 48 + 2 * i);
    for (int i = 0; i < 3; ++i)
        s->values27_29[i] = int16_t(vqx::get_be16(w + 70 + 2 * i));
    for (int i = 0; i < 2; ++i)
        s->values30_31[i] = vqx::get_be16(w + 76 + 2 * i);
    std::memcpy(s->bytes7_28, w + 80, 16); // bytes 7-22
    if (layout == 1) {
        // Layout 1 lacks byte 23, so bytes 24-28 move up to 96-100 and the six flag bytes follow
        // at 101-106.
        s->bytes7_28[16] = 0; // byte 23
        std::memcpy(s->bytes7_28 + 17, w + 96, 5);
        s->flags = 0;
        // Any nonzero byte sets its bit. With 1, 0, 1, 0, 0, 0 on the wire, the first sets bit 3
        // and the third bit 5, giving flags 0x28.
        for (int i = 0; i < 6; ++i)
            if (w[101 + i] != 0) s->flags = uint8_t(s->flags | 1 << zt620e_flag_bits[i]);
        // The d byte of each group, at 4 * g + 3, is not touched and keeps what the caller's
        // record held.
        for (int g = 0; g < 5; ++g) {
            s->groups[4 * g] = zt620e_layout1_a[g];
            s->groups[4 * g + 1] = 0;
            s->groups[4 * g + 2] = 100;
        }
    } else {
        std::memcpy(s->bytes7_28 + 16, w + 96, 6); // bytes 23-28
        s->flags = w[102];
        if (l.group_bytes == 20) {
            std::memcpy(s->groups, w + 103, 20);
        } else {
            // Groups are 3 bytes apart on the wire and 4 in the record: group 4 goes from bytes
            // 115-117 to groups[16] to groups[18], and its d byte stays as it was.
            for (int g = 0; g < 5; ++g)
                std::memcpy(s->groups + 4 * g, w + 103 + 3 * g, 3);
        }
    }
    for (int i = 0; i < 3; ++i)
        s->values32_34[i] = int16_t(vqx::get_be16(w + l.values32 + 2 * i));
    // Offset 0 can stand for "not carried" because the clock always sits there. Without these
    // bytes the record keeps its old ones.
    if (l.bytes29 != 0) std::memcpy(s->bytes29_30, w + l.bytes29, 2);
    for (int i = 0; i < 31; ++i) {
        // The 6 skips values 32-34. Indexes 1 and 15 are scaled, so a 23 on the wire is stored as
        // 230.
        auto v = int16_t(vqx::get_be16(w + l.values32 + 6 + 2 * i));
        // Values 36 and 50 come in whole units and are kept in tenths.
        if (i == 36 - 35 || i == 50 - 35) v = int16_t(v * 10);
        s->values35_65[i] = v;
    }
    // The same bytes in every layout: values 17, 24 and 25.
    auto sum = uint16_t(vqx::get_be16(w + 50) + vqx::get_be16(w + 64));
    auto limit = vqx::get_be16(w + 66);
    s->value66 = int16_t(sum) > int16_t(limit) ? limit : sum;
}

void zt620e_settings_to_wire(const zt620e_settings_t *s, uint8_t layout, uint8_t *w) {
    const zt620e_settings_layout &l = zt620e_settings_layouts[layout];
    // Clearing first gives the last 4 bytes of layout 3, at 121-124, their zeros, since nothing
    // below writes them.
    std::memset(w, 0, l.size);
    // Layout 1 has no byte 1: everything before the flags sits one byte earlier.
    size_t at = 0;
    if (layout != 1) w[at++] = s->bytes1_6[0];
    std::memcpy(w + at, s->bytes1_6 + 1, 5);
    at += 5;
    for (int i = 0; i < 10; ++i, at += 2)
        vqx::put_be16(w + at, s->values1_10[i]);
    for (int i = 0; i < 3; ++i, at += 2)
        vqx::put_be16(w + at, uint16_t(s->values11_13[i]));
    std::memcpy(w + at, s->bytes7_11, 5);
    at += 5;
    // The running offset is 36 here in layout 1 and 37 in the others. It is not moved past the
    // flags or groups, because the table gives the position of what follows.
    if (layout == 1) {
        // The inverse of the state's mapping, through the same bit table: flags 0x28 sends 1, 0,
        // 1, 0, 0, 0. The record's groups are not sent in this layout.
        for (int i = 0; i < 6; ++i)
            w[at + i] = (s->flags >> zt620e_flag_bits[i]) & 1;
    } else {
        w[at++] = s->flags;
        if (l.group_bytes == 20) {
            std::memcpy(w + at, s->groups, 20);
        } else {
            // The d bytes are left out; only layout 6 sends them.
            for (int g = 0; g < 5; ++g)
                std::memcpy(w + at + 3 * g, s->groups + 4 * g, 3);
        }
    }
    for (int i = 0; i < 3; ++i)
        vqx::put_be16(w + l.values14 + 2 * i, uint16_t(s->values14_16[i]));
    if (l.bytes12 != 0) std::memcpy(w + l.bytes12, s->bytes12_13, 2);
    for (int i = 0; i < 31; ++i) {
        // These are indexes 1 and 15, the same two places that the state scales in its own 31
        // values. 234 is sent as 23 and 235 as 24.
        auto v = uint16_t(s->values17_47[i]);
        // Values 18 and 32 are kept in tenths and sent in whole units, rounded.
        if (i == 18 - 17 || i == 32 - 17) v = uint16_t((v + 5) / 10);
        vqx::put_be16(w + l.values14 + 6 + 2 * i, v);
    }
}

int zt620e_log_parse(const uint8_t *data, size_t size, uint8_t layout, zt620e_log_answer_t *answer,
                     zt620_log_progress_t progress, void *arg) {
    // The three PID words make up the 6 bytes between the 58-byte and 64-byte records. A wrong
    // choice would shift every record after the first.
    size_t record = layout >= 5 ? ZT620E_LOG_RECORD_LONG : ZT620E_LOG_RECORD_SHORT;
    return zt62x_log_parse(
        data, size, ZT620E_LOG_HEADER, record, answer, progress, arg,
        [data, record](const uint8_t *w, zt620e_log_record_t &r) {
            // Each record counts from the base time after the header words.
            r.time = vqx::get_be32(data + 10) + vqx::get_be32(w);
            // Wire order: entry k is read from byte 4 + 2 * k, so the list runs from byte 4 to 27
            // and bytes1_4 follows at 28.
            int16_t *values[12] = {&r.t_zt652,      &r.rh_zt652,  &r.t_humidifier, &r.t_exchanger,
                                   &r.t_thermostat, &r.t_extra,   &r.t_in_dry,     &r.t_in_wet,
                                   &r.rh_in,        &r.t_out_dry, &r.t_out_wet,    &r.rh_out};
            for (int k = 0; k < 12; ++k)
                *values[k] = int16_t(vqx::get_be16(w + 4 + 2 * k));
            std::memcpy(r.bytes1_4, w + 28, 4);
            r.rh_set = int16_t(vqx::get_be16(w + 32));
            r.t_set = int16_t(vqx::get_be16(w + 34));
            r.t_coolant_set = int16_t(vqx::get_be16(w + 36));
            for (int k = 0; k < 7; ++k)
                r.values1_7[k] = int16_t(vqx::get_be16(w + 38 + 2 * k));
            r.heating = w[52];
            r.cooling = w[53];
            r.humidifying = w[54];
            r.drying = w[55];
            r.humidifier_heating = w[56];
            r.byte5 = w[57];
            // Reading these words from a short record would run into the next one, or past the
            // data at the last, so short records get the no-value sign.
            if (record == ZT620E_LOG_RECORD_LONG) {
                r.pid_p = int16_t(vqx::get_be16(w + 58));
                r.pid_i = int16_t(vqx::get_be16(w + 60));
                r.pid_d = int16_t(vqx::get_be16(w + 62));
            } else {
                r.pid_p = r.pid_i = r.pid_d = int16_t(0x8000);
            }
        });
}

void zt620e_log_free(zt620e_log_answer_t *answer) {
    zt62x_log_free(answer);
}

// ---- the ZT620E driver ----

namespace {

// Needed before the table, whose firmware row names this function, while the function itself needs
// the table.
int zt620e_call(zt620_comm_t *c, dev_driver_request_t *r);

int zt620e_state_read(zt620_comm_t *c, zt620e_state_t &state) {
    // One copy of the layout serves both the size asked for and the conversion, so the two cannot
    // differ within a request.
    const uint8_t layout = c->layout;
    const size_t size = zt620e_state_size(layout);
    if (size == 0) return SYS_E_INTERNAL;
    return zt62x_exchange(c, 65, 0, nullptr, 66, int32_t(size), 0,
                          [&state, layout](const uint8_t *data, uint32_t) {
                              zt620e_state_from_wire(data, layout, &state);
                              return 0;
                          });
}

int zt620e_settings_write(zt620_comm_t *c, const zt620e_settings_t &settings) {
    const size_t size = zt620e_settings_size(c->layout);
    if (size == 0) return SYS_E_INTERNAL;
    // Holds the largest block, layout 6 with 128 bytes; a longer layout in the table needs a
    // longer buffer here. Only the layout's own size is sent.
    uint8_t block[128];
    zt620e_settings_to_wire(&settings, c->layout, block);
    return zt62x_exchange_empty(c, 67, uint32_t(size), block, 68, 30000);
}

// The records follow the layout the identification reported.
int zt620e_log_read(zt620_comm_t *c, const zt620a_log_request_t &range,
                    zt620e_log_answer_t &answer) {
    // The parser callback has no layout parameter, so the lambda carries it. This is why the log
    // read has a handler of its own instead of the shared log row.
    const uint8_t layout = c->layout;
    return zt62x_log_read(c, range, answer, 69, 70,
                          [layout](const uint8_t *data, size_t size, zt620e_log_answer_t *out,
                                   zt620_log_progress_t progress, void *arg) {
                              return zt620e_log_parse(data, size, layout, out, progress, arg);
                          });
}

using zt620e_rows = dev_requests<zt620_comm_t>;
// Command numbers do not carry over from the ZT620D: 67 writes the settings here and reads them
// there, and 71 erases the log here but sets the clock there.
constexpr dev_request_row_t zt620e_request_rows[] = {
    zt620e_rows::row<zt62x_firmware_request, zt62x_firmware_row<zt620e_call>>(),
    // Only layout 6 is accepted as valid; the context keeps the reported layout, which the
    // block requests still follow.
    zt620e_rows::row<zt62x_ident_request, zt62x_ident_row<zt620_comm_t, 'E', 6, 6>>(),
    zt620e_rows::row<zt620e_state_request, zt620e_state_read>(),
    zt620e_rows::row<zt620e_settings_write_request, zt620e_settings_write>(),
    zt620e_rows::row<zt620e_clock_set_request, zt62x_clock_set_row<zt620_comm_t, 73, 74>>(),
    zt620e_rows::row<zt620e_log_read_request, zt620e_log_read>(),
    zt620e_rows::row<zt620e_log_erase_request, zt62x_order_row<zt620_comm_t, 71, 72>>(),
    zt620e_rows::row<zt620e_log_free_request,
                     zt62x_log_free_row<zt620_comm_t, zt620e_log_answer_t>>(),
};
constexpr dev_request_table_t zt620e_requests = dev_request_table("zt620e", zt620e_request_rows);

int zt620e_call(zt620_comm_t *c, dev_driver_request_t *r) {
    // Looks the request up in the table above; codes without a row are left to the common
    // requests.
    return zt62x_model_call(c, r, &zt620e_requests);
}

} // namespace

int dev_zt620e_call(void *context, dev_driver_request_t *request) {
    return zt62x_call_entry(context, request, zt620e_call);
}

// Shares the bus context and its init, fini, open and close with the ZT620 driver, and differs by
// its call operation.
const dev_driver_t dev_zt620e_driver = {
    VQX_CONTEXT(zt620_comm_t), .init = dev_zt620_init,   .fini = dev_zt620_fini,
    .open = dev_zt620_open,    .close = dev_zt620_close, .call = dev_zt620e_call,
};
