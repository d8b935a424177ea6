// The ASC105, MML16R and ZT140 drivers against board emulators on a socat pty: every frame the
// driver writes over the real line must pass the board's own check (preamble and address, XOR,
// header and plain ASCII), arrive whole, and show the expected text; MML16R's acknowledgements
// come back over the line. Times run on the fake clock; the line is read by the emulator thread.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/comm/comm.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "display/display.h"
#include "pty_pair.h"
#include "serial_emu.h"

namespace {

// A request with its record (the record's size with it, none for nullptr) and the result.
struct request_t {
    uint32_t code;
    const void *record;
    uint32_t size;
    int result;
    template <class T>
    request_t(uint32_t c, const T *r, int res)
        : code(c), record(r), size(r != nullptr ? uint32_t(sizeof(T)) : 0), result(res) {}
    request_t(uint32_t c, std::nullptr_t, int res) : code(c), record(nullptr), size(0), result(res) {}
};

struct line_case_t {
    const char *what;
    const dev_driver_t *driver;
    const serial_emu::row_t *row;
    std::vector<request_t> requests;
    // Each frame the board hears, in order: a text the frame holds (whole: the frame itself).
    std::vector<std::string> frames;
    bool whole;
};

asc105_value_t asc105_temp() {
    asc105_value_t v{};
    strcpy(v.shown, "x");
    v.attributes[0] = 0xC3;
    v.attributes[1] = 0xB0;
    v.attributes[2] = 0xA4;
    strcpy(v.label, "Temp");
    strcpy(v.value, "23.5");
    strcpy(v.unit, "C");
    return v;
}

display_value_t plain_value(const char *label, const char *value, const char *unit) {
    display_value_t v{};
    strcpy(v.shown, "x");
    strcpy(v.label, label);
    strcpy(v.value, value);
    strcpy(v.unit, unit);
    return v;
}

display_alarm_t alarm_of(const char *text) {
    display_alarm_t a{};
    a.marker = 1;
    a.id = 7;
    strcpy(a.text, text);
    return a;
}

const asc105_value_t g_asc105 = asc105_temp();
const display_value_t g_temp = plain_value("Temp", "23.5", "C");
const display_value_t g_humidity = plain_value("Wilgotność", "55", "%");
const display_alarm_t g_alarm = alarm_of("Piec");
constexpr char E = char(0xEF);

std::string mml16r_frame(const std::string &command, const char *check) {
    return "<ID01>" + command + check + "<E>";
}

class DisplayLine : public ::testing::TestWithParam<line_case_t> {
  protected:
    void SetUp() override {
        sys_fake_clock_install(100000, 1797577689, 0);
        ASSERT_EQ(comm_device_library_init(), 0);
        ASSERT_EQ(comm_register_standard_transports(), 0);
        comm_device_init(&dev_);
    }
    void TearDown() override {
        if (ctx_ != nullptr) driver_object_destroy(&ctx_, GetParam().driver);
        comm_device_destroy(&dev_);
        comm_device_library_cleanup();
        sys_fake_clock_remove();
    }
    comm_device_t dev_;
    void *ctx_ = nullptr;
};

TEST_P(DisplayLine, FramesPassTheBoardsCheck) {
    const line_case_t &t = GetParam();
    vqx_test::pty_pair pty;
    ASSERT_TRUE(pty.ok()) << pty.error();
    serial_emu::emulator board(vqx_test::pty_pair::target(pty.second()), *t.row);
    ASSERT_TRUE(board.ok());
    const std::string path = "serial:" + vqx_test::pty_pair::target(pty.first());
    ASSERT_EQ(comm_device_create(&dev_, path.c_str()), 0);
    ASSERT_EQ(comm_device_open(&dev_, path.c_str(), 0), 0);
    ASSERT_EQ(driver_object_create(&ctx_, t.driver), 0);
    dev_driver_open_t o{&dev_, path.c_str(), nullptr};
    ASSERT_EQ(t.driver->open(ctx_, &o), 0);
    for (size_t i = 0; i < t.requests.size(); ++i) {
        dev_driver_request_t r{t.requests[i].code, const_cast<void *>(t.requests[i].record), nullptr,
                               nullptr, nullptr, nullptr};
        r.size1 = t.requests[i].size;
        EXPECT_EQ(t.driver->call(ctx_, &r), t.requests[i].result) << t.what << " request " << i;
    }
    const std::vector<serial_emu::heard_t> heard = board.wait_heard(t.frames.size());
    ASSERT_EQ(heard.size(), t.frames.size()) << t.what << "; left over: " << board.pending().size();
    EXPECT_EQ(board.pending(), "") << t.what;
    for (size_t i = 0; i < heard.size(); ++i) {
        EXPECT_TRUE(heard[i].good) << t.what << " frame " << i;
        if (t.whole) {
            EXPECT_EQ(heard[i].bytes, t.frames[i]) << t.what << " frame " << i;
        } else {
            EXPECT_NE(heard[i].bytes.find(t.frames[i]), std::string::npos) << t.what << " frame " << i;
        }
    }
}

const std::string kAsc105Page = std::string{0x02, E, char(0xC3), E, char(0xB0), E, char(0xA4)} + "Temp=23.5C" +
                                std::string{E, char(0xCF), char(0xFF), 0x02};
const std::string kMml16rLine = "<L1><PA><FE><MA><WC><FE>";

INSTANTIATE_TEST_SUITE_P(
    Boards, DisplayLine,
    ::testing::Values(
        // The clock frame comes first; the value's page; a repeat within 30 s is not sent.
        line_case_t{"asc105 value",
                    &dev_asc105_driver,
                    &serial_emu::asc105,
                    {{DISPLAY_SHOW_VALUE, &g_asc105, 0}, {DISPLAY_SHOW_VALUE, &g_asc105, 0}},
                    {"", "01" + kAsc105Page},
                    false},
        // The alarm text in pieces of eight, three segments; then the notice closes the board.
        line_case_t{"asc105 alarm and notice",
                    &dev_asc105_driver,
                    &serial_emu::asc105,
                    {{DISPLAY_SHOW_ALARM, &g_alarm, 0},
                     {DISPLAY_NOTICE, nullptr, 0},
                     {DISPLAY_SHOW_VALUE, &g_asc105, int(SYS_E_CLOSING)}},
                    {std::string("ALARM Pi") + E + char(0xE0) + "ec" + E + char(0xE0) + char(0xFF) + char(0x02),
                     std::string(83, ' ') + "Brak komunikacji z programem VQX" + std::string{char(0xFF), char(0xFF), 0x00}},
                    false},
        // Each frame acknowledged with ACK; an equal value is never sent again.
        line_case_t{"mml16r value",
                    &dev_mml16r_driver,
                    &serial_emu::mml16r,
                    {{DISPLAY_SHOW_VALUE, &g_temp, 0}, {DISPLAY_SHOW_VALUE, &g_temp, 0}},
                    {"<ID01>" + kMml16rLine + "Temp=23.5C" + "3C<E>", mml16r_frame("<RPA>", "41")},
                    true},
        // The identify frame is answered with the address, then the clear command.
        line_case_t{"mml16r clear",
                    &dev_mml16r_driver,
                    &serial_emu::mml16r,
                    {{DISPLAY_CLEAR, nullptr, 0}},
                    {"<ID><01><E>", mml16r_frame("<D*>", "6C")},
                    true},
        line_case_t{"mml16r notice",
                    &dev_mml16r_driver,
                    &serial_emu::mml16r,
                    {{DISPLAY_NOTICE, nullptr, 0}, {DISPLAY_SHOW_VALUE, &g_temp, int(SYS_E_CLOSING)}},
                    {"<ID01>" + kMml16rLine + "Brak komunikacji z VQX"},
                    false},
        // Polish letters reach the board as plain ASCII; the value is repeated past 200
        // characters and sent again at once.
        line_case_t{"zt140 value",
                    &dev_zt140_driver,
                    &serial_emu::zt140,
                    {{DISPLAY_SHOW_VALUE, &g_humidity, 0}, {DISPLAY_SHOW_VALUE, &g_humidity, 0}},
                    {"~128~f01A\\b\\sWilgotnosc=55%          Wilgotnosc=55%",
                     "SPRAWDZ KOMUNIKACJE z VQX" + std::string(16, ' ') + "\r\r\r"},
                    false},
        line_case_t{"zt140 notice",
                    &dev_zt140_driver,
                    &serial_emu::zt140,
                    {{ZT140_NOTICE, nullptr, 0}, {DISPLAY_SHOW_VALUE, &g_temp, int(SYS_E_CLOSING)}},
                    {"~128~f01A\\b\\sBrak komunikacji z VQX\r\r\r"},
                    true}),
    [](const ::testing::TestParamInfo<line_case_t> &info) {
        std::string name = info.param.what;
        for (char &ch : name)
            if (ch == ' ') ch = '_';
        return name;
    });

} // namespace
