// drvprobe's ZT624 and ZT626 rows: the words of every request, and requests run through the rows
// against the controller emulator over loopback UDP.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/comm/comm.h"
#include "common/sys/time.h"
#include "drvprobe.h"
#include "drvprobe_words.h"
#include "zt624/zt624.h"
#include "zt624_emu.h"

extern const drvprobe_row_t drvprobe_row_zt624;
extern const drvprobe_row_t drvprobe_row_zt626;

namespace {

TEST(DrvprobeZt624, WordsOfEveryRequest) {
    const struct {
        std::vector<std::string> words;
        int result;
        uint32_t code;
    } cases[] = {
        {{"ident"}, 0, ZT624_REQ_IDENTIFY},
        {{"unit=7", "state"}, 0, ZT624_REQ_STATE},
        {{"state", "0x10"}, 0, ZT624_REQ_STATE},
        {{"time", "1700000000"}, 0, ZT624_REQ_SET_TIME},
        {{"setup"}, 0, ZT624_REQ_SETUP_READ},
        {{"settings"}, 0, ZT624_REQ_SETTINGS_READ},
        {{"outside", "650", "-15"}, 0, ZT624_REQ_OUTSIDE_AIR},
        {{"log", "0"}, 0, ZT624_REQ_LOG_READ},
        {{"log-clear"}, 0, ZT624_REQ_LOG_CLEAR},
        {{"gas", "1", "2", "800", "205", "400", "209"}, 0, ZT624_REQ_GAS_SET},
        {{"firmware", "/dev/null", "/tmp"}, 0, ZT624_REQ_FIRMWARE},
        {{"firmware-all", "/dev/null", "/tmp"}, 0, ZT624_REQ_FIRMWARE_ALL},
        {{"firmware", "/nonexistent/image", "/tmp"}, 87, 0},
        {{"state", "256"}, 87, 0},
        {{"outside", "1"}, 87, 0},
        {{"unit=256", "ident"}, 87, 0},
        {{"settings", "x"}, 87, 0},
        {{}, 87, 0},
    };
    for (const drvprobe_row_t *row : {&drvprobe_row_zt624, &drvprobe_row_zt626}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(row->name) + " " + (c.words.empty() ? "(none)" : c.words[0]));
            drvprobe_request_t r;
            std::string error;
            ASSERT_EQ(drvprobe_parse_words(*row, c.words, &r, &error, "inet:udp/x"), c.result);
            if (c.result == 0) {
                EXPECT_EQ(r.code, c.code);
            } else {
                EXPECT_FALSE(error.empty());
            }
        }
    }
}

TEST(DrvprobeZt624, RequestsAgainstTheEmulator) {
    comm_device_library_init();
    comm_register_standard_transports();
    sys_fake_clock_install(10000, 1700000000u, 0);
    for (int model : {624, 626}) {
        SCOPED_TRACE(model);
        const drvprobe_row_t &row = model == 626 ? drvprobe_row_zt626 : drvprobe_row_zt624;
        vqx_test::zt624_emu emu(model, model == 626 ? 7 : 2, 0, 5);
        emu.put32(model == 626 ? 2 : 1, model == 626 ? 0 : 4, 1700000222u);
        emu.add_log(100, {});
        ASSERT_EQ(0, emu.start_udp());
        const std::string path = "inet:udp/127.0.0.1/" + std::to_string(emu.port());
        std::vector<std::vector<std::string>> runs = {
            {"unit=5", "ident"}, {"unit=5", "state"}, {"unit=5", "settings"}, {"unit=5", "outside", "3", "4"}};
        if (model == 626) runs.push_back({"unit=5", "log", "0"});
        comm_device_t dev{};
        comm_device_init(&dev);
        ASSERT_EQ(0, comm_device_create(&dev, path.c_str()));
        ASSERT_EQ(0, comm_device_open(&dev, path.c_str(), 0));
        void *ctx = nullptr;
        ASSERT_EQ(0, driver_object_create(&ctx, row.driver));
        for (const auto &words : runs) {
            SCOPED_TRACE(words[1]);
            drvprobe_request_t request;
            std::string error;
            ASSERT_EQ(0, drvprobe_parse_words(row, words, &request, &error, path.c_str()));
            const dev_driver_open_t o{&dev, path.c_str(), request.open_param};
            ASSERT_EQ(0, row.driver->open(ctx, &o));
            dev_driver_request_t call = drvprobe_call_record(request);
            ASSERT_EQ(0, row.driver->call(ctx, &call));
            if (request.code == ZT624_REQ_STATE) {
                const auto *st = static_cast<const uint8_t *>(request.param2);
                EXPECT_EQ(1700000222u,
                          zt62x_rec_u32(st, model == 626 ? ZT626_ST_CLOCK : ZT624_ST_CLOCK));
            }
            if (request.code == ZT624_REQ_LOG_READ) {
                EXPECT_EQ(100u, zt62x_rec_u32(static_cast<const uint8_t *>(request.param2), 0));
            }
        }
        EXPECT_EQ(3, emu.slave().holding(model == 626 ? 100 : 2));
        driver_object_destroy(&ctx, row.driver);
        comm_device_destroy(&dev);
        emu.stop();
    }
    sys_fake_clock_remove();
    comm_device_library_cleanup();
}

} // namespace
