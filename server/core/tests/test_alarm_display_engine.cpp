// Display alarm outputs end to end: an engine with a DWK text display on a pty (its emulator on
// the other end) showing a user variable, and a variable action whose DWK output puts the
// alarm's message on the board while the alarm is on. Setting the variable above the threshold
// brings "ALARM" and the action's name to the board; back below it, the message goes and the
// board shows the variable again.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "alarm_engine.h"
#include "engine_serial.h"
#include "serial_emu.h"
#include "vqx_test.h"

namespace {

class AlarmDisplayEngine : public engine_test::alarm_engine {
  protected:
    void SetUp() override {
        ASSERT_TRUE(board_.start(serial_emu::dwk, ""));
        const char *rows[][3] = {
            {"device/1", "type", "DWK"},
            {"device/1", "name", "Tablica"},
            {"device/1", "id", "19"},
            {"device/1", "path", board_.path.c_str()},
            {"device/1", "var1", "T"},
            {"alarm/out/1", "type", "DWK"},
            {"alarm/out/1", "id", "1"},
            {"alarm/out/1", "name", "tablica"},
            {"alarm/out/1", "device_id", "19"},
        };
        open(rows);
    }
    // Whether a request the board heard from the index on carries text.
    bool heard_since(size_t from, const std::string &text) {
        const auto heard = board_.emu->heard();
        for (size_t i = from; i < heard.size(); ++i)
            if (heard[i].good && heard[i].bytes.find(text) != std::string::npos) return true;
        return false;
    }
    std::string all_heard() {
        std::string all;
        for (const serial_emu::heard_t &h : board_.emu->heard())
            all += (h.good ? "+ " : "- ") + h.bytes + "\n";
        return all;
    }

    engine_test::serial_line board_;
};

TEST_F(AlarmDisplayEngine, TheBoardShowsTheMessageWhileTheAlarmIsOn) {
    ASSERT_EQ(set_t(300), 0);
    const auto limit = std::chrono::seconds(40); // a display step takes up to about 15 s
    ASSERT_TRUE(vqx_test::wait_until([&] { return board_.heard_text("ALARM Goraco"); }, limit))
        << all_heard();
    ASSERT_EQ(set_t(200), 0);
    const size_t from = board_.emu->heard().size();
    // The next steps show the variable again, no more the message.
    ASSERT_TRUE(vqx_test::wait_until([&] { return heard_since(from, "20.0"); }, limit))
        << all_heard();
    const size_t after = board_.emu->heard().size();
    ASSERT_TRUE(
        vqx_test::wait_until([&] { return board_.emu->heard().size() > after + 1; }, limit));
    EXPECT_FALSE(heard_since(after, "ALARM")) << all_heard();
}

} // namespace
