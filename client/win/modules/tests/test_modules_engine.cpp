// The dialogs of the modules folder against a real engine child on loopback: the communication
// settings sheet written and read back on a device the engine serves without hardware; the SMS
// sheet and the PUK dialog on the engine's GSM modem class talking to the scripted AT responder
// (tests/peers/at_modem) over a pty, their request bytes reaching the modem and neither code nor
// text reaching the client's log; the ZT140 board's list edited in its settings dialog and read
// back.
#include <gtest/gtest.h>

#include <QTreeWidget>
#include <QWidget>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "device/device_factory.h"
#include "device/device_string_ids.h"
#include "device/gsm_device.h"
#include "device/single_view_devices.h"
#include "modules/comm_settings_sheet.h"
#include "modules/display_dialogs.h"
#include "modules/gsm_dialogs.h"
#include "ui/message_box.h"
#include "peers.h"
#include "pty_pair.h"
#include "board_engine_fixture.h"
#include "device_engine_fixture.h"
#include "gsm_engine_fixture.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace {

using vqxw::IDCANCEL;
using vqxw::IDOK;

// An engine child with a ZT652 the engine serves from its demonstration source.
class ModulesCommEngine : public device_engine_suite<ModulesCommEngine> {
public:
    static vqxc_test::server_options options()
    {
        vqxc_test::server_options o;
        o.rows = {{"device/1", "type", "ZT652"}, {"device/1", "name", "Czujnik 9"},
                  {"device/1", "id", "7"},       {"device/1", "path", "demo:k482"}};
        return o;
    }

protected:
    ModulesCommEngine() : device_engine_suite("modules-comm-home-") {}
    ~ModulesCommEngine() override
    {
        release();
        device_comm_settings_dialog.clear();
    }
};

vqxs_device_comm_settings_t me_read_comm(CDeviceGeneric &device)
{
    vqxs_device_comm_settings_t comm{};
    const vqxs_device_comm_ask_t ask{1};
    EXPECT_EQ(device.Request<vqxs_device_comm_read_function>(false, vqxw::IDS_DEVICE_REQ_READ_SETTINGS,
                                                             ask, comm),
              1);
    return comm;
}

} // namespace

// The sheet on the engine: the choices written (function 101) and read back (100); Cancel
// writes nothing.
TEST_F(ModulesCommEngine, SheetWrittenAndReadBack)
{
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    CDeviceGeneric *device = FindDevice(*site, 7, false);
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(vqx_test::wait_until([&] { return device->GetState().code == DEVICE_STATE_OK; }));
    device_comm_settings_dialog.set(&RunDeviceCommSettingsSheet);

    vqxw::message_box_script boxes;
    {
        vqxw::dialog_script::run user;
        user.check(1128, true).check(1132, true).check(1134, true).press(IDOK);
        vqxw::dialog_script script{user};
        EXPECT_TRUE(device->EditCommSettings()) << device_test::boxes(boxes);
        ASSERT_EQ(script.dialogs().size(), 1u);
    }
    vqxs_device_comm_settings_t comm = me_read_comm(*device);
    EXPECT_EQ(comm.auto_log_read, 1);
    EXPECT_EQ(comm.auto_log_archive, -1);
    EXPECT_EQ(comm.auto_sync_clock, 1);
    {
        bool shown = false;
        vqxw::dialog_script::run user;
        user.look([&](vqxw::dialog &d) {
                shown = d.findChild<QWidget *>(QStringLiteral("id1128"))->property("checked").toBool() &&
                        d.findChild<QWidget *>(QStringLiteral("id1132"))->property("checked").toBool() &&
                        d.findChild<QWidget *>(QStringLiteral("id1134"))->property("checked").toBool();
            })
            .check(1127, true).check(1133, true).press(IDCANCEL);
        vqxw::dialog_script script{user};
        EXPECT_FALSE(device->EditCommSettings());
        EXPECT_TRUE(shown);
    }
    comm = me_read_comm(*device);
    EXPECT_EQ(comm.auto_log_read, 1);
    EXPECT_EQ(comm.auto_sync_clock, 1);
    EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
}

namespace {

// The GSM engine suite with the modules' SMS sheet and PUK dialog in the device's slots.
template <class Suite> class me_gsm_engine : public gsm_engine_suite<Suite> {
protected:
    me_gsm_engine() : gsm_engine_suite<Suite>("modules-gsm-home-") {}
    void SetUp() override
    {
        gsm_engine_suite<Suite>::SetUp();
        if (this->HasFatalFailure())
            return;
        gsm_send_sms_sheet.set(&RunGsmSendSmsSheet);
        gsm_puk_dialog.set(&RunGsmPukDialog);
    }
};

class ModulesGsmEngine : public me_gsm_engine<ModulesGsmEngine> {
public:
    static const char *sim_state() { return nullptr; }
};

class ModulesGsmPukEngine : public me_gsm_engine<ModulesGsmPukEngine> {
public:
    static const char *sim_state() { return "SIM PUK"; }
};

} // namespace

// The SMS sheet on the engine: the recipient and the text typed in the sheet, "Inne" centre,
// the validity range "5 .. 63 tygodni" (255) and the class 1 coding reach the modem; the text
// never reaches the client's log.
TEST_F(ModulesGsmEngine, SheetSendsTheSmsToTheModem)
{
    device_engine_log log("modules-gsm-log-");
    ASSERT_TRUE(log.Open());
    CDeviceGSM *gsm = connect_modem(GSM_CMD_SEND_SMS);
    ASSERT_NE(gsm, nullptr);
    vqxw::dialog_script::run user;
    user.fill(1931, QStringLiteral("+48500100200")).fill(1932, QStringLiteral("Tajne 4711 Hala"))
        .look([](vqxw::dialog &d) { dynamic_cast<vqxw::property_sheet &>(d).SetActivePage(1); })
        .check(1934, true).fill(1005, QStringLiteral("+48601000311"))
        .look([](vqxw::dialog &d) { dynamic_cast<vqxw::property_sheet &>(d).SetActivePage(2); })
        .check(1947, true)
        .look([](vqxw::dialog &d) { dynamic_cast<vqxw::property_sheet &>(d).SetActivePage(3); })
        .check(1939, true)
        .press(IDOK);
    vqxw::dialog_script script{user};
    vqxw::message_box_script boxes;
    EXPECT_EQ(gsm->ExecuteCommand(GSM_CMD_SEND_SMS, 0, 0), 1) << device_test::boxes(boxes);
    EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
    const std::string texts = gsm_modem_script(*modem_, "texts", "end\n");
    EXPECT_NE(texts.find("Tajne 4711 Hala"), std::string::npos) << texts;
    // The SMS-SUBMIT PDU: the centre chosen on the "SMSC" page, the recipient, PID 0, the class 1
    // coding (241) and the validity at the top of the weeks' range (255).
    const std::string pdu = gsm_modem_script(*modem_, "pdu");
    EXPECT_EQ(pdu.rfind("pdu 07918406010013F1", 0), 0u) << pdu;
    EXPECT_NE(pdu.find("0B918405100002F000F1FF"), std::string::npos) << pdu;
    release();
    const std::string text = log.Text();
    EXPECT_EQ(text.find("Tajne 4711"), std::string::npos) << text;
}

// The PUK dialog on the engine: the codes typed reach the modem ("AT+CPIN") and never the
// client's log.
TEST_F(ModulesGsmPukEngine, DialogSendsThePukAndLogsNeither)
{
    device_engine_log log("modules-puk-log-");
    ASSERT_TRUE(log.Open());
    CDeviceGSM *gsm = connect_modem(GSM_CMD_UNLOCK_PUK);
    ASSERT_NE(gsm, nullptr);
    vqxw::dialog_script::run user;
    user.fill(1957, QStringLiteral("87654321")).fill(1958, QStringLiteral("2468")).press(IDOK);
    vqxw::dialog_script script{user};
    {
        vqxw::message_box_script boxes({IDOK, IDOK});
        gsm->ExecuteCommand(GSM_CMD_UNLOCK_PUK, 0, 0);
        for (const auto &b : boxes.boxes())
            EXPECT_EQ(b.text.indexOf(QStringLiteral("87654321")), -1);
    }
    ASSERT_EQ(script.dialogs().size(), 1u);
    EXPECT_EQ(script.dialogs()[0].result, IDOK);
    const std::string commands = gsm_modem_script(*modem_, "commands", "end\n");
    EXPECT_NE(commands.find("AT+CPIN=\"87654321\",\"2468\""), std::string::npos) << commands;
    release();
    const std::string text = log.Text();
    EXPECT_EQ(text.find("87654321"), std::string::npos) << text;
    EXPECT_EQ(text.find("2468"), std::string::npos) << text;
}

namespace {

// The ZT140 board on the engine, its list of two variables.
class ModulesBoardEngine : public board_engine_suite<ModulesBoardEngine> {
public:
    static std::vector<const char *> vars() { return {"Hala/T", "Hala/RH"}; }

protected:
    ModulesBoardEngine() : board_engine_suite("modules-board-home-") {}
};

} // namespace

// The ZT140's settings dialog on the engine: the list shown, a row deleted, written (1001) and
// read back; Cancel writes nothing.
TEST_F(ModulesBoardEngine, ListEditedWrittenAndReadBack)
{
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    auto *board = dynamic_cast<CDeviceZT140 *>(FindDevice(*site, 1, false));
    ASSERT_NE(board, nullptr);
    ASSERT_TRUE(vqx_test::wait_until([&] { return board->GetState().code == DEVICE_STATE_OK; }));
    zt140_settings_dialog.set(&RunZt140SettingsDialog);
    int rows = -1;
    {
        vqxw::dialog_script::run user;
        user.look([&](vqxw::dialog &d) {
                auto *list = d.findChild<QTreeWidget *>(QStringLiteral("id2399"));
                rows = list->topLevelItemCount();
                list->topLevelItem(0)->setSelected(true);
            })
            .press(1704)
            .press(IDOK);
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes({vqxw::IDYES});
        EXPECT_EQ(board->ExecuteCommand(ZT140_CMD_SETTINGS, 0, 0), 1) << device_test::boxes(boxes);
    }
    EXPECT_EQ(rows, 2);
    display_board_form_t again;
    ASSERT_TRUE(board->ReadSettings(&again));
    EXPECT_EQ(again.items, std::vector<QString>{QStringLiteral("Hala/RH")});
    {
        vqxw::dialog_script::run user;
        user.look([](vqxw::dialog &d) { d.findChild<QTreeWidget *>(QStringLiteral("id2399"))->topLevelItem(0)->setSelected(true); })
            .press(1704).press(IDCANCEL);
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes({vqxw::IDYES});
        EXPECT_EQ(board->ExecuteCommand(ZT140_CMD_SETTINGS, 0, 0), 0);
    }
    ASSERT_TRUE(board->ReadSettings(&again));
    EXPECT_EQ(again.items, std::vector<QString>{QStringLiteral("Hala/RH")});
}
