// The small instruments' current-data records: the wire bytes of each record, its size, a
// record cut short leaving the destination as it was, and the device-model rows.
#include "records/meter_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "records/device_records.h"

namespace meter_records_test {

using codec = int (*)(pbuf_t *, int, void *, int32_t, uint32_t *);

std::string encode(codec f, void *record) {
    pbuf_t pb;
    pbuf_init(&pb);
    EXPECT_EQ(f(&pb, PBUF_MODE_ENCODE, record, 1, nullptr), 0);
    std::string out(reinterpret_cast<const char *>(pb.data), pb.length);
    pbuf_free(&pb);
    return out;
}

int decode(codec f, const std::string &bytes, void *record) {
    pbuf_t pb;
    pbuf_init(&pb);
    pbuf_assign(&pb, bytes.data(), uint32_t(bytes.size()));
    const int rc = f(&pb, PBUF_MODE_DECODE, record, 1, nullptr);
    pbuf_free(&pb);
    return rc;
}

struct record_case {
    const char *model;
    codec f;
    size_t record_size;
    std::string record; // the engine's record (filled to its size with zeros)
    std::string wire;   // what the client receives
};

std::string bytes(std::initializer_list<int> list) {
    std::string s;
    for (int b : list)
        s.push_back(char(b));
    return s;
}

std::vector<record_case> cases() {
    // The PLANET camera's record: distinct bytes everywhere, the alignment bytes (50, 51,
    // 62, 63) not on the wire.
    std::string planet(76, '\0'), planet_wire;
    for (int i = 0; i < 76; ++i)
        planet[size_t(i)] = char(i + 1);
    for (int i = 0; i < 76; ++i)
        if (i != 50 && i != 51 && i != 62 && i != 63) planet_wire.push_back(char(i + 1));
    std::string camera(104, '\0');
    for (int i = 0; i < 104; ++i)
        camera[size_t(i)] = char(0xA0 + i);
    return {
        // meter type 3 (one byte), CO2 1234 ppm
        {"CO2A", vqxs_co2a_data_serialize, 8, bytes({3, 0, 0, 0, 0xD2, 0x04, 0, 0}),
         bytes({3, 0xD2, 0x04})},
        // -1.5 Pa, 2.3 m/s, 1.01 bar
        {"MA500", vqxs_ma500_data_serialize, 12,
         bytes({0x6A, 0xFF, 0xFF, 0xFF, 23, 0, 0, 0, 101, 0, 0, 0}),
         bytes({0x6A, 0xFF, 0xFF, 0xFF, 23, 0, 0, 0, 101, 0, 0, 0})},
        // 45.0 Hz, mode 2
        {"ODE2", ode2_data_serialize, 4, bytes({0xC2, 0x01, 2, 0}), bytes({0xC2, 0x01, 2})},
        // the client's speed limit 60.0 (tenths) leaving the mode, and the mode 3 alone
        {"ODE2 speed limit", vqxs_ode2_speed_serialize, 4, bytes({0x58, 0x02, 0, 0}),
         bytes({0x58, 0x02, 0})},
        {"ODE2 mode", vqxs_ode2_mode_serialize, 4, bytes({0, 0, 3, 0}), bytes({3})},
        // 101.33 kPa
        {"PCC50", vqxs_pcc50_data_serialize, 2, bytes({0x95, 0x27}), bytes({0x95, 0x27})},
        {"PLANET_ICA102", vqxs_planet_ica102_data_serialize, 76, planet, planet_wire},
        {"CAMERA", vqxs_camera_data_serialize, 104, camera, camera},
        // the displays' value: -2
        {"DWK", vqxs_display_data_serialize, 2, bytes({0xFE, 0xFF}), bytes({0xFE, 0xFF})},
    };
}

TEST(MeterRecords, WireFormSizeAndRoundTrip) {
    for (const record_case &c : cases()) {
        SCOPED_TRACE(c.model);
        ASSERT_EQ(c.record.size(), c.record_size);
        std::string record = c.record;
        EXPECT_EQ(encode(c.f, record.data()), c.wire);
        uint32_t size = 0;
        ASSERT_EQ(c.f(nullptr, PBUF_MODE_SIZE, record.data(), 1, &size), 0);
        EXPECT_EQ(size, c.wire.size());

        // Decoded into a record whose alignment bytes stay as they were: the same record.
        std::string back(c.record_size, '\0');
        ASSERT_EQ(decode(c.f, c.wire, back.data()), 0);
        std::string expected = c.record;
        if (std::strcmp(c.model, "PLANET_ICA102") == 0)
            for (size_t i : {50, 51, 62, 63})
                expected[i] = 0;
        EXPECT_EQ(back, expected);

        // Cut short by one byte: refused, the destination untouched.
        std::string kept(c.record_size, '\x5A');
        EXPECT_NE(decode(c.f, c.wire.substr(0, c.wire.size() - 1), kept.data()), 0);
        EXPECT_EQ(kept, std::string(c.record_size, '\x5A'));
        EXPECT_NE(c.f(nullptr, PBUF_MODE_ENCODE, nullptr, 1, nullptr), 0);
    }
}

TEST(MeterRecords, ModelRowsMatchTheClientTable) {
    struct row_case {
        const char *model;
        uint32_t type;
        uint32_t size;
        codec f;
    };
    const row_case rows[] = {
        {"CO2A", 89, 8, vqxs_co2a_data_serialize},
        {"MA500", 91, 12, vqxs_ma500_data_serialize},
        {"PCC50", 69, 2, vqxs_pcc50_data_serialize},
        {"PLANET_ICA102", 61, 76, vqxs_planet_ica102_data_serialize},
        {"ODE2", 85, 4, ode2_data_serialize},
        {"CAMERA", 113, 104, vqxs_camera_data_serialize},
        {"DWK", 81, 2, vqxs_display_data_serialize},
        {"ASC105", 76, 2, vqxs_display_data_serialize},
        {"MML16R", 92, 2, vqxs_display_data_serialize},
    };
    for (const row_case &r : rows) {
        SCOPED_TRACE(r.model);
        const vqxc_device_model_t *row = vqxc_device_model_find(r.model);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->type, r.type);
        EXPECT_EQ(row->size, r.size);
        EXPECT_EQ(row->codec, r.f);
        EXPECT_EQ(row->version, 1);
    }
}

} // namespace meter_records_test
