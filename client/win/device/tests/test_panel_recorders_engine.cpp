// The panel recorders ZT643, ZT643v3, ZT674, ZT645 and ZT647 against a vqxdnt child whose
// devices are the panels' emulators on pty pairs (the ZT643 and ZT674 on the letter-command
// emulator, the ZT645, ZT647 and ZT643v3 on the ASCII-hex one): each model's settings read,
// written and read again through the engine, the logging memory read directly into an image
// in the client's private folder (an empty memory says so), the functions the engine does not
// serve ending with the server's answer in the site's error box, and the modem PIN and PAP
// password reaching the panel and never the client log.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ahex_emu.h"
#include "common/log.h"
#include "device/device_factory.h"
#include "device/device_generic.h"
#include "device/zt643_device.h"
#include "device/zt645_device.h"
#include "letter_emu.h"
#include "pty_pair.h"
#include "site/site.h"
#include "site/site_menu.h"
#include "ui/message_box.h"
#include "device_engine_fixture.h"
#include "panel_engine_rows.h"
#include "site_engine_fixture.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace {

// The ZT643's memory: a header and three samples.
std::vector<uint8_t> prec_zt643_image()
{
    letter_emu::log_builder b;
    b.header(0, 10, 14, 11, 3);
    for (int i = 0; i < 3; ++i)
        b.sample(200 + i, 450);
    return b.image();
}

// The emulators live for the suite; the engine child is started once they serve.
struct prec_peers {
    prec_peers()
    {
        zt643.with_panel([](letter_emu::emu_zt643 &p) { p.image = prec_zt643_image(); });
        zt674.with_panel([](letter_emu::emu_zt643 &p) {
            p.ident = "ZT-674 V2.28";
            p.block_length = 32;
        });
        const uint32_t panel_now = static_cast<uint32_t>(time(nullptr)) - 946684800u;
        for (auto *emu : {&zt645, &zt647, &zt643v3}) {
            emu->with_panel([&](ahex_emu::emu_panel &p) {
                p.model = emu == &zt647 ? "0647" : emu == &zt643v3 ? "0643" : "0645";
                p.clock = panel_now;
                p.pages.assign(8, std::vector<uint8_t>(256, 0xFF));
                if (emu == &zt643v3)
                    p.status1 = "00:0000:05:0102:00021";
                if (emu == &zt645)
                    p.pages[0] = ahex_emu::log_page(3600, 10, {215, -50});
                // The ZT647's option byte 0 (the modem on) from its mode block.
                if (emu == &zt647)
                    p.block0211[13] = 2;
            });
        }
        ok = zt643_pair.ok() && zt643.start_tty(zt643_pair.first()) && zt674_pair.ok() &&
             zt674.start_tty(zt674_pair.first()) && zt645_pair.ok() &&
             zt645.start_tty(zt645_pair.first()) && zt647_pair.ok() &&
             zt647.start_tty(zt647_pair.first()) && zt643v3_pair.ok() &&
             zt643v3.start_tty(zt643v3_pair.first());
    }
    ~prec_peers()
    {
        zt643.stop();
        zt674.stop();
        zt645.stop();
        zt647.stop();
        zt643v3.stop();
    }
    vqx_test::pty_pair zt643_pair, zt674_pair, zt645_pair, zt647_pair, zt643v3_pair;
    letter_emu::emu_server zt643, zt674;
    ahex_emu::emu_server zt645, zt647, zt643v3;
    bool ok = false;
};

class PanelRecordersEngine : public device_engine_suite<PanelRecordersEngine, prec_peers> {
public:
    static vqxc_test::server_options options()
    {
        return panel_engine_options({
            {"1", "ZT643", "Panel 643", peers_->zt643_pair},
            {"2", "ZT643v3", "Panel 643v3", peers_->zt643v3_pair},
            {"3", "ZT674", "Komora", peers_->zt674_pair},
            {"4", "ZT645", "Panel 645", peers_->zt645_pair},
            {"5", "ZT647", "Panel 647", peers_->zt647_pair},
        });
    }

protected:
    PanelRecordersEngine() : device_engine_suite("panelrec-home-")
    {
        DeviceRegisterZT643();
        DeviceRegisterZT645();
    }
    ~PanelRecordersEngine() override
    {
        release();
        device_log_data_opener.clear();
        for (auto *slot : {&zt643_log_settings_dialog, &zt674_log_settings_dialog})
            slot->clear();
        zt643v3_log_settings_dialog.clear();
        zt645_log_settings_dialog.clear();
        zt647_log_settings_dialog.clear();
        zt674_control_dialog.clear();
        zt645_display_dialog.clear();
        zt645_pressure_dialog.clear();
        zt647_power_dialog.clear();
        zt647_battery_dialog.clear();
        zt645_output_devices_dialog.clear();
        zt645_modem_dialog.clear();
        zt647_modem_dialog.clear();
        zt645_printer_dialog.clear();
        zt645_pin_dialog.clear();
        zt647_pin_dialog.clear();
        zt645_pap_dialog.clear();
        zt647_pap_dialog.clear();
    }
    void SetUp() override
    {
        ASSERT_TRUE(peers_->ok) << "emulators not serving";
        engine_suite::SetUp();
    }
    CSite *connect(engine_site_host &host)
    {
        site_ = engine_site_connect(*server_, host, parts_, "adm");
        return site_.get();
    }
    // A settings dialog that keeps every record it was given and answers with edit's record.
    template <class R>
    void record_dialog(panel_settings_dialog_t<R> &slot, std::vector<R> *seen, const R &edit,
                       bool *write)
    {
        slot.set([seen, edit, write](QWidget *, panel_settings_form_t<R> &f) {
            seen->push_back(f.record);
            f.record = edit;
            return *write;
        });
    }

};

template <class R> std::string prec_bytes(const R &r)
{
    return std::string(reinterpret_cast<const char *>(&r), sizeof r);
}

} // namespace

// The logging settings of every model and the ZT674's control thresholds, the ZT645's display
// and default pressure, the ZT647's battery and power-failure signalling: read, written, and
// read again with the written values.
TEST_F(PanelRecordersEngine, SettingsRoundTrip)
{
    ASSERT_TRUE(connect(host_)->IsConnected());
    auto *zt643 = working<CDeviceZT643>(1);
    auto *zt643v3 = working<CDeviceZT643v3>(2);
    auto *zt674 = working<CDeviceZT674>(3);
    auto *zt645 = working<CDeviceZT645>(4);
    auto *zt647 = working<CDeviceZT647>(5);
    ASSERT_NE(zt643, nullptr);
    ASSERT_NE(zt643v3, nullptr);
    ASSERT_NE(zt674, nullptr);
    ASSERT_NE(zt645, nullptr);
    ASSERT_NE(zt647, nullptr);

    bool write = true;
    std::vector<zt643_interval_t> i643, i674;
    std::vector<zt645_log_settings_t> l643v3, l645, l647;
    std::vector<zt674_control_t> controls;
    std::vector<zt645_display_t> displays;
    std::vector<zt645_pressure_t> pressures;
    std::vector<zt645_byte_t> batteries;
    std::vector<zt647_power_alarm_t> powers;
    record_dialog(zt643_log_settings_dialog, &i643, zt643_interval_t{15}, &write);
    record_dialog(zt674_log_settings_dialog, &i674, zt643_interval_t{30}, &write);
    const zt645_log_settings_t log{8, 15, 1};
    record_dialog(zt643v3_log_settings_dialog, &l643v3, log, &write);
    record_dialog(zt645_log_settings_dialog, &l645, log, &write);
    record_dialog(zt647_log_settings_dialog, &l647, log, &write);
    const zt674_control_t control{2, {100, 140, 200, 120, 10, 20, 180}, {400, 300, 700, 800}};
    record_dialog(zt674_control_dialog, &controls, control, &write);
    record_dialog(zt645_display_dialog, &displays, zt645_display_t{1, 2, 0, 3}, &write);
    record_dialog(zt645_pressure_dialog, &pressures, zt645_pressure_t{1000}, &write);
    record_dialog(zt647_battery_dialog, &batteries, zt645_byte_t{7}, &write);
    record_dialog(zt647_power_dialog, &powers, zt647_power_alarm_t{1, 45}, &write);

    const struct {
        const char *what;
        CDeviceGeneric *device;
        int command;
    } commands[] = {
        {"ZT643 logging", zt643, 2507},       {"ZT643v3 logging", zt643v3, 7707},
        {"ZT674 logging", zt674, 2407},       {"ZT674 control", zt674, 2408},
        {"ZT645 logging", zt645, 2207},       {"ZT645 display", zt645, 2208},
        {"ZT645 pressure", zt645, 2209},      {"ZT647 logging", zt647, 2307},
        {"ZT647 battery", zt647, 2315},       {"ZT647 power failure", zt647, 2316},
    };
    vqxw::message_box_script boxes;
    for (const auto &c : commands)
        EXPECT_EQ(c.device->ExecuteCommand(c.command, 0, 0), 1)
            << c.what << device_test::boxes(boxes);
    write = false;
    for (const auto &c : commands)
        EXPECT_EQ(c.device->ExecuteCommand(c.command, 0, 0), 0) << c.what;
    EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);

    ASSERT_EQ(i643.size(), 2u);
    EXPECT_EQ(i643[1].minutes, 15);
    ASSERT_EQ(i674.size(), 2u);
    EXPECT_EQ(i674[1].minutes, 30);
    for (const auto *seen : {&l643v3, &l645, &l647}) {
        ASSERT_EQ(seen->size(), 2u);
        EXPECT_EQ(prec_bytes((*seen)[1]), prec_bytes(log));
    }
    ASSERT_EQ(controls.size(), 2u);
    EXPECT_EQ(controls[1].mode, 2);
    EXPECT_EQ(std::vector<int16_t>(controls[1].temperature, controls[1].temperature + 7),
              std::vector<int16_t>(control.temperature, control.temperature + 7));
    EXPECT_EQ(std::vector<uint16_t>(controls[1].humidity, controls[1].humidity + 4),
              std::vector<uint16_t>(control.humidity, control.humidity + 4));
    ASSERT_EQ(displays.size(), 2u);
    EXPECT_EQ(prec_bytes(displays[1]), prec_bytes(zt645_display_t{1, 2, 0, 3}));
    ASSERT_EQ(pressures.size(), 2u);
    EXPECT_EQ(pressures[1].hpa, 1000);
    ASSERT_EQ(batteries.size(), 2u);
    EXPECT_EQ(batteries[1].value, 7);
    ASSERT_EQ(powers.size(), 2u);
    EXPECT_EQ(powers[1].power_alarm_on, 1);
    EXPECT_EQ(powers[1].power_alarm_delay, 45);
}

// The logging memory read directly through the engine: the ZT643's and the ZT645's records
// arrive as a database file written to the client's private folder as "vqx.<n>.fdb" and handed
// to the logged-data window with the direct read's title; an empty memory (the ZT647's) shows
// "Pamieć rejestracji jest pusta" and opens nothing.
TEST_F(PanelRecordersEngine, DirectMemoryRead)
{
    ASSERT_TRUE(connect(host_)->IsConnected());
    auto *zt643 = working<CDeviceZT643>(1);
    auto *zt645 = working<CDeviceZT645>(4);
    auto *zt647 = working<CDeviceZT647>(5);
    ASSERT_NE(zt643, nullptr);
    ASSERT_NE(zt645, nullptr);
    ASSERT_NE(zt647, nullptr);
    std::vector<device_log_open_t> opened;
    std::vector<std::string> images;
    device_log_data_opener.set([&](CDeviceGeneric &, const device_log_open_t &open) {
        opened.push_back(open);
        std::ifstream in(open.image_path.toStdString(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        images.push_back(bytes.str());
        return false; // nothing keeps the file: it goes again
    });
    const QString dir = DeviceLogImageDir();
    for (CDeviceGeneric *device : {static_cast<CDeviceGeneric *>(zt643),
                                   static_cast<CDeviceGeneric *>(zt645)}) {
        SCOPED_TRACE(device->GetModel());
        opened.clear();
        images.clear();
        vqxw::message_box_script boxes;
        EXPECT_EQ(device->ExecuteCommand(DEVICE_CMD_DATABASE, 0, 0), 1)
            << device_test::boxes(boxes);
        EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_TRUE(opened[0].image_path.startsWith(dir + QStringLiteral("/vqx.")))
            << opened[0].image_path.toStdString();
        EXPECT_TRUE(opened[0].image_path.endsWith(QStringLiteral(".fdb")));
        EXPECT_EQ(opened[0].title, device->GetName() +
                                       QStringLiteral(": bezpośredni odczyt z pamięci rejestracji"));
        ASSERT_EQ(images.size(), 1u);
        // The engine's database file of the records, as it sent it.
        EXPECT_GT(images[0].size(), 64u);
        EXPECT_FALSE(std::filesystem::exists(opened[0].image_path.toStdString()));
    }
    opened.clear();
    vqxw::message_box_script boxes({vqxw::IDOK});
    EXPECT_EQ(zt647->ExecuteCommand(DEVICE_CMD_DATABASE, 0, 0), 0);
    ASSERT_EQ(boxes.boxes().size(), 1u) << device_test::boxes(boxes);
    EXPECT_EQ(boxes.boxes()[0].text.toStdString(), "Pamieć rejestracji jest pusta");
    EXPECT_TRUE(opened.empty());
}

// What the engine does not serve: the modem settings (19) of both models and the ZT645's
// printer options (27) end with the server's answer in the site's error box, their dialogs
// never shown; the external-device option written by its own command decides which check
// lets them go on.
TEST_F(PanelRecordersEngine, UnservedFunctionsShowTheServersAnswer)
{
    ASSERT_TRUE(connect(host_)->IsConnected());
    auto *zt645 = working<CDeviceZT645>(4);
    auto *zt647 = working<CDeviceZT647>(5);
    ASSERT_NE(zt645, nullptr);
    ASSERT_NE(zt647, nullptr);
    int blocks = 0;
    for (auto *slot : {&zt645_modem_dialog, &zt647_modem_dialog, &zt645_printer_dialog})
        slot->set([&](QWidget *, panel_block_form_t &) {
            ++blocks;
            return true;
        });
    uint8_t option = 0;
    zt645_output_devices_dialog.set([&](QWidget *, panel_settings_form_t<zt645_byte_t> &f) {
        f.record.value = option;
        return true;
    });
    const struct {
        const char *what;
        CDeviceGeneric *device;
        uint8_t option; // written first on the ZT645
        int command;
    } cases[] = {
        {"ZT645 modem", zt645, 0, 2211},
        {"ZT645 printer", zt645, 1, 2215},
        {"ZT647 modem", zt647, 0, 2311},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        {
            vqxw::message_box_script boxes;
            option = c.option;
            EXPECT_EQ(zt645->ExecuteCommand(2216, 0, 0), 1) << device_test::boxes(boxes);
        }
        vqxw::message_box_script boxes({vqxw::IDOK});
        EXPECT_EQ(c.device->ExecuteCommand(c.command, 0, 0), 0);
        ASSERT_EQ(boxes.boxes().size(), 1u) << device_test::boxes(boxes);
        EXPECT_TRUE(boxes.boxes()[0].text.startsWith(QStringLiteral("Serwer: ")))
            << device_test::boxes(boxes);
    }
    EXPECT_EQ(blocks, 0);
}

// The modem PIN and the PAP texts of both models reach the panel, and neither the client log
// written meanwhile nor the site's own client log holds them.
TEST_F(PanelRecordersEngine, ModemSecretsReachThePanelAndNotTheLog)
{
    device_engine_log log("panelrec-log-");
    ASSERT_TRUE(log.Open());
    device_engine_logged_host logged("panelrec-logged-");
    engine_site_use_window(logged);
    ASSERT_TRUE(connect(logged)->IsConnected());
    auto *zt645 = working<CDeviceZT645>(4);
    auto *zt647 = working<CDeviceZT647>(5);
    ASSERT_NE(zt645, nullptr);
    ASSERT_NE(zt647, nullptr);
    // The modem on for the ZT645 (the ZT647's option byte is 0 already).
    zt645_output_devices_dialog.set([](QWidget *, panel_settings_form_t<zt645_byte_t> &f) {
        f.record.value = 0;
        return true;
    });
    for (auto *slot : {&zt645_pin_dialog, &zt647_pin_dialog})
        slot->set([](QWidget *, panel_settings_form_t<zt645_pin_t> &f) {
            f.record.pin = 8642;
            return true;
        });
    for (auto *slot : {&zt645_pap_dialog, &zt647_pap_dialog})
        slot->set([](QWidget *, panel_settings_form_t<zt645_pap_t> &f) {
            std::strcpy(f.record.user, "serwisant");
            std::strcpy(f.record.password, "Qx7-TajnePAP");
            f.record.flag = 1;
            return true;
        });
    {
        vqxw::message_box_script boxes;
        EXPECT_EQ(zt645->ExecuteCommand(2216, 0, 0), 1) << device_test::boxes(boxes);
        EXPECT_EQ(zt645->ExecuteCommand(2213, 0, 0), 1) << device_test::boxes(boxes);
        EXPECT_EQ(zt645->ExecuteCommand(2214, 0, 0), 1) << device_test::boxes(boxes);
        EXPECT_EQ(zt647->ExecuteCommand(2313, 0, 0), 1) << device_test::boxes(boxes);
        EXPECT_EQ(zt647->ExecuteCommand(2314, 0, 0), 1) << device_test::boxes(boxes);
        EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
    }
    for (auto *emu : {&peers_->zt645, &peers_->zt647})
        emu->with_panel([](ahex_emu::emu_panel &p) {
            EXPECT_EQ(p.pin, 8642u);
            EXPECT_EQ(std::memcmp(p.pap + 16, "Qx7-TajnePAP", 13), 0);
        });

    release();
    engine_site_use_window(host_);
    const std::string text = log.Text();
    EXPECT_EQ(text.find("8642"), std::string::npos) << text;
    EXPECT_EQ(text.find("Qx7-TajnePAP"), std::string::npos) << text;
    size_t files = 0;
    const std::string site_logs = device_engine_files_text(logged.ProgramDir(), &files);
    EXPECT_GT(files, 0u);
    EXPECT_EQ(site_logs.find("8642"), std::string::npos) << site_logs;
    EXPECT_EQ(site_logs.find("Qx7-TajnePAP"), std::string::npos) << site_logs;
}

// The clock, erase and panel initialisation through the engine: the ZT645's clock set to the
// computer's time, its memory and the ZT643's erased, the ZT643 and ZT674 panels initialised;
// the ZT643v3's and the ZT674's empty memories say so.
TEST_F(PanelRecordersEngine, ClockEraseAndInitialisation)
{
    ASSERT_TRUE(connect(host_)->IsConnected());
    auto *zt643 = working<CDeviceZT643>(1);
    auto *zt643v3 = working<CDeviceZT643v3>(2);
    auto *zt674 = working<CDeviceZT674>(3);
    auto *zt645 = working<CDeviceZT645>(4);
    ASSERT_NE(zt643, nullptr);
    ASSERT_NE(zt643v3, nullptr);
    ASSERT_NE(zt674, nullptr);
    ASSERT_NE(zt645, nullptr);
    peers_->zt645.with_panel([](ahex_emu::emu_panel &p) {
        p.clock -= 7200;
        p.cleared = 0;
    });
    {
        vqxw::message_box_script boxes({vqxw::IDYES, vqxw::IDYES, vqxw::IDYES, vqxw::IDYES,
                                        vqxw::IDYES});
        const uint32_t before = static_cast<uint32_t>(time(nullptr)) - 946684800u;
        EXPECT_TRUE(zt645->SetClock());
        EXPECT_TRUE(zt645->EraseMemory());
        EXPECT_TRUE(zt643->EraseMemory());
        EXPECT_TRUE(zt643->InitialisePanel());
        EXPECT_TRUE(zt674->InitialisePanel());
        EXPECT_EQ(boxes.boxes().size(), 5u) << device_test::boxes(boxes);
        uint32_t clock = 0;
        int cleared = 0;
        peers_->zt645.with_panel([&](ahex_emu::emu_panel &p) {
            clock = p.clock;
            cleared = p.cleared;
        });
        EXPECT_GE(clock + 2, before);
        EXPECT_LE(clock, before + 60);
        EXPECT_EQ(cleared, 1);
        int erased = 0;
        peers_->zt643.with_panel([&](letter_emu::emu_zt643 &p) { erased = p.count["GC"]; });
        EXPECT_EQ(erased, 1);
    }
    int opened = 0;
    device_log_data_opener.set([&](CDeviceGeneric &, const device_log_open_t &) {
        ++opened;
        return false;
    });
    for (CDeviceGeneric *device : {static_cast<CDeviceGeneric *>(zt643v3),
                                   static_cast<CDeviceGeneric *>(zt674)}) {
        SCOPED_TRACE(device->GetModel());
        vqxw::message_box_script boxes({vqxw::IDOK});
        EXPECT_EQ(device->ExecuteCommand(DEVICE_CMD_DATABASE, 0, 0), 0);
        ASSERT_EQ(boxes.boxes().size(), 1u) << device_test::boxes(boxes);
        EXPECT_EQ(boxes.boxes()[0].text.toStdString(), "Pamieć rejestracji jest pusta");
    }
    EXPECT_EQ(opened, 0);
}
