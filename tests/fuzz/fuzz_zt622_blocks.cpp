// The ZT622 controller's wire blocks: the identity object, the state blocks of every level,
// the watering record and the log answers of both forms.
//
// Input: byte 0 the level (any value), byte 1 the part (0 identity, 1 status with the
// extended status, 2 controller, 3 sensors, 4 I/O configuration, 5 inputs, 6 watering); the
// 7 log answer with its length prefix, 8 the two settings images one after the other, 9 the
// crash record; the rest is the object or block as the controller sent it, padded with zeros to the level's size
// (the driver refuses an answer of another length before any decoder sees it).
//
// Checked: the identity takes only objects of 31 or 80 bytes and its support state follows
// the level; a status block of a level that has no layout is never decoded; fields a level
// does not send keep their no-value marks; a sensor entry becomes a whole K480 frame; a watering record encoded again decodes the same.
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/byteorder.h"
#include "fuzz.h"
#include "zt622/zt622.h"
#include "zt622/zt622_sos.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::reader in(data, size);
    const uint32_t level = in.u8();
    const int part = in.u8() % 10;
    std::vector<uint8_t> bytes(in.data(), in.data() + in.left());
    auto padded = [&](uint32_t n) {
        std::vector<uint8_t> b(bytes);
        b.resize(n, 0);
        return b;
    };
    switch (part) {
    case 0: {
        zt622_identity_t id{};
        char variant = 0;
        const int rc = zt622_identity_decode(bytes.data(), bytes.size(), &id, &variant);
        if (bytes.size() != 31 && bytes.size() != 80) FUZZ_CHECK(rc == 13);
        if (rc == 0) {
            const uint32_t l = zt622_identity_level(&id);
            FUZZ_CHECK(id.support == (l == 0 ? 1u : l > 34 ? 2u : 0u));
            FUZZ_CHECK((variant != 0) == (l == 1));
            FUZZ_CHECK(!id.io_active || id.io_present);
            FUZZ_CHECK(!id.fd_active || id.fd_present);
        }
        break;
    }
    case 1: {
        const uint32_t n = zt622_status_size(level);
        FUZZ_CHECK((n != 0) == (level >= 5 && level <= 34));
        if (n == 0) break;
        const std::vector<uint8_t> b = padded(n);
        zt622_status_t s{};
        zt622_status_decode(b.data(), level, &s);
        if (level < 30) FUZZ_CHECK(s.outside_rh == ZT622_NO_VALUE16);
        if (level < 28) FUZZ_CHECK(s.cycle_time == -1);
        if (level < 21) FUZZ_CHECK(s.phase_time == -1 && (s.bits_b >> 32) == 0);
        if (level < 18) FUZZ_CHECK((s.gas_flags & 0x10) != 0);
        if ((s.gas_flags & 0x02) != 0) FUZZ_CHECK((s.gas_flags & 0x09) == 0x01);
        if (level <= 20) {
            const std::vector<uint8_t> e = padded(n + 56);
            zt622_ext_status_decode(e.data() + n, &s);
        }
        zt622_gas_view_t g{};
        zt622_gas_view(&s, &g);
        FUZZ_CHECK(g.valve_state <= 2);
        break;
    }
    case 2: {
        if (zt622_block_size(ZT622_BLOCK_CONTROLLER, level) == 0) break;
        const std::vector<uint8_t> b = padded(95);
        zt622_controller_t c{};
        zt622_controller_decode(b.data(), level, &c);
        FUZZ_CHECK(c.name[ZT622_NAME_SIZE] == '\0' && c.byte1 != 0);
        if (level < 22) FUZZ_CHECK(c.per_mille <= 65535);
        break;
    }
    case 3: {
        const std::vector<uint8_t> b = padded(ZT622_SENSOR_WIRE);
        zt622_sensor_t s{};
        int16_t cache[5];
        zt622_sensor_decode(b.data(), &s, cache);
        FUZZ_CHECK(s.kind == uint32_t(uint8_t(cache[0])) && s.value == zt62x_sensor_reading(cache).value1);
        // The entry as a "K480-" channel hands it out: a frame that ends with its CR.
        k480_data_t r{};
        if (zt622_sensor_to_k480(cache, &r)) {
            uint8_t frame[K480_FRAME_MAX + 1];
            const size_t n = k480_data_to_frame(&r, frame);
            FUZZ_CHECK(n >= 2 && n <= K480_FRAME_MAX && frame[n - 1] == K480_CR);
        } else {
            FUZZ_CHECK(cache[0] == 0);
        }
        break;
    }
    case 4: {
        const uint32_t n = zt622_block_size(ZT622_BLOCK_IO_CONFIG, level);
        if (n == 0) break;
        const std::vector<uint8_t> b = padded(n);
        zt622_io_config_t io{};
        zt622_io_config_decode(b.data(), n, level, &io);
        for (const auto &ch : io.channels) FUZZ_CHECK(ch.type < 64 && ch.bit7 <= 1 && ch.bit6 <= 1);
        break;
    }
    case 5: {
        const std::vector<uint8_t> b = padded(92);
        zt622_inputs_t x{};
        zt622_inputs_decode(b.data(), &x);
        break;
    }
    case 7: {
        // A log answer: prefix, then the record; the kinds as a state read left them.
        std::vector<uint8_t> a(2 + bytes.size());
        vqx::put_be16(a.data(), uint16_t(bytes.size()));
        std::memcpy(a.data() + 2, bytes.data(), bytes.size());
        uint8_t kinds[ZT622_INPUT_KINDS];
        for (size_t i = 0; i < sizeof kinds; ++i) kinds[i] = uint8_t(i % 15);
        zt622_log_entry_t e{};
        const int rc = zt622_log_decode(a.data(), uint32_t(a.size()), level, level & 1 ? kinds : nullptr, &e);
        FUZZ_CHECK(rc == 0 || rc == 13);
        if (rc == 0) {
            FUZZ_CHECK(e.type <= 2);
            if (e.type == ZT622_LOG_NONE) FUZZ_CHECK(bytes.empty());
            if (e.type == ZT622_LOG_MESSAGE) FUZZ_CHECK(std::memchr(e.values, 0, 52) != nullptr);
            zt622_log_point_t points[160];
            FUZZ_CHECK(zt622_log_points(&e, points, 160) <= 160);
        }
        break;
    }
    case 8: {
        // The settings: the record of two images, written back over them and read again,
        // settles after one round (durations in whole minutes, widened bytes written wide).
        uint32_t ss = 0, cs = 0;
        const char variant = (level & 0x80) ? 'h' : 'g';
        const uint32_t l = level & 0x7f;
        if (!zt622_image_sizes(l, variant, &ss, &cs)) break;
        std::vector<uint8_t> setup = padded(ss + cs);
        std::vector<uint8_t> config(setup.begin() + ss, setup.end());
        setup.resize(ss);
        zt622_settings_t first{}, second{}, third{};
        zt622_settings_from_images(l, variant, setup.data(), config.data(), &first);
        FUZZ_CHECK(zt622_settings_u32(&first, 0) == l);
        zt622_settings_to_images(l, variant, &first, setup.data(), config.data());
        zt622_settings_from_images(l, variant, setup.data(), config.data(), &second);
        zt622_settings_to_images(l, variant, &second, setup.data(), config.data());
        zt622_settings_from_images(l, variant, setup.data(), config.data(), &third);
        FUZZ_CHECK(std::memcmp(&second, &third, sizeof second) == 0);
        break;
    }
    case 9: {
        const std::vector<uint8_t> r = padded(ZT622_SOS_SIZE);
        const bool valid = zt622_sos_valid(r.data());
        if (valid) FUZZ_CHECK(vqx::get_be32(r.data() + 4) == ZT622_SOS_MARKER);
        const std::string name = zt622_sos_file_name(r.data());
        FUZZ_CHECK(name.rfind("ZT-622-", 0) == 0 && name.find('/') == std::string::npos);
        const std::string text = zt622_sos_report(r.data());
        FUZZ_CHECK(text.rfind("SOS report\n", 0) == 0);
        break;
    }
    default: {
        zt622_group_data_t g{};
        const int rc = zt622_group_data_decode(bytes.data(), uint32_t(bytes.size()), level, &g);
        if (rc != 0) break;
        uint8_t wire[24];
        const uint32_t n = zt622_group_data_encode(&g, level, wire);
        FUZZ_CHECK(n == (level >= 33 ? 21u : 19u) && vqx::get_be16(wire) == n);
        zt622_group_data_t back{};
        FUZZ_CHECK(zt622_group_data_decode(wire, n, level, &back) == 0);
        FUZZ_CHECK(std::memcmp(&back, &g, sizeof g) == 0);
        break;
    }
    }
    return 0;
}
