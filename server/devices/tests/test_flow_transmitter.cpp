// The air-flow probe and transmitter classes against the air-flow emulator on a pty pair: the
// poll's record as clients decode it with the shared codec, the published temperature and air
// velocity, and both lost when the instrument stops answering.
#include "devices/flow_transmitter.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "channels.h"
#include "common/byteorder.h"
#include "common/cfg.h"
#include "common/comm/comm.h"
#include "common/sys/time.h"
#include "devices/device_services.h"
#include "devices/registry.h"
#include "flow_emu.h"
#include "pty_pair.h"
#include "records/device_records.h"
#include "records/flow_records.h"
#include "support_serial_class.h"

namespace {

struct published {
    int32_t value = 0;
    bool valid = false;
};
std::map<std::string, published> g_flow_vars;

int flow_vars_set(vqxs_vars_t *, void **, uint32_t, const char *path, const char *, uint16_t,
                  const char *, const void *value, bool valid) {
    published &p = g_flow_vars[path];
    p.value = value != nullptr ? int32_t(vqx::get_le32(static_cast<const uint8_t *>(value))) : 0;
    p.valid = valid;
    return 0;
}
int flow_vars_group(vqxs_vars_t *, void *, const char *, const char *, uint16_t) {
    return 0;
}
const vqxs_device_var_ops_t g_flow_ops = {flow_vars_set, nullptr, flow_vars_group, nullptr};

class FlowTransmitter : public vqx_test::serial_class_test {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(start_engine(1700000000, &g_flow_ops));
        g_flow_vars.clear();
    }
    void TearDown() override {
        finish();
        stop_engine();
    }
    void start(flow_emu::model kind, uint16_t protocol, const char *type) {
        emu_ = std::make_unique<flow_emu::emu_server>();
        emu_->with_device([&](flow_emu::emu_flow &d) {
            d.kind = kind;
            d.protocol = protocol;
        });
        ASSERT_NO_FATAL_FAILURE(open_line(*emu_));
        open_device(type, 2, "Rura");
    }
    void finish() {
        close_line(emu_.get());
        emu_.reset();
        pair_.reset();
    }
    // The snapshot decoded with the model table's codec into record.
    int decode(const char *type, void *record) {
        const vqxc_device_model_t *row = vqxc_device_model_find(type);
        if (row == nullptr || row->codec == nullptr) return -1;
        pbuf_t *snap = device_->snapshot();
        pbuf_t pb;
        pbuf_init(&pb);
        pbuf_assign(&pb, snap->data + 4, snap->length - 4);
        int rc = row->codec(&pb, PBUF_MODE_DECODE, record, device_->data_version, nullptr);
        bool whole = pb.cursor == pb.length;
        pbuf_free(&pb);
        return rc != 0 ? rc : whole ? 0 : -2;
    }

    std::unique_ptr<flow_emu::emu_server> emu_;
};

TEST_F(FlowTransmitter, PollPublishesTheReadingAndLosesItWithTheInstrument) {
    const struct {
        const char *type;
        flow_emu::model kind;
        uint16_t protocol;
        uint32_t data_size;
        uint16_t id_number; // the probe number or the serial number
        bool dates;         // the transmitters' record carries the dates
    } cases[] = {
        {"ZT548SER", flow_emu::model::zt548, 20, VQXS_ZT548SER_DATA_SIZE, 0x0123, false},
        {"ZT702SER", flow_emu::model::zt702, 21, VQXS_ZT702SER_DATA_SIZE, 0x1234, true},
        {"ZT704SER", flow_emu::model::zt704, 21, VQXS_ZT702SER_DATA_SIZE, 0x1234, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        g_flow_vars.clear();
        start(c.kind, c.protocol, c.type);
        if (HasFatalFailure()) return;
        EXPECT_EQ(device_->data_version, 2);
        EXPECT_EQ(device_->data_size(), c.data_size);
        EXPECT_EQ(vqxc_device_model_find(c.type)->size, c.data_size);

        ASSERT_EQ(poll(), 0);
        EXPECT_EQ(device_->status, uint32_t(VQXS_DEVICE_STATUS_OK));
        zt702ser_data_t record{};
        ASSERT_EQ(decode(c.type, &record), 0);
        EXPECT_EQ(record.block.complete, 1);
        EXPECT_EQ(record.block.temperature1, 215);
        EXPECT_EQ(record.block.temperature2, -40);
        EXPECT_EQ(record.block.air_flow, 1234);
        EXPECT_EQ(record.block.air_flow_valid, 1);
        EXPECT_EQ(record.block.id_number, c.id_number);
        EXPECT_EQ(record.block.cal_factor.letter, 'K');
        EXPECT_FLOAT_EQ(record.block.cal_factor.factor1, 1.25f);
        EXPECT_EQ(record.protocol, c.protocol);
        if (c.dates) {
            EXPECT_EQ(record.dates[0].year, 2023);
            EXPECT_EQ(record.dates[1].month, 11);
            EXPECT_FLOAT_EQ(record.rr_value, 12.35f);
        }
        ASSERT_EQ(device_->update_vars(nullptr), 0);
        EXPECT_EQ(g_flow_vars["Rura/T"].value, 215);
        EXPECT_TRUE(g_flow_vars["Rura/T"].valid);
        EXPECT_EQ(g_flow_vars["Rura/V"].value, 1234);
        EXPECT_TRUE(g_flow_vars["Rura/V"].valid);

        // The instrument goes silent: a communication error, the variables invalid.
        emu_->spoil_next(flow_emu::spoil::bad_crc, 100);
        sys_fake_clock_advance(20000); // past every cached value
        EXPECT_NE(poll(), 0);
        EXPECT_NE(device_->status, uint32_t(VQXS_DEVICE_STATUS_OK));
        ASSERT_EQ(device_->update_vars(nullptr), 0);
        EXPECT_FALSE(g_flow_vars["Rura/T"].valid);
        EXPECT_FALSE(g_flow_vars["Rura/V"].valid);
        finish();
    }
}

} // namespace
