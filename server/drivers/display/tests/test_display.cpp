// Display board drivers on the scripted fake channel and the fake clock: frames byte for byte,
// acknowledgements (one resend, then 13), the two-board DWK's notice about its second board,
// repeat suppression windows, and the closed state after the notice.
#include "display/display.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/sys/time.h"
#include "fake_channel_test.h"
#include "request_case.h"

namespace {

using vqx_test::fake_channel_script;

// Runs four display drivers against a scripted channel that holds the frames a board should
// receive and the answers it gives back. The fixture opens a driver on that channel, wraps records
// in requests and passes them to the driver's call function. Tests queue the expected frames
// before the call that should send them, then look at the result, the script's failures and
// whether the script was used up. Time moves through the fake clock, so repeat windows are crossed
// by advancing it, and the order of advances and calls within a test matters.
const std::string kFallbackDwk = std::string(91, ' ') +
                                 "\\F03\\E01Dane nieaktualne - brak komunikacji z programem VQX!" +
                                 std::string(3, ' ');

// Folds all bytes of the text into one by XOR and gives it as two upper-case hexadecimal digits.
// For "<RPA>" the brackets 3C and 3E leave 02, R and P leave 02 as well, these cancel, and A
// remains: "41".
std::string display_test_xor(const std::string &s) {
    uint8_t x = 0;
    for (char ch : s) x ^= uint8_t(ch);
    char hex[3];
    snprintf(hex, sizeof hex, "%02X", x);
    return hex;
}

// Holds one driver object on one device at a time. A test calls open() first, because the call
// helpers use the driver and context it stores.
class DisplayTest : public vqx_test::fake_channel_test {
  protected:
    void SetUp() override {
        vqx_test::fake_channel_reset();
        sys_fake_clock_install(100000, 1797577689, 0);
        comm_device_init(&dev_);
    }
    void TearDown() override {
        // The driver object goes before the device, since it was opened with a pointer to dev_. A
        // test that never called open() has no object to destroy.
        if (ctx_ != nullptr) driver_object_destroy(&ctx_, driver_);
        comm_device_destroy(&dev_);
        sys_fake_clock_remove();
    }
    // Creates and opens the device, then creates and opens the driver on it, and returns the
    // script for that channel name. The checks are EXPECT because gtest's fatal assertions work
    // only in functions returning void. The DWK driver takes a dwk_param_t as param for two
    // boards.
    std::shared_ptr<vqx_test::fake_script> open(const dev_driver_t *driver, const void *param = nullptr) {
        driver_ = driver;
        auto script = fake_channel_script("fake:board");
        EXPECT_EQ(comm_device_create(&dev_, "fake:board"), 0);
        EXPECT_EQ(comm_device_open(&dev_, "fake:board", 0), 0);
        EXPECT_EQ(driver_object_create(&ctx_, driver), 0);
        dev_driver_open_t o{&dev_, "fake:board", param};
        EXPECT_EQ(driver->open(ctx_, &o), 0);
        return script;
    }
    // A request with its record and the record's size (none for nullptr).
    template <class T>
    int call(uint32_t code, const T *record, dev_progress_callback_t cb = nullptr, void *user = nullptr) {
        return call_sized(code, record, record != nullptr ? uint32_t(sizeof(T)) : 0, cb, user);
    }
    // A bare nullptr gives the template above no T to deduce, so requests without a record need
    // this overload.
    int call(uint32_t code, std::nullptr_t) { return call_sized(code, nullptr, 0, nullptr, nullptr); }
    // Passes the sizes of the case through as they stand, so that a test can send a size that does
    // not match its record.
    int call(const vqx_test::request_case &rc) {
        dev_driver_request_t r = rc.request();
        return driver_->call(ctx_, &r);
    }
    int call_sized(uint32_t code, const void *record, uint32_t size, dev_progress_callback_t cb,
                   void *user) {
        dev_driver_request_t r{code, const_cast<void *>(record), nullptr, cb, user, nullptr};
        r.size1 = size;
        return driver_->call(ctx_, &r);
    }
    // Opens the same driver object again on the same device, without parameters. This ends the
    // closed state that follows a notice.
    void reopen() {
        dev_driver_open_t o{&dev_, "fake:board", nullptr};
        ASSERT_EQ(driver_->open(ctx_, &o), 0);
    }

    comm_device_t dev_;
    void *ctx_ = nullptr;
    const dev_driver_t *driver_ = nullptr;
};

// Starts from a zeroed record, so two values built from the same texts are equal throughout. The
// texts are copied without a length check and must fit their fields.
display_value_t display_test_value(const char *label, const char *value, const char *unit) {
    display_value_t v{};
    strcpy(v.shown, "x");
    strcpy(v.label, label);
    strcpy(v.value, value);
    strcpy(v.unit, unit);
    return v;
}

dwk_value_t dwk_test_value(const char *label, const char *value, const char *unit, uint8_t effect) {
    dwk_value_t v{};
    strcpy(v.shown, "x");
    strcpy(v.label, label);
    strcpy(v.value, value);
    strcpy(v.unit, unit);
    // The font is the number after \F in the frame, here "\F02", and the effect the number after
    // \E.
    v.font = 2;
    v.effect = effect;
    return v;
}

// Each board's requests with records of other sizes are refused (87) before a byte goes to the
// board: a value record of another board, a byte short or long, a size without a record, a
// record on a request without one. (A value left out is still shown: the "***" line, below.)
TEST_F(DisplayTest, RequestsOfOtherSizesAreRefusedUnwritten) {
    // The records travel as void pointers, so only the size tells one type from another. The three
    // value records must therefore differ in size for these cases to be refused.
    asc105_value_t asc{};
    dwk_value_t dwk{};
    display_value_t plain{};
    display_alarm_t alarm{};
    uint8_t byte = 1;
    const struct {
        const char *board;
        const dev_driver_t *driver;
        std::vector<vqx_test::request_case> cases;
    } boards[] = {
        {"ASC105",
         &dev_asc105_driver,
         {{"a DWK value", DISPLAY_SHOW_VALUE, &dwk, sizeof dwk, nullptr, 0},
          {"a value a byte short", DISPLAY_SHOW_VALUE, &asc, sizeof asc - 1, nullptr, 0},
          {"a value with an answer", DISPLAY_SHOW_VALUE, &asc, sizeof asc, &byte, 1},
          {"an alarm a byte long", DISPLAY_SHOW_ALARM, &alarm, sizeof alarm + 1, nullptr, 0},
          {"a size without a record", DISPLAY_SHOW_ALARM, nullptr, sizeof alarm, nullptr, 0},
          {"the notice with a record", DISPLAY_NOTICE, &byte, 1, nullptr, 0},
          {"no row", 4, nullptr, 0, nullptr, 0}}},
        {"DWK",
         &dev_dwk_driver,
         {{"an ASC105 value", DISPLAY_SHOW_VALUE, &asc, sizeof asc, nullptr, 0},
          {"a plain value", DISPLAY_SHOW_VALUE, &plain, sizeof plain, nullptr, 0},
          {"an alarm a byte short", DISPLAY_SHOW_ALARM, &alarm, sizeof alarm - 1, nullptr, 0},
          {"the notice with a record", DISPLAY_NOTICE, &byte, 1, nullptr, 0}}},
        {"MML16R",
         &dev_mml16r_driver,
         {{"a DWK value", DISPLAY_SHOW_VALUE, &dwk, sizeof dwk, nullptr, 0},
          {"the clearing with a record", DISPLAY_CLEAR, &alarm, sizeof alarm, nullptr, 0},
          {"the notice with an answer", DISPLAY_NOTICE, nullptr, 0, &byte, 1}}},
        {"ZT140",
         &dev_zt140_driver,
         {{"an ASC105 value", DISPLAY_SHOW_VALUE, &asc, sizeof asc, nullptr, 0},
          {"the notice with a record", ZT140_NOTICE, &byte, 1, nullptr, 0},
          {"no row", DISPLAY_NOTICE, nullptr, 0, nullptr, 0}}},
    };
    for (const auto &b : boards) {
        auto s = open(b.driver);
        for (const auto &rc : b.cases) EXPECT_EQ(87, call(rc)) << b.board << ": " << rc.what;
        EXPECT_EQ("", s->written()) << b.board;
        EXPECT_TRUE(s->failures().empty()) << b.board << ": " << s->report();
        // open() creates a new object and device for the next board, so the old ones are released
        // first. The init leaves dev_ valid for that open, and after the last board for TearDown.
        driver_object_destroy(&ctx_, b.driver);
        comm_device_destroy(&dev_);
        comm_device_init(&dev_);
    }
}

TEST_F(DisplayTest, Mml16rFramesWithTheirXorCheck) {
    auto s = open(&dev_mml16r_driver);
    const display_value_t v = display_test_value("Temp", "23.5", "C");
    // The check covers the command and its text but not the "<ID01>" in front. One value takes two
    // frames, the text and then "<RPA>", each acknowledged.
    s->expect("<ID01><L1><PA><FE><MA><WC><FE>Temp=23.5C3C<E>").answer("ACK");
    s->expect("<ID01><RPA>41<E>").answer("ACK");
    EXPECT_EQ(call(DISPLAY_SHOW_VALUE, &v), 0);
    // The same record again is never sent, at any time.
    sys_fake_clock_advance(3600 * 1000);
    EXPECT_EQ(call(DISPLAY_SHOW_VALUE, &v), 0);
    // Clearing first asks for the address with a frame that carries no check, and sends "<D*>"
    // after the answer "01".
    s->expect("<ID><01><E>").answer("01").expect("<ID01><D*>6C<E>").answer("ACK");
    EXPECT_EQ(call(DISPLAY_CLEAR, nullptr), 0);
    // A wrong answer is 13.
    const display_value_t w = display_test_value("Wilgotność", "45", "%");
    // The Polish letters are turned into plain ASCII before the check is computed, so the expected
    // check is taken over "Wilgotnosc".
    s->expect("<ID01><L1><PA><FE><MA><WC><FE>Wilgotnosc=45%" +
              display_test_xor("<L1><PA><FE><MA><WC><FE>Wilgotnosc=45%") + "<E>")
        .answer("NAK");
    // Only one frame is scripted: this board gets no second send after a wrong answer, and no
    // "<RPA>" follows.
    EXPECT_EQ(call(DISPLAY_SHOW_VALUE, &w), 13);
    s->expect("<ID01><L1><PA><FE><MA><WC><FE>Brak komunikacji z VQX3A<E>").answer("ACK");
    EXPECT_EQ(call(DISPLAY_NOTICE, nullptr), 0);
    // This value was never acknowledged, so the refusal comes from the closed state and not from
    // the suppression of repeats.
    EXPECT_EQ(call(DISPLAY_SHOW_VALUE, &w), int(SYS_E_CLOSING));
    EXPECT_TRUE(s->failures().empty()) << s->report();
    EXPECT_TRUE(s->done());
    EXPECT_EQ(s->flush_count(), 1);
}

TEST_F(DisplayTest, Zt140RepeatsTheValueBeyond200Characters) {
    auto s = open(&dev_zt140_driver);
    const display_value_t v = display_test_value("Temperatura", "-3.5", "°C");
    const std::string header = "~128~f01A\\b\\s";
    std::string text;
    const std::string one = "Temperatura=-3.5'C" + std::string(10, ' '); // the degree sign in ASCII
    while (header.size() + text.size() <= 200) text += one;
    text += "SPRAWDZ KOMUNIKACJE z VQX" + std::string(16, ' ');
    s->expect(header + text + "\r\r\r");
    s->expect(header + text + "\r\r\r"); // always sent again
    // A missing value is shown as three stars and 19 spaces, once, without the repetition or the
    // closing text.
    s->expect(header + "***" + std::string(19, ' ') + "\r\r\r");
    s->expect(header + "Brak komunikacji z VQX\r\r\r");
    EXPECT_EQ(call(DISPLAY_SHOW_VALUE, &v), 0);
    EXPECT_EQ(call(DISPLAY_SHOW_VALUE, &v), 0);
    EXPECT_EQ(call(DISPLAY_SHOW_VALUE, nullptr), 0);
    EXPECT_EQ(call(ZT140_NOTICE, nullptr), 0);
    EXPECT_EQ(call(DISPLAY_SHOW_VALUE, &v), int(SYS_E_CLOSING));
    // A request code the driver does not know gives 87 even while the board is closed.
    EXPECT_EQ(call(3, nullptr), 87);
    EXPECT_TRUE(s->failures().empty()) << s->report();
    EXPECT_EQ(text.size() + header.size() > 200, true);
    reopen();
    s->expect(header + text + "\r\r\r");
    EXPECT_EQ(call(DISPLAY_SHOW_VALUE, &v), 0);
    EXPECT_TRUE(s->done());
}

TEST_F(DisplayTest, DwkOneBoardAcknowledgements) {
    auto s = open(&dev_dwk_driver);
    const dwk_value_t v = dwk_test_value("Temp", "23.5", "C", 1);
    // A single board gets a line without address or check: label, " = ", value and unit, followed
    // by the fallback text in its own font and effect.
    const std::string line = "\\F02\\E01Temp = 23.5C" + kFallbackDwk + "\r";
    struct Case {
        const char *what;
        std::vector<std::string> answers; // one per complete send; "" : silence
        int result;
    } cases[] = {
        {"acknowledged", {"\\OK\r"}, 0},
        {"wrong, then acknowledged", {"\\ER\r", "\\OK\r"}, 0},
        {"wrong twice", {"\\ER\r", "\\ER\r"}, 13},
        {"silent twice", {"", ""}, 1460},
    };
    // All cases use the same open driver, so a failed send must leave it ready for the next one.
    for (const Case &c : cases) {
        for (const std::string &a : c.answers) {
            s->expect(line);
            if (a.empty()) s->time_out();
            else s->answer(a);
        }
        EXPECT_EQ(call(DISPLAY_SHOW_VALUE, &v), c.result) << c.what;
        EXPECT_TRUE(s->failures().empty()) << c.what << s->report();
        EXPECT_TRUE(s->done()) << c.what;
        // The cases send an equal value, which would be held back for 5 s after a successful send.
        sys_fake_clock_advance(6000); // past the repeat window
    }
}

TEST_F(DisplayTest, DwkTwoBoardsAndTheSecondBoardNotice) {
    const dwk_param_t p{1};
    auto s = open(&dev_dwk_driver, &p);
    const dwk_value_t v = dwk_test_value("Temp", "23.5", "C", 0);
    // With two boards the check covers the whole line from the "\A" address on, and the carriage
    // return follows it.
    auto with_check = [](const std::string &t) { return t + display_test_xor(t) + "\r"; };
    // Board 1 shows the label and unit with the fallback text, board 2 only the value. For effect
    // 0 in the record, board 1 gets "\E00" and board 2 "\E02".
    const std::string board1 = with_check("\\A01\\F02\\E00Temp C " + kFallbackDwk);
    const std::string board2 = with_check("\\A02\\F02\\E0223.5 ");
    s->expect(board1).answer("\\A00\\OK\r").expect(board2).answer("\\A00\\OK\r");
    EXPECT_EQ(call(DISPLAY_SHOW_VALUE, &v), 0);
    // Within 5 s the same value is not sent again.
    sys_fake_clock_advance(4000);
    EXPECT_EQ(call(DISPLAY_SHOW_VALUE, &v), 0);
    // Board 2 stops answering.
    sys_fake_clock_advance(2000);
    // Board 1 acknowledges and is not sent its line again; only the silent board 2 gets the second
    // send.
    s->expect(board1).answer("\\A00\\OK\r").expect(board2).time_out().expect(board2).time_out();
    EXPECT_EQ(call(DISPLAY_SHOW_VALUE, &v), 1460);
    // 31 s after the last value both boards took, board 1 says board 2 is lost.
    sys_fake_clock_advance(31000);
    const std::string lost = with_check("\\A01\\F02\\E00 BRAK KOMUNIKACJI Z DRUGIM WYSWIETLACZEM" + kFallbackDwk);
    // Board 2 is still tried in the same call. Its acknowledgement makes the call succeed,
    // although board 1 was given the loss text.
    s->expect(lost).answer("\\A00\\OK\r").expect(board2).answer("\\A00\\OK\r");
    EXPECT_EQ(call(DISPLAY_SHOW_VALUE, &v), 0);
    // The notice, then nothing more until the next open.
    s->expect(with_check("\\A01\\F03\\E01" + std::string(83, ' ') + "Brak komunikacji z programem VQX"))
        .answer("\\A00\\OK\r")
        .expect(with_check("\\A02\\F03\\E01" + std::string(8, ' ')))
        .answer("\\A00\\OK\r");
    EXPECT_EQ(call(DISPLAY_NOTICE, nullptr), 0);
    // Well past the 5 s window, so the refusal below can only come from the closed state.
    sys_fake_clock_advance(10000);
    EXPECT_EQ(call(DISPLAY_SHOW_VALUE, &v), int(SYS_E_CLOSING));
    EXPECT_TRUE(s->failures().empty()) << s->report();
    EXPECT_TRUE(s->done());
}

TEST_F(DisplayTest, DwkAlarmsAndTheirWindow) {
    auto s = open(&dev_dwk_driver);
    display_alarm_t a{};
    a.marker = 1;
    strcpy(a.text, "Za gorąco");
    a.id = 7;
    // The alarm goes out in font 3 and effect 1, in plain ASCII, and three times in one line
    // before the fallback text.
    const std::string one = "\\F03\\E01ALARM Za goraco" + std::string(6, ' ');
    s->expect(one + one + one + kFallbackDwk + "\r").answer("\\OK\r");
    EXPECT_EQ(call(DISPLAY_SHOW_ALARM, &a), 0);
    sys_fake_clock_advance(28000); // 29 s with the 1 s wait after the alarm
    EXPECT_EQ(call(DISPLAY_SHOW_ALARM, &a), 0);
    // Makes 1 + 28 + 1 = 30 s since the first alarm: the window is over at exactly 30 s, and the
    // alarm is sent again.
    sys_fake_clock_advance(1000);
    s->expect(one + one + one + kFallbackDwk + "\r").answer("\\OK\r");
    EXPECT_EQ(call(DISPLAY_SHOW_ALARM, &a), 0);
    EXPECT_TRUE(s->failures().empty()) << s->report();
    EXPECT_TRUE(s->done());
}

TEST_F(DisplayTest, Asc105ClockValueWindowAndNotice) {
    auto s = open(&dev_asc105_driver);
    asc105_value_t v{};
    strcpy(v.shown, "x");
    v.attributes[0] = 0xC1;
    v.attributes[1] = 0xB2;
    v.attributes[2] = 0xA3;
    strcpy(v.label, "T");
    strcpy(v.value, "5");
    strcpy(v.unit, "°C"); // the degree sign as the board's own character
    // Built from a list of characters because the frame holds zero bytes, at which a C string
    // would end. The size is 6 + 127 + 2 = 135.
    std::string preamble = {0x00, char(0xFF), char(0xFF), 0x00, 0x0B, 0x00};
    for (int b = 1; b <= 0x7F; ++b) preamble += char(b);
    preamble += std::string{char(0xFF), 0x01};
    ASSERT_EQ(preamble.size(), 135u);
    const char E = char(0xEF);
    // The fallback text is cut into pieces of four characters, each followed by the bytes EF E0;
    // the last piece, "VQX", has three.
    const std::string fallback = std::string{char(0xFF), 0x02, E, char(0xC2), E, char(0xBD), E, char(0xA4)} +
                                 "Dane" + E + char(0xE0) + " nie" + E + char(0xE0) + "aktu" + E + char(0xE0) +
                                 "alne" + E + char(0xE0) + " - b" + E + char(0xE0) + "rak " + E + char(0xE0) +
                                 "komu" + E + char(0xE0) + "nika" + E + char(0xE0) + "cji " + E + char(0xE0) +
                                 "z pr" + E + char(0xE0) + "ogra" + E + char(0xE0) + "mem " + E + char(0xE0) +
                                 "VQX" + E + char(0xE0);
    const std::string trailer = {char(0xFF), char(0xFF), 0x00};
    // The three attributes of the record each follow an EF byte. The literal is split before "C"
    // because C is a hexadecimal digit and would be read as part of the \xEE escape.
    const std::string value_frame = preamble + "01" +
                                    std::string{0x02, E, char(0xC1), E, char(0xB2), E, char(0xA3)} + "T=5\xEE" "C" +
                                    E + char(0xCF) + fallback + trailer;
    // The local time of the fake clock, as the board's clock frame carries it.
    const uint32_t now = sys_time_now();
    struct tm t;
    ASSERT_EQ(sys_localtime(&t, &now), 0);
    char digits[80];
    // Twelve digits: year, month, day, hour, minute and second, two each. tm_mon counts from 0,
    // hence the 1 added.
    snprintf(digits, sizeof digits, "%02d%02d%02d%02d%02d%02d", t.tm_year % 100, t.tm_mon + 1, t.tm_mday,
             t.tm_hour, t.tm_min, t.tm_sec);
    const std::string clock =
        std::string{0x00, char(0xFF), char(0xFF), 0x00, 0x0B, 0x00, char(0xFF), 0x08, 0x01, 0x00} + digits +
        std::string{char(0xFF), 0x00};
    // The clock frame goes before the first value. No answers are scripted, as this driver does
    // not wait for an acknowledgement.
    s->expect(clock).expect(value_frame);
    EXPECT_EQ(call(DISPLAY_SHOW_VALUE, &v), 0);
    sys_fake_clock_advance(29000);
    EXPECT_EQ(call(DISPLAY_SHOW_VALUE, &v), 0); // within 30 s: nothing
    sys_fake_clock_advance(1000);
    s->expect(value_frame); // at 30 s again, the clock not yet due
    EXPECT_EQ(call(DISPLAY_SHOW_VALUE, &v), 0);
    // The notice has attributes of its own, C3 B0 A2, not those of the last value, and carries no
    // fallback text.
    s->expect(preamble + "01" + std::string{0x02, E, char(0xC3), E, char(0xB0), E, char(0xA2)} +
              std::string(83, ' ') + "Brak komunikacji z programem VQX" + trailer);
    EXPECT_EQ(call(DISPLAY_NOTICE, nullptr), 0);
    sys_fake_clock_advance(60000);
    EXPECT_EQ(call(DISPLAY_SHOW_VALUE, &v), int(SYS_E_CLOSING));
    EXPECT_TRUE(s->failures().empty()) << s->report();
    EXPECT_TRUE(s->done());
}

// Records the progress values a send reports and can end the send after a chosen number of them.
struct display_progress {
    std::vector<int> values;
    // More than the six reports of the full retry run, so by default the send is never stopped.
    int stop_after = 100;
    static int report(void *user, int, int value, int, int) {
        auto *p = static_cast<display_progress *>(user);
        // Stored before the count is compared, so stop_after = 1 already stops at the first
        // report.
        p->values.push_back(value);
        return int(p->values.size()) >= p->stop_after ? 0x20000006 : 0;
    }
};

// A write that fails is tried four times, each repeat reported as negative progress; a
// callback that answers non-zero ends the send with its answer.
TEST_F(DisplayTest, FailedWritesAreRetriedWithProgress) {
    auto s = open(&dev_dwk_driver);
    const dwk_value_t v = dwk_test_value("A", "1", "", 0);
    s->fail(1460).fail(1460).fail(1460).fail(1460); // the first complete send
    s->fail(1460).fail(1460).fail(1460).fail(1460); // the one more
    display_progress p;
    EXPECT_EQ(call(DISPLAY_SHOW_VALUE, &v, display_progress::report, &p), 1460);
    // Four failed writes give three reports, as only a repeat is reported and nothing follows the
    // last failure. The driver's second complete send starts again at -25.
    EXPECT_EQ(p.values, (std::vector<int>{-25, -50, -75, -25, -50, -75}));
    display_progress stop;
    stop.stop_after = 1;
    // One failure is enough: the callback's answer ends the call with neither a repeat nor a
    // second send. The clock has not moved, so the value that failed before is not treated as a
    // repeat.
    s->fail(1460);
    EXPECT_EQ(call(DISPLAY_SHOW_VALUE, &v, display_progress::report, &stop), 0x20000006);
    EXPECT_TRUE(s->done());
}

} // namespace
