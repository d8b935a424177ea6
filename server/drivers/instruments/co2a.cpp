// dev_co2a_driver: a CO2 meter's 16-bit signal, converted by the meter type (simple.h). The
// value is what has already come on the line (2 bytes, least significant first).
#include <cstring>

#include "common/comm/comm.h"
#include "common/sys/error.h"
#include "instruments/simple.h"

namespace {

// The position in this list is the type number that co2a_convert switches on, so a new name
// belongs at the end, together with a case of its own.
const char *const co2a_types[] = {"ZT-62x", "FUJI", "TELAIRE", "EE80", "IGM0171", "ZT-820", "ZT-824", "10000PPM"};

// The FUJI sensor's curve: signal value and ppm.
const uint16_t co2a_fuji[][2] = {{1200, 0},    {1896, 200},  {2496, 400},  {2976, 600},  {3408, 800},  {3792, 1000},
                                 {4176, 1200}, {4440, 1400}, {4752, 1600}, {4992, 1800}, {5208, 2000}, {5400, 2200},
                                 {5568, 2400}, {5736, 2600}, {5856, 2800}, {6000, 3000}, {10000, 10000}};

struct co2a_ctx_t {
    comm_device_t *comm = nullptr;
    // 255 stands for an unknown type, the same value that co2a_type_index returns when no name
    // matches.
    uint32_t type = 255;
};

int co2a_open(void *ctx, const dev_driver_open_t *open) {
    auto *c = static_cast<co2a_ctx_t *>(ctx);
    if (c == nullptr || open == nullptr) return SYS_E_INTERNAL;
    c->comm = open->comm;
    // An unknown or null name does not fail the open; the readings then carry type 255 and the
    // value 0xFFFF.
    c->type = co2a_type_index(static_cast<const char *>(open->param));
    return 0;
}

int co2a_close(void *) { return 0; }

int co2a_read(co2a_ctx_t *c, co2a_values_t &values) {
    co2a_values_t *out = &values;
    if (c->comm == nullptr) return SYS_E_INTERNAL;
    uint8_t raw[2] = {};
    uint32_t n = 2;
    const int r = comm_device_read(c->comm, &n, raw, 0);
    if (r != 0) return r;
    out->type = c->type;
    // The bytes 0x68, 0x07 make 0x0768, which is 1896; for the FUJI type that gives 200.
    out->value = co2a_convert(c->type, uint16_t(raw[0] | (raw[1] << 8)));
    return 0;
}

using co2a_rows = dev_requests<co2a_ctx_t>;
constexpr dev_request_row_t co2a_request_rows[] = {
    co2a_rows::row<co2a_read_request, co2a_read>(),
};
constexpr dev_request_table_t co2a_requests = dev_request_table("co2a", co2a_request_rows);

int co2a_call(void *ctx, dev_driver_request_t *request) {
    if (ctx == nullptr || request == nullptr) return SYS_E_INTERNAL;
    return dev_request_call(&co2a_requests, ctx, request);
}

} // namespace

uint32_t co2a_type_index(const char *name) {
    if (name == nullptr) return 255;
    for (uint32_t i = 0; i < sizeof co2a_types / sizeof co2a_types[0]; ++i)
        if (strcmp(name, co2a_types[i]) == 0) return i;
    return 255;
}

uint16_t co2a_convert(uint32_t type, uint16_t v) {
    switch (type) {
    case 0: return v;
    case 1: {
        // These two limits leave 1201 to 9999 for the loop, so the row before the match exists and
        // v - x0 stays positive.
        if (v <= 1200) return 0;
        if (v >= 10000) return 10000;
        for (size_t i = 1; i < sizeof co2a_fuji / sizeof co2a_fuji[0]; ++i) {
            // Stops at the first row whose signal is not below v, which makes it the upper end of
            // the segment.
            if (v > co2a_fuji[i][0]) continue;
            const unsigned x0 = co2a_fuji[i - 1][0], y0 = co2a_fuji[i - 1][1];
            const unsigned x1 = co2a_fuji[i][0], y1 = co2a_fuji[i][1];
            // Straight line between the two rows, with the fraction dropped. A signal of 1548 lies
            // between 1200 and 1896: 0 + 200 * 348 / 696 = 100. Multiplying before dividing keeps
            // the precision.
            return uint16_t(y0 + (y1 - y0) * (v - x0) / (x1 - x0));
        }
        return 10000;
    }
    case 2:
    case 4:
    case 5:
    case 6:
    case 7: return v > 10000 ? 10000 : v;
    case 3: {
        const uint16_t w = uint16_t(v * 625u);
        if (w < 1250) return 0;
        // The cap joins the line below without a step, as 6250 - 1250 is 5000.
        if (w > 6250) return 5000;
        return uint16_t(w - 1250);
    }
    default: return 0xFFFF;
    }
}

const dev_driver_t dev_co2a_driver = {
    VQX_CONTEXT(co2a_ctx_t),
    .open = co2a_open,
    .close = co2a_close,
    .call = co2a_call,
};
