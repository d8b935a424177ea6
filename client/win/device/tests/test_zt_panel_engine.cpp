// The ZT420 logger and the ZT428 converter against a vqxdnt child whose devices are the
// modules' emulators on pty pairs (the ZT420 in Modbus RTU, the ZT428 in its 0x7E frames): the
// settings read, written and read again through the engine, and the functions the engine does
// not serve ending with the server's answer in the site's error box.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "device/device_factory.h"
#include "device/device_generic.h"
#include "device/zt420_device.h"
#include "device/zt428_device.h"
#include "pty_pair.h"
#include "site/site.h"
#include "site/site_menu.h"
#include "ui/message_box.h"
#include "site_engine_fixture.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"
#include "zt432_emu.h"
#include "zt7e_emu.h"

namespace {

class zt_engine_host : public engine_site_ids {
public:
    std::vector<std::unique_ptr<CSiteMenuDevice>> MakeDevices(CSite &site) override
    {
        return DeviceFactoryMakeDevices(site);
    }
};

std::string zt_engine_boxes(const vqxw::message_box_script &script)
{
    std::string out;
    for (const auto &b : script.boxes())
        out += b.text.toStdString() + "|";
    return out;
}

// The emulators live for the suite; the engine child is started once they serve.
struct zt_engine_peers {
    zt_engine_peers()
    {
        zt420.model = 420;
        auto &in = zt420.input_registers;
        in[0] = 0x0420, in[1] = 0x0104, in[2] = 4242;
        zt420.registers[2000] = 10;
        zt420_ok = zt420_pair.ok() &&
                   zt420_server.start_rtu(zt420_pair.first(), 19200, 'E') == 0;
        zt428_ok = zt428_pair.ok() && zt428_server.start_tty(zt428_pair.first());
    }
    ~zt_engine_peers() { zt428_server.stop(); }
    vqx_test::pty_pair zt420_pair, zt428_pair;
    zt432_emu::module zt420;
    zt432_emu::server zt420_server{zt420};
    zt7e_emu::zt428_module zt428;
    zt7e_emu::server zt428_server{zt428};
    bool zt420_ok = false, zt428_ok = false;
};

class ZtPanelEngine : public vqxc_test::engine_suite<ZtPanelEngine> {
public:
    static void SetUpTestSuite()
    {
        peers_ = new zt_engine_peers;
        server_ = new vqxc_test::server_child(options());
    }
    static void TearDownTestSuite()
    {
        delete server_;
        server_ = nullptr;
        delete peers_;
        peers_ = nullptr;
    }
    static vqxc_test::server_options options()
    {
        vqxc_test::server_options o;
        o.rows = {{"site", "name", "Zaklad"},
                  {"device/1", "type", "ZT420"},
                  {"device/1", "name", "Rejestrator"},
                  {"device/1", "id", "1"},
                  {"device/1", "path", "serial:" + peers_->zt420_pair.second()},
                  {"device/2", "type", "ZT428"},
                  {"device/2", "name", "Deszczomierz"},
                  {"device/2", "id", "2"},
                  {"device/2", "path", "serial:" + peers_->zt428_pair.second()},
                  {"device/2", "auto_sync_clock", "0"}};
        return o;
    }

protected:
    ZtPanelEngine() : host_("ztpanel-home-")
    {
        engine_site_use_window(host_);
        DeviceRegisterZT420();
        DeviceRegisterZT428();
    }
    ~ZtPanelEngine() override
    {
        engine_site_release(site_, parts_);
        DeviceUnregisterZT420();
        DeviceUnregisterZT428();
        zt420_log_settings_dialog.clear();
        zt420_input_types_dialog.clear();
        zt428_settings_dialog.clear();
        zt428_serial_dialog.clear();
        zt428_address_dialog.clear();
    }
    void SetUp() override
    {
        ASSERT_TRUE(peers_->zt420_ok && peers_->zt428_ok) << "emulators not serving";
        engine_suite::SetUp();
    }
    CSite *connect()
    {
        site_ = engine_site_connect(*server_, host_, parts_, "adm");
        return site_.get();
    }
    template <class T> T *working(int number)
    {
        auto *device = dynamic_cast<T *>(FindDevice(*site_, number, false));
        if (device == nullptr ||
            !vqx_test::wait_until([&] { return device->GetState().code == DEVICE_STATE_OK; }))
            return nullptr;
        return device;
    }

    static inline zt_engine_peers *peers_ = nullptr;
    engine_site_host host_;
    zt_engine_host ids_;
    CSiteMenuParts parts_{ids_};
    std::unique_ptr<CSite> site_;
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
        EXPECT_TRUE(device->EditSettings()) << zt_engine_boxes(boxes);
        EXPECT_TRUE(device->EditSerialNumber()) << zt_engine_boxes(boxes);
        EXPECT_TRUE(device->ChangeAddress()) << zt_engine_boxes(boxes);
        write = false;
        EXPECT_FALSE(device->EditSettings());
        EXPECT_FALSE(device->EditSerialNumber());
        EXPECT_FALSE(device->ChangeAddress());
        EXPECT_TRUE(boxes.boxes().empty()) << zt_engine_boxes(boxes);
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
    EXPECT_TRUE(device->EditLogSettings()) << zt_engine_boxes(boxes);
    EXPECT_TRUE(device->EditInputTypes()) << zt_engine_boxes(boxes);
    write = false;
    EXPECT_FALSE(device->EditLogSettings());
    EXPECT_FALSE(device->EditInputTypes());
    EXPECT_TRUE(boxes.boxes().empty()) << zt_engine_boxes(boxes);
    ASSERT_EQ(intervals.size(), 2u);
    EXPECT_EQ(intervals[1], 7);
    ASSERT_EQ(kinds.size(), 2u);
    EXPECT_EQ(kinds[1], 6);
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
        ASSERT_EQ(boxes.boxes().size(), 1u) << zt_engine_boxes(boxes);
        EXPECT_TRUE(boxes.boxes()[0].text.startsWith(QStringLiteral("Serwer: ")))
            << zt_engine_boxes(boxes);
    }
    {
        vqxw::message_box_script boxes({vqxw::IDOK});
        EXPECT_EQ(zt428->ExecuteCommand(DEVICE_CMD_DATABASE, 0, 0), 0);
        ASSERT_EQ(boxes.boxes().size(), 1u) << zt_engine_boxes(boxes);
        EXPECT_EQ(boxes.boxes()[0].text.toStdString(), "Pamieć rejestracji jest pusta");
    }
    EXPECT_EQ(opened, 0);
    device_log_data_opener.clear();
}
