// The ZT620D records and their wire conversions.
#include "zt620/zt620d.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "common/byteorder.h"
#include "common/sys/error.h"
#include "common/sys/time.h"

// Converts the controller's state, settings and log blocks to and from host records and serves the
// driver's requests with them. A request enters through dev_zt620d_call, is matched against the
// request table, and its handler runs an exchange whose answer is turned into the caller's record.
// Settings go both ways through one row table, so reading and writing share the same offsets,
// while the check marks sit at bytes no row uses. The state and settings handlers need layout 1 in
// the context, so an identification has to come before them.
#define D_ROW(field, wire, width)                                                                  \
    {                                                                                              \
        offsetof(zt620d_settings_t, field), uint8_t(8 * sizeof(zt620d_settings_t::field)), 0,      \
            wire, width, ZT620_ROW_PLAIN, 1                                                        \
    }
// One element of an array of 32-bit fields that each hold a byte.
#define D_BYTE(array, i, wire, conv)                                                               \
    { uint16_t(offsetof(zt620d_settings_t, array) + 4 * (i)), 32, 1, wire, 1, conv, 1 }
// The words start right after the check mark at byte 20: D_WORD(0) is bytes 21-22 and D_WORD(15)
// is bytes 51-52, ending just before the mark at 53.
#define D_WORD(i)                                                                                  \
    {                                                                                              \
        uint16_t(offsetof(zt620d_settings_t, values24_39) + 2 * (i)), 16, 0,                       \
            uint8_t(21 + 2 * (i)), 2, ZT620_ROW_PLAIN, 1                                           \
    }

// Fields 1-45 in record order. The relay numbers and their inversions share bytes 15-19; the
// inversion rows come after the number rows, so a written byte gets both.
const zt620_setting_row_t zt620d_settings_rows[] = {
    D_ROW(f1, 1, 1),
    D_ROW(f2, 2, 1),
    D_ROW(f3, 3, 1),
    D_ROW(f4, 4, 2),
    D_ROW(f5, 6, 1),
    D_ROW(f6, 7, 1),
    D_BYTE(bytes7_13, 0, 8, ZT620_ROW_PLAIN),
    D_BYTE(bytes7_13, 1, 9, ZT620_ROW_PLAIN),
    D_BYTE(bytes7_13, 2, 10, ZT620_ROW_PLAIN),
    D_BYTE(bytes7_13, 3, 11, ZT620_ROW_PLAIN),
    D_BYTE(bytes7_13, 4, 12, ZT620_ROW_PLAIN),
    D_BYTE(bytes7_13, 5, 13, ZT620_ROW_PLAIN),
    D_BYTE(bytes7_13, 6, 14, ZT620_ROW_PLAIN),
    D_BYTE(relay_no, 0, 15, ZT620_ROW_RELAY_NO),
    D_BYTE(relay_no, 1, 16, ZT620_ROW_RELAY_NO),
    D_BYTE(relay_no, 2, 17, ZT620_ROW_RELAY_NO),
    D_BYTE(relay_no, 3, 18, ZT620_ROW_RELAY_NO),
    D_BYTE(relay_no, 4, 19, ZT620_ROW_RELAY_NO),
    D_BYTE(relay_inv, 0, 15, ZT620_ROW_RELAY_INV),
    D_BYTE(relay_inv, 1, 16, ZT620_ROW_RELAY_INV),
    D_BYTE(relay_inv, 2, 17, ZT620_ROW_RELAY_INV),
    D_BYTE(relay_inv, 3, 18, ZT620_ROW_RELAY_INV),
    D_BYTE(relay_inv, 4, 19, ZT620_ROW_RELAY_INV),
    D_WORD(0),
    D_WORD(1),
    D_WORD(2),
    D_WORD(3),
    D_WORD(4),
    D_WORD(5),
    D_WORD(6),
    D_WORD(7),
    D_WORD(8),
    D_WORD(9),
    D_WORD(10),
    D_WORD(11),
    D_WORD(12),
    D_WORD(13),
    D_WORD(14),
    D_WORD(15),
    D_ROW(f40, 54, 1),
    D_ROW(f41, 55, 1),
    {offsetof(zt620d_settings_t, f42), 16, 0, 56, 1, ZT620_ROW_SCALED, 10},
    D_ROW(f43, 57, 1),
    D_ROW(f44, 58, 2),
    D_ROW(f45, 60, 2),
};
// The header declares the array without a bound, so code outside this file cannot take its sizeof
// and needs this count.
const size_t zt620d_settings_row_count =
    sizeof zt620d_settings_rows / sizeof zt620d_settings_rows[0];
// Stops the build when a row is added or lost: 6 leading rows, 7 bytes, 5 relay numbers, 5
// inversions, 16 words and 6 closing rows make 45.
static_assert(sizeof zt620d_settings_rows / sizeof zt620d_settings_rows[0] == 45);

namespace {

struct zt620d_mark {
    uint8_t at, value;
};
// The marks take the first and last byte of the 63-byte block and the two gaps the rows leave at
// 20 and 53. Rows are written after the marks, so a row moved onto one of these offsets would
// overwrite its mark.
const zt620d_mark zt620d_marks[] = {{0, 0x55}, {20, 0xAA}, {53, 0x55}, {62, 0xAA}};

} // namespace

void zt620d_state_from_wire(const uint8_t *w, zt620d_state_t *s) {
    zt620_state_head_from_wire(w, s);
    // The list must stay in wire order, since entry i is read from byte 18 + 2 * i: rh comes from
    // bytes 18-19 and alarms, the tenth, from 36-37.
    int16_t *values[] = {&s->rh,     &s->t_air,  &s->value_x, &s->t_heater, &s->t_cooler,
                         &s->t_aux1, &s->t_aux2, &s->t_aux3,  &s->t_aux4,   &s->alarms};
    // The cast keeps the bit pattern, so 0x8000 on the wire becomes -32768, the record's sign for
    // no value.
    for (size_t i = 0; i < sizeof values / sizeof values[0]; ++i)
        *values[i] = int16_t(vqx::get_be16(w + 18 + 2 * i));
    s->humidifying = w[38];
}

int zt620d_settings_from_wire(const uint8_t *wire, zt620d_settings_t *settings) {
    // All marks are compared before the first field is stored; checking later would leave a
    // refused block half copied into the record.
    for (const zt620d_mark &m : zt620d_marks)
        if (wire[m.at] != m.value) return SYS_ERROR_INVALID_DATA;
    zt620_rows_read(zt620d_settings_rows, zt620d_settings_row_count, wire, ZT620D_SETTINGS_SIZE,
                    settings);
    return 0;
}

void zt620d_settings_to_wire(const zt620d_settings_t *settings, uint8_t *wire) {
    // Bytes 15-19 are each put together from two rows, so they must not start with what the
    // caller's buffer held. Relay 5 with inversion becomes 0x05 plus bit 7, 0x85.
    std::memset(wire, 0, ZT620D_SETTINGS_SIZE);
    for (const zt620d_mark &m : zt620d_marks)
        wire[m.at] = m.value;
    zt620_rows_write(zt620d_settings_rows, zt620d_settings_row_count, settings, wire,
                     ZT620D_SETTINGS_SIZE);
}

int zt620d_log_parse(const uint8_t *data, size_t size, zt620d_log_answer_t *answer,
                     zt620_log_progress_t progress, void *arg) {
    // The 14 header bytes are five 2-byte words and the 4-byte base time at offset 10. A record's
    // 22 bytes are a 4-byte time offset, two single bytes and eight words. The lambda captures
    // data because the base time lies outside the record it is given.
    return zt62x_log_parse(
        data, size, ZT620D_LOG_HEADER, ZT620D_LOG_RECORD, answer, progress, arg,
        [data](const uint8_t *w, zt620d_log_record_t &r) {
            // Each record counts from the base time after the header words.
            r.time = vqx::get_be32(data + 10) + vqx::get_be32(w);
            // The flag is only copied: a record marked as having no data still gets its values
            // converted, so users of the array have to test skip themselves.
            r.skip = w[4];
            r.humidifying = w[5];
            // Wire order again, but not that of the state: the log carries neither value_x nor
            // alarms.
            int16_t *values[8] = {&r.rh,     &r.t_air,  &r.t_heater, &r.t_cooler,
                                  &r.t_aux1, &r.t_aux2, &r.t_aux3,   &r.t_aux4};
            for (size_t k = 0; k < 8; ++k)
                *values[k] = int16_t(vqx::get_be16(w + 6 + 2 * k));
        });
}

void zt620d_log_free(zt620d_log_answer_t *answer) {
    zt62x_log_free(answer);
}

// ---- the ZT620D driver ----

namespace {

// Declared early because the firmware row takes this function as a template argument, while its
// body needs the table holding that row.
int zt620d_call(zt620_comm_t *c, dev_driver_request_t *r);

int zt620d_state_read(zt620_comm_t *c, zt620d_state_t &state) {
    // The conversion knows one block shape, so any other layout in the context is refused before
    // anything is sent.
    if (c->layout != 1) return SYS_E_INTERNAL;
    return zt62x_exchange(c, 65, 0, nullptr, 66, ZT620D_STATE_SIZE, 0,
                          [&state](const uint8_t *data, uint32_t) {
                              zt620d_state_from_wire(data, &state);
                              return 0;
                          });
}

int zt620d_settings_read(zt620_comm_t *c, zt620d_settings_t &settings) {
    if (c->layout != 1) return SYS_E_INTERNAL;
    return zt62x_exchange(c, 67, 0, nullptr, 68, ZT620D_SETTINGS_SIZE, 0,
                          [&settings](const uint8_t *data, uint32_t) {
                              // Hands a wrong check mark back to the exchange as an error, where
                              // the state conversion has no way to fail.
                              return zt620d_settings_from_wire(data, &settings);
                          });
}

int zt620d_settings_write(zt620_comm_t *c, const zt620d_settings_t &settings) {
    if (c->layout != 1) return SYS_E_INTERNAL;
    uint8_t block[ZT620D_SETTINGS_SIZE];
    zt620d_settings_to_wire(&settings, block);
    return zt62x_exchange_empty(c, 69, sizeof block, block, 70, 30000);
}

int zt620d_device_init(zt620_comm_t *c) {
    // The result is held over the wait, so a failed order also costs the full 10 seconds and the
    // next request does not meet a restarting controller.
    int rc = zt62x_exchange_empty(c, 81, 0, nullptr, 82, 30000);
    // The controller restarts after the order, answered or not.
    sys_sleep(10000);
    return rc;
}

int zt620d_memory_read(zt620_comm_t *c, zt620a_memory_t &memory) {
    return zt62x_memory_read(c, memory, 0);
}

using zt620d_rows = dev_requests<zt620_comm_t>;
// Each row binds a request kind, with its code and parameter types, to the function that serves
// it. The number pairs are the command and its answer, one higher.
constexpr dev_request_row_t zt620d_request_rows[] = {
    zt620d_rows::row<zt62x_firmware_request, zt62x_firmware_row<zt620d_call>>(),
    zt620d_rows::row<zt62x_ident_request, zt62x_ident_row<zt620_comm_t, 'D', 1, 1>>(),
    zt620d_rows::row<zt620d_state_request, zt620d_state_read>(),
    zt620d_rows::row<zt620d_settings_read_request, zt620d_settings_read>(),
    zt620d_rows::row<zt620d_settings_write_request, zt620d_settings_write>(),
    zt620d_rows::row<zt620d_clock_set_request, zt62x_clock_set_row<zt620_comm_t, 71, 72>>(),
    zt620d_rows::row<zt620d_log_read_request,
                     zt62x_log_read_row<zt620_comm_t, zt620d_log_answer_t, 73, 74,
                                        zt620d_log_parse>>(),
    zt620d_rows::row<zt620d_log_erase_request, zt62x_order_row<zt620_comm_t, 75, 76>>(),
    zt620d_rows::row<zt620d_device_init_request, zt620d_device_init>(),
    zt620d_rows::row<zt620d_memory_read_request, zt620d_memory_read>(),
    zt620d_rows::row<zt620d_log_free_request,
                     zt62x_log_free_row<zt620_comm_t, zt620d_log_answer_t>>(),
};
constexpr dev_request_table_t zt620d_requests = dev_request_table("zt620d", zt620d_request_rows);

int zt620d_call(zt620_comm_t *c, dev_driver_request_t *r) {
    return zt62x_model_call(c, r, &zt620d_requests);
}

} // namespace

int dev_zt620d_call(void *context, dev_driver_request_t *request) {
    return zt62x_call_entry(context, request, zt620d_call);
}

// Only the call operation is the model's own; context, init, fini, open and close are those of the
// ZT620 bus driver.
const dev_driver_t dev_zt620d_driver = {
    VQX_CONTEXT(zt620_comm_t), .init = dev_zt620_init,   .fini = dev_zt620_fini,
    .open = dev_zt620_open,    .close = dev_zt620_close, .call = dev_zt620d_call,
};
