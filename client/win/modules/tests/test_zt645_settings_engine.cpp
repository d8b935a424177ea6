// The ZT645 and ZT647 logging, threshold and modem-alarm dialogs against a vqxdnt child whose
// recorders are the ASCII-hex panel emulator on pty pairs: each dialog opened by its device
// command and edited by a script, written, and shown again with what was written; Cancel
// writes nothing. The modem settings (functions 19 / 20), which the engine does not serve,
// run on the scripted request seam: the block read, shown, edited and written back.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>

#include <cstring>
#include <string>
#include <vector>

#include "ahex_emu.h"
#include "device/device_factory.h"
#include "device/zt645_device.h"
#include "modules/zt645_settings_dialogs.h"
#include "pty_pair.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "device_engine_fixture.h"
#include "panel_engine_rows.h"
#include "device_test_support.h"
#include "site_engine_fixture.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace {

struct zset_peers {
    zset_peers()
    {
        const uint32_t panel_now = static_cast<uint32_t>(time(nullptr)) - 946684800u;
        for (auto *emu : {&zt645, &zt647})
            emu->with_panel([&](ahex_emu::emu_panel &p) {
                p.model = emu == &zt647 ? "0647" : "0645";
                p.clock = panel_now;
                p.pages.assign(4, std::vector<uint8_t>(256, 0xFF));
                // The ZT647's option byte 0 (the modem on) from its mode block.
                if (emu == &zt647)
                    p.block0211[13] = 2;
            });
        ok = zt645_pair.ok() && zt645.start_tty(zt645_pair.first()) && zt647_pair.ok() &&
             zt647.start_tty(zt647_pair.first());
    }
    ~zset_peers()
    {
        zt645.stop();
        zt647.stop();
    }
    vqx_test::pty_pair zt645_pair, zt647_pair;
    ahex_emu::emu_server zt645, zt647;
    bool ok = false;
};

class Zt645SettingsEngine : public device_engine_suite<Zt645SettingsEngine, zset_peers> {
public:
    static vqxc_test::server_options options()
    {
        return panel_engine_options({
            {"4", "ZT645", "Panel 645", peers_->zt645_pair},
            {"5", "ZT647", "Panel 647", peers_->zt647_pair},
        });
    }

protected:
    Zt645SettingsEngine() : device_engine_suite("zt645set-home-") { DeviceRegisterZT645(); }
    void SetUp() override
    {
        ASSERT_TRUE(peers_->ok) << "emulators not serving";
        engine_suite::SetUp();
    }
    // Runs the command with the script's runs; the command's result.
    int run(CDeviceGeneric *device, int command, std::initializer_list<vqxw::dialog_script::run> runs,
            const char *what)
    {
        vqxw::dialog_script script(runs);
        vqxw::message_box_script boxes;
        const int result = device->ExecuteCommand(command, 0, 0);
        EXPECT_TRUE(boxes.boxes().empty()) << what << device_test::boxes(boxes);
        EXPECT_EQ(script.dialogs().size(), 1u) << what;
        for (const auto &shown : script.dialogs())
            EXPECT_TRUE(shown.missing.isEmpty()) << what;
        return result;
    }
};

QString z645e_text_of(vqxw::dialog &d, unsigned id) { return d.Control<QLineEdit>(id)->text(); }
bool z645e_ticked(vqxw::dialog &d, unsigned id) { return d.Control<QAbstractButton>(id)->isChecked(); }

} // namespace

// Logging settings, exceedance signalling and the modem's alarm thresholds written through the
// engine and shown again as written; a cancelled edit leaves them so.
TEST_F(Zt645SettingsEngine, DialogsWriteAndReadBack)
{
    ASSERT_TRUE(connect()->IsConnected());
    auto *zt645 = working<CDeviceZT645>(4);
    auto *zt647 = working<CDeviceZT647>(5);
    ASSERT_NE(zt645, nullptr);
    ASSERT_NE(zt647, nullptr);
    using L = CDialogZT645LogDataSettings;
    using M = CDialogZT645ModemAlarm;

    for (int pass = 0; pass < 2; ++pass) {
        const bool write = pass == 0;
        SCOPED_TRACE(write ? "written" : "cancelled");
        // Logging: 1 day 2 hours 30 minutes, overwrite, pressure excluded.
        vqxw::dialog_script::run log;
        if (write)
            log.check(L::IDC_LOG, true)
                .fill(L::IDC_DAYS, QStringLiteral("1"))
                .fill(L::IDC_HOURS, QStringLiteral("2"))
                .fill(L::IDC_MINUTES, QStringLiteral("30"))
                .check(L::IDC_OVERWRITE, true)
                .check(L::IDC_PRESSURE, false)
                .press(vqxw::IDOK);
        else
            log.fill(L::IDC_MINUTES, QStringLiteral("45")).check(L::IDC_OVERWRITE, false).press(vqxw::IDCANCEL);
        EXPECT_EQ(run(zt645, 2207, {log}, "logging"), write ? 1 : 0);
        // Signalling: a high T1 of 25.5 typed with a comma, enabled, 600 with Enter for the
        // high T2, a postponement of 120.
        vqxw::dialog_script::run alarm;
        if (write)
            alarm.fill(1091, QStringLiteral("25,5"))
                .check(1090, true)
                .fill(1093, QStringLiteral("600"))
                .fill(CDialogZT645Alarm::IDC_DELAY, QStringLiteral("120"))
                .press(vqxw::IDOK);
        else
            alarm.fill(1091, QStringLiteral("1")).press(vqxw::IDCANCEL);
        EXPECT_EQ(run(zt645, 2218, {alarm}, "signalling"), write ? 1 : 0);
        // The ZT647's modem thresholds: a low RH of 20, its hysteresis 1,5, 2 h 35 min.
        vqxw::dialog_script::run modem;
        if (write)
            modem.fill(1085, QStringLiteral("20"))
                .check(1084, true)
                .fill(1103, QStringLiteral("1,5"))
                .fill(M::IDC_HOURS, QStringLiteral("2"))
                .fill(M::IDC_MINUTES, QStringLiteral("35"))
                .press(vqxw::IDOK);
        else
            modem.fill(1085, QStringLiteral("30")).press(vqxw::IDCANCEL);
        EXPECT_EQ(run(zt647, 2312, {modem}, "modem thresholds"), write ? 1 : 0);
    }

    // Shown again: what was written, not what was cancelled.
    auto looked = [](std::function<void(vqxw::dialog &)> fn) {
        return vqxw::dialog_script::run().look(std::move(fn)).press(vqxw::IDCANCEL);
    };
    run(zt645, 2207, {looked([](vqxw::dialog &d) {
            EXPECT_TRUE(z645e_ticked(d, L::IDC_LOG));
            EXPECT_EQ(z645e_text_of(d, L::IDC_DAYS).toStdString(), "1");
            EXPECT_EQ(z645e_text_of(d, L::IDC_HOURS).toStdString(), "2");
            EXPECT_EQ(z645e_text_of(d, L::IDC_MINUTES).toStdString(), "30");
            EXPECT_TRUE(z645e_ticked(d, L::IDC_OVERWRITE));
            EXPECT_FALSE(z645e_ticked(d, L::IDC_PRESSURE));
            EXPECT_TRUE(z645e_ticked(d, L::IDC_T1));
        })},
        "logging again");
    run(zt645, 2218, {looked([](vqxw::dialog &d) {
            EXPECT_EQ(z645e_text_of(d, 1091).toStdString(), "25.5");
            EXPECT_TRUE(z645e_ticked(d, 1090));
            EXPECT_EQ(z645e_text_of(d, 1093).toStdString(), "550.0");
            EXPECT_EQ(z645e_text_of(d, CDialogZT645Alarm::IDC_DELAY).toStdString(), "90");
        })},
        "signalling again");
    run(zt647, 2312, {looked([](vqxw::dialog &d) {
            EXPECT_EQ(z645e_text_of(d, 1085).toStdString(), "20.0");
            EXPECT_TRUE(z645e_ticked(d, 1084));
            EXPECT_EQ(z645e_text_of(d, 1103).toStdString(), "1.5");
            EXPECT_EQ(z645e_text_of(d, M::IDC_HOURS).toStdString(), "2");
            EXPECT_EQ(z645e_text_of(d, M::IDC_MINUTES).toStdString(), "30");
        })},
        "modem thresholds again");
}

// The modem settings on the scripted seam (the engine does not serve 19 / 20): the ZT645's and
// the ZT647's blocks read after the modem check, edited in the dialog and written whole, the
// bytes without a control (the reserved flag) as read; Cancel writes nothing.
TEST(Zt645ModemSeam, ReadEditWriteTheBlock)
{
    device_test::offline_site<> s({{4, "ZT645"}, {5, "ZT647"}});
    DeviceRegisterZT645();
    zt645_data_t data{};
    data.version = 208;
    device_test::record(s.library[4], data, 0);
    device_test::record(s.library[5], data, 0);
    device_test::scripted<CDeviceZT645> zt645(s.library[4], &s.site);
    device_test::scripted<CDeviceZT647> zt647(s.library[5], &s.site);
    for (bool z7 : {false, true}) {
        SCOPED_TRACE(z7 ? "ZT647" : "ZT645");
        zt645_modem_fields_t f;
        f.reserved_flag = 3;
        f.sms[0] = QStringLiteral("48601");
        f.server_ip = 0x0A000002;
        f.server_port = 4000;
        f.backup_ip = 0x0A000003;
        f.backup_port = 4001;
        f.max_attempts = 5;
        f.station_name = QStringLiteral("Hala");
        QByteArray block;
        Zt645ModemStore(f, z7, &block);
        CDeviceGeneric &device = z7 ? static_cast<CDeviceGeneric &>(zt647) : zt645;
        auto &sent = z7 ? zt647.sent : zt645.sent;
        auto &replies = z7 ? zt647.replies : zt645.replies;
        replies[z7 ? ZT647_FN_OPTION_READ : ZT645_FN_OPTION_READ] =
            device_test::reply(zt645_byte_t{0});
        replies[ZT645_FN_MODEM_READ] = device_test::raw(block.toStdString());
        for (bool ok : {false, true}) {
            sent.clear();
            vqxw::dialog_script script{
                vqxw::dialog_script::run()
                    .look([&](vqxw::dialog &d) {
                        EXPECT_EQ(z645e_text_of(d, CDialogZT645ModemInfo::IDC_STATION).toStdString(),
                                  "Hala");
                        EXPECT_EQ(z645e_text_of(d, CDialogZT645ModemInfo::IDC_IP).toStdString(),
                                  "10.0.0.2");
                    })
                    .fill(CDialogZT645ModemInfo::IDC_STATION, QStringLiteral("Magazyn"))
                    .fill(1068, QStringLiteral("+48602"))
                    .press(ok ? vqxw::IDOK : vqxw::IDCANCEL)};
            vqxw::message_box_script boxes;
            EXPECT_EQ(device.ExecuteCommand((z7 ? 2311 : 2211), 0, 0), ok ? 1 : 0);
            EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
            std::vector<int> functions;
            for (const auto &c : sent)
                functions.push_back(c.function);
            std::vector<int> expected = {z7 ? 35 : 31, 19};
            if (ok)
                expected.push_back(20);
            EXPECT_EQ(functions, expected);
            if (!ok)
                continue;
            zt645_modem_fields_t back;
            ASSERT_TRUE(Zt645ModemRead(QByteArray::fromStdString(sent.back().request), z7, &back));
            EXPECT_EQ(back.station_name.toStdString(), "Magazyn");
            EXPECT_EQ(back.sms[1].toStdString(), "+48602");
            EXPECT_EQ(back.sms[0].toStdString(), "48601");
            EXPECT_EQ(back.reserved_flag, 3);
            EXPECT_EQ(back.server_port, 4000);
            if (z7) {
                EXPECT_EQ(back.backup_ip, 0x0A000003u);
                EXPECT_EQ(back.max_attempts, 5);
            }
        }
    }
}
