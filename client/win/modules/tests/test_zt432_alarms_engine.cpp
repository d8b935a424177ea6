// The ZT432 alarms dialog and the ZT434 configuration dialog against a vqxdnt child whose
// devices are the modules' emulator (tests/peers/zt432_emu) in Modbus over UDP: each dialog
// opened by its device command and edited by a dialog_script, the table (16/17) and the
// configuration (4) written through the engine and read back; Cancel writes nothing.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "device/device_factory.h"
#include "device/zt432_device.h"
#include "modules/zt432_alarms_dialog.h"
#include "modules/zt434_config_dialog.h"
#include "ui/message_box.h"
#include "device_engine_fixture.h"
#include "zt_net_engine_rows.h"
#include "device_test_support.h"
#include "site_engine_fixture.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"
#include "zt432_emu.h"

namespace modules_alarms_engine_test {

// Runs two emulated modules beside the test and follows each dialog from the device command down
// to the module's own memory. The peers are configured and started first; options() then gives the
// engine child a device row for each server, and the fixture installs the factory and the dialog
// hooks that the device commands go through. A test connects, waits for its device, puts a
// dialog_script in place and executes the command. It then judges the result by the emulator's
// state and request counts, reached through the shared peers_.
struct alarms_engine_peers {
    alarms_engine_peers()
    {
        zt432.format = 6;
        // Two inputs take three bytes apiece, and the loop below adds a single zero for each of
        // the remaining six, which makes twelve bytes.
        zt432.inputs = {1, 0x01, 0x2C, 4, 0x00, 0x10};
        for (int i = 2; i < 8; ++i)
            zt432.inputs.push_back(0);
        zt434.model = 434;
        zt434.format = 2;
        zt434_server.set_product("ZT-434");
        // start_udp() returns 0 on success. If the first server fails, the second is not started;
        // either failure leaves ok false, which SetUp() reports.
        ok = zt432_server.start_udp() == 0 && zt434_server.start_udp() == 0;
    }
    // Declared before the servers that take references to them. Members are built in this order
    // and destroyed in reverse, so each module outlives its server.
    zt432_emu::module zt432, zt434;
    zt432_emu::server zt432_server{zt432}, zt434_server{zt434};
    bool ok = false;
};

class ModulesAlarmsEngine : public device_engine_suite<ModulesAlarmsEngine, alarms_engine_peers> {
public:
    // Reads peers_, so the peers must be built and their servers started before this runs. The ids
    // "1" and "2" are the ones the tests pass to working<>().
    static vqxc_test::server_options options()
    {
        vqxc_test::server_options o;
        o.rows = {{"site", "name", "Zaklad"}};
        zt_net_engine_device(o, "1", "ZT432", "Koncentrator", peers_->zt432_server);
        zt_net_engine_device(o, "2", "ZT434", "Przetwornik", peers_->zt434_server);
        return o;
    }

protected:
    ModulesAlarmsEngine() : device_engine_suite("modalarms-home-")
    {
        // One registration has to serve both tests, which ask for a CDeviceZT432 and a
        // CDeviceZT434. The hooks set after it live outside this object, so the destructor must
        // clear them.
        DeviceRegisterZT432();
        zt432_alarms_dialog.set(&RunZT432AlarmsDialog);
        zt434_config_dialog.set(&RunZT434ConfigDialog);
    }
    ~ModulesAlarmsEngine() override
    {
        // Goes first, while the factory and the dialog hooks are still in place for whatever is
        // being released.
        release();
        DeviceUnregisterZT432();
        zt432_alarms_dialog.clear();
        zt434_config_dialog.clear();
    }
    void SetUp() override
    {
        // A fatal failure here returns before the engine set-up, and GoogleTest then skips the
        // test body.
        ASSERT_TRUE(peers_->ok) << "emulators not serving";
        engine_suite::SetUp();
    }
};

} // namespace modules_alarms_engine_test

using namespace modules_alarms_engine_test;

// Alarm 5 ticked on input 1 (an analog input: one decimal), its thresholds typed, written by
// OK; the dialog opened again shows what the module now holds; Cancel then writes nothing.
TEST_F(ModulesAlarmsEngine, ZT432AlarmsWrittenAndReadBack)
{
    using D = CDialogZT432Alarms;
    ASSERT_TRUE(connect()->IsConnected());
    auto *device = working<CDeviceZT432>(1);
    ASSERT_NE(device, nullptr);
    // 6 is the format given to the emulator, so this waits until the device has learnt its version
    // from the module.
    ASSERT_TRUE(vqx_test::wait_until([&] { return device->GetVersion() == 6; }));
    const int cmd = ZT432_CMD_ALARMS;
    {
        // The block ends this script and box recorder before the second opening puts its own
        // script in place.
        vqxw::message_box_script boxes;
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .check(D::IDC_CHECK[4], true)
                                       .look([](vqxw::dialog &d) {
                                           // The control tables count from 0, so element 4 is
                                           // alarm 5 and combo index 0 is input 1. The row is
                                           // ticked beforehand because the edits of an unticked
                                           // row are disabled.
                                           d.Control<QComboBox>(D::IDC_INPUT[4])->setCurrentIndex(0);
                                           d.Control<QComboBox>(D::IDC_MEASUREMENT[4])->setCurrentIndex(0);
                                           d.Control<QComboBox>(D::IDC_OUTPUT[4])->setCurrentIndex(6);
                                       })
                                       .fill(D::IDC_LOW[4], QStringLiteral("-1.5"))
                                       .fill(D::IDC_HIGH[4], QStringLiteral("25"))
                                       .fill(D::IDC_MIN_TIME[4], QStringLiteral("30"))
                                       .press(vqxw::IDOK)};
        // The dialog runs to its end inside this call, answered by the script. The result is 1
        // after OK and 0 after Cancel.
        EXPECT_EQ(device->ExecuteCommand(cmd, 0, 0), 1) << device_test::boxes(boxes);
        EXPECT_EQ(script.dialogs().size(), 1u);
        EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
    }
    std::map<uint16_t, uint16_t> table_after_write;
    {
        // The emulator's registers are guarded by its mutex, so they are copied under the lock and
        // compared later without it.
        std::lock_guard<std::mutex> g(peers_->zt432.m);
        table_after_write = peers_->zt432.registers;
    }
    // 0x10 is Modbus's Write Multiple Registers. The count is taken after OK, as the baseline for
    // Cancel.
    const int writes = peers_->zt432.count(0x10);
    vqxw::dialog_script again{vqxw::dialog_script::run()
                                  .look([](vqxw::dialog &d) {
                                      EXPECT_TRUE(d.Control<QAbstractButton>(D::IDC_CHECK[4])->isChecked());
                                      EXPECT_EQ(d.Control<QComboBox>(D::IDC_INPUT[4])->currentIndex(), 0);
                                      EXPECT_EQ(d.Control<QLineEdit>(D::IDC_LOW[4])->text().toStdString(), "-1.5");
                                      // Typed as 25 and read back as 25.0: the text is rebuilt
                                      // from the stored value with the input's one decimal, not
                                      // kept as typed.
                                      EXPECT_EQ(d.Control<QLineEdit>(D::IDC_HIGH[4])->text().toStdString(), "25.0");
                                      EXPECT_EQ(d.Control<QLineEdit>(D::IDC_MIN_TIME[4])->text().toStdString(), "30");
                                      EXPECT_EQ(d.Control<QComboBox>(D::IDC_OUTPUT[4])->currentIndex(), 6);
                                  })
                                  .fill(D::IDC_LOW[4], QStringLiteral("-9"))
                                  .press(vqxw::IDCANCEL)};
    EXPECT_EQ(device->ExecuteCommand(cmd, 0, 0), 0);
    std::map<uint16_t, uint16_t> table_after_cancel;
    {
        std::lock_guard<std::mutex> g(peers_->zt432.m);
        table_after_cancel = peers_->zt432.registers;
    }
    // Equal registers alone would also pass if Cancel rewrote the same values, so the request
    // count is compared too. The -9 typed above gives Cancel a real change to discard.
    EXPECT_EQ(table_after_cancel, table_after_write);
    EXPECT_EQ(peers_->zt432.count(0x10), writes);
}

// The ZT434 dialog from its command: the name and the MODBUS port typed, written (function 4)
// and held by the module; Cancel sends no configuration.
TEST_F(ModulesAlarmsEngine, ZT434ConfigurationWrittenAndCancelled)
{
    using D = CDialogZT434Config;
    ASSERT_TRUE(connect()->IsConnected());
    auto *device = working<CDeviceZT434>(2);
    ASSERT_NE(device, nullptr);
    // Counts are compared with this baseline rather than with fixed numbers, so requests made
    // earlier do not matter.
    const int before = peers_->zt434.count(0x65);
    vqxw::message_box_script boxes;
    {
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .fill(D::IDC_PASSWORD, QStringLiteral("zt434pwd"))
                                       .fill(D::IDC_NAME, QStringLiteral("PRZETWORNIK-3"))
                                       .fill(D::IDC_MODBUS, QStringLiteral("17"))
                                       .look([](vqxw::dialog &d) {
                                           d.Control<QComboBox>(D::IDC_PORT1)->setCurrentIndex(1);
                                       })
                                       .press(vqxw::IDOK)};
        EXPECT_EQ(device->ExecuteCommand(ZT434_CMD_CONFIG, 0, 0), 1) << device_test::boxes(boxes);
        EXPECT_EQ(script.dialogs().size(), 1u);
        // Stops the test if the dialog did not end with OK, and prints what the script could not
        // find, what was refused and what went unanswered.
        ASSERT_EQ(script.dialogs()[0].result, vqxw::IDOK) << device_test::boxes(boxes) << script.dialogs()[0].missing.join(",").toStdString() << " refused " << script.dialogs()[0].refused << " unanswered " << script.dialogs()[0].unanswered << script.dialogs()[0].dialog.toStdString();
    }
    EXPECT_EQ(peers_->zt434.count(0x65), before + 1);
    std::string settings;
    {
        std::lock_guard<std::mutex> g(peers_->zt434.m);
        // Copied by iterators, so zero bytes within the settings do not cut the string short, and
        // the search below needs no field offset.
        settings.assign(peers_->zt434.settings.begin(), peers_->zt434.settings.end());
    }
    EXPECT_NE(settings.find("PRZETWORNIK-3"), std::string::npos);
    {
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .fill(D::IDC_NAME, QStringLiteral("INNA"))
                                       .press(vqxw::IDCANCEL)};
        EXPECT_EQ(device->ExecuteCommand(ZT434_CMD_CONFIG, 0, 0), 0);
    }
    // Still one request more than at the start: OK sent exactly one and Cancel added none.
    EXPECT_EQ(peers_->zt434.count(0x65), before + 1);
}
