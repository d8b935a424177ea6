// The ZT432 driver against the module emulator over Modbus in UDP datagrams on loopback, in
// every data format: identification, current data with the inputs and K480 readings, log
// records, settings lengths, scaling forms, alarm rules, relays, calibration, names, ADC.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/comm/comm.h"
#include "modbus/modbus.h"
#include "zt432_emu.h"
#include "ztmod_emulated.h"
#include "ztmod/zt432.h"

namespace {

class Zt432Emulated : public ZtmodEmulated {
  protected:
    Zt432Emulated() : ZtmodEmulated(&dev_zt432_driver) {}
    void SetUp() override { start_udp(); }
    // The module's inputs: a voltage on input 1, a ZT-652 on input 3 in the data format's
    // form (its frame before format 4, else the compact reading).
    void set_inputs(uint8_t format) {
        std::lock_guard<std::mutex> g(module_.m);
        module_.format = format;
        module_.inputs = {1, 0xFF, 0x9C, 0};
        if (format <= 3) {
            k480_data_t r{};
            r.kind = 6;
            r.k6.serial = 0x1234;
            r.k6.value1 = 500;
            r.k6.value2 = 230;
            uint8_t frame[K480_FRAME_MAX];
            const size_t n = k480_data_to_frame(&r, frame);
            module_.inputs.push_back(0x82);
            module_.inputs.push_back(uint8_t(n - 2));
            module_.inputs.insert(module_.inputs.end(), frame + 1, frame + n - 1);
        } else {
            const auto s = zt432_emu::compact_zt652(0x1234, 500, 230, 0);
            module_.inputs.insert(module_.inputs.end(), s.begin(), s.end());
        }
        module_.inputs.insert(module_.inputs.end(), 5, 0);
    }
};

TEST_F(Zt432Emulated, CurrentDataSettingsAndScalingInEveryDataFormat) {
    const struct {
        uint8_t format;
        size_t settings;
        int scaling; // 120: refused; else the mode of the first input
    } rows[] = {{1, 56, 120},  {2, 74, 120}, {3, 74, 120}, {4, 74, 2},  {5, 139, 2}, {6, 204, 2},
                {7, 204, 1},   {8, 204, 3},  {9, 204, 3},  {10, 204, 3}, {11, 204, 3}, {12, 204, 3}};
    for (const auto &row : rows) {
        SCOPED_TRACE(int(row.format));
        set_inputs(row.format);
        zt432_ident_t id{};
        ASSERT_EQ(0, call<zt432_identify_request>(&id));
        EXPECT_EQ(row.format, id.format);
        zt432_status_t st{};
        ASSERT_EQ(0, call<zt432_status_request>(&st));
        EXPECT_EQ(7u, st.counter);
        EXPECT_EQ(row.format >= 2 ? std::string("EMULATED-ZT432") : std::string(), st.name);
        zt432_input_t in[8];
        ASSERT_EQ(0, call<zt432_inputs_request>(&in));
        EXPECT_EQ(-100, in[0].value16);
        ASSERT_EQ(ZT432_KIND_K480, in[2].kind);
        ASSERT_EQ(6u, in[2].k480.kind);
        EXPECT_EQ(0x1234, in[2].k480.k6.serial);
        EXPECT_EQ(500, in[2].k480.k6.value1);
        EXPECT_EQ(230, in[2].k480.k6.value2);

        zt432_settings_t s{};
        strcpy(s.text16, "X");
        uint8_t accepted = 0;
        ASSERT_EQ(0, call<zt432_settings_request>(&s, &accepted));
        EXPECT_EQ(1, accepted);
        {
            std::lock_guard<std::mutex> g(module_.m);
            EXPECT_EQ(row.settings, module_.settings.size());
            module_.registers[2008] = 0xC005;
            module_.registers[2009] = 0xFFFF;
        }
        zt432_scaling_t sc[8];
        const int rc = call<zt432_get_scaling_request>(&sc);
        if (row.scaling == 120) {
            EXPECT_EQ(120, rc);
            continue;
        }
        ASSERT_EQ(0, rc);
        EXPECT_EQ(row.scaling, sc[0].mode);
        EXPECT_EQ(row.format >= 8 ? 5 : int16_t(0xC005), sc[0].a);
        EXPECT_EQ(-1, sc[0].b);
        sc[1] = {-3, 4, 2};
        ASSERT_EQ(0, call<zt432_set_scaling_request>(&sc));
        std::lock_guard<std::mutex> g(module_.m);
        EXPECT_EQ(row.format >= 8 ? 0xBFFD : 0xFFFD, module_.registers[2010]);
    }
}

TEST_F(Zt432Emulated, LogRulesRelaysCalibrationNamesAndAdc) {
    set_inputs(4);
    {
        std::lock_guard<std::mutex> g(module_.m);
        module_.log[5] = {0, 0, 0, 5, 1, 0x00, 0x2A, 0, 0, 0, 0, 0, 0, 0};
        module_.log[6] = {0, 0, 0, 6, 0xFF, 0x03};
        module_.registers[3004] = 0xDA08;
        module_.registers[3005] = 100;
        module_.registers[2032] = 997;
        module_.registers[4000] = 0x5449; // "TI"
        module_.registers[4001] = 0x4E31; // "N1"
        module_.input_registers[18] = 1023;
    }
    ASSERT_EQ(0, call<zt432_identify_request>(nullptr));
    uint32_t number = 5;
    zt432_log_record_t rec{};
    ASSERT_EQ(0, call<zt432_log_request>(&number, &rec));
    EXPECT_EQ(5u, rec.number);
    EXPECT_EQ(42, rec.inputs[0].value16);
    number = 6;
    ASSERT_EQ(0, call<zt432_log_request>(&number, &rec));
    EXPECT_EQ(3 - 256, rec.state);
    number = 7;
    ASSERT_EQ(0, call<zt432_log_request>(&number, &rec));
    EXPECT_EQ(0xFFFFFFFFu, rec.number);

    zt432_alarm_rule_t rules[16];
    ASSERT_EQ(0, call<zt432_get_rules_request>(&rules));
    EXPECT_EQ(1, rules[1].enabled);
    EXPECT_EQ(2, rules[1].input);
    EXPECT_EQ(3, rules[1].second);
    EXPECT_EQ(8, rules[1].output);
    EXPECT_EQ(100, rules[1].params[0]);
    rules[2] = {1, 7, 255, 4, {1, 2, 3}};
    ASSERT_EQ(0, call<zt432_set_rules_request>(&rules));

    const uint8_t relays[4] = {1, 2, 0, 1};
    ASSERT_EQ(0, call<zt432_relays_request>(&relays));

    zt432_calibration_t cal[8];
    ASSERT_EQ(0, call<zt432_get_cal_request>(&cal));
    EXPECT_EQ(997, cal[0].cal_u);
    int16_t factors[4];
    ASSERT_EQ(0, call<zt432_cal_convert_request>(&cal[0], &factors));
    EXPECT_EQ(10001, factors[1]);
    cal[7].cal_t = 0x1234;
    ASSERT_EQ(0, call<zt432_set_cal_request>(&cal));

    char names[8][9];
    ASSERT_EQ(0, call<zt432_names1_request>(&names));
    EXPECT_STREQ("TIN1", std::string(names[0], 4).c_str());
    EXPECT_EQ(0, names[0][8]);
    uint16_t adc[8];
    ASSERT_EQ(0, call<zt432_adc_request>(&adc));
    EXPECT_EQ(1023, adc[7]);

    std::lock_guard<std::mutex> g(module_.m);
    EXPECT_EQ(0x49, module_.registers[1001]);
    EXPECT_EQ(0x8704, module_.registers[3008]); // input 7 kept without a second index
    EXPECT_EQ(3, module_.registers[3011]);
    ASSERT_EQ(64u, module_.calibration.size());
    EXPECT_EQ(0x12, module_.calibration[48 + 14]); // cal_t of input 8, high byte
    EXPECT_EQ(0x34, module_.calibration[48 + 15]);
}

// (A module that stops answering is the fake channel's case: its time-outs run on the fake
// clock.)
TEST_F(Zt432Emulated, AnotherModelIsRefused) {
    set_inputs(4);
    server_->set_product("ZT-434");
    EXPECT_EQ(ZT432_E_OTHER_MODEL, call<zt432_identify_request>(nullptr));
    EXPECT_EQ(0, module_.count(0x41));
    server_->set_product("ZT-432");
    ASSERT_EQ(0, call<zt432_identify_request>(nullptr));
    ASSERT_EQ(0, call<zt432_status_request>(nullptr));
}

} // namespace
