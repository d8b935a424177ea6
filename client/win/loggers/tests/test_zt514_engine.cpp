// The ZT514 class and its list view against a vqxdnt child whose ZT514 device listens on a
// "udps:" loopback port, the loggers 41 and 42 of the logger emulator (tests/peers/zt_logger
// --model 514) reporting to it: the device appears with its class, its list view fills from the
// engine's record (values, alarm colours, sorted rows, the filter), the selected row drives a
// per-logger command that the engine queues and the emulated logger takes at its next contact.
// Under Xvfb the list is grabbed and checked at chosen pixels.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <QLineEdit>
#include <QCheckBox>
#include <QMdiArea>

#include <string>
#include <vector>

#include "channels.h"
#include "controls/child_frame.h"
#include "controls/report_ctrl.h"
#include "controls/value_cell.h"
#include "device/device_document.h"
#include "device/view_device_data.h"
#include "loggers/view_zt514_list.h"
#include "loggers/view_zt514_status.h"
#include "loggers/zt514_config_sheet.h"
#include "loggers/zt514_ussd_dialog.h"
#include "ui/dialog.h"
#include "loggers/zt514_device.h"
#include "site/site.h"
#include "site/site_documents.h"
#include "ui/doc_template.h"
#include "ui/message.h"
#include "device/tests/device_engine_fixture.h"
#include "logger_engine_fixture.h"
#include "peers.h"
#include "picture_support.h"
#include "site_engine_fixture.h"
#include "test_paths.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace {

// The device's port, chosen free before the child binds it.
struct zt514e_peers {
    uint16_t port = vqx_test::free_loopback_port(SOCK_DGRAM);
};

class Zt514ListEngine : public logger_engine_suite<Zt514ListEngine, zt514e_peers> {
public:
    static vqxc_test::server_options options()
    {
        return logger_engine_options(
            {{"ZT514", "Stacje", "udps:127.0.0.1/" + std::to_string(peers_->port)}});
    }

protected:
    Zt514ListEngine() : logger_engine_suite("zt514-home-", 1200, 600, {"CViewZT514Data"})
    {
        LoggersRegisterZT514Views(docs_, [this] { return &area_; });
    }
    // The emulator's loggers 41 and 42 report once: its output.
    static std::string run_loggers()
    {
        return logger_engine_run(
            {vqx_test::peer_program("zt_logger"), "--model", "514", "--udp",
             "127.0.0.1:" + std::to_string(peers_->port), "--logger", "41", "--logger", "42",
             "--pages", "1", "--awake", "1", "--start", "1790000000"});
    }
    // The device once both loggers are listed with valid data.
    CDeviceZT514 *with_loggers()
    {
        CDeviceZT514 *device = working<CDeviceZT514>(5);
        if (device == nullptr)
            return nullptr;
        const auto listed = [&] {
            CDeviceZT514::snapshot_t snap;
            if (!device->Snapshot(&snap) || snap.loggers.size() != 2)
                return false;
            for (const auto &l : snap.loggers)
                if (l.valid == 0 || l.state != 2)
                    return false;
            return true;
        };
        if (!listed()) {
            const std::string output = run_loggers();
            if (!vqx_test::wait_until(listed)) {
                ADD_FAILURE() << "the loggers are not listed: " << output;
                return nullptr;
            }
        }
        return device;
    }
    // The device's list view, opened by its data command.
    CViewZT514Data *open_list(CDeviceZT514 *device)
    {
        device->ExecuteCommand(ZT514_CMD_DATA, 0, 0);
        return opened<CViewZT514Data>("CViewZT514Data");
    }
};

std::vector<std::string> zt514e_names(CReportCtrl &list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.GetItemCount(); ++i)
        out.push_back(list.GetItemText(i, 0));
    return out;
}

} // namespace

TEST_F(Zt514ListEngine, ListFillsAndTheSelectedLoggerTakesACommand)
{
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    EXPECT_NE(dynamic_cast<CDeviceZT514 *>(FindDevice(*site, 5, false)), nullptr);
    CDeviceZT514 *device = with_loggers();
    ASSERT_NE(device, nullptr);

    CViewZT514Data *view = open_list(device);
    ASSERT_NE(view, nullptr);
    CReportCtrl &list = *view->List();
    EXPECT_EQ(zt514e_names(list), (std::vector<std::string>{"Logger 41", "Logger 42"}));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(list.GetItemData(i), 41 + i);
        EXPECT_EQ(list.GetItemText(i, 1), "ZT-514 nr " + std::to_string(41 + i));
        // Channel 1 a temperature, channel 2 the humidity, as the emulator measures them.
        EXPECT_NE(list.GetItemText(i, 2).find("T: 21.5"), std::string::npos)
            << list.GetItemText(i, 2);
        EXPECT_NE(list.GetItemText(i, 2).find("RH: 48.0"), std::string::npos);
        EXPECT_NE(list.GetItemText(i, 4).find("poprz."), std::string::npos)
            << list.GetItemText(i, 4);
        // Channel 1 above its high threshold: a problem, white on red.
        EXPECT_NE(list.GetItemText(i, 5).find("Temperatura - alarm górny."), std::string::npos)
            << list.GetItemText(i, 5);
        const CReportModel::structITEM *item = list.GetItemStruct(i);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->cells[5].bkColor, ZT514_LIST_RED);
        EXPECT_EQ(item->cells[5].textColor, ZT514_LIST_WHITE);
        EXPECT_GE(item->cells[0].image, 9) << "an icon with the problem mark";
    }
    EXPECT_EQ(view->ConnectedDisplay()->State().Text(), "Połączone urządzenia: 2 z 2");

    // The filter keeps the names holding its text in any case; cleared, both rows are back.
    view->FilterEdit()->setText(QStringLiteral("  ger 42 "));
    EXPECT_EQ(zt514e_names(list), std::vector<std::string>{"Logger 42"});
    view->FilterEdit()->setText(QString());
    EXPECT_EQ(zt514e_names(list).size(), 2u);

    // The second row selected: the device's logger; its latched alarm cleared through the engine.
    list.SelectItem(1, false);
    view->OnSelectionChanged();
    EXPECT_EQ(device->GetSelectedLogger(), 42);
    EXPECT_EQ(view->SelectedDisplay()->State().Text(), "Wybrany rejestrator: Logger 42 (nr 42)");
    ASSERT_TRUE(device->IsCommandEnabled(ZT514_CMD_CLEAR_ALARMS, 0));
    EXPECT_EQ(device->ExecuteCommand(ZT514_CMD_CLEAR_ALARMS, 0, 0), 1);
    ASSERT_TRUE(vqx_test::wait_until([&] { return device->IsSettingsWritePending(nullptr, 42); }));
    EXPECT_FALSE(device->IsSettingsWritePending(nullptr, 41));
    vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
    EXPECT_NE(list.GetItemText(1, 5).find("Zapis ustawień"), std::string::npos)
        << list.GetItemText(1, 5);
    // At their next contact logger 42 takes the order (the flag of the latched alarms in its
    // GSM-mode command), 41 none; the record then shows 42 without a latched alarm.
    const std::string output = run_loggers();
    EXPECT_NE(output.find("rx 42 gsm 1 3\n"), std::string::npos) << output;
    EXPECT_NE(output.find("rx 41 gsm 1 1\n"), std::string::npos) << output;
    EXPECT_TRUE(vqx_test::wait_until([&] {
        return !device->IsSettingsWritePending(nullptr, 42) &&
               !device->IsCommandEnabled(ZT514_CMD_CLEAR_ALARMS, 0);
    }));
    device->SetSelectedLogger(41);
    EXPECT_TRUE(device->IsCommandEnabled(ZT514_CMD_CLEAR_ALARMS, 0));
}

class Zt514ListPicture : public Zt514ListEngine {};

// Under Xvfb: the list of the two loggers in alarm, the notes cells white on red, the icons
// drawn, the connected count below.
TEST_F(Zt514ListPicture, LoggersInAlarm)
{
    if (!vqxc_test::picture_in_process())
        GTEST_SKIP() << vqxc_test::picture_skip_reason;
    vqxc_test::picture_fixed_look();
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    CDeviceZT514 *device = with_loggers();
    ASSERT_NE(device, nullptr);
    area_.setGeometry(0, 0, 1200, 400);
    area_.show();
    CViewZT514Data *view = open_list(device);
    ASSERT_NE(view, nullptr);
    view->Frame()->setGeometry(0, 0, 1180, 300);
    vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
    ASSERT_TRUE(vqxc_test::picture_serve([&] { return view->isVisible(); }));
    const QImage shot = vqxc_test::picture_grab_screen("zt514_list_view.png");
    ASSERT_FALSE(shot.isNull());

    CReportCtrl &list = *view->List();
    ASSERT_EQ(list.GetItemCount(), 2);
    const QPoint origin = list.viewport()->mapToGlobal(QPoint(0, 0));
    const auto red = [](QColor c) { return c.red() > 220 && c.green() < 40 && c.blue() < 40; };
    const auto drawn = [](QColor c) { return c.lightness() < 160; };
    for (int row = 0; row < 2; ++row) {
        const QRect notes = list.GetSubItemRect(row, 5, 0).translated(origin);
        EXPECT_GT(vqxc_test::picture_count(shot, notes, red), notes.width() * 2) << row;
        const QRect name = list.GetSubItemRect(row, 0, 0).translated(origin);
        const QRect icon(name.left(), name.top(), 40, name.height());
        EXPECT_GT(vqxc_test::picture_count(shot, icon, drawn), 10) << "the logger icon " << row;
    }
    // The name and type cells have the default background (both loggers in contact).
    const QRect type = list.GetSubItemRect(0, 1, 0).translated(origin);
    EXPECT_EQ(vqxc_test::picture_count(shot, type, red), 0);
}

namespace {

// The same site with the status tree's template too.
class Zt514SettingsEngine : public Zt514ListEngine {
protected:
    Zt514SettingsEngine()
    {
        vqxw::doc_template tpl;
        tpl.resource_id = 225;
        tpl.document_class = QStringLiteral("CDocDevice");
        tpl.view_class = QStringLiteral("CViewZT514Status");
        DeviceViewSetTemplate(*docs_.add(std::move(tpl)),
                              [](CDocDevice &doc) -> CViewDeviceData * { return new CViewZT514Status(doc); },
                              [this] { return &area_; });
    }
};

QString zt514e_value(CViewZT514Status *view, int serial, std::initializer_list<unsigned> path)
{
    CDataReportCtrl *rc = view->Report();
    report_tree_node *node = view->FindGroup(serial);
    for (unsigned id : path) {
        const QString name = vqxw::load_string(id);
        report_tree_node *c = node != nullptr ? node->firstChild : nullptr;
        while (c != nullptr && rc->Name(c) != name && rc->Name(c) != name + QLatin1Char(':'))
            c = c->nextSibling;
        node = c;
    }
    return node != nullptr ? rc->Value(node) : QStringLiteral("<none>");
}

} // namespace

// The settings sheet renames logger 42 and the operator-code dialog sends a balance query: both
// wait in the engine until the emulated logger's next contact, which takes them; the record
// then carries the new name, and the status tree (opened by the device's command) the code
// sent with the network's answer, the logger's secrets as "****".
TEST_F(Zt514SettingsEngine, SettingsAndOperatorCodeReachTheLogger)
{
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    CDeviceZT514 *device = with_loggers();
    ASSERT_NE(device, nullptr);
    device->SetSelectedLogger(42);
    {
        vqxw::dialog_script script{vqxw::dialog_script::run().look([](vqxw::dialog &d) {
            auto &sheet = static_cast<vqxw::property_sheet &>(d);
            vqxw::property_page *page =
                sheet.MakePage(sheet.FindPage(CDialogZT514DevConfigUserData::IDD));
            page->Control<QCheckBox>(CDialogZT514DevConfigUserData::IDC_RENAME)->setChecked(true);
            page->Control<QLineEdit>(CDialogZT514DevConfigUserData::IDC_NAME)
                ->setText(QStringLiteral("Sad 42"));
        }).press(vqxw::IDOK)};
        ASSERT_TRUE(device->IsCommandEnabled(ZT514_CMD_SETTINGS, 0));
        EXPECT_EQ(device->ExecuteCommand(ZT514_CMD_SETTINGS, 0, 0), 1);
        EXPECT_EQ(script.dialogs().size(), 1u);
    }
    ASSERT_TRUE(vqx_test::wait_until([&] { return device->IsSettingsWritePending(nullptr, 42); }));
    {
        vqxw::dialog_script script{
            vqxw::dialog_script::run().fill(CDialogZT514USSD::IDC_CODE, "*100#").press(vqxw::IDOK)};
        ASSERT_TRUE(device->IsCommandEnabled(ZT514_CMD_OPERATOR_CODE, 0));
        EXPECT_EQ(device->ExecuteCommand(ZT514_CMD_OPERATOR_CODE, 0, 0), 1);
    }
    const std::string output = run_loggers();
    EXPECT_NE(output.find("rx 42 write name Sad 42\n"), std::string::npos) << output;
    EXPECT_NE(output.find("rx 42 operator *100#\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("rx 41 write name"), std::string::npos) << output;
    ASSERT_TRUE(vqx_test::wait_until([&] {
        vqxc_zt514_logger_t l;
        return device->CopyLogger(42, &l) && std::string(l.name) == "Sad 42" &&
               !device->IsSettingsWritePending(&l, 42) && l.operator_[164] != 0;
    }));

    EXPECT_EQ(device->ExecuteCommand(ZT514_CMD_STATUS, 0, 0), 0);
    CViewZT514Status *view = opened<CViewZT514Status>("CViewZT514Status");
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->FindGroup(41), nullptr);
    ASSERT_NE(view->FindGroup(42), nullptr);
    EXPECT_EQ(view->Report()->Name(view->FindGroup(42)), "Sad 42 (wybrany)");
    using namespace vqxw;
    EXPECT_EQ(zt514e_value(view, 42, {IDS_ZT514ST_ADVANCED, IDS_ZT514ST_G_CODES, IDS_ZT514ST_CODE_SENT}),
              "*100#");
    EXPECT_NE(zt514e_value(view, 42, {IDS_ZT514ST_ADVANCED, IDS_ZT514ST_G_CODES, IDS_ZT514ST_CODE_ANSWER})
                  .indexOf(QStringLiteral("Saldo 12,50 zl")),
              -1);
    EXPECT_EQ(zt514e_value(view, 41, {IDS_ZT514ST_SETTINGS, IDS_ZT514ST_G_GSM, IDS_ZT514ST_PIN}), "****");
    EXPECT_EQ(zt514e_value(view, 41, {IDS_ZT514ST_SETTINGS, IDS_ZT514ST_G_GSM, IDS_ZT514ST_PASSWORD}),
              "****");
    EXPECT_EQ(zt514e_value(view, 41, {IDS_ZT514ST_SETTINGS, IDS_ZT514ST_G_GSM, IDS_ZT514ST_APN}),
              "internet");
}
