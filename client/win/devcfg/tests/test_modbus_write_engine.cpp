// The value-write dialog in use: a MODBUS universal device of an engine child reads a holding
// register of a libmodbus slave of the test; the device's write of an entry opens the dialog
// (through the slot the folder's registration sets) with the register's current value, and
// the value given there reaches the slave.
#include <gtest/gtest.h>

#include <QLineEdit>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "device/device_factory.h"
#include "device/modbus_universal_device.h"
#include "devcfg/devcfg_string_ids.h"
#include "devcfg/modbus_dialog_windows.h"
#include "mbu_entries.h"
#include "modbus_slave.h"
#include "site/site.h"
#include "site/site_menu.h"
#include "site_engine_fixture.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "vqx_test.h"

namespace {

// The site menu's host that makes the devices of the registered factories.
class mbwe_ids : public engine_site_ids {
public:
    std::vector<std::unique_ptr<CSiteMenuDevice>> MakeDevices(CSite &site) override
    {
        return DeviceFactoryMakeDevices(site);
    }
};

// Device 1 reads holding registers 10 ("Zadana", writable, range 0-500) and 11 ("Pomiar",
// read only) of the slave.
class ModbusWriteEngine : public engine_site_suite<ModbusWriteEngine, mbwe_ids> {
public:
    static vqxc_test::server_options options()
    {
        slave_ = new vqx_test::modbus_slave(1);
        slave_->set_holding(10, 100);
        slave_->set_holding(11, 42);
        EXPECT_EQ(slave_->start_tcp(), 0) << slave_->error();
        vqxc_test::server_options o;
        o.rows = {{"version", "revision", "8"},
                  {"site", "name", "Zaklad"},
                  {"device/1", "type", "MODBUS_UNIVERSAL"},
                  {"device/1", "name", "Sterownik"},
                  {"device/1", "id", "1"},
                  {"device/1", "path", "inet:tcp/127.0.0.1/" + std::to_string(slave_->port())},
                  {"device/1", "modbus_address", "1"},
                  {"device/1", "modbus_record_count", "2"},
                  {"device/1", "modbus_name0", "Zadana"},
                  {"device/1", "modbus_description0", "Temperatura zadana"},
                  {"device/1", "modbus_reg0", "10"},
                  {"device/1", "modbus_read_code0", "1"},
                  {"device/1", "modbus_type0", "3"},
                  {"device/1", "modbus_read_only0", "0"},
                  {"device/1", "range0", "1"},
                  {"device/1", "range_from0", "0"},
                  {"device/1", "range_to0", "500"},
                  {"device/1", "modbus_name1", "Pomiar"},
                  {"device/1", "modbus_reg1", "11"},
                  {"device/1", "modbus_read_code1", "1"},
                  {"device/1", "modbus_type1", "3"},
                  {"device/1", "modbus_read_only1", "1"}};
        return o;
    }
    static void TearDownTestSuite()
    {
        vqxc_test::engine_suite<ModbusWriteEngine>::TearDownTestSuite();
        delete slave_;
        slave_ = nullptr;
    }

protected:
    ModbusWriteEngine() : engine_site_suite("mbwe-home-") {}

    // The device once it works and its record holds the value of "Zadana".
    CDeviceModbusUniversal *working()
    {
        site_ = engine_site_connect(*server_, host_, parts_, "adm");
        auto *d = dynamic_cast<CDeviceModbusUniversal *>(FindDevice(*site_, 1, false));
        if (d == nullptr)
            return nullptr;
        const bool ready = vqx_test::wait_until([&] {
            if (d->GetState().code != DEVICE_STATE_OK)
                return false;
            d->Lock();
            vqxc::device *lib = d->LibraryDevice();
            const bool has = lib != nullptr && lib->record() != nullptr &&
                             lib->record_size() >= sizeof(vqxc_mbu_data_t) &&
                             !MbuWriteValueText(*mbu_test_entry(*d, "Zadana"),
                                                static_cast<const vqxc_mbu_data_t *>(lib->record()))
                                  .isEmpty();
            d->Unlock();
            return has;
        });
        return ready ? d : nullptr;
    }

    static inline vqx_test::modbus_slave *slave_ = nullptr;
};

} // namespace

TEST_F(ModbusWriteEngine, TheDialogsValueReachesTheSlave)
{
    using W = CModbusUniversalSaveDlg;
    ASSERT_TRUE(modbus_universal_write_dialog.available()); // set by the folder's registration
    CDeviceModbusUniversal *d = working();
    ASSERT_NE(d, nullptr);
    const mbu_entry_t *target = mbu_test_entry(*d, "Zadana");
    const mbu_entry_t *measured = mbu_test_entry(*d, "Pomiar");
    ASSERT_TRUE(target != nullptr && measured != nullptr);

    // Out of range first (the dialog stays), then a value it takes.
    vqxw::dialog_script::run run;
    run.look([](vqxw::dialog &dlg) {
           EXPECT_EQ(dlg.Control<QLineEdit>(W::IDC_NAME)->text(), QStringLiteral("Zadana"));
           EXPECT_EQ(dlg.Control<QLineEdit>(W::IDC_DESCRIPTION)->text(), QStringLiteral("Temperatura zadana"));
           EXPECT_EQ(dlg.Control<QLineEdit>(W::IDC_VALUE)->text(), QStringLiteral("100"));
       })
        .fill(W::IDC_VALUE, QStringLiteral("600"))
        .press(vqxw::IDOK)
        .fill(W::IDC_VALUE, QStringLiteral(" 250 "))
        .press(vqxw::IDOK);
    vqxw::dialog_script script{run};
    vqxw::message_box_script boxes;
    EXPECT_TRUE(d->WriteEntryValue(nullptr, *target));
    EXPECT_EQ(slave_->holding(10), 250);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(vqxw::IDS_MODBUS_VALUE_RANGE));
    ASSERT_EQ(script.dialogs().size(), 1u);
    EXPECT_EQ(script.dialogs()[0].template_id, W::IDD);
    EXPECT_EQ(script.dialogs()[0].refused, 1);

    // Cancel writes nothing; a read-only register opens no dialog.
    vqxw::dialog_script cancelled{vqxw::dialog_script::run().fill(W::IDC_VALUE, QStringLiteral("7")).press(vqxw::IDCANCEL)};
    EXPECT_FALSE(d->WriteEntryValue(nullptr, *target));
    EXPECT_FALSE(d->WriteEntryValue(nullptr, *measured));
    EXPECT_EQ(cancelled.dialogs().size(), 1u);
    EXPECT_EQ(slave_->holding(10), 250);
    EXPECT_EQ(slave_->holding(11), 42);
}
