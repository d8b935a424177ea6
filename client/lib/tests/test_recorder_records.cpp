// The current-data records of the panel recorders, the regulator, the RS-485 modules, the data
// concentrator and the weather station as the client library reads them from the engine's
// answer: picked by model name, decoded into the client's record, which encodes back to the
// engine's bytes; a record version above the model row's makes the device unreadable (state 19).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "client/device.h"
#include "common/pbuf.h"
#include "records/device_records.h"
#include "records/panel_records.h"
#include "records/zt418_record.h"
#include "records/zt426_record.h"
#include "records/zt428_record.h"
#include "records/zt681_record.h"
#include "records/zt684_record.h"

namespace {

// The engine's bytes of a record: the codec's encoding after its total length.
std::vector<uint8_t> recrec_answer(vqxc_record_codec_t codec, void *record, int32_t version) {
    uint32_t size = 4;
    EXPECT_EQ(codec(nullptr, PBUF_MODE_SIZE, record, version, &size), 0);
    pbuf_t pb;
    pbuf_init(&pb);
    pbuf_put_u32(&pb, size);
    EXPECT_EQ(codec(&pb, PBUF_MODE_ENCODE, record, version, nullptr), 0);
    std::vector<uint8_t> out(pb.data, pb.data + pb.length);
    pbuf_free(&pb);
    return out;
}

TEST(RecorderRecords, ClientDecodesTheEnginesRecordsByModel) {
    zt645_data_t panel{};
    panel.version = 208;
    panel.serial = 0x1234;
    panel.t1 = 2150;
    panel.read_progress = 50;
    panel.log_position = 4;
    std::strcpy(panel.modem_name, "Hala 3");
    zt418_data_t regulator{};
    regulator.ident[12] = 2;
    regulator.t1 = 1234;
    regulator.param[1][ZT418_P_KP] = 15;
    regulator.pid[0][ZT418_PID_CV] = 42.5;
    zt426_data_t module{5, 0, 23, 9, 2024, 1, 0x1234, 456, -12, 1234};
    zt428_data_t rain{};
    rain.serial = 4281;
    rain.input[0].type = VQXS_ZT428_INPUT_RAIN;
    rain.input[0].rain.rain_sum = 12000;
    rain.input[1].type = VQXS_ZT428_INPUT_K480;
    rain.input[1].reading.kind = 6;
    rain.input[1].reading.k6.value1 = 456;
    zt681_data_t concentrator{};
    concentrator.input_count = 4;
    concentrator.channel[1].type = 1;
    concentrator.channel[1].pressure = 10132;
    concentrator.configured[0] = 1;
    zt684_device_data_t station{};
    station.station_ok = 1;
    station.serial = 6840;
    std::strcpy(station.station_id, "STAC1");
    station.log_count = 12;
    station.module[0].type = 1;
    station.module[0].field[0] = 0xD2;
    station.module[8].type = 12;
    station.read_progress = 416;
    const struct {
        const char *model;
        void *record;
    } cases[] = {
        {"ZT645", &panel},  {"ZT647", &panel}, {"ZT643v3", &panel},      {"ZT418", &regulator},
        {"ZT426", &module}, {"ZT428", &rain},  {"ZT681", &concentrator}, {"ZT684", &station},
    };
    vqxc_server_t channel;
    vqxc_server_init(&channel, nullptr);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.model);
        const vqxc_device_model_t *row = vqxc_device_model_find(c.model);
        ASSERT_NE(row, nullptr);
        const std::vector<uint8_t> sent = recrec_answer(row->codec, c.record, row->version);
        vqxc::device dev(nullptr, &channel, nullptr, "1", 1, "d", c.model);
        EXPECT_EQ(dev.record_size(), row->size);
        pbuf_t pb;
        pbuf_init(&pb);
        ASSERT_EQ(pbuf_assign(&pb, sent.data(), uint32_t(sent.size())), 0);
        ASSERT_EQ(dev.update(row->version, 0, 0, &pb), 0);
        EXPECT_EQ(pbuf_cursor(&pb), sent.size());
        int32_t state = -1, flags = -1;
        dev.get_state(&state, &flags);
        EXPECT_EQ(state, 0);
        ASSERT_TRUE(dev.has_data());
        EXPECT_EQ(recrec_answer(row->codec, dev.record(), row->version), sent);

        // A server newer than the client: the record is skipped, the device unreadable.
        pbuf_rewind(&pb);
        ASSERT_EQ(dev.update(row->version + 1, 0, 0, &pb), 0);
        EXPECT_EQ(pbuf_cursor(&pb), sent.size());
        dev.get_state(&state, &flags);
        EXPECT_EQ(state, VQXC_DEVICE_STATE_UNREADABLE);
        pbuf_free(&pb);
    }
    vqxc_server_destroy(&channel, nullptr);
}

} // namespace
