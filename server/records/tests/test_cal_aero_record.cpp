// The air-flow stand's record and the transmitter records: what one side encodes the other
// decodes back, and a decode refuses what the record cannot hold (a value wider than its 4
// bytes, a list count that is negative, above the capacity or above the bytes left, a record
// cut short) and then leaves the destination as it was.
#include "records/cal_aero_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "record_codec.h"
#include "records/device_records.h"
#include "records/flow_records.h"

namespace {

std::unique_ptr<cal_aero_data_t> sample() {
    auto d = std::make_unique<cal_aero_data_t>();
    std::memset(static_cast<void *>(d.get()), 0, sizeof *d);
    d->kind = 'F';
    d->pressure = 101325;
    d->kfactor = 1400;
    d->reference[0] = 1291;
    d->reference[3] = 77;
    d->error[2] = 1;
    d->flow_mode = 2;
    d->mode_counter = 9;
    d->pitot = {1, {0xE8, 0x03, 0, 0}, 0, 4, "s5.1|Pa|88888.8|0|4|||||0"};
    d->nozzle_static = {1, {0x12, 0x34, 0, 0}, 0, 2, "x5.1|hPa|88888.8|0|2|||||0"};
    d->orifice = {1, {1, 2, 3, 0}, 0, 3, "r|raw|||3|||||0"};
    d->points.counter = 3;
    d->points.count = 2;
    d->points.items[0] = {1291, 1300, 9, 34};
    d->points.items[1] = {1000, 990, -10, 30};
    d->zero_ref = {0, 1500, 0, 0, 1};
    d->flow_ref = {400, 2500, 200, 101325, 1};
    d->tx.temperature1 = 215;
    d->tx.air_flow = 1234;
    d->tx.air_flow_valid = 1;
    d->tx.cal_factor.factor1 = 1.5f;
    d->tx.cal_table.y[11] = 77;
    d->tx.status[5] = 1;
    d->fan = {150, 1, 0};
    d->entries.counter = 5;
    d->entries.count = 1;
    d->entries.items[0] = {0, 1500, 200, 100000, 1};
    return d;
}

TEST(CalAeroRecord, RoundTripAndModelRow) {
    auto d = sample();
    std::vector<uint8_t> bytes = record_test::encode(vqxs_cal_aero_data_serialize, d.get(), 4);
    auto back = std::make_unique<cal_aero_data_t>();
    std::memset(static_cast<void *>(back.get()), 0, sizeof *back);
    ASSERT_EQ(record_test::decode(vqxs_cal_aero_data_serialize, bytes, back.get(), 4), 0);
    EXPECT_EQ(std::memcmp(back.get(), d.get(), sizeof *d), 0);
    const vqxc_device_model_t *row = vqxc_device_model_find("CAL_AERO");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->type, 86u);
    EXPECT_EQ(row->version, 4);
    EXPECT_EQ(row->codec, vqxs_cal_aero_data_serialize);
}

// The offset of the first occurrence of needle in bytes.
size_t find(const std::vector<uint8_t> &bytes, const std::string &needle, size_t from = 0) {
    auto it = std::search(bytes.begin() + long(from), bytes.end(), needle.begin(), needle.end());
    return it == bytes.end() ? std::string::npos : size_t(it - bytes.begin());
}

TEST(CalAeroRecord, DecodeRefusesWhatTheRecordCannotHold) {
    auto d = sample();
    const std::vector<uint8_t> good = record_test::encode(vqxs_cal_aero_data_serialize, d.get(), 4);
    // The raw block's size byte follows its info string's NUL and the valid flag.
    const std::string raw_info = "r|raw|||3|||||0";
    const size_t raw_size = find(good, raw_info) + raw_info.size() + 2;
    ASSERT_EQ(good[raw_size], 3);
    // The point list: counter 3, count 2.
    const std::string points("\x03\x00\x00\x00\x02\x00", 6);
    const size_t count = find(good, points) + 4;
    ASSERT_NE(count, std::string::npos + 4);
    struct refuse_case {
        const char *what;
        size_t at;
        std::vector<uint8_t> bytes; // written at `at`
        size_t cut;                 // keep this many bytes (0: all)
    };
    const refuse_case cases[] = {
        {"value wider than 4 bytes", raw_size, {5}, 0},
        {"negative list count", count, {0xFF, 0xFF}, 0},
        {"count above the bytes left", count, {0x96, 0x00}, 0},
        {"count above the capacity", count, {0xC9, 0x00}, 0},
        {"record cut short", 0, {}, good.size() - 3},
    };
    for (const refuse_case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = good;
        std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + long(c.at));
        if (c.cut != 0) bytes.resize(c.cut);
        auto held = sample();
        held->mode_counter = 1234;
        auto before = std::make_unique<cal_aero_data_t>(*held);
        EXPECT_NE(record_test::decode(vqxs_cal_aero_data_serialize, bytes, held.get(), 4), 0);
        EXPECT_EQ(std::memcmp(held.get(), before.get(), sizeof *held), 0);
    }
}

TEST(FlowRecords, TransmitterRecordsRoundTrip) {
    zt702ser_data_t d{};
    d.block.id_number = 0x1234;
    d.block.temperature2 = -40;
    d.block.cal_factor.value_b = 0x0304;
    d.block.cal_table.x[0] = 9;
    d.block.status[0] = 1;
    d.protocol = 21;
    d.dates[1] = {2025, 11};
    d.rr_value = 12.35f;
    std::vector<uint8_t> bytes = record_test::encode(vqxs_zt702ser_data_serialize, &d, 2);
    zt702ser_data_t back{};
    ASSERT_EQ(record_test::decode(vqxs_zt702ser_data_serialize, bytes, &back, 2), 0);
    EXPECT_EQ(std::memcmp(&back, &d, sizeof d), 0);
    // Version 1 carries neither the sixth status flag nor value_b.
    std::vector<uint8_t> v1 = record_test::encode(vqxs_zt702ser_data_serialize, &d, 1);
    EXPECT_EQ(v1.size() + 3, bytes.size());
    zt548ser_data_t probe{};
    probe.block = d.block;
    probe.protocol = 20;
    bytes = record_test::encode(vqxs_zt548ser_data_serialize, &probe, 2);
    zt548ser_data_t probe_back{};
    ASSERT_EQ(record_test::decode(vqxs_zt548ser_data_serialize, bytes, &probe_back, 2), 0);
    EXPECT_EQ(std::memcmp(&probe_back, &probe, sizeof probe), 0);
    bytes.pop_back();
    EXPECT_NE(record_test::decode(vqxs_zt548ser_data_serialize, bytes, &probe_back, 2), 0);
}

} // namespace
