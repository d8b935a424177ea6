// The small instruments' current-data records.
#include "common/sys/error.h"
#include "records/meter_records.h"

#include <cstddef>
#include <cstring>

namespace {

// Lists a record's fields in one of the buffer's three modes; in decode mode the fields go
// into a copy that replaces the record only when every field was there.
struct fields {
    pbuf_t *pb;
    int mode;
    uint32_t *size;
    // The first error. Once it is set, each field method below does nothing, so a list of fields
    // needs no checks of its own.
    int rc = 0;
    void run(int r) {
        if (r != 0 && rc == 0) rc = r;
    }
    void u8(uint8_t &v) {
        if (rc == 0) run(pbuf_field_u8b(pb, mode, &v, size));
    }
    // For a member that is 32 bits wide in memory but one byte on the wire; u8 is for members that
    // are a byte in both.
    void byte32(uint32_t &v) {
        if (rc == 0) run(pbuf_field_u8(pb, mode, &v, size));
    }
    void i16(int16_t &v) {
        if (rc == 0) run(pbuf_field_i16(pb, mode, &v, size));
    }
    void u16(uint16_t &v) {
        if (rc == 0) run(pbuf_field_u16(pb, mode, &v, size));
    }
    void i32(int32_t &v) {
        if (rc == 0) run(pbuf_field_i32(pb, mode, &v, size));
    }
    void u32(uint32_t &v) {
        if (rc == 0) run(pbuf_field_u32(pb, mode, &v, size));
    }
    // The block may run over several members that lie side by side; the caller answers for count
    // staying inside the record.
    void bytes(void *block, uint32_t count) {
        if (rc == 0) run(pbuf_field_bytes(pb, mode, block, count, size));
    }
};

// Runs one field list for all three modes, so that sizing, encoding and decoding cannot drift
// apart. T is the record's type and must be copyable; list names the fields in wire order through
// the fields object it is given.
template <typename T, typename F>
int codec(pbuf_t *pb, int mode, void *record, uint32_t *size, F list) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *r = static_cast<T *>(record);
    // Sizing and encoding work on the caller's record itself. The list gets it as a non-const
    // reference, so it must leave the values as they were in these modes.
    if (mode != PBUF_MODE_DECODE) {
        fields io{pb, mode, size};
        list(io, *r);
        return io.rc;
    }
    // The copy starts from the present record, so members that the list leaves out keep their
    // values through a decode. The ODE2 mode codec, for instance, lists only the mode and thereby
    // keeps the speed.
    T copy = *r;
    fields io{pb, mode, size};
    list(io, copy);
    if (io.rc != 0) return io.rc;
    *r = copy;
    return 0;
}

} // namespace

int vqxs_co2a_data_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    return codec<co2a_data_t>(pb, mode, record, size, [](fields &io, co2a_data_t &d) {
        io.byte32(d.meter_type);
        // The record holds the value unsigned, the wire signed, with the same 16 bits: 65526 goes
        // out as -10 and comes back as 65526. The assignment after the field also runs when
        // encoding, where it puts back the value that was there.
        int16_t co2 = int16_t(d.co2);
        io.i16(co2);
        d.co2 = uint16_t(co2);
    });
}

int vqxs_ma500_data_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    return codec<ma500_data_t>(pb, mode, record, size, [](fields &io, ma500_data_t &d) {
        io.i32(d.pressure);
        io.i32(d.velocity);
        io.i32(d.barometer);
    });
}

int ode2_data_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    return codec<ode2_data_t>(pb, mode, record, size, [](fields &io, ode2_data_t &d) {
        // The pad byte is not listed, so 3 of the record's 4 bytes travel.
        io.i16(d.frequency);
        io.u8(d.mode);
    });
}

int vqxs_ode2_speed_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    return codec<ode2_setting_t>(pb, mode, record, size, [](fields &io, ode2_setting_t &d) {
        // The speed is unsigned here, unlike the frequency in the current data, though both take
        // two bytes.
        io.u16(d.speed);
        io.u8(d.mode);
    });
}

int vqxs_ode2_mode_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    // Uses the same record type as the speed limit but sends the mode alone.
    return codec<ode2_setting_t>(pb, mode, record, size,
                                 [](fields &io, ode2_setting_t &d) { io.u8(d.mode); });
}

int vqxs_pcc50_data_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    return codec<pcc50_data_t>(pb, mode, record, size,
                               [](fields &io, pcc50_data_t &d) { io.u16(d.pressure); });
}

int vqxs_planet_ica102_data_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    return codec<planet_ica102_status_t>(
        pb, mode, record, size, [](fields &io, planet_ica102_status_t &d) {
            // 17 bytes (16 and one), 33 bytes (32 and one): each pair lies side by side.
            static_assert(offsetof(planet_ica102_status_t, byte51) == 16);
            // 16 + 1 + 32 = 49: byte84 directly follows the 32 bytes of bytes52, which is what
            // lets one call below take 33 bytes. A changed layout stops the build here instead of
            // shifting the data.
            static_assert(offsetof(planet_ica102_status_t, byte84) == 49);
            static_assert(offsetof(planet_ica102_status_t, bytes33) == 60);
            io.bytes(d.bytes35, 17);
            io.bytes(d.bytes52, 33);
            io.u32(d.time);
            io.bytes(&d.bytes29, 6); // bytes29 and bytes33 side by side
            io.bytes(&d.bytes135, 4);
            io.bytes(&d.bytes139, 4);
            io.bytes(&d.bytes143, 4);
        });
}

int vqxs_camera_data_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    // The struct's memory layout is the wire format, so a changed or moved member changes what the
    // other side reads.
    return codec<camera_info_t>(pb, mode, record, size,
                                [](fields &io, camera_info_t &d) { io.bytes(&d, sizeof d); });
}

int vqxs_display_data_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    // The record is a bare int16_t; codec needs no struct.
    return codec<int16_t>(pb, mode, record, size, [](fields &io, int16_t &v) { io.i16(v); });
}

// --- Single-view devices: the ZT140 and ZT145 display boards' settings ---
#include <algorithm>
#include <new>

namespace {

// The item list of a display board's settings (after the ZT145's period and brightness).
int display_board_items(pbuf_t *pb, int mode, std::vector<std::string> &items, uint32_t *size) {
    if (mode != PBUF_MODE_DECODE) {
        // The count travels in 16 bits: 65535 items pass, 65536 are refused before the count is
        // written.
        if (items.size() > 0xFFFF) return SYS_ERROR_INVALID_PARAMETER;
        uint16_t count = uint16_t(items.size());
        int rc = pbuf_field_u16(pb, mode, &count, size);
        for (const std::string &item : items) {
            if (rc != 0) break;
            char text[VQXS_DISPLAY_BOARD_TEXT_MAX + 1];
            // The string field takes the capacity by address, so it is set afresh for each text.
            uint32_t cap = sizeof text;
            // A text of 300 bytes goes out as its first 255 and a NUL, which just fills the
            // 256-byte buffer. The cut is made in the local buffer; the item keeps its full text.
            const size_t n = std::min(item.size(), size_t(VQXS_DISPLAY_BOARD_TEXT_MAX));
            std::memcpy(text, item.data(), n);
            text[n] = '\0';
            rc = pbuf_field_string(pb, mode, text, &cap, size);
        }
        return rc;
    }
    // Emptied before the count is read, so a failure at the count also leaves an empty list rather
    // than the old one.
    items.clear();
    uint16_t count = 0;
    int rc = pbuf_field_u16(pb, mode, &count, size);
    if (rc != 0) return rc;
    // Every text takes at least its 4-byte length and its NUL.
    if (pb == nullptr || uint64_t(count) * 5 > uint64_t(pb->length - pb->cursor))
        return SYS_ERROR_INVALID_DATA;
    try {
        // The check above bounds this allocation by the bytes really there: a count of 1000 gets
        // here only with at least 5000 bytes left.
        items.reserve(count);
        for (uint16_t i = 0; i < count; ++i) {
            char text[VQXS_DISPLAY_BOARD_TEXT_MAX + 1];
            uint32_t cap = sizeof text;
            rc = pbuf_field_string(pb, mode, text, &cap, size);
            if (rc != 0) {
                // The texts read so far are dropped too, and the caller gets the invalid-data code
                // whatever the string field answered.
                items.clear();
                return SYS_ERROR_INVALID_DATA;
            }
            // The item ends at the first NUL. The bound of 255 keeps the search inside the buffer.
            items.emplace_back(text, strnlen(text, sizeof text - 1));
        }
    } catch (const std::bad_alloc &) {
        // Running out of memory becomes an error code here, so the exception does not leave the
        // codec.
        items.clear();
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    return 0;
}

} // namespace

int vqxs_zt140_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    auto *s = static_cast<vqxs_zt140_settings_t *>(record);
    if (s == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    return display_board_items(pb, mode, s->items, size);
}

int vqxs_zt145_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    auto *s = static_cast<vqxs_zt145_settings_t *>(record);
    if (s == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    int rc = pbuf_field_u16(pb, mode, &s->period, size);
    if (rc == 0) rc = pbuf_field_u8b(pb, mode, &s->brightness, size);
    // From the count on, both boards have the same form. The list is reached only when period and
    // brightness went through, so an earlier failure leaves it untouched.
    if (rc == 0) rc = display_board_items(pb, mode, s->items, size);
    return rc;
}
