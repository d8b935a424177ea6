// The ZT424 module and the ZT522 logger against one vqxdnt child: the module emulator
// (tests/peers/ztdm9_emu) answers on a UDP loopback port, the ZT522 emulator (tests/peers/zt522)
// on one end of a socat pty pair, both in this process. Each device appears with its class; the
// module reports its firmware and its setup goes to the module and back; the ZT522's data view
// fills from the engine's record and a settings write reaches the emulated logger.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <QMdiArea>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/byteorder.h"
#include "controls/value_cell.h"
#include "device/device_document.h"
#include "device/view_device_data.h"
#include "loggers/view_zt522_data.h"
#include "loggers/zt522_device.h"
#include "loggers/zt522_dialogs.h"
#include "loggers/ztdm9_device.h"
#include "site/site.h"
#include "site/site_documents.h"
#include "ui/doc_template.h"
#include "ui/message.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "device/tests/device_engine_fixture.h"
#include "logger_engine_fixture.h"
#include "pty_pair.h"
#include "site_engine_fixture.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"
#include "zt522_emu.h"
#pragma push_macro("slots")
#undef slots
#include "ztdm9_emu.h"
#pragma pop_macro("slots")

namespace {

// The two emulators, started before the engine child is configured with their paths.
struct modulese_peers {
    modulese_peers()
    {
        module.serial = 4242;
        udp = std::make_unique<ztdm9_emu::udp_server>(module);
        if (pty.ok()) {
            logger = std::make_unique<zt522_test::zt522_emu>(vqx_test::pty_pair::target(pty.second()));
            std::lock_guard<std::mutex> guard(logger->lock());
            auto &in = logger->internal;
            vqx::put_le16(in.data() + 904, 215); // temperature 1: 21.5 °C
            in[1155] = 0x13;                      // temperatures 1 and 2, input 1 logged
            in[1152] = 5;                         // logging interval
            in[1153] = 10;                        // measurement period
            vqx::put_le16(in.data() + 4096, 12345); // serial number
            std::memcpy(logger->external.data() + 34, "Komora\xFF\xFF", 8);
        }
    }
    ztdm9_emu::module module{"ZT-424"};
    std::unique_ptr<ztdm9_emu::udp_server> udp;
    vqx_test::pty_pair pty;
    std::unique_ptr<zt522_test::zt522_emu> logger;
};

class ModulesEngine : public logger_engine_suite<ModulesEngine, modulese_peers> {
public:
    static vqxc_test::server_options options()
    {
        return logger_engine_options(
            {{"ZT424", "Modul",
              "inet:127.0.0.1/" + std::to_string(peers_->udp ? peers_->udp->port() : 0),
              {{"auto_log_read", "0"}}},
             {"ZT522", "Drukarka",
              "serial:" + (peers_->pty.ok() ? vqx_test::pty_pair::target(peers_->pty.first())
                                            : std::string("/nonexistent"))}});
    }

protected:
    ModulesEngine() : logger_engine_suite("modules-home-", 900, 700, {"CViewZT522Data"})
    {
        LoggersRegisterZT522Views(docs_, [this] { return &area_; });
    }
};

} // namespace

TEST_F(ModulesEngine, ModuleAppearsWithItsClassAndItsSetupGoesBothWays)
{
    ASSERT_TRUE(peers_->udp && peers_->udp->ok());
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    auto *module = working<CDeviceZT424>(5, [](CDeviceZT424 &d) {
        vqxs_ztdm9_data_t r;
        return d.CopyRecord(&r) && ztdm9_rec_u32(&r, ZTDM9_R_SERIAL) == 4242;
    });
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->GetComponentVersions().size(), 1u);
    EXPECT_TRUE(module->IsCommandEnabled(5704, 0) == ztdm9_setup_dialog.available());

    // The setup read from the module, a byte changed in the dialog, written and read back.
    uint8_t first = 0;
    ztdm9_setup_dialog.set([&](CDeviceZTDM9 &, ztdm9_setup_form_t &form) {
        first = form.setup.bytes[0];
        form.setup.bytes[0] = static_cast<uint8_t>(first ^ 0x01);
        return true;
    });
    EXPECT_EQ(module->ExecuteCommand(5704, 0, 0), 1);
    ztdm9_setup_dialog.set([&](CDeviceZTDM9 &, ztdm9_setup_form_t &form) {
        EXPECT_EQ(form.setup.bytes[0], static_cast<uint8_t>(first ^ 0x01));
        return false; // Cancel: nothing written
    });
    EXPECT_EQ(module->ExecuteCommand(5704, 0, 0), 0);
    ztdm9_setup_dialog.clear();
}

TEST_F(ModulesEngine, Zt522ViewFillsAndASettingsWriteReachesTheLogger)
{
    ASSERT_TRUE(peers_->pty.ok()) << peers_->pty.error();
    ASSERT_TRUE(peers_->logger && peers_->logger->ok());
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    auto *logger = working<CDeviceZT522>(6, [](CDeviceZT522 &d) {
        zt522_data_t r;
        return d.CopyRecord(&r) && r.serial == 12345;
    });
    ASSERT_NE(logger, nullptr);

    logger->ExecuteCommand(ZT522_CMD_DATA, 0, 0);
    auto *view = opened<CViewZT522Data>("CViewZT522Data");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Cell(2079)->State().Text(), "12345");
    EXPECT_EQ(view->Label(2131)->text(), QStringLiteral("Komora"));
    EXPECT_FALSE(view->Cell(2083)->State().Disabled());
    EXPECT_TRUE(view->Cell(2089)->State().Disabled()) << "channel 3 is not measured";
    EXPECT_EQ(view->Cell(2112)->State().Text().empty(), logger->GetLoggingState() == ZT522_LOG_EMPTY);

    // The measurement period set to 30 s (the memory erased first when it holds data).
    zt522_settings_dialog.set([](CDeviceZT522 &, zt522_settings_rec_t &s) {
        s.measure_period = 30;
        return true;
    });
    {
        vqxw::message_box_script boxes({vqxw::IDYES, vqxw::IDYES});
        EXPECT_EQ(logger->ExecuteCommand(ZT522_CMD_SETTINGS, 0, 0), 1);
    }
    zt522_settings_dialog.clear();
    // The logger's configuration block holds the period at byte 1.
    std::lock_guard<std::mutex> guard(peers_->logger->lock());
    EXPECT_EQ(peers_->logger->external[1], 30);
}

// The alarm thresholds and the channel descriptions typed in the logger's own dialogs reach the
// emulated logger; the next record shows the descriptions.
TEST_F(ModulesEngine, Zt522DialogsWritesReachTheLogger)
{
    ASSERT_TRUE(peers_->pty.ok()) << peers_->pty.error();
    ASSERT_TRUE(peers_->logger && peers_->logger->ok());
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    auto *logger = working<CDeviceZT522>(6, [](CDeviceZT522 &d) {
        zt522_data_t r;
        return d.CopyRecord(&r) && r.serial == 12345;
    });
    ASSERT_NE(logger, nullptr);
    LoggersSetZT522Dialogs();
    {
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .check(CDialogZT522Alarms::IDC_TEMPERATURE[0], true)
                                       .fill(CDialogZT522Alarms::IDC_LOW[0], QStringLiteral("-12,5"))
                                       .fill(CDialogZT522Alarms::IDC_HIGH[0], QStringLiteral("30,25"))
                                       .check(CDialogZT522Alarms::IDC_INPUT[0], true)
                                       .press(vqxw::IDOK)};
        vqxw::message_box_script boxes({vqxw::IDYES, vqxw::IDYES});
        EXPECT_EQ(logger->ExecuteCommand(ZT522_CMD_ALARMS, 0, 0), 1);
        EXPECT_EQ(script.left(), 0u);
    }
    {
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .fill(2202, QStringLiteral("Parownik"))
                                       .press(vqxw::IDOK)};
        vqxw::message_box_script boxes({vqxw::IDYES, vqxw::IDYES});
        EXPECT_EQ(logger->ExecuteCommand(ZT522_CMD_DESCRIPTIONS, 0, 0), 1);
    }
    // The thresholds in the logger's configuration block (its settings take them into the
    // measuring part at the next logging start): the enables at byte 5, channel 1's low and high
    // at 10 and 12.
    {
        std::lock_guard<std::mutex> guard(peers_->logger->lock());
        const auto &ext = peers_->logger->external;
        EXPECT_EQ(ext[5] & 0x11, 0x11);
        EXPECT_EQ(int16_t(ext[10] | (ext[11] << 8)), -125);
        EXPECT_EQ(int16_t(ext[12] | (ext[13] << 8)), 302);
    }
    // The description comes back in the engine's next record.
    zt522_data_t shown{};
    EXPECT_TRUE(vqx_test::wait_until([&] {
        return logger->CopyRecord(&shown) &&
               std::strncmp(shown.descriptions.temperature[1], "Parownik", 8) == 0;
    })) << std::string(shown.descriptions.temperature[1], 8);
}
