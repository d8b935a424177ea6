// drvprobe's rows of the maker's Modbus modules: the words of the writes and the firmware
// requests as a table of cases, and a one-entry write against the ZT432 emulator that changes
// only the entry it names.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/comm/comm.h"
#include "drvprobe.h"
#include "modbus/modbus.h"
#include "vqx_test.h"
#include "zt432_emu.h"
#include "ztmod/firmware.h"
#include "ztmod/zt230.h"
#include "ztmod/zt420.h"
#include "ztmod/zt432.h"
#include "ztmod/zt434.h"
#include "ztmod/zt436.h"
#include "ztmod/zt826.h"

extern const drvprobe_row_t drvprobe_row_zt432;
extern const drvprobe_row_t drvprobe_row_zt434;
extern const drvprobe_row_t drvprobe_row_zt436;
extern const drvprobe_row_t drvprobe_row_zt420;
extern const drvprobe_row_t drvprobe_row_zt230;
extern const drvprobe_row_t drvprobe_row_zt826;

namespace {

int ztmod_probe_parse(const drvprobe_row_t &row, std::vector<std::string> words,
                      drvprobe_request_t *request, std::string *error) {
    std::vector<char *> argv;
    for (std::string &w : words) argv.push_back(w.data());
    request->path = "inet:127.0.0.1";
    return row.parse(int(argv.size()), argv.data(), request, error);
}

TEST(DrvprobeZtmod, WordsOfWritesAndFirmware) {
    vqx_test::temp_dir dir("drvprobe-ztmod-");
    const std::string file = (dir.path() / "image.bin").string();
    {
        std::ofstream out(file, std::ios::binary);
        out << std::string(2500, '\x5A');
    }
    const std::string keys = dir.path().string();
    using check_t = std::function<void(const drvprobe_request_t &)>;
    const check_t firmware = [&](const drvprobe_request_t &r) {
        const auto *fw = static_cast<const ztmod_firmware_t *>(r.param1);
        ASSERT_NE(nullptr, fw);
        EXPECT_EQ(2500u, fw->size);
        EXPECT_EQ(0x5A, fw->image[2499]);
        EXPECT_EQ(keys, fw->keys);
    };
    struct row {
        const drvprobe_row_t *row;
        std::vector<std::string> words;
        int rc;        // 0 or 87
        uint32_t code; // when 0
        check_t check; // may be empty
    } rows[] = {
        {&drvprobe_row_zt432,
         {"unit=2", "settings", "text1=HALL", "names1.3=PUMP", "names2.8=12345678", "words2=0x10",
          "block4=0102A0ff", "word2=65535"},
         0,
         ZT432_REQ_SETTINGS,
         [](const drvprobe_request_t &r) {
             const auto *s = static_cast<const zt432_settings_t *>(r.param1);
             EXPECT_STREQ("HALL", s->text1);
             EXPECT_STREQ("PUMP", s->names1[2]);
             EXPECT_STREQ("", s->names1[1]);
             EXPECT_STREQ("12345678", s->names2[7]);
             EXPECT_EQ(0u, s->words[0]);
             EXPECT_EQ(16u, s->words[1]);
             EXPECT_EQ(0xA0, s->block4[2]);
             EXPECT_EQ(0xFF, s->block4[3]);
             EXPECT_EQ(0xFFFF, s->word2);
             EXPECT_EQ(reinterpret_cast<const void *>(2), r.open_param);
         }},
        {&drvprobe_row_zt432, {"settings", "text1=NINECHARS"}, 87, 0, {}},
        {&drvprobe_row_zt432, {"settings", "names1.9=X"}, 87, 0, {}},
        {&drvprobe_row_zt432, {"settings", "names1=X"}, 87, 0, {}},
        {&drvprobe_row_zt432, {"settings", "text1.1=X"}, 87, 0, {}},
        {&drvprobe_row_zt432, {"settings", "block4=010203"}, 87, 0, {}},
        {&drvprobe_row_zt432, {"settings", "block2=01zz"}, 87, 0, {}},
        {&drvprobe_row_zt432, {"settings", "byte1=256"}, 87, 0, {}},
        {&drvprobe_row_zt432, {"settings", "colour=1"}, 87, 0, {}},
        {&drvprobe_row_zt432, {"settings", "text1"}, 87, 0, {}},
        {&drvprobe_row_zt432, {"settings"}, 87, 0, {}},
        {&drvprobe_row_zt432, {"setcal", "3", "1", "997", "0", "-5"}, 0, ZT432_REQ_SET_CAL, {}},
        {&drvprobe_row_zt432, {"setcal", "9", "1", "997", "0", "-5"}, 87, 0, {}},
        {&drvprobe_row_zt432, {"setcal", "0", "1", "997", "0", "-5"}, 87, 0, {}},
        {&drvprobe_row_zt432, {"setscaling", "8", "-5", "7", "2"}, 0, ZT432_REQ_SET_SCALING, {}},
        {&drvprobe_row_zt432, {"setscaling", "1", "40000", "7", "2"}, 87, 0, {}},
        {&drvprobe_row_zt432,
         {"setrule", "16", "1", "8", "0", "4", "1", "2", "3"},
         0,
         ZT432_REQ_SET_RULES,
         {}},
        {&drvprobe_row_zt432, {"setrule", "17", "1", "8", "0", "4", "1", "2", "3"}, 87, 0, {}},
        {&drvprobe_row_zt432, {"setrule", "1", "2", "8", "0", "4", "1", "2", "3"}, 87, 0, {}},
        {&drvprobe_row_zt432, {"setrule", "1", "1", "0", "0", "4", "1", "2", "3"}, 87, 0, {}},
        {&drvprobe_row_zt432, {"firmware", file, keys}, 0, ZT432_REQ_FIRMWARE, firmware},
        {&drvprobe_row_zt432, {"firmware", file}, 87, 0, {}},
        {&drvprobe_row_zt432, {"firmware", keys + "/none.bin", keys}, 87, 0, {}},
        {&drvprobe_row_zt434,
         {"settings", "text16=ABC", "bytes=0102030405", "words4=7"},
         0,
         ZT434_REQ_SETTINGS,
         [](const drvprobe_request_t &r) {
             const auto *s = static_cast<const zt434_settings_t *>(r.param1);
             EXPECT_STREQ("ABC", s->text16);
             EXPECT_EQ(5, s->bytes[4]);
             EXPECT_EQ(7u, s->words[3]);
         }},
        {&drvprobe_row_zt434, {"settings", "names1.1=X"}, 87, 0, {}},
        {&drvprobe_row_zt434, {"setcal", "4", "1", "2"}, 0, ZT434_REQ_SET_CAL, {}},
        {&drvprobe_row_zt434, {"setcal", "5", "1", "2"}, 87, 0, {}},
        {&drvprobe_row_zt434, {"firmware", file, keys}, 0, ZT434_REQ_FIRMWARE, firmware},
        {&drvprobe_row_zt436, {"firmware", file, keys}, 0, ZT436_REQ_FIRMWARE, firmware},
        {&drvprobe_row_zt436,
         {"set-config", "secret", "byte2=9", "words3=0A0B0C0D"},
         0,
         ZT436_REQ_WRITE_CONFIG,
         {}},
        {&drvprobe_row_zt436, {"set-config", "secret"}, 87, 0, {}},
        {&drvprobe_row_zt436, {"set-config", "secret", "text1=other"}, 87, 0, {}},
        {&drvprobe_row_zt436, {"set-config", "secret", "text2=SIXTEEN-CHARS-XY"}, 87, 0, {}},
        {&drvprobe_row_zt826,
         {"set-settings", "main", "u2=70000", "texts.5=N2O"},
         0,
         ZT826_REQ_WRITE_SETTINGS,
         {}},
        {&drvprobe_row_zt826, {"set-settings", "main", "u6=70000"}, 87, 0, {}},
        {&drvprobe_row_zt826, {"set-settings", "main", "texts.6=X"}, 87, 0, {}},
        {&drvprobe_row_zt826, {"set-settings", "main", "target=3"}, 87, 0, {}},
        {&drvprobe_row_zt230, {"firmware", file, keys}, 0, ZT230_REQ_FIRMWARE, firmware},
        {&drvprobe_row_zt826, {"firmware", file, keys}, 0, ZT826_REQ_FIRMWARE, firmware},
        {&drvprobe_row_zt420,
         {"memory"},
         0,
         ZT420_REQ_IMAGE,
         [](const drvprobe_request_t &r) {
             ASSERT_NE(nullptr, r.param1);
             EXPECT_EQ(nullptr, static_cast<const zt420_image_t *>(r.param1)->image);
         }},
        {&drvprobe_row_zt420, {"set-type", "8", "8"}, 0, ZT420_REQ_SET_TYPES, {}},
        {&drvprobe_row_zt420, {"set-type", "8", "9"}, 87, 0, {}},
        {&drvprobe_row_zt420, {"set-logging", "1440", "1"}, 0, ZT420_REQ_SET_LOG_CONFIG, {}},
        {&drvprobe_row_zt420, {"set-logging", "1441", "1"}, 87, 0, {}},
        {&drvprobe_row_zt420,
         {"command", keys},
         0,
         ZT420_REQ_COMMAND,
         [&](const drvprobe_request_t &r) {
             EXPECT_EQ(keys, static_cast<const char *>(r.param1));
         }},
        {&drvprobe_row_zt420,
         {"output-cmd", "3", "5"},
         0,
         ZT420_REQ_OUTPUT_CMD,
         [](const drvprobe_request_t &r) {
             EXPECT_EQ(3, static_cast<const uint8_t *>(r.param1)[0]);
             EXPECT_EQ(5, static_cast<const uint8_t *>(r.param1)[1]);
         }},
        {&drvprobe_row_zt420, {"output-off"}, 0, ZT420_REQ_OUTPUT_OFF, {}},
        {&drvprobe_row_zt420, {"log-value"}, 0, ZT420_REQ_LOG_VALUE, {}},
        {&drvprobe_row_zt420, {"log-config"}, 0, ZT420_REQ_GET_LOG_CONFIG, {}},
        {&drvprobe_row_zt420, {"types"}, 0, ZT420_REQ_GET_TYPES, {}},
        {&drvprobe_row_zt420,
         {"set-alarm", "3", "2", "12.5", "-4", "0", "0", "0", "-7", "100001"},
         0,
         ZT420_REQ_SET_ALARMS,
         {}},
        {&drvprobe_row_zt420,
         {"set-alarm", "3", "2", "x", "-4", "0", "0", "0", "-7", "100001"},
         87,
         0,
         {}},
        {&drvprobe_row_zt420,
         {"set-alarm", "3", "9", "1", "-4", "0", "0", "0", "-7", "100001"},
         87,
         0,
         {}},
        {&drvprobe_row_zt420,
         {"set-alarm", "3", "2", "1", "-4", "0", "0", "0", "-7", "10000"},
         87,
         0,
         {}},
        {&drvprobe_row_zt420,
         {"set-alarm", "3", "2", "1", "-4", "0", "0", "0", "-7", "100201"},
         87,
         0,
         {}},
    };
    for (const row &r : rows) {
        std::string words;
        for (const std::string &w : r.words) words += w + " ";
        SCOPED_TRACE(std::string(r.row->name) + " " + words);
        drvprobe_request_t request;
        std::string error;
        const int rc = ztmod_probe_parse(*r.row, r.words, &request, &error);
        ASSERT_EQ(r.rc, rc) << error;
        if (rc != 0) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(r.code, request.code);
        if (r.check) r.check(request);
    }
}

// The ZT432 row's one-entry writes against the emulator: the table is read first and only the
// named entry changes.
class DrvprobeZt432 : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(0, comm_device_library_init());
        ASSERT_EQ(0, comm_register_standard_transports());
        module_.format = 9; // the scaling's mode travels in its words from format 8 on
        server_ = std::make_unique<zt432_emu::server>(module_);
        ASSERT_EQ(0, server_->start_udp()) << server_->slave().error();
        channel_ = "inet:udp/127.0.0.1/" + std::to_string(server_->port());
        path_ = "udp:127.0.0.1/" + std::to_string(server_->port());
        comm_device_init(&dev_);
        ASSERT_EQ(0, comm_device_create(&dev_, channel_.c_str()));
        ASSERT_EQ(0, comm_device_open(&dev_, channel_.c_str(), 0));
        ASSERT_EQ(0, driver_object_create(&ctx_, &dev_zt432_driver));
        dev_driver_open_t o{&dev_, path_.c_str(), modbus_open_param(1)};
        ASSERT_EQ(0, dev_zt432_driver.open(ctx_, &o));
    }
    void TearDown() override {
        if (ctx_ != nullptr) driver_object_destroy(&ctx_, &dev_zt432_driver);
        comm_device_destroy(&dev_);
        server_.reset();
        comm_device_library_cleanup();
    }
    template <class K, class... R> int call(R... records) {
        return dev_request_run<K>(dev_zt432_driver, ctx_, records...);
    }
    // Parses the words, runs the prepare hook and the request as the tool does.
    int run(std::vector<std::string> words, std::string *error) {
        drvprobe_request_t request;
        int r = ztmod_probe_parse(drvprobe_row_zt432, std::move(words), &request, error);
        if (r == 0) r = drvprobe_row_zt432.prepare(ctx_, &request);
        if (r == 0) {
            dev_driver_request_t call = drvprobe_call_record(request);
            r = dev_zt432_driver.call(ctx_, &call);
        }
        return r;
    }

    zt432_emu::module module_;
    std::unique_ptr<zt432_emu::server> server_;
    std::string channel_, path_;
    comm_device_t dev_;
    void *ctx_ = nullptr;
};

TEST_F(DrvprobeZt432, OneEntryWritesChangeOnlyThatEntry) {
    zt432_scaling_t scaling[ZT432_INPUTS];
    zt432_alarm_rule_t rules[ZT432_ALARM_RULES];
    for (int i = 0; i < ZT432_INPUTS; ++i)
        scaling[i] = {int16_t(10 * i + 1), int16_t(-10 * i - 2), uint8_t(i % 3)};
    for (int i = 0; i < ZT432_ALARM_RULES; ++i)
        rules[i] = {1, uint8_t(i % 8), uint8_t((i + 3) % 8), uint8_t(i % 4), {uint16_t(i), 7, 9}};
    ASSERT_EQ(0, call<zt432_identify_request>(nullptr));
    ASSERT_EQ(0, call<zt432_set_scaling_request>(&scaling));
    ASSERT_EQ(0, call<zt432_set_rules_request>(&rules));

    std::string error;
    ASSERT_EQ(0, run({"setscaling", "3", "55", "-700", "1"}, &error)) << error;
    scaling[2] = {55, -700, 1};
    zt432_scaling_t back[ZT432_INPUTS];
    ASSERT_EQ(0, call<zt432_get_scaling_request>(&back));
    for (int i = 0; i < ZT432_INPUTS; ++i) {
        EXPECT_EQ(scaling[i].a, back[i].a) << i;
        EXPECT_EQ(scaling[i].b, back[i].b) << i;
        EXPECT_EQ(scaling[i].mode, back[i].mode) << i;
    }

    ASSERT_EQ(0, run({"setrule", "5", "0", "2", "3", "1", "100", "200", "300"}, &error)) << error;
    rules[4] = {0, 1, 2, 1, {100, 200, 300}};
    zt432_alarm_rule_t rules_back[ZT432_ALARM_RULES];
    ASSERT_EQ(0, call<zt432_get_rules_request>(&rules_back));
    for (int i = 0; i < ZT432_ALARM_RULES; ++i) {
        EXPECT_EQ(rules[i].enabled, rules_back[i].enabled) << i;
        EXPECT_EQ(rules[i].input, rules_back[i].input) << i;
        EXPECT_EQ(rules[i].second, rules_back[i].second) << i;
        EXPECT_EQ(rules[i].output, rules_back[i].output) << i;
        EXPECT_EQ(rules[i].params[0], rules_back[i].params[0]) << i;
        EXPECT_EQ(rules[i].params[2], rules_back[i].params[2]) << i;
    }
}

} // namespace
