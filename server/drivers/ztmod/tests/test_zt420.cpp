// The ZT420 module: inputs of every sensor type into K480 readings, the output words, and the
// driver against the module emulator in Modbus RTU on a pty pair (identification, inputs and
// the gateway's reading, alarm tables and states, input types, clock, outputs), and the whole
// memory over Modbus in UDP datagrams.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/comm/comm.h"
#include "common/convert.h"
#include "modbus/modbus.h"
#include "pty_pair.h"
#include "vqx_test.h"
#include "ztmod/firmware.h"

#include <fstream>
#include <sys/stat.h>
#include "zt432_emu.h"
#include "ztmod_emulated.h"
#include "ztmod/zt420.h"

namespace {

// Float registers of the values: each an IEEE single, the second register the high half.
std::vector<uint16_t> zt420_floats(std::initializer_list<double> values) {
    std::vector<uint16_t> r;
    for (double v : values) {
        const uint32_t bits = conv_double_to_ieee_single(v);
        r.push_back(uint16_t(bits));
        r.push_back(uint16_t(bits >> 16));
    }
    return r;
}

TEST(Zt420Inputs, EverySensorTypeIntoItsReading) {
    struct row {
        const char *what;
        uint16_t type, flags, option;
        std::vector<uint16_t> floats;
        bool last;
        uint32_t kind;
        void (*check)(const zt420_input_t &);
    };
    const row rows[] = {
        {"humidity and temperature", 1, 0x0001, 0, zt420_floats({45.56, -3.25}), false, 6,
         [](const zt420_input_t &in) {
             // The values are held in tenths, so 45.56 becomes 455.6 and rounds to 456.
             EXPECT_EQ(456, in.reading.k6.value1);
             EXPECT_EQ(-33, in.reading.k6.value2); // -32.5: half away from zero
             EXPECT_EQ(-33, in.reading.k6.value2);
             EXPECT_EQ(1, in.reading.k6.b);
             EXPECT_EQ(0, in.reading.k6.c);
         }},
        {"temperature", 6, 0x0002, 0, zt420_floats({99.0, 21.04}), false, 7,
         [](const zt420_input_t &in) {
             // This type takes its second float: 21.04 becomes 210, and the 99.0 in the first
             // place must not show up.
             EXPECT_EQ(210, in.reading.k7.temperature);
             EXPECT_EQ(0, in.reading.k7.b);
         }},
        {"eight probes, three present", 7, 0x0025, 0,
         zt420_floats({1.0, 9, 2.5, 9, 9, 4.0, 9, 9}), false, 9,
         [](const zt420_input_t &in) {
             // Flags 0x0025 have bits 0, 2 and 5 set, so probes 1, 3 and 6 are valid and the rest
             // absent. The nines sent for the absent probes would spoil the average of 75 / 3 = 25
             // if they were counted.
             const uint8_t states[8] = {0, 2, 0, 2, 2, 0, 2, 2};
             for (int i = 0; i < 8; ++i) EXPECT_EQ(states[i], in.reading.k9.state[i]) << i;
             EXPECT_EQ(25, in.reading.k9.value[2]);
             EXPECT_EQ((10 + 25 + 40) / 3, in.reading.k9.avg_value);
             EXPECT_EQ(K480_CH_VALID, in.reading.k9.avg_state);
         }},
        {"eight probes, none present", 7, 0x0000, 0, zt420_floats({1, 2, 3, 4, 5, 6, 7, 8}), false,
         9,
         [](const zt420_input_t &in) {
             // With no probe present the average is marked absent and set to 0. The count to
             // divide by is zero here, so this case can't go through the plain division.
             for (int i = 0; i < 8; ++i) EXPECT_EQ(K480_CH_ABSENT, in.reading.k9.state[i]);
             EXPECT_EQ(K480_CH_ABSENT, in.reading.k9.avg_state);
             EXPECT_EQ(0, in.reading.k9.avg_value);
         }},
        {"humidity, temperature, pressure", 2, 0x0005, 0, zt420_floats({50.0, 20.0, 1013.2}), false,
         10,
         [](const zt420_input_t &in) {
             EXPECT_EQ(10132, in.reading.k10.pressure);
             EXPECT_EQ(0, in.reading.k10.b); EXPECT_EQ(1, in.reading.k10.c);
             EXPECT_EQ(0, in.reading.k10.d);
         }},
        {"pressure in tenths", 3, 0x0000, 0x0000, zt420_floats({101.26}), false, 11,
         [](const zt420_input_t &in) {
             EXPECT_EQ(1, in.reading.k11.a);
             EXPECT_EQ(1, in.reading.k11.c);
             // The same 101.26 is sent in two rows: here it is kept in tenths, 1012.6 rounded to
             // 1013, and in the next row in whole units, as 101.
             EXPECT_EQ(1013, in.reading.k11.value);
         }},
        {"pressure whole", 4, 0x0001, 0x0002, zt420_floats({101.26}), false, 11,
         [](const zt420_input_t &in) {
             EXPECT_EQ(0, in.reading.k11.a);
             EXPECT_EQ(0, in.reading.k11.c);
             EXPECT_EQ(0, in.reading.k11.d);
             EXPECT_EQ(101, in.reading.k11.value);
         }},
        {"wind", 5, 0x0002, 0, zt420_floats({270.4, 3.25}), false, 12,
         [](const zt420_input_t &in) {
             // The direction is rounded to whole units, the speed to tenths: 270.4 gives 270,
             // while 3.25 gives 32.5 and then 33.
             EXPECT_EQ(270, in.reading.k12.direction);
             EXPECT_EQ(33, in.reading.k12.speed);
             EXPECT_EQ(1, in.reading.k12.b); EXPECT_EQ(0, in.reading.k12.c);
         }},
        {"resistance", 0x100B, 0x0000, 0x0008, zt420_floats({1234.4}), false, 21,
         [](const zt420_input_t &in) {
             EXPECT_EQ(1234, in.reading.k21.value);
             EXPECT_EQ(1, in.reading.k21.b);
             EXPECT_EQ(1, in.reading.k21.c);
         }},
        {"two-state input 8 with its counter", 8, 0, 0, zt420_floats({1.0, 0.0, 70000, 0}), true, 0,
         [](const zt420_input_t &in) {
             EXPECT_EQ(1, in.two_state);
             EXPECT_EQ(1, in.state1);
             EXPECT_EQ(0, in.state2);
             EXPECT_EQ(1, in.counter_present);
             // The counter is the third float, behind the two states. 70000 doesn't fit 16 bits,
             // so a counter cut to the width of one register would come out as 4464.
             EXPECT_EQ(70000u, in.counter);
         }},
        {"unknown type", 9, 0, 0, {}, false, 0, [](const zt420_input_t &) {}},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        // The five registers stand in the same places as 500 to 504 of the emulated module below:
        // 1 for a sensor that is there, the flags, the serial, a 0 and the type.
        const uint16_t regs[5] = {1, r.flags, 0x0BCD, 0, r.type};
        zt420_input_t in;
        // An unknown type isn't an error: the decoder returns 0, gives kind 0 and still passes on
        // the serial.
        ASSERT_EQ(0, zt420_decode_input(regs, r.option, r.floats.data(), r.floats.size(), r.last, &in));
        EXPECT_EQ(r.kind, in.reading.kind);
        EXPECT_EQ(0x0BCD, in.reading.serial);
        r.check(in);
        // The row without floats is left out because size() - 1 would wrap to a huge count there.
        if (!r.floats.empty()) {
            EXPECT_EQ(13, zt420_decode_input(regs, r.option, r.floats.data(), r.floats.size() - 1,
                                             r.last, &in));
        }
    }
}

TEST(Zt420Outputs, WordsByModeAndValue) {
    // The arguments are mode and value. The driver test further down finds these same two words in
    // registers 6 and 7 after it sets the outputs to 1 with 0 and 1 with 5.
    EXPECT_EQ(0x0101, zt420_output_word(1, 0));
    EXPECT_EQ(0x0305, zt420_output_word(1, 5));
    // A result of -1 lies outside the 16 bits of a register, so it can't be mistaken for a word to
    // write, whereas 0 could be one.
    EXPECT_EQ(-1, zt420_output_word(0, 5));
    EXPECT_EQ(0, zt420_output_word(3, 5));
}

class Zt420Emulated : public ZtmodEmulated {
  protected:
    Zt420Emulated() : ZtmodEmulated(&dev_zt420_driver) {}
    void SetUp() override {
        ASSERT_TRUE(pair_.ok()) << pair_.error();
        module_.model = 420;
        auto &in = module_.input_registers;
        // The identity is built from these low registers and from 42 and 43, so they and the
        // input's block are filled before start_rtu brings driver and module together. The two
        // bytes of 0x0203 differ, so swapped version fields would be noticed.
        in[0] = ZT420_MODEL, in[1] = 0x0203, in[2] = 77, in[3] = 0x0A05, in[4] = 0xFF, in[5] = 0x0F;
        in[42] = 0x1122, in[43] = 0x3344;
        // Input 5 (registers 500..): a ZT-652 reading.
        in[500] = 1, in[501] = 0x0003, in[502] = 0x0777, in[504] = 1;
        const auto f = zt420_floats({55.5, 21.5});
        for (size_t i = 0; i < f.size(); ++i) in[uint16_t(540 + i)] = f[i];
        start_rtu(pair_);
    }

    vqx_test::pty_pair pair_;
};

TEST_F(Zt420Emulated, IdentifyInputsClockAndOutputs) {
    zt420_ident_t id{};
    ASSERT_EQ(0, call<zt420_identify_request>(&id));
    EXPECT_EQ(ZT420_MODEL, id.model);
    // The three bytes are the low byte of register 43, then the high and low bytes of register 42.
    // The high byte of 43, 0x33, isn't among them.
    EXPECT_EQ(0x44, id.id[0]);
    EXPECT_EQ(0x11, id.id[1]);
    EXPECT_EQ(0x22, id.id[2]);
    EXPECT_EQ(2, id.version_high);
    EXPECT_EQ(3, id.version_low);
    EXPECT_EQ(1, id.flags1[0]);
    EXPECT_EQ(1, id.flags2[1]);
    EXPECT_EQ(1, id.flags3[3]); // bit 11 set: r4 AND r5
    EXPECT_EQ(0, id.flags3[4]);

    // Requests count inputs from 0: index 4 is input 5, whose block starts at 100 * 5 = 500.
    uint8_t index = 4;
    zt420_input_t in{};
    ASSERT_EQ(0, call<zt420_input_request>(&index, &in));
    ASSERT_EQ(6u, in.reading.kind);
    EXPECT_EQ(555, in.reading.k6.value1);
    EXPECT_EQ(215, in.reading.k6.value2);
    EXPECT_EQ(0x0777, in.reading.serial);
    auto *c = static_cast<zt420_ctx_t *>(ctx_);
    // The driver notes in its context that this input gave a reading. The input without a sensor,
    // asked for below, also returns 0, but its entry stays 0, so the return value alone doesn't
    // mean that there is a reading.
    EXPECT_EQ(1, c->valid[4]);
    index = 8;
    EXPECT_EQ(87, call<zt420_input_request>(&index, &in));
    index = 0; // no sensor: nothing stored
    ASSERT_EQ(0, call<zt420_input_request>(&index, &in));
    EXPECT_EQ(0, in.state);
    EXPECT_EQ(0, c->valid[0]);

    // The clock counts from 2000-01-01 00:00 at UTC+1.
    uint32_t unix_time = ZT420_CLOCK_EPOCH;
    ASSERT_EQ(0, call<zt420_set_clock_request>(&unix_time));
    {
        std::lock_guard<std::mutex> g(module_.m);
        EXPECT_EQ(0, module_.registers[50]);
        EXPECT_EQ(0, module_.registers[51]);
        // Register 51 is the low half of the count, so 10 here means ten seconds past the epoch.
        // The mutex is let go before the next call, which the emulator has to answer.
        module_.registers[51] = 10;
    }
    ASSERT_EQ(0, call<zt420_get_clock_request>(&unix_time));
    EXPECT_EQ(ZT420_CLOCK_EPOCH + 10, unix_time);

    // The bytes are mode and value for two outputs: 1 with 0 is sent as 0x0101 and 1 with 5 as
    // 0x0305, and reading the outputs back has to undo this packing.
    const uint8_t outputs[4] = {1, 0, 1, 5};
    ASSERT_EQ(0, call<zt420_set_outputs_request>(&outputs));
    uint8_t back[4];
    ASSERT_EQ(0, call<zt420_get_outputs_request>(&back));
    EXPECT_EQ(1, back[0]); EXPECT_EQ(0, back[1]);
    EXPECT_EQ(1, back[2]); EXPECT_EQ(5, back[3]);
    std::lock_guard<std::mutex> g(module_.m);
    EXPECT_EQ(0x0101, module_.registers[6]);
    EXPECT_EQ(0x0305, module_.registers[7]);
}

// Records of other sizes, a record left out or given where the request has none, a keys
// directory without its end and a code without a request are refused before the module is
// asked.
TEST_F(Zt420Emulated, RequestsOfOtherSizesAreRefusedUnsent) {
    zt420_ident_t id{};
    uint8_t index = 0;
    zt420_input_t in{};
    uint8_t states[8][56]{};
    uint32_t clock = 0;
    zt420_log_request_t log_in{};
    zt420_log_t log{};
    zt420_image_t image{};
    // The four characters have no closing zero, so the string doesn't end inside its stated size.
    // The request has to be refused for that, not read on past the array.
    char keys[4] = {'/', 't', 'm', 'p'};
    uint8_t outputs[4]{};
    expect_refused({
        {"identity short", ZT420_REQ_IDENTIFY, nullptr, 0, &id, sizeof id - 1},
        {"identity missing", ZT420_REQ_IDENTIFY, nullptr, 0, nullptr, 0},
        {"input index missing", ZT420_REQ_INPUT, nullptr, 0, &in, sizeof in},
        {"input answer long", ZT420_REQ_INPUT, &index, 1, &in, sizeof in + 1},
        {"alarm states short", ZT420_REQ_ALARM_STATES, nullptr, 0, states, sizeof states - 1},
        {"clock stray request record", ZT420_REQ_GET_CLOCK, &clock, 4, &clock, 4},
        {"set clock short", ZT420_REQ_SET_CLOCK, &clock, 2, nullptr, 0},
        {"log request missing", ZT420_REQ_LOG, nullptr, 0, &log, sizeof log},
        {"log answer short", ZT420_REQ_LOG, &log_in, sizeof log_in, &log, sizeof log - 1},
        {"image missing", ZT420_REQ_IMAGE, nullptr, 0, nullptr, 0},
        {"image long", ZT420_REQ_IMAGE, &image, sizeof image + 1, nullptr, 0},
        {"keys directory without its end", ZT420_REQ_COMMAND, keys, sizeof keys, nullptr, 0},
        {"keys directory missing", ZT420_REQ_COMMAND, nullptr, 0, nullptr, 0},
        {"output off with a record", ZT420_REQ_OUTPUT_OFF, outputs, 2, nullptr, 0},
        {"output command short", ZT420_REQ_OUTPUT_CMD, outputs, 1, nullptr, 0},
        {"outputs long", ZT420_REQ_GET_OUTPUTS, nullptr, 0, outputs, 5},
        {"set outputs short", ZT420_REQ_SET_OUTPUTS, outputs, 3, nullptr, 0},
        {"log free missing", ZT420_REQ_LOG_FREE, nullptr, 0, nullptr, 0},
        {"no such request", 22, nullptr, 0, nullptr, 0},
    });
}

TEST_F(Zt420Emulated, CommandSequenceComesFromItsFile) {
    vqx_test::temp_dir keys("vqx_keys_");
    const std::string dir = keys.path().string();
    // The size counts the closing zero, which the request demands. With no key file in the
    // directory the answer is 50 and nothing is written; the same call succeeds once the file is
    // there.
    EXPECT_EQ(50, call<zt420_command_request>(
                      dev_bytes<const char>{dir.c_str(), uint32_t(dir.size() + 1)}));
    EXPECT_EQ(0, module_.count(6));
    const uint8_t sequence[8] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0x02, 0x00};
    const std::string path = dir + "/" + FW_KEY_ZT420_COMMAND;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(sequence), 8);
    chmod(path.c_str(), 0600);
    ASSERT_EQ(0, call<zt420_command_request>(
                     dev_bytes<const char>{dir.c_str(), uint32_t(dir.size() + 1)}));
    // The eight bytes make four registers, high byte first, each sent by a write of its own. The
    // last pair, 0x02 and 0x00, arrives as 0x0200.
    EXPECT_EQ(4, module_.count(6));
    std::lock_guard<std::mutex> g(module_.m);
    EXPECT_EQ(0x0200, module_.registers[98]); // the last value written: the command
}

TEST_F(Zt420Emulated, LogPagesAreFetchedAndDecoded) {
    // Page 0 holds a time header, a configuration (input 1 a ZT-652 type, slot 0 only) and
    // one data entry; page 1 is empty.
    std::vector<uint8_t> page(ZT420_LOG_PAGE, 0xFF);
    // The bytes 0x03 and 0xE8 make 1000, a count of minutes from the clock's epoch; the record's
    // time is therefore expected at 1000 * 60 seconds past it.
    const std::vector<uint8_t> head = {1, 0x80, 0, 0, 0x03, 0xE8, 0, 10};
    std::copy(head.begin(), head.end(), page.begin());
    // 0x81: input 1 type 1 (0 0001), e1=0 e0=1 wa=0 wb=0; seven empty types (0 0000 each);
    // input 1's word 0x0102; its slot-0 mode 0; padded.
    const std::string config_bits = std::string("0") + "0001" + "0100" + std::string(35, '0') +
                                    "0000000100000010" + "000";
    // The bits add up to 5 + 4 + 35 + 16 + 3 = 63, so a single zero completes the eighth byte.
    // With the leading 0x81 the configuration takes 9 bytes.
    std::vector<uint8_t> config = {0x81};
    std::string bits = config_bits;
    while (bits.size() % 8 != 0) bits += '0';
    for (size_t i = 0; i < bits.size(); i += 8) config.push_back(uint8_t(std::stoul(bits.substr(i, 8), nullptr, 2)));
    std::copy(config.begin(), config.end(), page.begin() + long(head.size()));
    // A data entry: tag bit 0, valid 0, 10 bits 455; padded.
    std::string entry = std::string("0") + "0" + "0111000111";
    while (entry.size() % 8 != 0) entry += '0';
    // The entry follows directly on the 8 + 9 bytes before it, at offset 17. Its 12 bits are
    // padded to 16, and what is left of the page stays 0xFF.
    size_t at = head.size() + config.size();
    for (size_t i = 0; i < entry.size(); i += 8) page[at++] = uint8_t(std::stoul(entry.substr(i, 8), nullptr, 2));
    // The 2048 registers of the page are loaded in records of 124: 16 full ones and a last one of
    // 64.
    for (uint16_t reg = 0; reg < ZT420_LOG_PAGE / 2; reg = uint16_t(reg + 124)) {
        std::vector<uint16_t> regs;
        for (uint16_t k = reg; k < reg + 124 && k < ZT420_LOG_PAGE / 2; ++k)
            regs.push_back(uint16_t(page[2 * k] << 8 | page[2 * k + 1]));
        server_->slave().set_file_record(0, reg, regs);
    }
    // Page 1 begins with a 0 byte where page 0 has 1, so it yields no record, and the log ends up
    // with the one entry of page 0.
    server_->slave().set_file_record(1, 0, {0x00FF});

    zt420_log_request_t req{0, 0, 2};
    zt420_log_t log{};
    ASSERT_EQ(0, call<zt420_log_request>(&req, &log));
    ASSERT_EQ(1u, log.count);
    EXPECT_EQ(1000u * 60 + ZT420_CLOCK_EPOCH, log.records[0].time);
    EXPECT_EQ(455, log.records[0].inputs[0].values[0][0]);
    EXPECT_EQ(0x0102, log.records[0].inputs[0].word);
    EXPECT_EQ(2, module_.count(6)); // register 96 set before each page
    // The records belong to the log until this request frees them and clears the pointer.
    ASSERT_EQ(0, call<zt420_log_free_request>(&log));
    EXPECT_EQ(nullptr, log.records);
    // A first page past the memory is refused before anything is sent.
    req.first = 124;
    // Pages run from 0 to 123, so 124 is the first one out of range. The write count still stands
    // at 2 afterwards, so register 96 wasn't touched.
    EXPECT_EQ(87, call<zt420_log_request>(&req, &log));
    EXPECT_EQ(2, module_.count(6));
}

// Returning 0 lets the request go on. The values are gathered through the user pointer, which has
// to point to a vector of int.
int zt420_progress(void *user, int, int value, int, int) {
    static_cast<std::vector<int> *>(user)->push_back(value);
    return 0;
}

TEST_F(Zt420Emulated, LoggingConfigurationRoundTrip) {
    // Input 5 carries the ZT-652 (kind 6); input 4 an eight-probe sensor.
    module_.input_registers[404] = 7;
    // SetUp gave input 5 type 1 and the line above gives input 4 type 7, so kinds 6 and 9 below
    // match the sensors the module has.
    zt420_log_config_t cfg{};
    cfg.interval = 15;
    cfg.on = 1;
    cfg.inputs[4].kind = 6;
    cfg.inputs[4].option6 = 1;
    // Mode 5 is binary 101: in slot 0 its lowest bit lands in bit 0 and its highest in bit 16.
    // Mode 2 is binary 010, and in slot 7 its middle bit lands in bit 8 + 7 = 15.
    cfg.inputs[4].modes[0] = 5; // bits 16 and 0
    cfg.inputs[4].enabled[0] = 1;
    cfg.inputs[3].kind = 9;
    cfg.inputs[3].options9[7] = 1;
    cfg.inputs[3].modes[7] = 2; // bit 15
    std::vector<int> progress;
    dev_driver_request_t r = dev_request_make<zt420_set_log_config_request>(&cfg);
    r.callback = zt420_progress;
    r.user = &progress;
    ASSERT_EQ(0, dev_zt420_driver.call(ctx_, &r));
    // Progress rises by 10 up to 80 and then goes straight to 100; 90 isn't reported.
    EXPECT_EQ((std::vector<int>{0, 10, 20, 30, 40, 50, 60, 70, 80, 100}), progress);
    {
        std::lock_guard<std::mutex> g(module_.m);
        // Each input has three registers from 2002 on: the option word, then the high and the low
        // half of the mode bits. Input 5 lies 4 * 3 = 12 registers further on, input 4 lies 3 * 3
        // = 9.
        EXPECT_EQ(0x0101, module_.registers[2003 + 12]); // input 5: bits 24 and 16
        EXPECT_EQ(0x0001, module_.registers[2004 + 12]);
        EXPECT_EQ(0x0080, module_.registers[2002 + 9]);  // input 4's option word
        EXPECT_EQ(0x8000, module_.registers[2004 + 9]);
    }
    zt420_log_config_t back{};
    ASSERT_EQ(0, call<zt420_get_log_config_request>(&back));
    EXPECT_EQ(15, back.interval);
    EXPECT_EQ(1, back.on);
    EXPECT_EQ(6, back.inputs[4].kind);
    EXPECT_EQ(9, back.inputs[3].kind);
    EXPECT_EQ(5, back.inputs[4].modes[0]);
    EXPECT_EQ(1, back.inputs[4].enabled[0]);
    EXPECT_EQ(2, back.inputs[3].modes[7]);
    EXPECT_EQ(1, back.inputs[3].options9[7]);
    // Register 2000 holds the interval. A value of 1441 isn't passed on: it reads as 0, and the
    // request still succeeds.
    module_.registers[2000] = 1441;
    ASSERT_EQ(0, call<zt420_get_log_config_request>(&back));
    EXPECT_EQ(0, back.interval);
}

TEST_F(Zt420Emulated, AnotherModelGivesOnlyItsCode) {
    // The version and flag registers still hold what SetUp put there, so the zeros below show that
    // the driver fills in nothing but the code for a model it doesn't know.
    module_.input_registers[0] = 0x0421;
    zt420_ident_t id{};
    ASSERT_EQ(0, call<zt420_identify_request>(&id));
    EXPECT_EQ(0x0421, id.model);
    EXPECT_EQ(0, id.version_high);
    EXPECT_EQ(0, id.flags1[0]);
}

TEST_F(Zt420Emulated, AlarmTablesTypesAndStates) {
    zt420_alarms_t alarms{};
    alarms.on = 1;
    // 12.5 and -4.0 are exact in a single, so they can be compared for equality after the round
    // trip.
    alarms.inputs[2].a[1] = 12.5f;
    alarms.inputs[2].b[1] = -4.0f;
    alarms.inputs[2].f[1] = -7;
    alarms.inputs[2].flags[0][1] = 1; // bit 7
    alarms.inputs[2].flags[5][1] = 1; // bit 0
    ASSERT_EQ(0, call<zt420_set_alarms_request>(&alarms));
    {
        std::lock_guard<std::mutex> g(module_.m);
        // Each input has 72 alarm registers from 3004 on, nine for each slot, with the flags in
        // the ninth: 3004 + 144 + 9 + 8 = 3165. Flags 0 and 5 of slot 1 are bits 7 and 0, together
        // 0x0081.
        EXPECT_EQ(0x0081, module_.registers[3004 + 72 * 2 + 9 + 8]);
    }
    zt420_alarms_t back{};
    ASSERT_EQ(0, call<zt420_get_alarms_request>(&back));
    EXPECT_EQ(1, back.on);
    EXPECT_EQ(12.5f, back.inputs[2].a[1]);
    EXPECT_EQ(-4.0f, back.inputs[2].b[1]);
    EXPECT_EQ(-7, back.inputs[2].f[1]);
    EXPECT_EQ(1, back.inputs[2].flags[0][1]);
    EXPECT_EQ(1, back.inputs[2].flags[5][1]);
    EXPECT_EQ(0, back.inputs[2].flags[1][1]);

    zt420_types_t types{};
    types.kinds[0] = 6, types.kinds[1] = 11, types.variant[1] = 1, types.two_state[2] = 1;
    types.kinds[3] = 9;
    ASSERT_EQ(0, call<zt420_set_types_request>(&types));
    zt420_types_t tb{};
    ASSERT_EQ(0, call<zt420_get_types_request>(&tb));
    // Comparing the whole record also checks that the inputs left at zero come back as zero.
    EXPECT_EQ(0, std::memcmp(&types, &tb, sizeof types));

    // Each input has eight registers from 3800 on, so the second input begins at 3808. The seven
    // states leave out bit 3 of the word.
    module_.input_registers[3800 + 8] = 0x00F5; // input 2, its first register
    uint8_t states[8][56];
    ASSERT_EQ(0, call<zt420_alarm_states_request>(&states));
    const uint8_t want[7] = {1, 0, 1, 1, 1, 1, 1}; // bits 0, 1, 2, 4, 5, 6, 7 of 0xF5
    for (int k = 0; k < 7; ++k) EXPECT_EQ(want[k], states[1][k]) << k;
}

// The whole memory in one request: 124 pages of 2048 registers are many exchanges, so this
// runs over Modbus in UDP datagrams, where each is quick.
class Zt420Memory : public ZtmodEmulated {
  protected:
    Zt420Memory() : ZtmodEmulated(&dev_zt420_driver) {}
    void SetUp() override {
        module_.model = 420;
        // The emulator is started by hand because its file records are loaded through server_
        // before open_driver connects to it. The channel and the path both need the port of the
        // running server, so they are built last.
        server_ = std::make_unique<zt432_emu::server>(module_);
        ASSERT_EQ(0, server_->start_udp()) << server_->slave().error();
        // Page p, byte k: (7p + k) mod 256, its registers high byte first.
        for (uint16_t p = 0; p < ZT420_LOG_PAGES; ++p)
            for (uint16_t reg = 0; reg < ZT420_LOG_PAGE / 2; reg = uint16_t(reg + 124)) {
                std::vector<uint16_t> regs;
                for (uint16_t k = reg; k < reg + 124 && k < ZT420_LOG_PAGE / 2; ++k)
                    regs.push_back(uint16_t(page_byte(p, 2 * k) << 8 | page_byte(p, 2 * k + 1)));
                server_->slave().set_file_record(p, reg, regs);
            }
        module_.registers[3000] = 1;
        // Each register's value tells its place, 0x1000 + r for the alarms and 0x2000 + r for the
        // logging block, so a shifted or doubled block shows in the image.
        for (uint16_t r = 0; r < 8 * ZT420_ALARM_REGISTERS; ++r)
            module_.registers[uint16_t(3004 + r)] = uint16_t(0x1000 + r);
        for (uint16_t r = 0; r < ZT420_LOGGING_REGISTERS; ++r)
            module_.registers[uint16_t(2000 + r)] = uint16_t(0x2000 + r);
        const std::string at = "127.0.0.1/" + std::to_string(server_->port());
        const std::string channel = "inet:udp/" + at;
        path_ = "udp:" + at;
        open_driver(channel, path_);
    }
    // The cast keeps the sum modulo 256. As 7 is odd, no two of the 124 pages begin with the same
    // byte, so a page stored in the wrong place is noticed.
    static uint8_t page_byte(uint16_t page, size_t k) { return uint8_t(7 * page + k); }
};

// A progress callback that stops the request when it is told this value.
struct zt420_stop_at {
    std::vector<int> seen;
    int stop = -1;
};
int zt420_stopping_progress(void *user, int, int value, int, int) {
    auto *s = static_cast<zt420_stop_at *>(user);
    // The value is noted before the answer is chosen, so the one that stops the request is the
    // last in seen. Answering 1 ends the request, and its caller gets that 1 back.
    s->seen.push_back(value);
    return value == s->stop ? 1 : 0;
}

TEST_F(Zt420Memory, WholeMemoryPagesAlarmsAndLoggingWithProgress) {
    // Pages without the probe, then the alarm switch and blocks, 100, then the logging block.
    std::vector<int> want;
    // The pages share the range 0 to 89 by whole division: page 62 gives 62 * 90 / 124 = 45, the
    // value on which the third case stops, and page 123 gives 89.
    for (int p = 0; p < ZT420_LOG_PAGES; ++p)
        want.push_back(p * 90 / ZT420_LOG_PAGES);
    for (int i = 0; i < ZT420_INPUTS; ++i)
        want.push_back(90 + i);
    want.push_back(100);

    struct {
        const char *name;
        bool own_buffer; // the caller's buffer, else the request allocates one
        int stop;        // progress value whose callback answers 1; -1 none
    } cases[] = {
        {"allocated", false, -1},
        {"caller's buffer", true, -1},
        {"stopped among the pages, allocated", false, 45},
        {"stopped before the logging block, caller's buffer", true, 100},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> buffer(c.own_buffer ? size_t(ZT420_LOG_PAGES) * ZT420_LOG_PAGE : 0);
        auto image = std::make_unique<zt420_image_t>();
        image->image = c.own_buffer ? buffer.data() : nullptr;
        zt420_stop_at progress;
        progress.stop = c.stop;
        // The emulator lives through all the cases, so the writes of one request are counted as a
        // difference.
        const int writes_before = module_.count(6);
        dev_driver_request_t r = dev_request_make<zt420_image_request>(image.get());
        r.callback = zt420_stopping_progress;
        r.user = &progress;
        const int rc = dev_zt420_driver.call(ctx_, &r);
        if (c.stop >= 0) {
            EXPECT_EQ(1, rc);
            ASSERT_FALSE(progress.seen.empty());
            EXPECT_EQ(c.stop, progress.seen.back());
            // The request's own buffer is freed again; the caller's stays.
            EXPECT_EQ(c.own_buffer ? buffer.data() : nullptr, image->image);
            continue;
        }
        ASSERT_EQ(0, rc);
        EXPECT_EQ(want, progress.seen);
        ASSERT_NE(nullptr, image->image);
        if (c.own_buffer) {
            EXPECT_EQ(buffer.data(), image->image);
        }
        // Register 96 is set before each page; no page is probed first.
        EXPECT_EQ(ZT420_LOG_PAGES, module_.count(6) - writes_before);
        // Mismatches are counted and checked once, because a check for each of the 124 * 4096 =
        // 507904 bytes could flood the output on a failure.
        size_t wrong = 0;
        for (uint16_t p = 0; p < ZT420_LOG_PAGES; ++p)
            for (size_t k = 0; k < ZT420_LOG_PAGE; ++k)
                wrong += image->image[size_t(p) * ZT420_LOG_PAGE + k] != page_byte(p, k);
        EXPECT_EQ(0u, wrong);
        EXPECT_EQ(1, image->alarm_switch);
        EXPECT_EQ(0x1000, image->alarms[0][0]);
        // This is the last register of the last block: 7 * 72 + 71 = 575, one less than the 8 * 72
        // registers filled in SetUp.
        EXPECT_EQ(0x1000 + 7 * ZT420_ALARM_REGISTERS + 71, image->alarms[7][71]);
        EXPECT_EQ(0x2000, image->logging[0]);
        EXPECT_EQ(0x2000 + 25, image->logging[25]);
        // After success a buffer the request allocated belongs to the caller, who frees it with
        // delete[].
        if (!c.own_buffer) delete[] image->image;
    }
    dev_driver_request_t none{ZT420_REQ_IMAGE, nullptr, nullptr, nullptr, nullptr, nullptr};
    EXPECT_EQ(87, dev_zt420_driver.call(ctx_, &none));
}

} // namespace
