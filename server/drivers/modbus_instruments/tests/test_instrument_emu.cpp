// The small Modbus instruments' emulators over RTU on a pty pair: each instrument's driver
// reads its emulator, then mbpoll, a Modbus master of its own, reads the same registers (those
// the driver's requests asked for, as the slave recorded them) and finds what the emulator
// holds; after the drivers' writes mbpoll finds what they wrote.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "common/comm/comm.h"
#include "common/sys/time.h"
#include "instrument_emu.h"
#include "modbus/modbus.h"
#include "modbus_instruments/co2_logger.h"
#include "modbus_instruments/register_block.h"
#include "modbus_instruments/zt672.h"
#include "modbus_instruments/zt691.h"
#include "modbus_instruments/zt821.h"
#include "modbus_slave.h"
#include "pty_pair.h"
#include "request_case.h"

namespace {

bool have_mbpoll() {
    return std::system("command -v mbpoll >/dev/null 2>&1") == 0;
}

// mbpoll's reading of `count` registers of one table from `start` (PDU addresses): the values,
// or fewer when it failed.
std::vector<uint16_t> mbpoll_read(const std::string &device, const instrument_emu::instrument &i,
                                  uint8_t function, uint16_t start, uint16_t count) {
    std::ostringstream cmd;
    cmd << "mbpoll -m rtu -a " << int{i.unit} << " -b " << i.baud << " -d 8 -s 1 -P "
        << (i.parity == 'E' ? "even" : "none") << " -t " << (function == 4 ? "3:hex" : "4:hex")
        << " -0 -r " << start << " -c " << count << " -1 -o 1 " << device << " 2>&1";
    std::vector<uint16_t> values;
    FILE *p = ::popen(cmd.str().c_str(), "r");
    if (p == nullptr) return values;
    char line[256];
    // Lines "[address]: 0xVALUE", one a register.
    while (std::fgets(line, sizeof line, p) != nullptr) {
        unsigned address = 0, value = 0;
        if (std::sscanf(line, "[%u]: 0x%x", &address, &value) == 2 &&
            address == start + values.size())
            values.push_back(static_cast<uint16_t>(value));
    }
    ::pclose(p);
    return values;
}

// An emulated instrument over RTU on a pty, opened by its driver.
class EmuLine {
  public:
    EmuLine(const char *name, const dev_driver_t *driver, const void *param)
        : inst_(instrument_emu::find(name)), driver_(driver), slave_(inst_->unit) {
        inst_->load(slave_);
        if (!pair_.ok() || slave_.start_rtu(pair_.first(), inst_->baud, inst_->parity) != 0)
            return;
        path_ = "serial:" + pair_.second() + ":" + std::to_string(inst_->baud) + "/8/" +
                std::string(1, inst_->parity) + "/1/N";
        comm_device_init(&dev_);
        if (comm_device_create(&dev_, path_.c_str()) != 0) return;
        created_ = true;
        if (driver_object_create(&ctx_, driver) != 0) return;
        const dev_driver_open_t o{&dev_, path_.c_str(), param};
        ok_ = driver->open(ctx_, &o) == 0 && comm_device_open(&dev_, path_.c_str(), 0) == 0;
    }
    ~EmuLine() {
        close_driver();
        slave_.stop();
    }
    bool ok() const { return ok_; }
    const instrument_emu::instrument &instrument() const { return *inst_; }
    // The pty end the driver talks on; mbpoll takes it once the driver is closed.
    const std::string &device() const { return pair_.second(); }
    // Closes the driver and its channel; the emulator goes on answering.
    void close_driver() {
        if (ctx_ != nullptr) {
            driver_->close(ctx_);
            driver_object_destroy(&ctx_, driver_);
        }
        if (created_) comm_device_destroy(&dev_);
        created_ = false;
    }
    // size: the bytes of the one record given (a driver with a request table checks them).
    int call(uint32_t code, void *p1, void *p2, uint32_t size = 0) {
        dev_driver_request_t r{};
        r.code = code;
        r.param1 = p1;
        r.param2 = p2;
        r.size1 = p1 != nullptr ? size : 0;
        r.size2 = p2 != nullptr ? size : 0;
        return driver_->call(ctx_, &r);
    }
    // A request with each record's size.
    int call_sized(uint32_t code, void *p1, uint32_t size1, void *p2, uint32_t size2) {
        return vqx_test::run_case(*driver_, ctx_, {"", code, p1, size1, p2, size2});
    }
    vqx_test::modbus_slave &slave() { return slave_; }

  private:
    const instrument_emu::instrument *inst_;
    const dev_driver_t *driver_;
    vqx_test::pty_pair pair_;
    vqx_test::modbus_slave slave_;
    std::string path_;
    comm_device_t dev_{};
    bool created_ = false;
    void *ctx_ = nullptr;
    bool ok_ = false;
};

class InstrumentEmuLines : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        comm_device_library_init();
        comm_register_standard_transports();
    }
    static void TearDownTestSuite() { comm_device_library_cleanup(); }
    void SetUp() override { sys_fake_clock_install(10000, 1797589800u, 0); }
    void TearDown() override { sys_fake_clock_remove(); }
};

// The mbpoll cross-checks, beside the lines' tests.
class InstrumentEmu : public InstrumentEmuLines {
  protected:
    void SetUp() override {
        InstrumentEmuLines::SetUp();
        if (!have_mbpoll())
            GTEST_SKIP() << "mbpoll is not installed (scripts/install-deps adds it)";
    }
};

TEST_F(InstrumentEmu, DriversAndMbpollReadTheSameRegistersOverAPty) {
    const zt672_open_t zt672_param{8, "secret", "/nonexistent"};
    const struct {
        const char *name;
        const dev_driver_t *driver;
        const void *param;
        std::vector<uint32_t> codes; // the requests the driver reads with
        // The sizes of their answer records, for a driver that checks them (none: 0).
        std::vector<uint32_t> answer_sizes = {};
    } rows[] = {
        {"ZT820",
         &dev_zt820_driver,
         modbus_open_param(9),
         {ZT820_GET_STATUS, ZT820_GET_CONFIG},
         {sizeof(zt820_status_t), sizeof(zt820_config_t)}},
        {"ZT824",
         &dev_zt824_driver,
         modbus_open_param(9),
         {ZT820_GET_STATUS, ZT820_GET_CONFIG},
         {sizeof(zt820_status_t), sizeof(zt820_config_t)}},
        {"ZT672",
         &dev_zt672_driver,
         &zt672_param,
         {ZT672_GET_ID, ZT672_GET_CONFIG},
         {sizeof(zt672_identity_t), sizeof(zt672_config_t)}},
        {"ZT667",
         &dev_zt667_driver,
         modbus_open_param(6),
         {REGBLOCK_GET_STATUS},
         {sizeof(zt667_answer_t)}},
        {"ZT827",
         &dev_zt827_driver,
         modbus_open_param(7),
         {REGBLOCK_GET_STATUS, ZT827_GET_FLASH1},
         {sizeof(zt827_answer_t), sizeof(zt827_flash1_t)}},
        {"ZT821",
         &dev_zt821_driver,
         modbus_open_param(3),
         {ZT821_GET_STATUS},
         {sizeof(zt821_status_t)}},
        {"ZT691",
         &dev_zt691_driver,
         reinterpret_cast<const void *>(uintptr_t{(1u << 8) | 4}),
         {ZT691_READ},
         {sizeof(zt691_values_t)}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EmuLine line(row.name, row.driver, row.param);
        ASSERT_TRUE(line.ok());
        std::vector<uint64_t> answer(8192); // room for the largest answer record
        for (size_t i = 0; i < row.codes.size(); ++i)
            EXPECT_EQ(line.call(row.codes[i], nullptr, answer.data(),
                                i < row.answer_sizes.size() ? row.answer_sizes[i] : 0),
                      0)
                << "request " << row.codes[i];
        line.close_driver();

        // The register reads the driver sent: unit, function 3 or 4, start, count, CRC.
        std::set<std::tuple<uint8_t, uint16_t, uint16_t>> reads;
        for (const std::string &f : line.slave().requests()) {
            const auto *b = reinterpret_cast<const uint8_t *>(f.data());
            if (f.size() == 8 && (b[1] == 3 || b[1] == 4))
                reads.insert({b[1], static_cast<uint16_t>(b[2] << 8 | b[3]),
                              static_cast<uint16_t>(b[4] << 8 | b[5])});
        }
        ASSERT_FALSE(reads.empty());
        for (const auto &[function, start, count] : reads) {
            const std::vector<uint16_t> got =
                mbpoll_read(line.device(), line.instrument(), function, start, count);
            ASSERT_EQ(got.size(), count) << "function " << int{function} << " from " << start;
            for (uint16_t k = 0; k < count; ++k) {
                const int a = start + k;
                EXPECT_EQ(got[k], function == 4 ? line.slave().input(a) : line.slave().holding(a))
                    << "function " << int{function} << " register " << a;
            }
        }
    }
}

// The instruments' writes: each driver writes its settings (or relays) into its emulator, and
// mbpoll then reads every holding register the driver wrote (functions 6 and 16, as the slave
// recorded them) and finds the value the driver sent. The ZT672 authorises first, with the
// vendor constant from a keys folder and the emulator's password.
TEST_F(InstrumentEmu, MbpollReadsBackWhatTheDriversWrote) {
    const char *tmp = std::getenv("TMPDIR");
    std::string keys = std::string(tmp != nullptr ? tmp : "/tmp") + "/zt672keysXXXXXX";
    ASSERT_NE(mkdtemp(keys.data()), nullptr);
    const std::string key_file = keys + "/" ZT672_KEY_FILE;
    {
        FILE *f = std::fopen(key_file.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(instrument_emu::k_zt672_constant, 1, ZT672_KEY_SIZE, f),
                  size_t{ZT672_KEY_SIZE});
        std::fclose(f);
        chmod(key_file.c_str(), 0600);
    }
    const zt672_open_t zt672_param{8, instrument_emu::k_zt672_password, keys.c_str()};
    // The request's code, its records and the bytes of the one given.
    using call_t = std::function<int(uint32_t, void *, void *, uint32_t)>;
    const struct {
        const char *name;
        const dev_driver_t *driver;
        const void *param;
        std::function<int(const call_t &)> write;
    } rows[] = {
        {"ZT820", &dev_zt820_driver, modbus_open_param(9),
         [](const call_t &call) {
             zt820_config_t cfg{};
             int rc = call(ZT820_GET_CONFIG, nullptr, &cfg, sizeof cfg);
             cfg.words[0] = static_cast<uint16_t>(cfg.words[0] ^ 0x0100); // the logging flag
             return rc != 0 ? rc : call(ZT820_SET_CONFIG, &cfg, nullptr, sizeof cfg);
         }},
        {"ZT824", &dev_zt824_driver, modbus_open_param(9),
         [](const call_t &call) {
             zt820_config_t cfg{};
             int rc = call(ZT820_GET_CONFIG, nullptr, &cfg, sizeof cfg);
             return rc != 0 ? rc : call(ZT820_SET_CONFIG, &cfg, nullptr, sizeof cfg);
         }},
        {"ZT672", &dev_zt672_driver, &zt672_param,
         [](const call_t &call) {
             zt672_config_t cfg{};
             int rc = call(ZT672_GET_CONFIG, nullptr, &cfg, sizeof cfg);
             cfg.value1 = (cfg.value1 + 1) & 0xFF;
             std::snprintf(cfg.text1, sizeof cfg.text1, "Chlodnia 2");
             return rc != 0 ? rc : call(ZT672_SET_CONFIG, &cfg, nullptr, sizeof cfg);
         }},
        {"ZT821", &dev_zt821_driver, modbus_open_param(3),
         [](const call_t &call) {
             zt821_relay_request_t relays{};
             relays.change[0] = relays.state[0] = 1;
             relays.change[2] = relays.state[2] = 1;
             relays.change[5] = 1; // off
             return call(ZT821_SET_RELAY, &relays, nullptr, sizeof relays);
         }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EmuLine line(row.name, row.driver, row.param);
        ASSERT_TRUE(line.ok());
        EXPECT_EQ(
            row.write([&](uint32_t code, void *p1, void *p2, uint32_t size) {
                return line.call(code, p1, p2, size);
            }),
            0);
        line.close_driver();

        // The holding registers written: function 6 (one) and 16 (a block), the last value of
        // each register.
        std::map<uint16_t, uint16_t> written;
        for (const std::string &f : line.slave().requests()) {
            const auto *b = reinterpret_cast<const uint8_t *>(f.data());
            if (f.size() == 8 && b[1] == 6) {
                written[static_cast<uint16_t>(b[2] << 8 | b[3])] =
                    static_cast<uint16_t>(b[4] << 8 | b[5]);
            } else if (f.size() >= 9 && b[1] == 16) {
                const uint16_t start = static_cast<uint16_t>(b[2] << 8 | b[3]);
                const uint16_t count = static_cast<uint16_t>(b[4] << 8 | b[5]);
                ASSERT_EQ(f.size(), 9u + 2u * count);
                for (uint16_t k = 0; k < count; ++k)
                    written[static_cast<uint16_t>(start + k)] =
                        static_cast<uint16_t>(b[7 + 2 * k] << 8 | b[8 + 2 * k]);
            }
        }
        ASSERT_FALSE(written.empty());
        for (const auto &[address, value] : written) {
            const std::vector<uint16_t> got =
                mbpoll_read(line.device(), line.instrument(), 3, address, 1);
            ASSERT_EQ(got.size(), 1u) << "register " << address;
            EXPECT_EQ(got[0], value) << "register " << address;
        }
    }
    unlink(key_file.c_str());
    rmdir(keys.c_str());
}

// The CO2 loggers' whole log read from the emulator's file records; clearing it (logging stopped
// around the clear and started again), and the settings write that stops logging, or starts it
// anew on a cleared memory, as the emulator's coils carry them out.
TEST_F(InstrumentEmuLines, Co2LoggersReadClearAndSwitchTheirLog) {
    const struct {
        const char *name;
        const dev_driver_t *driver;
        uint32_t clear, read, free;
    } rows[] = {
        {"ZT820", &dev_zt820_driver, ZT820_CLEAR_LOG, ZT820_READ_LOG, ZT820_FREE_LOG},
        {"ZT824", &dev_zt824_driver, ZT824_CLEAR_LOG, ZT824_READ_LOG, ZT824_FREE_LOG},
    };
    constexpr uint32_t k_2000 = 946684800u;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EmuLine line(row.name, row.driver, modbus_open_param(9));
        ASSERT_TRUE(line.ok());
        auto logging = [&]() { return (line.slave().input(9) & 2) != 0; };
        int32_t release = 1;

        zt820_log_t log{};
        ASSERT_EQ(line.call_sized(row.read, nullptr, 0, &log, sizeof log), 0);
        const uint16_t n = instrument_emu::k_co2_used_files;
        const uint16_t k = instrument_emu::k_co2_file_samples;
        ASSERT_EQ(log.count, n * k);
        EXPECT_EQ(log.samples[0].time, k_2000 + instrument_emu::co2_file_start(1) * 60u);
        EXPECT_EQ(log.samples[0].first, instrument_emu::co2_sample(1, 0));
        EXPECT_EQ(log.samples[0].second, 200);
        EXPECT_EQ(log.samples[n * k - 1].first, instrument_emu::co2_sample(n, k - 1));
        EXPECT_EQ(log.samples[n * k - 1].time - log.samples[0].time,
                  (n * k - 1u) * instrument_emu::k_co2_period_minutes * 60u);
        EXPECT_EQ(line.call_sized(row.free, &release, sizeof release, &log, sizeof log), 0);

        // Clearing a running log: stopped, cleared, started again.
        ASSERT_TRUE(logging());
        ASSERT_EQ(line.call(row.clear, nullptr, nullptr), 0);
        EXPECT_TRUE(logging());
        EXPECT_TRUE(line.slave().coil(10));
        EXPECT_TRUE(line.slave().coil(12));
        ASSERT_EQ(line.call_sized(row.read, nullptr, 0, &log, sizeof log), 0);
        EXPECT_EQ(log.count, 0);
        EXPECT_EQ(line.call_sized(row.free, &release, sizeof release, &log, sizeof log), 0);

        // Settings with the logging flag (the high byte of word 0): off stops it, on starts it.
        zt820_config_t cfg{};
        ASSERT_EQ(line.call(ZT820_GET_CONFIG, nullptr, &cfg, sizeof cfg), 0);
        ASSERT_EQ(line.call(ZT820_SET_CONFIG, &cfg, nullptr, sizeof cfg), 0);
        EXPECT_FALSE(logging());
        cfg.words[0] = static_cast<uint16_t>(cfg.words[0] | 0x0100);
        ASSERT_EQ(line.call(ZT820_SET_CONFIG, &cfg, nullptr, sizeof cfg), 0);
        EXPECT_TRUE(logging());
    }
}

// The ZT827's flash block 1 written with the vendor command (function 67) reads back from the
// emulator's registers; the 16-bit command goes out as sub-command 0x8002, value low byte first.
TEST_F(InstrumentEmuLines, Zt827VendorCommandsWriteTheFlashBlock) {
    EmuLine line("ZT827", &dev_zt827_driver, modbus_open_param(7));
    ASSERT_TRUE(line.ok());
    zt827_answer_t status{};
    ASSERT_EQ(line.call(REGBLOCK_GET_STATUS, nullptr, &status, sizeof status), 0);
    EXPECT_EQ(status.identity.firmware, 10203);
    zt827_flash1_t flash{};
    ASSERT_EQ(line.call(ZT827_GET_FLASH1, nullptr, &flash, sizeof flash), 0);
    EXPECT_EQ(flash.words[0], 1005);

    const zt827_flash1_t written{{0x0102, 0x0304, 0, 0xFFFF, 7, 0x8000, 42}};
    ASSERT_EQ(line.call(ZT827_SET_FLASH1, const_cast<zt827_flash1_t *>(&written), nullptr,
                        sizeof written),
              0);
    ASSERT_EQ(line.call(ZT827_GET_FLASH1, nullptr, &flash, sizeof flash), 0);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(flash.words[i], written.words[i]) << i;

    line.slave().clear_requests();
    uint16_t value = 0x1234;
    ASSERT_EQ(line.call(ZT827_COMMAND, &value, nullptr, sizeof value), 0);
    const std::vector<std::string> sent = line.slave().requests();
    ASSERT_EQ(sent.size(), 1u);
    // Unit, function 67, 130 data bytes, CRC.
    ASSERT_EQ(sent[0].size(), 1u + 1u + 130u + 2u);
    const auto *f = reinterpret_cast<const uint8_t *>(sent[0].data());
    EXPECT_EQ(f[1], 67);
    EXPECT_EQ(std::vector<uint8_t>(f + 2, f + 6), (std::vector<uint8_t>{0x02, 0x80, 0x34, 0x12}));
}

} // namespace
