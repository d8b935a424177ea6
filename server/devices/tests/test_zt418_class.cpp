// The ZT418 regulator class against the regulator emulator on a pty pair, the regulator sending
// its own lines: the poll's record as clients decode it with the shared codec, the published
// readings, and the single-value functions written, read back and refused without the right.
#include "devices/zt418.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ahex_emu.h"
#include "base/vqxs.h"
#include "channels.h"
#include "common/byteorder.h"
#include "common/cfg.h"
#include "common/comm/comm.h"
#include "common/sys/time.h"
#include "devices/device_services.h"
#include "devices/registry.h"
#include "pty_pair.h"
#include "records/device_records.h"
#include "records/zt418_record.h"
#include "support_class_calls.h"
#include "support_serial_class.h"

namespace {

class Zt418Class : public vqx_test::serial_class_test {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(start_engine());
        emu_.use_regulator();
        emu_.set_pace(10);
        ASSERT_NO_FATAL_FAILURE(open_line(emu_));
        ASSERT_NO_FATAL_FAILURE(open_device("ZT418", 3, "Regulator"));
    }
    void TearDown() override {
        close_device();
        emu_.stop();
        stop_engine();
    }
    zt418_data_t record() { return model_record<zt418_data_t>("ZT418"); }
    int function(int32_t code, zt418_word_t *in, uint8_t rights, zt418_word_t *out = nullptr) {
        std::vector<uint8_t> answer;
        const int rc =
            vqx_test::run_function(*device_, code, vqxs_zt418_word_serialize, in, rights, &answer);
        if (rc == 0 && out != nullptr && answer.size() >= 2)
            out->value = vqx::get_le16(answer.data());
        return rc;
    }
    size_t received() {
        size_t n = 0;
        emu_.with_regulator([&](ahex_emu::emu_regulator &r) { n = r.received.size(); });
        return n;
    }

    ahex_emu::emu_server emu_;
};

TEST_F(Zt418Class, PollShowsTheRegulatorAndPublishesItsReadings) {
    EXPECT_EQ(device_->data_version, VQXS_ZT418_RECORD_VERSION);
    EXPECT_EQ(device_->data_size(), uint32_t(VQXS_ZT418_DATA_SIZE));
    // The regulator's own lines fill the driver's cache over a few polls.
    zt418_data_t r{};
    for (int i = 0; i < 20 && !(r.measure_valid && r.drive_valid[0] && r.pid_valid[0]); ++i) {
        ASSERT_EQ(poll(), 0) << i;
        r = record();
    }
    EXPECT_EQ(device_->status, uint32_t(VQXS_DEVICE_STATUS_OK));
    EXPECT_EQ(r.ident[12], 1);                    // variant 1: a relay-output unit
    EXPECT_EQ(vqx::get_le32(r.ident + 16), 105u); // firmware 1.05
    EXPECT_EQ(r.measure_valid, 1);
    EXPECT_EQ(r.t1, 1234);
    EXPECT_EQ(r.t2, -200);
    EXPECT_EQ(r.tdiff, 1434);
    EXPECT_EQ(r.rh, 4567);
    EXPECT_EQ(r.drive_valid[0], 1);
    EXPECT_EQ(r.pid_valid[0], 1);
    ASSERT_EQ(device_->update_vars(nullptr), 0);
    EXPECT_EQ(vqx_test::class_vars()["Regulator/T1"].first, 1234);
    EXPECT_EQ(vqx_test::class_vars()["Regulator/T1"].second, r.has_t1 != 0);
    EXPECT_EQ(vqx_test::class_vars()["Regulator/RH"].first, 4567);
}

TEST_F(Zt418Class, SingleValueFunctions) {
    ASSERT_EQ(poll(), 0);
    const struct {
        int32_t set, get;
        uint16_t value, read_back;
    } cases[] = {{15, 14, 1013, 1012}, {17, 16, 200, 200}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.set);
        zt418_word_t in{c.value}, out{};
        ASSERT_EQ(function(c.set, &in, VQXS_RIGHT_CONFIGURE), 0);
        ASSERT_EQ(function(c.get, nullptr, VQXS_RIGHT_READ, &out), 0);
        EXPECT_EQ(out.value, c.read_back);
        // A reader may not write: refused with nothing sent.
        const size_t before = received();
        EXPECT_NE(function(c.set, &in, VQXS_RIGHT_READ), 0);
        EXPECT_EQ(received(), before);
    }
    // A value the register cannot hold: refused by the driver before anything is sent.
    const size_t before = received();
    zt418_word_t big{256};
    EXPECT_NE(function(17, &big, VQXS_RIGHT_CONFIGURE), 0);
    EXPECT_EQ(received(), before);
}

// Functions 10 and 7 write the PID and channel parameters of both tracks, 6 reads them back;
// the outputs' registers the record does not carry stay as they were.
TEST_F(Zt418Class, RegulatorParametersWrittenAndReadBack) {
    ASSERT_EQ(poll(), 0);
    int64_t r39 = 0, r295 = 0;
    emu_.with_regulator([&](ahex_emu::emu_regulator &r) {
        r39 = r.registers[39];
        r295 = r.registers[295];
    });
    std::vector<uint8_t> bytes;
    ASSERT_EQ(vqx_test::run_function(*device_, 6, nullptr, nullptr, VQXS_RIGHT_READ, &bytes), 0);
    ASSERT_EQ(bytes.size(), 150u);
    zt418_control_t control{};
    for (int t = 0; t < 2; ++t)
        for (int i = 1; i <= 10; ++i)
            control.value[t][i] = 10 * (t + 1) + i;
    ASSERT_EQ(vqx_test::run_function(*device_, 10, vqxs_zt418_control_serialize, &control,
                                     VQXS_RIGHT_CONFIGURE),
              0);
    ASSERT_EQ(vqx_test::run_function(*device_, 7, vqxs_zt418_control_serialize, &control,
                                     VQXS_RIGHT_CONFIGURE),
              0);
    ASSERT_EQ(vqx_test::run_function(*device_, 6, nullptr, nullptr, VQXS_RIGHT_READ, &bytes), 0);
    zt418_control_t back{};
    pbuf_t pb;
    pbuf_init(&pb);
    pbuf_assign(&pb, bytes.data(), uint32_t(bytes.size()));
    ASSERT_EQ(vqxs_zt418_control_serialize(&pb, PBUF_MODE_DECODE, &back, 1, nullptr), 0);
    pbuf_free(&pb);
    for (int t = 0; t < 2; ++t)
        for (int i = 1; i <= 10; ++i) {
            SCOPED_TRACE(10 * t + i);
            EXPECT_EQ(back.value[t][i], control.value[t][i]);
            EXPECT_EQ(back.flag[t][i], 1);
        }
    emu_.with_regulator([&](ahex_emu::emu_regulator &r) {
        EXPECT_EQ(r.registers[39], r39);
        EXPECT_EQ(r.registers[295], r295);
    });
    // A reader may not write them.
    EXPECT_NE(vqx_test::run_function(*device_, 7, vqxs_zt418_control_serialize, &control,
                                     VQXS_RIGHT_READ),
              0);
}

// Function 8 writes both set points; function 9 the manual output of the tracks it applies
// only, and refuses an output that is not finite with nothing sent.
TEST_F(Zt418Class, SetPointsAndManualOutput) {
    ASSERT_EQ(poll(), 0);
    zt418_sp_t sp{{2150, -150}, {}};
    ASSERT_EQ(
        vqx_test::run_function(*device_, 8, vqxs_zt418_sp_serialize, &sp, VQXS_RIGHT_CONFIGURE), 0);
    emu_.with_regulator([](ahex_emu::emu_regulator &r) {
        EXPECT_EQ(r.registers[0], 2150);
        EXPECT_EQ(r.registers[256], -150);
    });
    zt418_cv_request_t cv{{0, 0}, {42.5, 99.0}, {1, 0}};
    ASSERT_EQ(
        vqx_test::run_function(*device_, 9, vqxs_zt418_cv_serialize, &cv, VQXS_RIGHT_CONFIGURE), 0);
    emu_.with_regulator([](ahex_emu::emu_regulator &r) {
        EXPECT_DOUBLE_EQ(r.outputs[0], 42.5);
        EXPECT_DOUBLE_EQ(r.outputs[1], 0.0); // track B not applied
    });
    const size_t before = received();
    zt418_cv_request_t bad{{0, 0}, {std::nan(""), 0}, {1, 0}};
    EXPECT_NE(
        vqx_test::run_function(*device_, 9, vqxs_zt418_cv_serialize, &bad, VQXS_RIGHT_CONFIGURE),
        0);
    EXPECT_EQ(received(), before);
}

// Functions 4 and 5: the two-position control parameters of both tracks read, the flagged ones
// written and read back equal, an unflagged one keeping the regulator's value; a track byte
// other than 0 or 1 and a reader's write are refused with nothing sent.
TEST_F(Zt418Class, TwoPositionParametersWrittenAndReadBack) {
    ASSERT_EQ(poll(), 0);
    auto read = [&](uint8_t t, zt418_param_b_t *out) {
        zt418_track_t track{t};
        return vqx_test::read_function(*device_, 4, vqxs_zt418_track_serialize, &track,
                                       VQXS_RIGHT_READ, vqxs_zt418_param_b_serialize, out, 110);
    };
    zt418_param_b_t shown{};
    ASSERT_EQ(read(1, &shown), 0);
    EXPECT_EQ(shown.value[0][0], 1); // register 106: input of track A
    EXPECT_EQ(shown.value[1][0], 1); // register 107: input of track B
    EXPECT_EQ(shown.flag[1][10], 1);

    zt418_param_b_t written{};
    for (int t = 0; t < 2; ++t)
        for (int k = 0; k < ZT418_PARAM_B_PAIRS; ++k) {
            written.value[t][k] = 10 * t + k + 2;
            written.flag[t][k] = 1;
        }
    written.flag[1][10] = 0; // alarm_high of track B (register 127): not to be written
    ASSERT_EQ(vqx_test::run_function(*device_, 5, vqxs_zt418_param_b_serialize, &written,
                                     VQXS_RIGHT_CONFIGURE),
              0);
    emu_.with_regulator([](ahex_emu::emu_regulator &r) {
        EXPECT_EQ(r.registers[108], 3);  // output of track A
        EXPECT_EQ(r.registers[121], 16); // set_value of track B
        EXPECT_EQ(r.registers[120], 12); // alarm_high of track A
        EXPECT_EQ(r.registers[127], 0);  // unflagged: as it was
    });
    zt418_param_b_t back{};
    ASSERT_EQ(read(0, &back), 0);
    for (int t = 0; t < 2; ++t)
        for (int k = 0; k < ZT418_PARAM_B_PAIRS; ++k) {
            SCOPED_TRACE(10 * t + k);
            EXPECT_EQ(back.value[t][k], t == 1 && k == 10 ? 0 : written.value[t][k]);
            EXPECT_EQ(back.flag[t][k], 1);
        }

    const size_t before = received();
    zt418_param_b_t other{};
    EXPECT_NE(read(2, &other), 0);
    EXPECT_NE(vqx_test::run_function(*device_, 5, vqxs_zt418_param_b_serialize, &written,
                                     VQXS_RIGHT_READ),
              0);
    EXPECT_EQ(received(), before);
}

} // namespace
