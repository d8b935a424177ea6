// drvprobe's ZT428 and ZT684 rows against the module emulators on a socat pty: every request
// word runs through the row and the driver over the line, and the tool's print shows the
// answer (the settings' secrets only as set or empty).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "drvprobe.h"
#include "vqx_test.h"
#include "zt7e_emu_fixture.h"

extern const drvprobe_row_t drvprobe_row_zt428;
extern const drvprobe_row_t drvprobe_row_zt684;

namespace {

struct zt7e_probe_case {
    std::vector<std::string> words;
    int result;
    std::string printed; // a part of what the tool prints
};

// Runs one request as the tool does; the printed text, or the error.
std::string zt7e_probe(const drvprobe_row_t &row, comm_device_t *dev, const std::string &path,
                       std::vector<std::string> words, int *result) {
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(w.data());
    drvprobe_request_t request;
    request.path = path.c_str();
    std::string error;
    *result = row.parse(int(argv.size()), argv.data(), &request, &error);
    if (*result != 0) return error;
    void *ctx = nullptr;
    EXPECT_EQ(0, driver_object_create(&ctx, row.driver));
    const dev_driver_open_t open{dev, path.c_str(), request.open_param};
    int r = row.driver->open(ctx, &open);
    if (r == 0 && row.prepare != nullptr) r = row.prepare(ctx, &request);
    if (r == 0) {
        dev_driver_request_t call = drvprobe_call_record(request);
        r = row.driver->call(ctx, &call);
    }
    std::string printed;
    if (r == 0) {
        char *text = nullptr;
        size_t size = 0;
        FILE *out = open_memstream(&text, &size);
        row.print(&request, out);
        fclose(out);
        printed.assign(text, size);
        free(text);
    }
    row.driver->close(ctx);
    driver_object_destroy(&ctx, row.driver);
    *result = r;
    return printed;
}

template <typename Model> class zt7e_probe_fixture : public zt7e_test::emu_fixture<Model> {
  protected:
    void run(const drvprobe_row_t &row, const std::vector<zt7e_probe_case> &cases) {
        for (const auto &c : cases) {
            SCOPED_TRACE(c.words.front() + (c.words.size() > 1 ? " " + c.words[1] : ""));
            int r = -1;
            const std::string printed = zt7e_probe(row, &this->dev_, this->path_, c.words, &r);
            EXPECT_EQ(c.result, r) << printed;
            EXPECT_NE(std::string::npos, printed.find(c.printed)) << printed;
        }
    }
};

using DrvprobeZt428 = zt7e_probe_fixture<zt7e_emu::zt428_module>;
using DrvprobeZt684 = zt7e_probe_fixture<zt7e_emu::zt684_station>;

TEST_F(DrvprobeZt428, EveryRequest) {
    model_.channels[1] = zt7e_test::zt652_channel(0x0652, 611, -35);
    zt7e_emu::zt428_module::record rec;
    rec.clock = std::string("\x00\x30\x15\x10\x19\x11", 6);
    rec.rain = 7;
    model_.log = {rec};
    start();
    run(drvprobe_row_zt428,
        {{{"info"}, 0, "version 1.13 of 14.03.2011 serial 4281"},
         {{"serial"}, 0, "serial 4281"},
         {{"address"}, 0, "address 0"},
         {{"time"}, 0, "time 1702980930"},
         {{"period"}, 0, "log period 600"},
         {{"factor=1000", "data"}, 0, "channel 0 rain 10000\n  channel 1 K480 kind 6 serial 0652"},
         {{"factor=5", "factor"}, 0, "rain factor 5"},
         {{"set-address", "0"}, 0, "done"},
         {{"config", "4282"}, 0, "done"},
         {{"set-serial", "4283"}, 0, "done"},
         {{"set-time", "1700000000"}, 0, "done"},
         {{"set-period", "300"}, 0, "done"},
         {{"reset-rain"}, 0, "done"},
         {{"factor=1", "log"}, 0, "1 records\nrecord 0 time 1700388930\n  channel 0 rain 7"},
         {{"log-take"}, 0, "taken off the module"},
         {{"clear-log"}, 0, "done"},
         {{"set-period"}, 87, "takes one value"},
         {{"bogus"}, 87, "unknown request"}});
    with([&](zt7e_emu::zt428_module &m) {
        EXPECT_EQ(4283, m.serial);
        EXPECT_EQ(300, m.log_period);
        EXPECT_EQ(0u, m.rain_counter);
        EXPECT_TRUE(m.log_taken);
        EXPECT_TRUE(m.log_cleared);
    });
}

TEST_F(DrvprobeZt684, EveryRequest) {
    std::string zt652 = zt7e_emu::zt684_block(2, false, 1);
    zt652.replace(1, 2, std::string("\x06\x52", 2));
    model_.current = zt7e_emu::zt684_statistics(1700000000, 600, zt7e_emu::zt684_nine({zt652}));
    model_.log = {{4, zt7e_emu::zt684_instant(1700000100, zt7e_emu::zt684_nine({}))}};
    model_.settings.replace(0, 5, "STAC1");
    model_.settings.replace(12, 4, "4321");
    vqx_test::temp_dir dir("zt684-firmware");
    const std::string file = (dir.path() / "fw.s19").string();
    std::ofstream(file) << "S1067FF555AA0086\nS10500001122C7\nS9030000FC\n";
    start();
    run(drvprobe_row_zt684,
        {{{"info"}, 0, "serial 6840 level 31 second processor 3.02"},
         {{"serial"}, 0, "serial 6840"},
         {{"set-serial", "6841"}, 0, "done"},
         {{"clock"}, 0, "clock 19.12 10:15:30.00"},
         {{"set-clock", "1", "2", "3", "4", "5"}, 0, "done"},
         {{"command4"}, 0, "done"},
         {{"command5"}, 0, "done"},
         {{"restart"}, 0, "done"},
         {{"firmware", file}, 0, "done"},
         {{"time"}, 0, "station time 1704164645"},
         {{"set-time", "1700000000"}, 0, "done"},
         {{"reset-rain"}, 0, "done"},
         {{"settings"}, 0, "station \"STAC1\""},
         {{"settings"}, 0, "pin (set) data password (empty)"},
         {{"set-settings", "offset=2", "apn=internet"}, 0, "done"},
         {{"calibration"}, 0, "calibration value 0"},
         {{"set-calibration", "0102030405A6"}, 0, "done"},
         {{"status"}, 0, "station \"STAC1\" time 1700000000"},
         {{"mode=1", "data"}, 0, "slot 1 type 2 K480 kind 6"},
         {{"reading", "1"}, 0, "slot 1 K480 kind 6 serial 0652"},
         {{"log", "0", "5"}, 0, "1 records\nrecord 4 (instant)"},
         {{"log-status"}, 0, "log 1 records"},
         {{"clear-log"}, 0, "done"},
         {{"set-settings", "colour=red"}, 87, "unknown setting"},
         {{"set-calibration", "01"}, 87, "12 hex digits"}});
    with([&](zt7e_emu::zt684_station &s) {
        EXPECT_EQ(6841, s.serial);
        EXPECT_EQ(2, s.settings[113]);
        EXPECT_EQ("internet", s.settings.substr(118, 8));
        EXPECT_EQ(std::string("\x01\x02\x03\x04\x05\xA6", 6), s.calibration.substr(20));
        EXPECT_EQ('\x11', s.image[0]);
        EXPECT_TRUE(s.log.empty());
    });
}

} // namespace
