// The ZT416 and ZT418 panel controllers, the ZT420 logger and the ZT428 converter against a
// vqxdnt child whose devices are the modules' emulators on pty pairs (the ZT416 and ZT420 in
// Modbus RTU, the ZT418 regulator in its hex lines, the ZT428 in its 0x7E frames): the
// settings read, written and read again through the engine, and the functions the engine does
// not serve ending with the server's answer in the site's error box.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "device/device_factory.h"
#include "device/device_generic.h"
#include "ahex_emu.h"
#include "device/zt416_device.h"
#include "device/zt420_device.h"
#include "device/zt428_device.h"
#include "pty_pair.h"
#include "site/site.h"
#include "site/site_config.h"
#include "site/site_menu.h"
#include "ui/message_box.h"
#include "device_engine_fixture.h"
#include "panel_engine_rows.h"
#include "site_engine_fixture.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"
#include "zt432_emu.h"
#include "zt7e_emu.h"

namespace {

// The emulators live for the suite; the engine child is started once they serve.
struct zt_engine_peers {
    zt_engine_peers()
    {
        zt420.model = 420;
        auto &in = zt420.input_registers;
        in[0] = 0x0420, in[1] = 0x0104, in[2] = 4242;
        zt420.registers[2000] = 10;
        // The memory: page p, byte k is (7p + k) mod 256, its registers high byte first.
        for (uint16_t page = 0; page < 124; ++page)
            for (uint16_t reg = 0; reg < 2048; reg = uint16_t(reg + 124)) {
                std::vector<uint16_t> regs;
                for (uint16_t k = reg; k < reg + 124 && k < 2048; ++k)
                    regs.push_back(uint16_t(uint8_t(7 * page + 2 * k) << 8 |
                                            uint8_t(7 * page + 2 * k + 1)));
                zt420_server.slave().set_file_record(page, reg, regs);
            }
        zt420_ok = zt420_pair.ok() &&
                   zt420_server.start_rtu(zt420_pair.first(), 19200, 'E') == 0;
        zt428_ok = zt428_pair.ok() && zt428_server.start_tty(zt428_pair.first());
        zt416.model = 416;
        auto &r = zt416.input_registers;
        r[0] = 0x0416, r[1] = 0x4105, r[2] = 1234, r[42] = 0x0102, r[43] = 0x0003;
        zt416.registers[6] = 1, zt416.registers[7] = 2;
        zt416_ok = zt416_pair.ok() &&
                   zt416_server.start_rtu(zt416_pair.first(), 19200, 'E') == 0;
        zt418.use_regulator();
        zt418.set_pace(10);
        zt418_ok = zt418_pair.ok() && zt418.start_tty(zt418_pair.first());
    }
    ~zt_engine_peers()
    {
        zt428_server.stop();
        zt418.stop();
    }
    bool ok() const { return zt420_ok && zt428_ok && zt416_ok && zt418_ok; }
    vqx_test::pty_pair zt420_pair, zt428_pair, zt416_pair, zt418_pair;
    zt432_emu::module zt416;
    zt432_emu::server zt416_server{zt416};
    ahex_emu::emu_server zt418;
    bool zt416_ok = false, zt418_ok = false;
    zt432_emu::module zt420;
    zt432_emu::server zt420_server{zt420};
    zt7e_emu::zt428_module zt428;
    zt7e_emu::server zt428_server{zt428};
    bool zt420_ok = false, zt428_ok = false;
};

class ZtPanelEngine : public device_engine_suite<ZtPanelEngine, zt_engine_peers> {
public:
    static vqxc_test::server_options options()
    {
        vqxc_test::server_options o;
        o.rows = {{"site", "name", "Zaklad"}};
        serial_engine_device(o, "1", "ZT420", "Rejestrator", peers_->zt420_pair);
        serial_engine_device(o, "2", "ZT428", "Deszczomierz", peers_->zt428_pair);
        o.rows.push_back({"device/2", "auto_sync_clock", "0"});
        serial_engine_device(o, "3", "ZT416", "Panel", peers_->zt416_pair);
        serial_engine_device(o, "4", "ZT418", "Regulator", peers_->zt418_pair);
        o.rows.push_back({"device/4", "poll_period", "200"});
        return o;
    }

protected:
    ZtPanelEngine() : device_engine_suite("ztpanel-home-")
    {
        DeviceRegisterZT416();
        DeviceRegisterZT420();
        DeviceRegisterZT428();
    }
    ~ZtPanelEngine() override
    {
        release();
        DeviceUnregisterZT416();
        DeviceUnregisterZT420();
        DeviceUnregisterZT428();
        zt416_alarm_mode_dialog.clear();
        zt418_pressure_dialog.clear();
        zt418_display_dialog.clear();
        zt420_log_settings_dialog.clear();
        zt420_input_types_dialog.clear();
        zt428_settings_dialog.clear();
        zt428_serial_dialog.clear();
        zt428_address_dialog.clear();
    }
    void SetUp() override
    {
        ASSERT_TRUE(peers_->ok()) << "emulators not serving";
        engine_suite::SetUp();
    }

};

} // namespace

// The ZT428's settings, serial number and address: read, written, and read again with the
// written values; the emulator holds what was written.
TEST_F(ZtPanelEngine, ZT428SettingsRoundTrips)
{
    ASSERT_TRUE(connect()->IsConnected());
    auto *device = working<CDeviceZT428>(2);
    ASSERT_NE(device, nullptr);

    std::vector<zt428_settings_form_t> settings;
    bool write = true;
    zt428_settings_dialog.set([&](QWidget *, zt428_settings_form_t &f) {
        settings.push_back(f);
        f.period = 300;
        f.coefficient = 250;
        return write;
    });
    std::vector<uint32_t> serials;
    zt428_serial_dialog.set([&](QWidget *, zt428_serial_form_t &f) {
        serials.push_back(f.serial);
        f.serial = 4321;
        return write;
    });
    std::vector<int> addresses;
    zt428_address_dialog.set([&](QWidget *, zt428_address_form_t &f) {
        addresses.push_back(f.old_address);
        f.new_address = 17;
        f.update_config = false;
        return write;
    });
    {
        vqxw::message_box_script boxes;
        EXPECT_TRUE(device->EditSettings()) << device_test::boxes(boxes);
        EXPECT_TRUE(device->EditSerialNumber()) << device_test::boxes(boxes);
        EXPECT_TRUE(device->ChangeAddress()) << device_test::boxes(boxes);
        write = false;
        EXPECT_FALSE(device->EditSettings());
        EXPECT_FALSE(device->EditSerialNumber());
        EXPECT_FALSE(device->ChangeAddress());
        EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
    }
    ASSERT_EQ(settings.size(), 2u);
    EXPECT_EQ(settings[0].period, 600u);
    EXPECT_EQ(settings[1].period, 300u);
    EXPECT_EQ(settings[1].coefficient, 250u);
    EXPECT_EQ(serials, (std::vector<uint32_t>{4281, 4321}));
    EXPECT_EQ(addresses, (std::vector<int>{0, 17}));
    uint16_t period = 0, serial = 0;
    uint8_t address = 0;
    peers_->zt428_server.with([&] {
        period = peers_->zt428.log_period;
        serial = peers_->zt428.serial;
        address = peers_->zt428.address;
    });
    EXPECT_EQ(period, 300);
    EXPECT_EQ(serial, 4321);
    EXPECT_EQ(address, 17);
}

// The ZT420's logging settings and input types: read, written, read again with the written
// values.
TEST_F(ZtPanelEngine, ZT420SettingsRoundTrips)
{
    ASSERT_TRUE(connect()->IsConnected());
    auto *device = working<CDeviceZT420>(1);
    ASSERT_NE(device, nullptr);
    std::vector<uint16_t> intervals;
    std::vector<uint8_t> kinds;
    bool write = true;
    zt420_log_settings_dialog.set([&](QWidget *, zt420_log_settings_form_t &f) {
        intervals.push_back(f.settings.interval);
        f.settings.interval = 7;
        return write;
    });
    zt420_input_types_dialog.set([&](QWidget *, zt420_input_types_form_t &f) {
        kinds.push_back(f.types.kind[2]);
        f.types.kind[2] = 6;
        return write;
    });
    vqxw::message_box_script boxes;
    EXPECT_TRUE(device->EditLogSettings()) << device_test::boxes(boxes);
    EXPECT_TRUE(device->EditInputTypes()) << device_test::boxes(boxes);
    write = false;
    EXPECT_FALSE(device->EditLogSettings());
    EXPECT_FALSE(device->EditInputTypes());
    EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
    ASSERT_EQ(intervals.size(), 2u);
    EXPECT_EQ(intervals[1], 7);
    ASSERT_EQ(kinds.size(), 2u);
    EXPECT_EQ(kinds[1], 6);

    // The state dump through the engine's diagnostic read: the module's identity in every
    // block header, the sections behind the 124 blocks.
    vqx_test::temp_dir dir("zt420-engine-state-");
    const std::string path = (dir.path() / "stan.hex").string();
    SiteSetSaveFileChooser([&](QWidget *, const QString &, const QString &) {
        return QString::fromStdString(path);
    });
    EXPECT_TRUE(device->SaveStateFile()) << device_test::boxes(boxes);
    SiteSetSaveFileChooser(nullptr);
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line) && lines.size() < 70000;)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 124u * 513u + 1u + 145u + 1u + 7u);
    EXPECT_EQ(lines[0], "# ZT-420/1.4/4242 File #0");
    EXPECT_EQ(lines[1], "0x00 0x01 0x02 0x03 0x04 0x05 0x06 0x07");
    EXPECT_EQ(lines[513 + 1], "0x07 0x08 0x09 0x0A 0x0B 0x0C 0x0D 0x0E");
    EXPECT_EQ(lines[123 * 513], "# ZT-420/1.4/4242 File #123");
    EXPECT_EQ(lines[124 * 513].rfind("# ZT-420/1.4/4242 Almconf (vqx/", 0), 0u);
    EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
}

// What the engine does not serve: the ZT420's memory read of function 10 ends with the
// server's answer in the site's error box; the ZT428's function 12 answers without the memory's
// bytes, which the client takes as an empty memory. No data opens.
TEST_F(ZtPanelEngine, UnservedFunctionsShowTheServersAnswer)
{
    ASSERT_TRUE(connect()->IsConnected());
    auto *zt420 = working<CDeviceZT420>(1);
    auto *zt428 = working<CDeviceZT428>(2);
    ASSERT_NE(zt420, nullptr);
    ASSERT_NE(zt428, nullptr);
    int opened = 0;
    device_log_data_opener.set([&](CDeviceGeneric &, const device_log_open_t &) {
        ++opened;
        return true;
    });
    {
        vqxw::message_box_script boxes({vqxw::IDOK});
        EXPECT_EQ(zt420->ExecuteCommand(DEVICE_CMD_DATABASE, 0, 0), 0);
        ASSERT_EQ(boxes.boxes().size(), 1u) << device_test::boxes(boxes);
        EXPECT_TRUE(boxes.boxes()[0].text.startsWith(QStringLiteral("Serwer: ")))
            << device_test::boxes(boxes);
    }
    {
        vqxw::message_box_script boxes({vqxw::IDOK});
        EXPECT_EQ(zt428->ExecuteCommand(DEVICE_CMD_DATABASE, 0, 0), 0);
        ASSERT_EQ(boxes.boxes().size(), 1u) << device_test::boxes(boxes);
        EXPECT_EQ(boxes.boxes()[0].text.toStdString(), "Pamieć rejestracji jest pusta");
    }
    EXPECT_EQ(opened, 0);
    device_log_data_opener.clear();
}

// The ZT418's default pressure and display setting, the ZT416's alarm mode: read, written,
// read again with the written values.
TEST_F(ZtPanelEngine, PanelSettingsRoundTrips)
{
    ASSERT_TRUE(connect()->IsConnected());
    auto *zt418 = working<CDeviceZT418>(4);
    auto *zt416 = working<CDeviceZT416>(3);
    ASSERT_NE(zt418, nullptr);
    ASSERT_NE(zt416, nullptr);
    bool write = true;
    std::vector<uint16_t> pressures, displays;
    zt418_pressure_dialog.set([&](QWidget *, zt418_word_form_t &f) {
        pressures.push_back(f.value);
        f.value = 986; // the regulator keeps it in steps of 2 hPa from 690
        return write;
    });
    zt418_display_dialog.set([&](QWidget *, zt418_word_form_t &f) {
        displays.push_back(f.value);
        f.value = 2;
        return write;
    });
    std::vector<std::pair<int, int>> modes;
    zt416_alarm_mode_dialog.set([&](QWidget *, zt416_alarm_mode_form_t &f) {
        modes.emplace_back(f.buzzer_mode, f.relay_mode);
        f.buzzer_mode = 0;
        f.relay_mode = 1;
        return write;
    });
    vqxw::message_box_script boxes;
    EXPECT_TRUE(zt418->EditDefaultPressure()) << device_test::boxes(boxes);
    EXPECT_TRUE(zt418->EditDisplay()) << device_test::boxes(boxes);
    EXPECT_TRUE(zt416->EditAlarmMode()) << device_test::boxes(boxes);
    write = false;
    EXPECT_FALSE(zt418->EditDefaultPressure());
    EXPECT_FALSE(zt418->EditDisplay());
    EXPECT_FALSE(zt416->EditAlarmMode());
    EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
    ASSERT_EQ(pressures.size(), 2u);
    EXPECT_EQ(pressures[1], 986);
    ASSERT_EQ(displays.size(), 2u);
    EXPECT_EQ(displays[1], 2);
    EXPECT_EQ(modes, (std::vector<std::pair<int, int>>{{1, 2}, {0, 1}}));
}
