// The ZT-681 concentrator and the ZT-684 weather station against a vqxdnt child whose devices
// are their emulators on pty pairs (the recorder on its ESC lines, the station in its 0x7E
// frames): the settings read, written and read again through the engine, the station's
// firmware loaded with its steps, the logging memory read directly, and what the engine does
// not serve (the ZT681's alarm settings) ending with the server's answer in the site's error
// box. The station's PIN and passwords never reach the client log.
#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/log.h"
#include "device/device_factory.h"
#include "device/device_generic.h"
#include "device/zt681_device.h"
#include "device/zt684_device.h"
#include "pty_pair.h"
#include "site/site.h"
#include "site/site_config.h"
#include "site/site_menu.h"
#include "ui/message_box.h"
#include "device_engine_fixture.h"
#include "site_engine_fixture.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"
#include "zt681_emu.h"
#include "zt7e_emu.h"

namespace {

struct zt68x_engine_peers {
    zt68x_engine_peers()
    {
        recorder.with_recorder([](zt681_emu::emu_recorder &r) {
            r.input_count = 2;
            for (unsigned i = 2; i < 16; ++i)
                r.inputs[i].status = 0x00;
            // Three records in its memory, the write position after them.
            r.bracket = "1;0";
            for (unsigned i = 0; i < 3; ++i)
                r.memory[i] = zt681_emu::rh_t_block(2026, 12, 18, 9, i, 455, 200 + int(i));
            r.position = 4;
        });
        zt681_ok = zt681_pair.ok() && recorder.start_tty(zt681_pair.first());
        // The settings as the station holds them at its level: the identifier, then zeros;
        // its results: a rain gauge in the first module.
        station.level = 34; // the whole record, its transmission mode included
        station.settings.replace(0, 8, "STACJA-1");
        station.current = zt7e_emu::zt684_statistics(
            1700000000, 600,
            zt7e_emu::zt684_nine({std::string(1, '\x01') + zt7e_emu::be32(1234)}));
        // Two records in its logging memory.
        for (uint32_t n = 1; n <= 2; ++n)
            station.log.emplace_back(
                n, zt7e_emu::zt684_statistics(
                       1699999400 + 600 * n, 600,
                       zt7e_emu::zt684_nine({std::string(1, '\x01') + zt7e_emu::be32(1000 * n)})));
        station.newest_record = 2;
        zt684_ok = zt684_pair.ok() && station_server.start_tty(zt684_pair.first());
    }
    ~zt68x_engine_peers()
    {
        station_server.stop();
        recorder.stop();
    }
    bool ok() const { return zt681_ok && zt684_ok; }
    vqx_test::pty_pair zt681_pair, zt684_pair;
    zt681_emu::emu_server recorder;
    zt7e_emu::zt684_station station;
    zt7e_emu::server station_server{station};
    bool zt681_ok = false, zt684_ok = false;
};

class Zt68xEngine : public device_engine_suite<Zt68xEngine, zt68x_engine_peers> {
public:
    static vqxc_test::server_options options()
    {
        vqxc_test::server_options o;
        o.rows = {{"site", "name", "Zaklad"},
                  {"device/1", "type", "ZT681"},
                  {"device/1", "name", "Koncentrator"},
                  {"device/1", "id", "1"},
                  {"device/1", "path", "serial:" + peers_->zt681_pair.second()},
                  {"device/1", "auto_log_read", "0"},
                  {"device/1", "auto_sync_clock", "0"},
                  {"device/2", "type", "ZT684"},
                  {"device/2", "name", "Meteo"},
                  {"device/2", "id", "2"},
                  {"device/2", "path", "serial:" + peers_->zt684_pair.second()},
                  {"device/2", "auto_log_read", "0"},
                  {"device/2", "auto_sync_clock", "0"},
                  {"device/2", "input1", "Opad"}};
        return o;
    }

protected:
    Zt68xEngine() : device_engine_suite("zt68x-home-")
    {
        DeviceRegisterZT681();
        DeviceRegisterZT684();
    }
    ~Zt68xEngine() override
    {
        release();
        DeviceUnregisterZT681();
        DeviceUnregisterZT684();
        zt681_log_mode_dialog.clear();
        zt681_alarm_dialog.clear();
        zt684_settings_dialog.clear();
        zt684_serial_dialog.clear();
        device_log_data_opener.clear();
        DeviceSetFileChooser(nullptr);
    }
    void SetUp() override
    {
        ASSERT_TRUE(peers_->ok()) << "emulators not serving";
        engine_suite::SetUp();
    }
    // A station is ready once its clock command is enabled too.
    template <class T> T *working(int number, bool station = false)
    {
        return device_engine_suite::working<T>(
            number, [station](T &d) { return !station || d.IsCommandEnabled(ZT684_CMD_CLOCK, 0); });
    }

};

} // namespace

// The ZT681's logging mode: read, written, read again with the written values; the recorder
// holds them.
TEST_F(Zt68xEngine, ZT681LogModeRoundTrips)
{
    ASSERT_TRUE(connect()->IsConnected());
    auto *device = working<CDeviceZT681>(1);
    ASSERT_NE(device, nullptr);
    std::vector<zt681_log_mode_form_t> seen;
    bool write = true;
    zt681_log_mode_dialog.set([&](QWidget *, zt681_log_mode_form_t &f) {
        seen.push_back(f);
        f.mode[1] = 2;
        f.period = 15;
        f.full_mode = 1;
        return write;
    });
    vqxw::message_box_script boxes;
    EXPECT_TRUE(device->EditLogMode()) << device_test::boxes(boxes);
    write = false;
    EXPECT_FALSE(device->EditLogMode()) << device_test::boxes(boxes);
    EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].period, 10);
    EXPECT_EQ(seen[1].mode[1], 2);
    EXPECT_EQ(seen[1].period, 15);
    EXPECT_EQ(seen[1].full_mode, 1);
    unsigned period = 0;
    char mode = 0;
    peers_->recorder.with_recorder([&](zt681_emu::emu_recorder &r) {
        period = r.period;
        mode = r.modes[1];
    });
    EXPECT_EQ(period, 15u);
    EXPECT_EQ(mode, 'A'); // AVG
}

// The ZT681's memory read directly (its own command, and "Baza danych" with the automatic
// reading off): the engine's database image of the three records opens as the device's
// temporary document.
TEST_F(Zt68xEngine, ZT681MemoryReadDirectly)
{
    ASSERT_TRUE(connect()->IsConnected());
    auto *device = working<CDeviceZT681>(1);
    ASSERT_NE(device, nullptr);
    std::vector<device_log_open_t> opened;
    std::vector<std::string> images;
    device_engine_record_opens(&opened, &images);
    vqxw::message_box_script boxes;
    EXPECT_EQ(device->ExecuteCommand(ZT681_CMD_DIRECT_READ, 0, 0), 1) << device_test::boxes(boxes);
    EXPECT_EQ(device->ExecuteCommand(DEVICE_CMD_DATABASE, 0, 0), 1) << device_test::boxes(boxes);
    EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].option, -1);
    EXPECT_EQ(opened[1].option, 7);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(opened[i].title.toStdString(),
                  "Koncentrator: bezpośredni odczyt z pamięci rejestracji");
        EXPECT_GT(images[i].size(), 0u);
    }
}

// What the engine does not serve: the ZT681's alarm settings (1000/1001), which its alarm
// dialog and the alarm output's acknowledgement read first: the server's answer in the site's
// error box, nothing written.
TEST_F(Zt68xEngine, ZT681AlarmSettingsShowTheServersAnswer)
{
    ASSERT_TRUE(connect()->IsConnected());
    auto *device = working<CDeviceZT681>(1);
    ASSERT_NE(device, nullptr);
    int dialogs = 0;
    zt681_alarm_dialog.set([&](QWidget *, zt681_alarm_form_t &) {
        ++dialogs;
        return true;
    });
    for (int command : {ZT681_CMD_ALARMS, ZT681_CMD_ACK_OUTPUT}) {
        SCOPED_TRACE(command);
        vqxw::message_box_script boxes({vqxw::IDOK});
        EXPECT_EQ(device->ExecuteCommand(command, 0, 0), 0);
        ASSERT_EQ(boxes.boxes().size(), 1u) << device_test::boxes(boxes);
        EXPECT_TRUE(boxes.boxes()[0].text.startsWith(QStringLiteral("Serwer: ")))
            << device_test::boxes(boxes);
    }
    EXPECT_EQ(dialogs, 0);
}

// The ZT684's settings and serial number: read, written, read again with the written values;
// its PIN and passwords never in the client log.
TEST_F(Zt68xEngine, ZT684SettingsRoundTrip)
{
    device_engine_log log("zt684-engine-log-");
    ASSERT_TRUE(log.Open());
    ASSERT_TRUE(connect()->IsConnected());
    auto *device = working<CDeviceZT684>(2, true);
    ASSERT_NE(device, nullptr);
    std::vector<zt684_settings_form_t> seen;
    bool write = true;
    zt684_settings_dialog.set([&](QWidget *, zt684_settings_form_t &f) {
        seen.push_back(f);
        f.name = QStringLiteral("METEO-7");
        f.text[6] = QStringLiteral("8642");        // the PIN
        f.text[4] = QStringLiteral("dane-5u");     // the data password
        f.text[9] = QStringLiteral("gprs-s3kret"); // the GPRS password
        f.text[7] = QStringLiteral("internet");
        f.log_period = 900;
        f.mode = 3;
        return write;
    });
    std::vector<uint16_t> serials;
    zt684_serial_dialog.set([&](QWidget *, zt684_serial_form_t &f) {
        serials.push_back(f.serial);
        f.serial = 6845;
        return write;
    });
    vqxw::message_box_script boxes;
    EXPECT_TRUE(device->EditSettings()) << device_test::boxes(boxes);
    EXPECT_TRUE(device->EditSerialNumber()) << device_test::boxes(boxes);
    write = false;
    EXPECT_FALSE(device->EditSettings()) << device_test::boxes(boxes);
    EXPECT_FALSE(device->EditSerialNumber()) << device_test::boxes(boxes);
    EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].name.toStdString(), "STACJA-1");
    EXPECT_EQ(seen[1].name.toStdString(), "METEO-7");
    EXPECT_EQ(seen[1].text[0].toStdString(), "8642");
    EXPECT_EQ(seen[1].text[6].toStdString(), "8642");
    EXPECT_EQ(seen[1].text[7].toStdString(), "internet");
    EXPECT_EQ(seen[1].text[9].toStdString(), "gprs-s3kret");
    EXPECT_EQ(seen[1].log_period, 900);
    EXPECT_EQ(seen[1].mode, 3);
    ASSERT_EQ(serials.size(), 2u);
    EXPECT_EQ(serials[1], 6845);

    const std::string text = log.Text();
    for (const char *secret : {"8642", "dane-5u", "gprs-s3kret"})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
}

// The firmware through the engine to the station: the file and its zero byte programmed, the
// station's steps shown by its own wait dialog; the logging memory read directly lands as an
// image in the private folder.
TEST_F(Zt68xEngine, ZT684FirmwareAndDirectMemoryRead)
{
    ASSERT_TRUE(connect()->IsConnected());
    auto *device = working<CDeviceZT684>(2, true);
    ASSERT_NE(device, nullptr);
    vqx_test::temp_dir dir("zt684-engine-fw-");
    const std::string path = (dir.path() / "stacja.fw").string();
    {
        std::ofstream(path, std::ios::binary)
            << zt7e_emu::zt684_firmware_file("\x12\x34\x56\x78");
    }
    DeviceSetFileChooser([&](QWidget *, const QString &, const QString &) {
        return QString::fromStdString(path);
    });
    {
        vqxw::message_box_script boxes;
        EXPECT_TRUE(device->LoadFirmware()) << device_test::boxes(boxes);
        EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
    }
    std::string programmed;
    peers_->station_server.with(
        [&] { programmed = peers_->station.image.substr(0x100, 4); });
    EXPECT_EQ(programmed, std::string("\x12\x34\x56\x78", 4));

    // The station's steps reach the client as the engine's intermediate packets while the
    // request runs: the codes in the station's order, the percentage with its four bytes.
    struct step_log_t {
        std::mutex lock;
        std::vector<std::pair<int, std::string>> seen;
    } steps;
    const vqxs_host_sink_t sink{
        [](void *user, int, int event, uint32_t length, const void *data) {
            auto *log = static_cast<step_log_t *>(user);
            std::lock_guard<std::mutex> hold(log->lock);
            log->seen.emplace_back(
                event, data != nullptr ? std::string(static_cast<const char *>(data), length)
                                       : std::string());
            return 0;
        },
        &steps};
    std::string file;
    {
        std::ifstream in(path, std::ios::binary);
        file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    file.push_back('\0');
    std::string framed(4, '\0');
    const uint32_t total = static_cast<uint32_t>(file.size() + 4);
    for (int i = 0; i < 4; ++i)
        framed[i] = static_cast<char>(total >> (8 * i));
    framed += file;
    CDeviceRequest firmware{};
    firmware.function = 9;
    firmware.request = framed.data();
    firmware.request_length = static_cast<uint32_t>(framed.size());
    {
        vqxw::message_box_script boxes;
        EXPECT_TRUE(device->RunRequest(&firmware, &sink)) << device_test::boxes(boxes);
    }
    std::vector<int> codes;
    std::vector<int32_t> percents;
    for (const auto &[code, detail] : steps.seen) {
        if (code < 7410 || code > 7422)
            continue;
        if (codes.empty() || codes.back() != code)
            codes.push_back(code);
        if (code == 7418 && detail.size() == 4) {
            int32_t n = 0;
            std::memcpy(&n, detail.data(), sizeof n);
            percents.push_back(n);
        }
    }
    // Clearing, erasing, programming with its percentage, verifying, verified.
    const std::vector<int> expected = {7411, 7412, 7414, 7415, 7417, 7418, 7420, 7421};
    std::vector<int> met;
    for (int code : codes)
        if (met.size() < expected.size() && code == expected[met.size()])
            met.push_back(code);
    EXPECT_EQ(met, expected) << ::testing::PrintToString(codes);
    ASSERT_FALSE(percents.empty());
    EXPECT_EQ(percents.back(), 100);

    std::vector<device_log_open_t> opened;
    std::vector<std::string> images;
    device_engine_record_opens(&opened, &images);
    vqxw::message_box_script boxes({vqxw::IDOK});
    const int result = device->ExecuteCommand(DEVICE_CMD_DATABASE, 0, 0);
    // The station's two records: the engine's database image opens as the device's temporary
    // document.
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].title.toStdString(), "Meteo: bezpośredni odczyt z pamięci rejestracji");
    ASSERT_EQ(opened[0].series.size(), 1u);
    EXPECT_EQ(opened[0].series[0], "Zaklad/Meteo/Opad/RAIN");
    EXPECT_GT(images[0].size(), 0u);
}
