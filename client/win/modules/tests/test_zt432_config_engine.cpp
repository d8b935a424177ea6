// The ZT432 configuration sheet against a vqxdnt child whose ZT432 is the modules' emulator
// (tests/peers/zt432_emu, record format 9, a password) in Modbus over UDP: the sheet opened by
// the device's configuration command, edited by script and written (the configuration the
// module took, the scaling read back equal on the next opening); Cancel writing nothing; a
// wrong password writing nothing at all (the configuration refused, no scaling written).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <cstring>
#include <mutex>
#include <string>

#include "device/device_factory.h"
#include "device/zt432_device.h"
#include "modules/zt432_config_sheet.h"
#include "ui/message_box.h"
#include "device_engine_fixture.h"
#include "zt_net_engine_rows.h"
#include "vqx_test.h"
#include "zt432_emu.h"
#include "sheet_page_control.h"

namespace zt432_config_engine_test {

// Takes one emulated module through three openings of its configuration sheet and checks after
// each what reached it. The peer holds the module and its UDP server; the fixture describes that
// server to the engine child and connects the device's command to the real sheet. Because the
// openings share one module, each starts from what the previous one left, and request counts are
// compared with baselines taken just before. Settings are read through a helper that takes the
// emulator's lock.
struct zt432_peer {
    zt432_peer()
    {
        module.format = 9;
        module.password = "zt432pwd";
        // Input 1 a scaled 0-10 V input, input 2 a 0-20 mA input, the others off.
        module.inputs = {9, 0x01, 0x2C, 4, 0x00, 0x10};
        // Inputs 3 to 8 are off and add one zero byte each, after the three bytes apiece of inputs
        // 1 and 2.
        for (int i = 2; i < 8; ++i)
            module.inputs.push_back(0);
        // The result is kept instead of checked, as a constructor cannot use ASSERT; SetUp() turns
        // a false value into a failure.
        ok = server.start_udp() == 0;
    }
    // Must stay ahead of the server, which is built with a reference to it and has to be destroyed
    // first.
    zt432_emu::module module;
    zt432_emu::server server{module};
    bool ok = false;
};

class Zt432ConfigEngine : public device_engine_suite<Zt432ConfigEngine, zt432_peer> {
public:
    static vqxc_test::server_options options()
    {
        vqxc_test::server_options o;
        o.rows = {{"site", "name", "Zaklad"}};
        // The id "1" is the one the test passes to working<>(). The server must already be
        // running, since its details go into the device row.
        zt_net_engine_device(o, "1", "ZT432", "Koncentrator", peers_->server);
        return o;
    }

protected:
    Zt432ConfigEngine() : device_engine_suite("zt432cfg-home-")
    {
        DeviceRegisterZT432();
        zt432_config_dialog.set(&RunZT432ConfigSheet);
    }
    ~Zt432ConfigEngine() override
    {
        // Runs before the factory is unregistered and the hook cleared, so the device is let go
        // while both still exist.
        release();
        DeviceUnregisterZT432();
        zt432_config_dialog.clear();
    }
    void SetUp() override
    {
        ASSERT_TRUE(peers_->ok) << "emulator not serving";
        engine_suite::SetUp();
    }
    static std::string settings()
    {
        std::lock_guard<std::mutex> g(peers_->module.m);
        // The string is built before the guard is destroyed, so the copy is complete while the
        // lock is still held.
        return std::string(peers_->module.settings.begin(), peers_->module.settings.end());
    }
    template <class T = QWidget> static T *on(vqxw::dialog &d, unsigned page_id, unsigned control)
    {
        // A control is looked up by its page's id and its own id, so a test can reach pages other
        // than the active one.
        return sheet_page_control<T>(d, page_id, control);
    }
    static void show(vqxw::dialog &d, int page)
    {
        // The cast is unchecked, so this may be used only in a look step that is handed the sheet
        // itself.
        EXPECT_TRUE(static_cast<vqxw::property_sheet &>(d).SetActivePage(page));
    }
};

} // namespace zt432_config_engine_test

using namespace zt432_config_engine_test;
using run = vqxw::dialog_script::run;

TEST_F(Zt432ConfigEngine, WrittenReadBackCancelledAndRefused)
{
    ASSERT_TRUE(connect()->IsConnected());
    auto *device = working<CDeviceZT432>(1);
    ASSERT_NE(device, nullptr);
    // The pages and the scaling's decimals depend on the format, so the sheet must not be opened
    // before the device knows it is 9.
    ASSERT_TRUE(vqx_test::wait_until([&] { return device->GetVersion() == 9; }));
    ASSERT_TRUE(device->IsCommandEnabled(ZT432_CMD_CONFIG, 0));

    // Written: the name, the Modbus address and input 1's coefficients.
    const int writes = peers_->module.count(0x68);
    const int register_writes = peers_->module.count(0x10);
    QString name_shown;
    {
        run user;
        user.fill(CDialogZT432ConfigPassword::IDC_PASSWORD, QStringLiteral("zt432pwd"))
            .look([&](vqxw::dialog &d) {
                show(d, CDialogZT432Config::PAGE_GENERIC);
                // Read before it is overwritten, to prove that the sheet had loaded the module's
                // own name.
                name_shown = on<QLineEdit>(d, 529, 1782)->text();
                on<QLineEdit>(d, 529, 1782)->setText(QStringLiteral("HALA-B"));
                // The emulator logs nothing (period 0): the page asks for a period.
                on<QLineEdit>(d, 529, 1364)->setText(QStringLiteral("60"));
                show(d, CDialogZT432Config::PAGE_PORTS);
                on<QLineEdit>(d, 339, 1830)->setText(QStringLiteral("17"));
                show(d, CDialogZT432Config::PAGE_SCALING);
                // A comma is accepted as the decimal point. With B at -25 there is room for one
                // decimal, so 6.25 becomes 62.5 tenths and is stored as 63.
                on<QLineEdit>(d, 579, 2482)->setText(QStringLiteral("6,25"));
                on<QLineEdit>(d, 579, 2484)->setText(QStringLiteral("-25"));
            })
            .press(vqxw::IDOK);
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        EXPECT_EQ(device->ExecuteCommand(ZT432_CMD_CONFIG, 0, 0), 1) << device_test::boxes(boxes);
        EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
    }
    EXPECT_EQ(name_shown.toStdString(), "EMULATED-ZT432");
    EXPECT_EQ(peers_->module.count(0x68), writes + 1);
    // Only an increase is required, so the test does not depend on how many register writes the
    // scaling takes.
    EXPECT_GT(peers_->module.count(0x10), register_writes);
    // Kept until the end of the test, where the settings must still equal it after the refused
    // password.
    const std::string written = settings();
    EXPECT_NE(written.find("HALA-B"), std::string::npos);

    // Read back: the coefficients as stored (tenths: 6.3 and -25.0); then Cancel.
    QString a_shown, b_shown;
    const int writes_before_cancel = peers_->module.count(0x68);
    const int registers_before_cancel = peers_->module.count(0x10);
    {
        run user;
        user.look([&](vqxw::dialog &d) {
                on<QLineEdit>(d, 336, 1780)->setText(QStringLiteral("zt432pwd"));
                show(d, CDialogZT432Config::PAGE_SCALING);
                a_shown = on<QLineEdit>(d, 579, 2482)->text();
                b_shown = on<QLineEdit>(d, 579, 2484)->text();
                // Gives Cancel an edit to discard; without one, unchanged counts would prove
                // little.
                on<QLineEdit>(d, 579, 2482)->setText(QStringLiteral("1"));
            })
            .press(vqxw::IDCANCEL);
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        EXPECT_EQ(device->ExecuteCommand(ZT432_CMD_CONFIG, 0, 0), 0);
        EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
    }
    // The separator is taken from the text itself, so the check holds whichever one the sheet
    // uses. A text too short to have one gives a null character and fails the comparison below.
    const QChar sep = a_shown.size() > 1 ? a_shown[1] : QChar();
    EXPECT_EQ(a_shown, QStringLiteral("6") + sep + QStringLiteral("3"));
    EXPECT_EQ(b_shown, QStringLiteral("-25") + sep + QStringLiteral("0"));
    EXPECT_EQ(peers_->module.count(0x68), writes_before_cancel);
    EXPECT_EQ(peers_->module.count(0x10), registers_before_cancel);

    // A wrong password: refused (1317), the module keeps its configuration, no scaling sent.
    {
        run user;
        user.fill(CDialogZT432ConfigPassword::IDC_PASSWORD, QStringLiteral("falsch"))
            .look([&](vqxw::dialog &d) {
                show(d, CDialogZT432Config::PAGE_GENERIC);
                on<QLineEdit>(d, 529, 1782)->setText(QStringLiteral("HALA-C"));
                on<QLineEdit>(d, 529, 1364)->setText(QStringLiteral("60"));
                show(d, CDialogZT432Config::PAGE_SCALING);
                // A changed coefficient makes a scaling write due, so its absence shows that the
                // refusal stopped it.
                on<QLineEdit>(d, 579, 2482)->setText(QStringLiteral("2"));
            })
            .press(vqxw::IDOK);
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        EXPECT_EQ(device->ExecuteCommand(ZT432_CMD_CONFIG, 0, 0), 0);
        // Fatal, because the next line reads the first box.
        ASSERT_EQ(boxes.boxes().size(), 1u) << device_test::boxes(boxes);
        EXPECT_EQ(boxes.boxes()[0].text.toStdString(), "Podane hasło jest nieprawidłowe !");
    }
    // The refused request still reached the module and is counted; the settings compared below
    // show that it changed nothing.
    EXPECT_EQ(peers_->module.count(0x68), writes_before_cancel + 1);
    EXPECT_EQ(peers_->module.count(0x10), registers_before_cancel);
    EXPECT_EQ(settings(), written);
}
