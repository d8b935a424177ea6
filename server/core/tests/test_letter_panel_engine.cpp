// The ZT643 and ZT674 panel recorders end to end: an engine with the panel on a serial line whose
// other end the letter-command panel emulator drives. "list" shows it communicating, command 9
// with the shared codec shows its record, its variables hold the panel's values, function 5
// answers the memory as a database image that isql-fb opens (an erased memory: an empty image);
// with the automatic reading on the memory's records are stored in the main database, and after
// a restart the same memory read again adds nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "engine_site.h"
#include "letter_emu.h"
#include "logger_engine.h"
#include "records/zt643_record.h"

namespace {

struct letter_engine_case {
    const char *type;
    bool auto_read;
};

struct letter_utc {
    unsigned minute, hour, day, month;
};
letter_utc letter_utc_of(uint32_t t) {
    const time_t tt = time_t(t);
    struct tm tm {};
    gmtime_r(&tt, &tm);
    return {unsigned(tm.tm_min), unsigned(tm.tm_hour), unsigned(tm.tm_mday), unsigned(tm.tm_mon + 1)};
}

class LetterPanelEngine : public logger_engine::serial_fixture<letter_emu::emu_server>,
                          public ::testing::WithParamInterface<letter_engine_case> {
  protected:
    bool zt674() const { return std::strcmp(GetParam().type, "ZT674") == 0; }
    void load_emulator() override {
        const uint32_t now = uint32_t(std::time(nullptr));
        // The memory's records two hours back, on the minute.
        const uint32_t first = (now - 7200) / 60 * 60;
        const letter_utc at = letter_utc_of(first);
        emu_.with_panel([&](letter_emu::emu_zt643 &p) {
            if (zt674()) p.ident = "ZT-674 V2.28";
            p.c4 = "C4:0000"; // a probe fitted
            const letter_utc c = letter_utc_of(now);
            char b[32];
            snprintf(b, sizeof b, "T: %02u:%02u:00", c.hour, c.minute);
            p.clock_time = b;
            snprintf(b, sizeof b, "D: %02u.%02u", c.day, c.month);
            p.clock_date = b;
            if (zt674()) {
                p.write_pointer = 0x0210; // two records on page 2
                for (unsigned i = 0; i < 2; ++i) {
                    const letter_utc r = letter_utc_of(first + 600 * i);
                    const auto rec =
                        letter_emu::zt674_record(r.day, r.month, r.hour, r.minute, 215 - int(i), 455);
                    std::copy(rec.begin(), rec.end(), p.image.begin() + 512 + 8 * i);
                }
                newest_ = first + 600;
            } else {
                letter_emu::log_builder log;
                log.header(at.minute, at.hour, at.day, at.month, 3); // every 3 minutes
                for (int i = 0; i < 2; ++i)
                    log.sample(215 - i, 455);
                p.image = log.image();
                newest_ = first + 60 + 180;
            }
        });
    }
    void write_config() override {
        write_recorder_config(GetParam().type, "Panel", GetParam().auto_read ? "1" : "0", "1");
    }
    // Function 5 asking for the memory: as the image (ZT674: the direct byte; ZT643: with its
    // reading off) or into the server's database.
    uint32_t memory_read(bool direct, std::string *reply) {
        zt643_memory_read_t read{1, uint8_t(direct ? 1 : 0), 0, 0, 0};
        return function(client_.get(), 5,
                        zt674() ? vqxs_zt674_memory_read_serialize
                                : vqxs_zt643_memory_read_serialize,
                        &read, reply);
    }

    uint32_t newest_ = 0;
};

TEST_P(LetterPanelEngine, PolledStoredAndReadAsImage) {
    const bool auto_read = GetParam().auto_read;
    ASSERT_NE(device(), nullptr);
    EXPECT_EQ(listed(), std::string("5;0;Panel;") + GetParam().type + ";" + path_ + "\n");
    if (auto_read) {
        // The automatic reading stores the memory's two records once its sweep is through.
        ASSERT_TRUE(vqx_test::wait_until([&] { return device()->last_log_time == newest_; }));
        // The records go in during a poll's reading step; a later poll's record shows it.
        const uint32_t polls = device()->poll_count;
        ASSERT_TRUE(vqx_test::wait_until([&] { return device()->poll_count > polls + 1; }));
    }

    zt643_data_t record{};
    ASSERT_TRUE(site_record(&record, zt674() ? vqxs_zt674_data_serialize : vqxs_zt643_data_serialize,
                            VQXS_ZT643_RECORD_VERSION));
    EXPECT_EQ(record.version, zt674() ? 228 : 124);
    EXPECT_EQ(record.memory_size, 640);
    EXPECT_EQ(record.no_probe, 0);
    EXPECT_EQ(record.probe_serial, 1234);
    EXPECT_EQ(record.auto_read, auto_read ? 1 : 0);
    EXPECT_EQ(record.auto_clock, 1);
    EXPECT_EQ(record.t_absent, 0);
    EXPECT_EQ(record.t, zt674() ? -123 : -1230);
    int32_t t = 0;
    ASSERT_TRUE(
        vqx_test::wait_until([&] { return engine_test::var_value(*srv_, "Panel/T", &t); }));
    EXPECT_EQ(t, -1230);

    // The memory's records as a database file of their own.
    std::string reply;
    if (zt674() || !auto_read) {
        ASSERT_EQ(memory_read(true, &reply), 0u);
        ASSERT_GT(reply.size(), 4u);
        EXPECT_EQ(image_rows(reply, "Lab/Panel/T"), 2);
        EXPECT_EQ(image_rows(reply, "Lab/Panel/RH"), 2);
    }

    stop();
    if (auto_read) {
        EXPECT_EQ(rows_in(2, "Lab/Panel/T"), 2);
    }

    // After a restart the same memory read again adds nothing; an erased memory answers an
    // empty image.
    start();
    ASSERT_TRUE(
        vqx_test::wait_until([&] { return device() != nullptr && device()->poll_count >= 6; }));
    // A memory read needs the memory size, which a poll that identified the panel shows (a
    // poll that failed under load leaves it unknown until the next one, and on a loaded machine
    // several in a row can fail).
    ASSERT_TRUE(vqx_test::wait_until(
        [&] {
            zt643_data_t r{};
            return site_record(&r,
                               zt674() ? vqxs_zt674_data_serialize : vqxs_zt643_data_serialize,
                               VQXS_ZT643_RECORD_VERSION) &&
                   r.memory_size == 640;
        },
        std::chrono::seconds(60)));
    if (auto_read) {
        ASSERT_EQ(memory_read(false, &reply), 0u);
        EXPECT_EQ(reply.size(), 4u); // the total length alone
    }
    ASSERT_EQ(function(client_.get(), 9, nullptr, nullptr), 0u);
    if (zt674() || !auto_read) {
        ASSERT_EQ(memory_read(true, &reply), 0u);
        EXPECT_EQ(reply.size(), 4u);
    }
    stop();
    if (auto_read) {
        EXPECT_EQ(rows_in(2, "Lab/Panel/T"), 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Models, LetterPanelEngine,
                         ::testing::Values(letter_engine_case{"ZT643", false},
                                           letter_engine_case{"ZT674", true}),
                         [](const ::testing::TestParamInfo<letter_engine_case> &info) {
                             return std::string(info.param.type);
                         });

} // namespace
