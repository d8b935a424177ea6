// drvprobe's display, instrument and incubator rows against their emulators on a socat pty: the words are
// read by the row, the request goes through the driver over the real line, and the answer is
// printed as the tool prints it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/comm/comm.h"
#include "common/sys/time.h"
#include "drvprobe.h"
#include "pty_pair.h"
#include "serial_emu.h"

namespace {

// One row's scenario: what is typed, what the emulator will answer, what must go over the line and
// what must be printed.
struct probe_case_t {
    // Looked up by find_row and also used as the test's name, so it must be unique here and made
    // of characters that gtest accepts.
    const char *row;
    std::vector<std::string> words;
    const serial_emu::row_t *emulator;
    std::string reading;
    std::string first_heard; // what the device hears first
    std::string printed;     // a line the tool prints
};

// Walks the tool's own table up to its null end marker, so a row missing from that table is caught
// too; an unknown name gives null.
const drvprobe_row_t *find_row(const std::string &name) {
    for (const drvprobe_row_t *const *r = drvprobe_rows; *r != nullptr; ++r)
        if (name == (*r)->name) return *r;
    return nullptr;
}

// The device is a member, so TearDown still destroys it when an ASSERT ends the test body early.
class DrvprobeSerialLine : public ::testing::TestWithParam<probe_case_t> {
  protected:
    void SetUp() override {
        sys_fake_clock_install(100000, 1797577689, 0);
        ASSERT_EQ(comm_device_library_init(), 0);
        ASSERT_EQ(comm_register_standard_transports(), 0);
        comm_device_init(&dev_);
    }
    void TearDown() override {
        // The device goes before the library that made it, and the fake clock last.
        comm_device_destroy(&dev_);
        comm_device_library_cleanup();
        sys_fake_clock_remove();
    }
    comm_device_t dev_;
};

// Takes the tool's path step by step, then checks both sides: the bytes the emulator heard and the
// text the row prints.
TEST_P(DrvprobeSerialLine, RunsOneRequest) {
    const probe_case_t &t = GetParam();
    const drvprobe_row_t *row = find_row(t.row);
    ASSERT_NE(row, nullptr) << t.row;
    vqx_test::pty_pair pty;
    ASSERT_TRUE(pty.ok()) << pty.error();
    // The emulator takes the second end of the pair, and the path built below opens the first.
    serial_emu::emulator device(vqx_test::pty_pair::target(pty.second()), *t.emulator);
    ASSERT_TRUE(device.ok());
    // Set before any request is sent, so the first answer already carries it.
    device.set_reading(t.reading);
    const std::string path = "serial:" + vqx_test::pty_pair::target(pty.first());
    ASSERT_EQ(comm_device_create(&dev_, path.c_str()), 0);
    ASSERT_EQ(comm_device_open(&dev_, path.c_str(), 0), 0);

    // The parameter is const and shared, while the parse wants writable char pointers, hence the
    // copy.
    std::vector<std::string> words = t.words;
    std::vector<char *> argv;
    for (std::string &w : words) argv.push_back(w.data());
    drvprobe_request_t request;
    request.path = path.c_str();
    std::string error;
    ASSERT_EQ(row->parse(int(argv.size()), argv.data(), &request, &error), 0) << error;
    void *ctx = nullptr;
    ASSERT_EQ(driver_object_create(&ctx, row->driver), 0);
    dev_driver_open_t args{&dev_, request.open_path != nullptr ? request.open_path : path.c_str(),
                           request.open_param};
    int r = row->driver->open(ctx, &args);
    // prepare is optional; rows without one leave it null.
    if (r == 0 && row->prepare != nullptr) r = row->prepare(ctx, &request);
    if (r == 0) {
        dev_driver_request_t call = drvprobe_call_record(request);
        r = row->driver->call(ctx, &call);
    }
    row->driver->close(ctx);
    driver_object_destroy(&ctx, row->driver);
    // EXPECT rather than ASSERT: after a failed request the heard bytes are still compared, which
    // shows whether the fault was in the question or in the answer.
    EXPECT_EQ(r, 0) << t.row;

    // The emulator works on its own side of the line, so the test waits for one message before it
    // looks.
    const std::vector<serial_emu::heard_t> heard = device.wait_heard(1);
    ASSERT_FALSE(heard.empty()) << t.row;
    EXPECT_TRUE(heard[0].good) << t.row;
    // An exact comparison of the whole first message; std::string carries its length, so zero
    // bytes count as well.
    EXPECT_EQ(heard[0].bytes, t.first_heard) << t.row;
    char *text = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    ASSERT_NE(out, nullptr);
    row->print(&request, out);
    fclose(out);
    // Built after the fclose, which makes text and size final, and copied so the buffer can be
    // freed before the check.
    const std::string printed(text, size);
    free(text);
    EXPECT_NE(printed.find(t.printed), std::string::npos) << t.row << ": " << printed;
}

// A 34-byte answer, all zeros but one byte. The wsh case expects "battery 4000" from it, 40.00 V
// in units of 0.01 V, and zeros for wind and pv.
std::string wsh_payload() {
    std::string f(34, '\0');
    f[6] = 100; // battery raw 200
    return f;
}

// Strings with zero bytes are built with an explicit length, because a plain literal would end at
// the first zero; the wsh request is 8 + 30 + 4 = 42 bytes. In the sr50a case the word 2000 less
// the reading 1500 gives the depth 500. The last argument names each test after its row.
INSTANTIATE_TEST_SUITE_P(
    Rows, DrvprobeSerialLine,
    ::testing::Values(
        probe_case_t{"mml16r", {"value", "Temp", "23.5", "C"}, &serial_emu::mml16r, "",
                     "<ID01><L1><PA><FE><MA><WC><FE>Temp=23.5C3C<E>", "shown"},
        probe_case_t{"zt140", {"notice"}, &serial_emu::zt140, "", "~128~f01A\\b\\sBrak komunikacji z VQX\r\r\r",
                     "shown"},
        probe_case_t{"pcc50", {"read"}, &serial_emu::pcc50, "03800", "\x23\x3F\x21", "pressure 100.00 kPa"},
        probe_case_t{"wsh", {"read", "5000", "48"}, &serial_emu::wsh, wsh_payload(),
                     std::string("\xEB\x90\xEB\x90\x00\x00\x00\x20", 8) + std::string(30, '\0') +
                         std::string("\x00\x20\x00\x00", 4),
                     "battery 4000 wind 0 pv 0 (0.01 V)"},
        probe_case_t{"wxt520", {"address=0", "poll"}, &serial_emu::wxt520, "0R0,Ta=-3.5C,Pa=1013.2H", "0rBVT\r\n",
                     "Ta -34 Ua 0 Pa 10132 "},
        probe_case_t{"sr50a", {"read", "01", "3", "2000"}, &serial_emu::sr50a, "01;1500;180;21.50;01010;",
                     "t01;0.00\r", "serial 12345 depth 500 quality 180 class 4 temperature 2150 flags 0x15\n"},
        probe_case_t{"hc240", {"read"}, &serial_emu::hc240,
                     "0001a0ff:00f0:0x12:ABCD:0000:0001|0037.00:0036.95:0199.00|0005.00:0004.98|0021.00:-000.01|0001.00",
                     "?:2000:00::c2\r",
                     "temperature 36.95\nreference temperature 199.00\nCO2 set point 5.00\nCO2 4.98\n"
                     "O2 set point 21.00\nO2 -0.01 (invalid)\n"}),
    [](const ::testing::TestParamInfo<probe_case_t> &info) { return std::string(info.param.row); });

} // namespace
