// The alarm outputs against a vqxdnt child: an e-mail output made on the output definitions page
// through its dialog (the SMTP catcher of the test on loopback), copied and the copy deleted with
// the alarm's reference to it; the periodical report's "Testuj" (command 46) then delivers a
// mail to the catcher. Through the alarm sheet: an output switched off and on again, and a new
// group with its members and the smallest free id (a refused one leaves no section), each read
// back from the engine. A variable alarm made through "Dodaj" of the variable page and its
// dialog mails its own recipient once the variable crosses the threshold.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QComboBox>
#include <QPushButton>
#include <QString>

#include <cstring>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "alarmcond/alarm_action_dialogs.h"
#include "alarmcond/alarm_config_texts.h"
#include "alarmcond/alarm_event_var.h"
#include "alarmcond/alarm_out_add_dialog.h"
#include "alarmcond/view_active_alarms.h"
#include "alarmcond/alarm_groups.h"
#include "alarmcond/alarm_outs_page.h"
#include "alarmcond/alarm_sheet.h"
#include "alarmcond/alarmcond_string_ids.h"
#include "client/commands.h"
#include "common/cfg.h"
#include "controls/report_ctrl.h"
#include "site/site.h"
#include "site/site_alarms.h"
#include "site/site_documents.h"
#include "sitedlg/alarm_active_dialogs.h"
#include "site/site_menu.h"
#include "srvcfg/site_config_tree.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/property_sheet.h"
#include "ui/strings.h"
#include "site_engine_fixture.h"
#include "smtp_catcher.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace {

using outsengine_run = vqxw::dialog_script::run;

class AlarmOutsEngine : public engine_site_suite<AlarmOutsEngine> {
public:
    static vqxc_test::server_options options()
    {
        vqxc_test::server_options o;
        o.rows = engine_site_rows_with_t();
        return o;
    }

protected:
    AlarmOutsEngine() : engine_site_suite("alarmouts-home-") {}

    // The site as the only client (the suite's own sessions end), so that the exclusive access
    // before a write asks nothing.
    void Connect()
    {
        for (vqxc_server_t *ch : {&admin_, &reader_})
            vqxc_server_close(ch, nullptr);
        site_ = engine_site_connect(*server_, host_, parts_, "adm");
        ASSERT_TRUE(site_->IsConnected()) << server_->output();
    }
    // The server's configuration now.
    void Read(CSiteConfig &config)
    {
        ASSERT_TRUE(site_->Config().ReadServerConfig(config.Tree(), true, true, nullptr)) << server_->output();
    }
    // Connected as the only client, config the server's configuration without its alarm
    // sections (outputs, groups and alarms), for a test that builds its own.
    void ConnectWithoutAlarms(CSiteConfig &config)
    {
        ASSERT_NO_FATAL_FAILURE(Connect());
        ASSERT_NO_FATAL_FAILURE(Read(config));
        cfg_delete_section(config.Tree(), "alarm");
    }
    // Writes config with restart and waits for the site to be back.
    void Write(const CSiteConfig &config)
    {
        ASSERT_TRUE(site_->Config().WriteServerConfig(config.Tree(), true, true, nullptr)) << server_->output();
        ASSERT_TRUE(vqx_test::wait_until([&] { return site_->IsConnected(); })) << server_->output();
    }
};

// The children of parent by "name": their section paths.
std::map<std::string, std::string> outsengine_by_name(const CSiteConfig &config, const char *parent)
{
    std::map<std::string, std::string> out;
    cfg_iter_t it;
    if (!cfg_children_begin(config.Tree(), parent, &it))
        return out;
    while (const char *child = cfg_iter_next(&it)) {
        const std::string path = std::string(parent) + "/" + child;
        const char *name = cfg_get_value_at(config.Tree(), path.c_str(), "name");
        if (name == nullptr)
            name = cfg_get_value_at(config.Tree(), path.c_str(), "alarm_name");
        out[name != nullptr ? name : ""] = path;
    }
    return out;
}

std::string outsengine_value(const CSiteConfig &config, const std::string &path, const char *key)
{
    const char *v = cfg_get_value_at(config.Tree(), path.c_str(), key);
    return v != nullptr ? v : "<none>";
}

// The "cfg_id" values of an alarm's output entries, in configuration order.
std::vector<std::string> outsengine_alarm_outputs(const CSiteConfig &config, const std::string &alarm)
{
    std::vector<std::string> ids;
    const std::string parent = alarm + "/out_cfg";
    cfg_iter_t it;
    if (!cfg_children_begin(config.Tree(), parent.c_str(), &it))
        return ids;
    while (const char *child = cfg_iter_next(&it))
        ids.push_back(outsengine_value(config, parent + "/" + child, "cfg_id"));
    return ids;
}

int outsengine_row_of(CReportCtrl *list, const std::string &text)
{
    for (int row = 0; row < list->GetRowCount(); ++row)
        if (list->GetItemText(list->GetItemFromRow(row), 0) == text)
            return row;
    return -1;
}

// The output definitions page in a sheet of its own, over config and the site.
struct outsengine_page_sheet {
    outsengine_page_sheet(CSiteConfig &config, CSite *site)
        : sheet(0, QStringLiteral("Serwer"))
    {
        page = new CDialogConfigAlarmOuts;
        page->SetConfig(&config);
        page->SetSite(site);
        sheet.AddPage(page);
    }
    vqxw::property_sheet sheet;
    CDialogConfigAlarmOuts *page;
};

// The number of an output section's name.
unsigned outsengine_number(const std::string &path)
{
    return static_cast<unsigned>(std::stoul(path.substr(path.rfind('/') + 1)));
}

} // namespace

TEST_F(AlarmOutsEngine, EmailOutputMadeCopiedAndDeletedThenTheReportTestMails)
{
    if (!vqx_test::smtp_catcher::available())
        GTEST_SKIP() << "python3 with aiosmtpd is not available";
    vqx_test::smtp_catcher catcher;
    ASSERT_TRUE(catcher.ok());
    CSiteConfig config;
    ASSERT_NO_FATAL_FAILURE(ConnectWithoutAlarms(config));
    // The report that notifies by the outputs made below.
    cfg_node_t *tree = config.Tree();
    cfg_node_t *report = config.AddNumberedSection(cfg_add_node(tree, nullptr, "alarm/action"));
    cfg_set_string(tree, report, "type", "periodical_report");
    cfg_set_string(tree, report, "alarm_name", "Raport");
    const std::string report_path = "alarm/action/" + std::string(cfg_node_name(tree, report));

    // The new output through its dialog (the server offers the SMTP transport), then a copy of
    // it confirmed under another name, and a copy cancelled.
    const QString port = QString::number(catcher.port());
    vqxw::message_box_script boxes;
    std::map<std::string, std::string> outputs;
    int rows_after_cancel = -1;
    {
        outsengine_page_sheet s(config, site_.get());
        vqxw::dialog_script script{
            outsengine_run().look([&](vqxw::dialog &) {
                s.page->Open(0, std::string(), false);
                outputs = outsengine_by_name(config, "alarm/out");
                ASSERT_EQ(outputs.count("Poczta"), 1u);
                ASSERT_TRUE(s.page->SelectNumber(outsengine_number(outputs["Poczta"])));
                s.page->Copy();
                ASSERT_TRUE(s.page->SelectNumber(outsengine_number(outputs["Poczta"])));
                s.page->Copy();
                outputs = outsengine_by_name(config, "alarm/out");
                rows_after_cancel = static_cast<int>(outputs.size());
            }).press(vqxw::IDOK),
            outsengine_run()
                .check(2001, true)
                .fill(2007, QStringLiteral("127.0.0.1"))
                .fill(2012, port)
                .fill(CDialogConfigAlarmOut::IDC_NAME, QStringLiteral("Poczta"))
                .fill(2006, QStringLiteral("vqx@localhost"))
                .fill(2004, QStringLiteral("ops@localhost"))
                .fill(2005, QStringLiteral("Raport testowy"))
                .press(vqxw::IDOK),
            outsengine_run().fill(CDialogConfigAlarmOut::IDC_NAME, QStringLiteral("Poczta 2")).press(vqxw::IDOK),
            outsengine_run().press(vqxw::IDCANCEL),
        };
        s.sheet.DoModal();
        ASSERT_EQ(script.dialogs().size(), 4u);
        for (const auto &d : script.dialogs())
            EXPECT_TRUE(d.missing.isEmpty()) << d.missing.join(',').toStdString();
    }
    ASSERT_EQ(rows_after_cancel, 2) << "a cancelled copy leaves nothing";
    ASSERT_EQ(outputs.count("Poczta 2"), 1u);
    EXPECT_EQ(outsengine_value(config, outputs["Poczta"], "id"), "1");
    EXPECT_EQ(outsengine_value(config, outputs["Poczta 2"], "id"), "2");
    EXPECT_EQ(outsengine_value(config, outputs["Poczta 2"], "smtp_port"), port.toStdString());
    for (const char *id : {"1", "2"})
        cfg_set_string(tree, config.AddNumberedSection(cfg_add_node(tree, report, "out_cfg")), "cfg_id", id);

    // Deleting the copy asks the question of a used output; Yes takes the report's entry too.
    {
        outsengine_page_sheet s(config, site_.get());
        boxes.push(vqxw::IDYES);
        vqxw::dialog_script script{outsengine_run().look([&](vqxw::dialog &) {
            ASSERT_TRUE(s.page->SelectNumber(outsengine_number(outputs["Poczta 2"])));
            s.page->Delete();
        }).press(vqxw::IDOK)};
        s.sheet.DoModal();
    }
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, vqxw::format_string(vqxw::IDS_ALARMOUT_DELETE_USED, QStringLiteral("Poczta 2")));
    EXPECT_EQ(outsengine_alarm_outputs(config, report_path), (std::vector<std::string>{"1"}));
    Write(config);

    // The engine holds the output, without the deleted copy.
    CSiteConfig read;
    Read(read);
    const auto read_outputs = outsengine_by_name(read, "alarm/out");
    ASSERT_EQ(read_outputs.size(), 1u);
    ASSERT_EQ(read_outputs.count("Poczta"), 1u);
    const std::string mail_out = read_outputs.at("Poczta");
    const std::map<std::string, std::string> keys = {
        {"type", "email"},          {"mode", "smtp"},        {"smtp_host", "127.0.0.1"},
        {"smtp_port", port.toStdString()}, {"from_email", "vqx@localhost"},
        {"default_recipient", "ops@localhost"}, {"default_subject", "Raport testowy"}, {"id", "1"}};
    for (const auto &[key, value] : keys)
        EXPECT_EQ(outsengine_value(read, mail_out, key.c_str()), value) << key;
    const auto read_alarms = outsengine_by_name(read, "alarm/action");
    ASSERT_EQ(read_alarms.count("Raport"), 1u);
    EXPECT_EQ(outsengine_alarm_outputs(read, read_alarms.at("Raport")), (std::vector<std::string>{"1"}));

    // The report's "Testuj" on the alarm sheet: command 46, and the mail reaches the catcher.
    size_t boxes_before = boxes.boxes().size();
    vqxw::dialog_script sheet_script{outsengine_run().look([&](vqxw::dialog &d) {
        auto &sheet = static_cast<CDialogConfigAlarms &>(d);
        EXPECT_EQ(sheet.GetActiveIndex(), 2); // the report page, asked for
        CDialogConfigAlarmsKind *page = sheet.KindPage("periodical_report");
        CReportCtrl *list = page->List();
        const int row = outsengine_row_of(list, "Raport");
        ASSERT_GE(row, 0);
        list->SelectItems(row, row, true, false, false, true);
        page->OnTest();
    }).press(vqxw::IDCANCEL)};
    EXPECT_TRUE(site_->Config().ConfigureAlarms(CDialogConfigAlarms::PAGE_PERIODICAL_REPORT));
    for (size_t i = boxes_before; i < boxes.boxes().size(); ++i)
        ADD_FAILURE() << boxes.boxes()[i].text.toStdString();
    ASSERT_TRUE(catcher.wait_messages(1)) << server_->output();
    const std::string mail = catcher.messages().front();
    EXPECT_NE(vqx_test::smtp_header(mail, "To").find("ops@localhost"), std::string::npos) << mail;
    EXPECT_NE(vqx_test::smtp_header(mail, "From").find("vqx@localhost"), std::string::npos) << mail;
}

TEST_F(AlarmOutsEngine, OutputSwitchedOffAndOnAndAGroupThroughTheSheet)
{
    CSiteConfig config;
    ASSERT_NO_FATAL_FAILURE(ConnectWithoutAlarms(config));
    const char *rows =
        "/alarm/out/50\ntype email\nname Mail\nid 1\nmode sendmail\n"
        "/alarm/group/60\nid 2\nname Stara\n"
        "/alarm/action/70\ntype var\nalarm_name Temp\nvar_name T\nvar_cond >\nvar_value 25\nvar_hysteresis 0\n"
        "/alarm/action/70/out_cfg/1\ncfg_id 1\n"
        "/alarm/action/71\ntype var\nalarm_name Zimno\nvar_name T\nvar_cond <\nvar_value 5\nvar_hysteresis 0\n"
        "/alarm/action/71/out_cfg/1\ncfg_id 1\n"
        "/alarm/action/71/group/1\ngroup_id 2\n";
    CSiteConfig alarms;
    ASSERT_EQ(cfg_parse_text(alarms.Tree(), rows), 0);
    ASSERT_EQ(cfg_copy_subtree(alarms.Tree(), config.Tree(), "alarm", "alarm"), 0);
    Write(config);

    // The first run: the output off; a group refused (a semicolon), then cancelled; the group
    // "Hala" of every listed alarm.
    vqxw::message_box_script boxes;
    const auto sheet_run = [&](const std::function<void(CDialogConfigAlarms &)> &look,
                               std::vector<outsengine_run> inner) {
        vqxw::dialog_script script{outsengine_run()
                                       .look([&](vqxw::dialog &d) { look(static_cast<CDialogConfigAlarms &>(d)); })
                                       .press(vqxw::IDOK)};
        for (auto &r : inner)
            script.push(r);
        EXPECT_TRUE(site_->Config().ConfigureAlarms(0));
        ASSERT_TRUE(vqx_test::wait_until([&] { return site_->IsConnected(); })) << server_->output();
    };
    sheet_run(
        [](CDialogConfigAlarms &s) {
            CReportCtrl *list = s.OptionsPage()->List();
            const int row = outsengine_row_of(list, "Mail");
            ASSERT_GE(row, 0);
            s.OptionsPage()->ToggleOutput(row);
            s.GroupsPage()->OnAdd();
            s.GroupsPage()->OnAdd();
        },
        {outsengine_run()
             .fill(CDialogConfigAlarmGroupAdd::IDC_NAME, QStringLiteral("A;B"))
             .press(vqxw::IDOK)
             .press(vqxw::IDCANCEL),
         outsengine_run()
             .look([](vqxw::dialog &d) { static_cast<CDialogConfigAlarmGroupAdd &>(d).SetAllListed(true); })
             .fill(CDialogConfigAlarmGroupAdd::IDC_NAME, QStringLiteral("Hala"))
             .press(vqxw::IDOK)});
    ASSERT_EQ(boxes.boxes().size(), 1u) << boxes.boxes().back().text.toStdString();
    EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(vqxw::IDS_ALARM_GROUP_NAME_CHARS));

    CSiteConfig read;
    Read(read);
    EXPECT_EQ(outsengine_value(read, "alarm/out/50", "off"), "");
    const auto groups = outsengine_by_name(read, "alarm/group");
    ASSERT_EQ(groups.size(), 2u) << "the refused group left no section";
    ASSERT_EQ(groups.count("Hala"), 1u);
    EXPECT_EQ(outsengine_value(read, groups.at("Hala"), "id"), "1"); // the smallest free id
    EXPECT_EQ(GetAlarmGroupsText(&read, cfg_find_node(read.Tree(), nullptr, "alarm/action/70")), "Hala");
    const std::string both = GetAlarmGroupsText(&read, cfg_find_node(read.Tree(), nullptr, "alarm/action/71"));
    EXPECT_NE(both.find("Hala"), std::string::npos) << both;
    EXPECT_NE(both.find("Stara"), std::string::npos) << both;

    // The second run switches the output on again: the key is gone on the engine.
    sheet_run(
        [](CDialogConfigAlarms &s) {
            CReportCtrl *list = s.OptionsPage()->List();
            const int row = outsengine_row_of(list, "Mail");
            ASSERT_GE(row, 0);
            s.OptionsPage()->ToggleOutput(row);
        },
        {});
    CSiteConfig again;
    Read(again);
    EXPECT_EQ(outsengine_value(again, "alarm/out/50", "off"), "<none>");
    EXPECT_EQ(outsengine_by_name(again, "alarm/group").size(), 2u);
    EXPECT_EQ(boxes.boxes().size(), 1u);
}

// A variable alarm made on the alarm sheet's variable page through "Dodaj" and the variable
// alarm dialog: the variable T chosen from the site's variables, the threshold typed with a
// comma, the e-mail output added with a recipient and subject of its own. The engine holds the
// alarm; T set over the threshold makes it active and the alarm's mail reaches the catcher
// with the alarm's own recipient and subject.
TEST_F(AlarmOutsEngine, VarAlarmMadeThroughItsDialogMailsWhenTheVariableCrossesIt)
{
    if (!vqx_test::smtp_catcher::available())
        GTEST_SKIP() << "python3 with aiosmtpd is not available";
    vqx_test::smtp_catcher catcher;
    ASSERT_TRUE(catcher.ok());
    CSiteConfig config;
    ASSERT_NO_FATAL_FAILURE(ConnectWithoutAlarms(config));
    const std::string mail_output = "/alarm/out/50\ntype email\nname Poczta\nid 1\nmode smtp\nsmtp_host 127.0.0.1\n"
                                    "smtp_port " + std::to_string(catcher.port()) +
                                    "\nfrom_email vqx@localhost\ndefault_recipient ops@localhost\ndefault_subject Alarm\n";
    CSiteConfig outputs;
    ASSERT_EQ(cfg_parse_text(outputs.Tree(), mail_output.c_str()), 0);
    ASSERT_EQ(cfg_copy_subtree(outputs.Tree(), config.Tree(), "alarm", "alarm"), 0);
    Write(config);

    vqxw::message_box_script boxes;
    QStringList variables;
    std::vector<vqxw::dialog_script::shown> shown;
    {
        vqxw::dialog_script script{
            outsengine_run()
                .look([](vqxw::dialog &d) {
                    CDialogConfigAlarmsKind *page = static_cast<CDialogConfigAlarms &>(d).KindPage("var");
                    ASSERT_NE(page, nullptr);
                    auto *add = page->Control<QPushButton>(CDialogConfigAlarmsList::IDC_ADD);
                    ASSERT_TRUE(add != nullptr && add->isEnabled());
                    add->click();
                })
                .press(vqxw::IDOK),
            outsengine_run()
                .look([&variables](vqxw::dialog &d) {
                    auto *combo = d.Control<QComboBox>(CDialogConfigAlarmEventVar::IDC_VARIABLE);
                    ASSERT_NE(combo, nullptr);
                    for (int k = 0; k < combo->count(); ++k)
                        variables << combo->itemText(k);
                    combo->setCurrentIndex(combo->findText(QStringLiteral("T")));
                    auto *cond = d.Control<QComboBox>(2039);
                    cond->setCurrentIndex(cond->findText(QStringLiteral(">")));
                })
                .fill(2040, QStringLiteral("25,5"))
                .fill(CDialogConfigAlarmEventVar::IDC_NAME, QStringLiteral("Gorąco"))
                .press(3361)
                .press(vqxw::IDOK),
            outsengine_run()
                .look([](vqxw::dialog &d) {
                    auto *list = d.Control<QComboBox>(CDialogConfigAlarmOutAdd::IDC_OUTPUT);
                    list->setCurrentIndex(list->findText(QStringLiteral("Poczta")));
                })
                .check(CDialogConfigAlarmOutAdd::IDC_OWN_SETTINGS, true)
                .press(vqxw::IDOK),
            outsengine_run()
                .fill(CDialogConfigAlarmActionEmail::IDC_RECIPIENT, QStringLiteral("alarm@localhost"))
                .fill(CDialogConfigAlarmActionEmail::IDC_SUBJECT, QStringLiteral("Za ciepło"))
                .press(vqxw::IDOK),
        };
        EXPECT_TRUE(site_->Config().ConfigureAlarms(CDialogConfigAlarms::PAGE_VAR));
        shown = script.dialogs();
        EXPECT_EQ(script.left(), 0u);
    }
    ASSERT_TRUE(vqx_test::wait_until([&] { return site_->IsConnected(); })) << server_->output();
    for (const auto &b : boxes.boxes())
        ADD_FAILURE() << b.text.toStdString();
    ASSERT_EQ(shown.size(), 4u);
    for (const auto &d : shown)
        EXPECT_TRUE(d.missing.isEmpty() && !d.unanswered) << d.dialog.toStdString();
    EXPECT_EQ(shown[3].template_id, CDialogConfigAlarms::IDD);
    EXPECT_EQ(shown[2].template_id, CDialogConfigAlarmEventVar::IDD);
    ASSERT_TRUE(variables.contains(QStringLiteral("T"))) << variables.join('|').toStdString();

    CSiteConfig read;
    Read(read);
    const auto alarms = outsengine_by_name(read, "alarm/action");
    ASSERT_EQ(alarms.count("Gorąco"), 1u);
    const std::string alarm = alarms.at("Gorąco");
    EXPECT_EQ(outsengine_value(read, alarm, "var_value"), "25.5");
    EXPECT_EQ(outsengine_value(read, alarm, "var_cond"), ">");
    EXPECT_EQ(outsengine_alarm_outputs(read, alarm), (std::vector<std::string>{"1"}));
    EXPECT_EQ(GetAlarmOutputsText(&read, cfg_find_node(read.Tree(), nullptr, alarm.c_str())), "Poczta inne");

    // T to 30.0 °C (tenths): over the threshold.
    vqxc_server_close(&admin_, nullptr);
    vqxc_server_destroy(&admin_, nullptr);
    vqxc_server_init(&admin_, nullptr);
    ASSERT_EQ(open(&admin_, "adm"), 0) << server_->output();
    const int16_t tenths = 300;
    uint8_t value[VQXC_VARIABLE_VALUE_SIZE] = {};
    std::memcpy(value, &tenths, sizeof tenths);
    ASSERT_EQ(vqxc_cmd_set_variable(&admin_, nullptr, "T", value, true), 0) << server_->output();
    EXPECT_TRUE(vqx_test::wait_until([&] { return site_->Alarms().AnyAlarmOn(); })) << server_->output();
    ASSERT_TRUE(catcher.wait_messages(1)) << server_->output();
    const std::string mail = catcher.messages().front();
    EXPECT_NE(vqx_test::smtp_header(mail, "To").find("alarm@localhost"), std::string::npos) << mail;

    // The suite's engine is left as found: T back under the threshold, the finished alarm
    // removed from the active alarms.
    const int16_t cool = 200;
    std::memcpy(value, &cool, sizeof cool);
    ASSERT_EQ(vqxc_cmd_set_variable(&admin_, nullptr, "T", value, true), 0) << server_->output();
    ASSERT_TRUE(vqx_test::wait_until([&] { return !site_->Alarms().AnyAlarmOn(); })) << server_->output();
    auto active_ids = [&] {
        std::vector<uint32_t> ids;
        if (site_->Alarms().LockActiveAlarms() != 0) return ids;
        site_active_alarm_iter_t it;
        for (auto *rec = site_->Alarms().FirstActiveAlarm(it); rec != nullptr;
             rec = site_->Alarms().NextActiveAlarm(it))
            ids.push_back(rec->id);
        site_->Alarms().UnlockActiveAlarms();
        return ids;
    };
    site_alarm_request_t remove;
    remove.alarms = active_ids();
    if (!remove.alarms.empty()) {
        ASSERT_TRUE(site_->Alarms().AlarmRemove(remove));
    }
    EXPECT_TRUE(vqx_test::wait_until([&] { return active_ids().empty(); })) << server_->output();
}
namespace {

CSite *outsengine_view_site = nullptr;

// The text colour of a cell of the list (-1 the list's own).
int outsengine_cell_color(const CReportCtrl &list, int item, int column)
{
    CReportModel::structITEMINFO info;
    info.nMask = RCIF_TEXTCOLOR;
    info.iItem = item;
    info.iSubItem = column;
    list.GetItem(info);
    return info.iTextColor;
}

} // namespace

// The active alarms window over the engine's alarms: the alarm "Temp" goes on and shows red
// with its configuration in the panel, the configured alarm "Zimno" below it when asked; then
// deferred for "10 minut" (31) its row changes, switched off (34) with a comment of 499
// characters it shows grey, and removed (30) it goes, each through the window's buttons.
TEST_F(AlarmOutsEngine, ActiveAlarmsWindowFollowsAnAlarmThroughTheActions)
{
    CSiteConfig config;
    ASSERT_NO_FATAL_FAILURE(ConnectWithoutAlarms(config));
    const char *rows =
        "/alarm/out/50\ntype email\nname Mail\nid 1\nmode sendmail\n"
        "/alarm/group/60\nid 2\nname Hala\n"
        "/alarm/action/70\ntype var\nalarm_name Temp\nvar_name T\nvar_cond >\nvar_value 25\nvar_hysteresis 0.5\n"
        "/alarm/action/70/out_cfg/1\ncfg_id 1\n"
        "/alarm/action/70/group/1\ngroup_id 2\n"
        "/alarm/action/71\ntype var\nalarm_name Zimno\nvar_name T\nvar_cond <\nvar_value -40\nvar_hysteresis 0\n";
    CSiteConfig alarms;
    ASSERT_EQ(cfg_parse_text(alarms.Tree(), rows), 0);
    ASSERT_EQ(cfg_copy_subtree(alarms.Tree(), config.Tree(), "alarm", "alarm"), 0);
    Write(config);

    outsengine_view_site = site_.get();
    SiteDocumentsSetSites([] { return std::vector<CSite *>{outsengine_view_site}; });
    CDocActiveAlarms doc;
    ASSERT_TRUE(doc.on_open_document(QStringLiteral("%1:").arg(site_->GetId())));
    CViewActiveAlarms view(doc);
    view.resize(900, 520);
    view.OnInitialUpdate();
    CReportCtrl &list = view.List();

    // 30.0 in tenths of a degree.
    const uint8_t hot[VQXC_VARIABLE_VALUE_SIZE] = {300 & 0xff, 300 >> 8, 0, 0, 0};
    ASSERT_EQ(site_->Screens().SetVariable("T", hot, true), 0) << server_->output();
    uint32_t id = 0;
    const auto temp_row = [&]() -> int {
        view.OnUpdate();
        for (int item = 0; item < list.GetItemCount(); ++item)
            if (list.GetItemText(item, AA_COL_NAME) == "Temp" && list.GetItemText(item, AA_COL_ID) != "") {
                id = static_cast<uint32_t>(std::stoul(list.GetItemText(item, AA_COL_ID)));
                return item;
            }
        return -1;
    };
    ASSERT_TRUE(vqx_test::wait_until([&] { return temp_row() >= 0; }, std::chrono::seconds(30))) << server_->output();
    int item = temp_row();
    EXPECT_EQ(list.GetItemText(item, AA_COL_INFO), "Aktywny");
    EXPECT_EQ(list.GetItemText(item, AA_COL_EVENT), "> 25");
    for (int c = 0; c < AA_COLUMNS; ++c)
        EXPECT_EQ(outsengine_cell_color(list, item, c), AA_COLOR_RED) << c;
    EXPECT_EQ(list.Color(AA_COLOR_RED), CViewActiveAlarms::kRed);
    EXPECT_EQ(view.CheckBox(CViewActiveAlarms::IDC_ONLY_ACTIVE)->text(), QStringLiteral("Pokaż tylko aktywne alarmy (1/1)"));

    // The configured alarm without an active entry joins as "Dostępny", before the active
    // entries when sorted by the start.
    view.SetShowConfigured(true);
    const int zimno = view.RowOf(71, false);
    ASSERT_GE(zimno, 0);
    EXPECT_EQ(list.GetItemText(list.GetItemFromRow(zimno), AA_COL_INFO), "Dostępny");
    EXPECT_EQ(view.RowOf(70, false), -1); // "Temp" is listed as its active entry
    EXPECT_LT(zimno, view.RowOf(id, true));
    view.SetShowConfigured(false);
    EXPECT_EQ(view.RowOf(71, false), -1);

    // The selection: the panel and the buttons.
    item = temp_row();
    list.SelectItem(item, false);
    view.UpdateSelection();
    const CAlarmConfigPanel &panel = view.PanelCells();
    EXPECT_EQ(panel.Cell(0, 0), QStringLiteral("Nazwa:"));
    EXPECT_EQ(panel.Cell(0, 1), QStringLiteral("Temp"));
    EXPECT_EQ(panel.Cell(1, 1), QStringLiteral("alarm dla zmiennej"));
    EXPECT_EQ(panel.Cell(3, 1), QStringLiteral("> 25"));
    EXPECT_EQ(panel.Cell(4, 0), QStringLiteral("Histereza:"));
    EXPECT_EQ(panel.Cell(4, 1), QStringLiteral("0.5"));
    EXPECT_EQ(panel.Cell(0, 2), QStringLiteral("Zapis progu alarmowego:"));
    EXPECT_EQ(panel.Cell(0, 3), QStringLiteral("nie"));
    EXPECT_EQ(panel.Cell(1, 2), QStringLiteral("Wyjście alarmowe:"));
    EXPECT_EQ(panel.Cell(1, 3), QStringLiteral("Mail"));
    EXPECT_EQ(panel.Cell(2, 3), QStringLiteral("Hala"));
    EXPECT_EQ(panel.Cell(3, 2), QStringLiteral("Sygnalizacja alarmu:"));
    EXPECT_TRUE(view.Button(CViewActiveAlarms::IDC_DEFER)->isEnabled());
    EXPECT_TRUE(view.Button(CViewActiveAlarms::IDC_SWITCH_OFF)->isEnabled());
    EXPECT_FALSE(view.Button(CViewActiveAlarms::IDC_REMOVE)->isEnabled());
    EXPECT_FALSE(view.Button(CViewActiveAlarms::IDC_REMOVE_FINISHED)->isEnabled());
    EXPECT_TRUE(view.Button(CViewActiveAlarms::IDC_HELP)->isEnabled());

    vqxw::message_box_script boxes;
    {
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .check(CDialogAlarmActiveDeferment::IDC_ENABLED, true)
                                       .look([](vqxw::dialog &d) {
                                           d.Control<QComboBox>(CDialogAlarmActiveDeferment::IDC_DURATION)
                                               ->setCurrentIndex(DEFER_10_MIN);
                                       })
                                       .fill(CDialogAlarmActiveDeferment::IDC_COMMENT, QStringLiteral("Odroczone"))
                                       .press(vqxw::IDOK)};
        view.Button(CViewActiveAlarms::IDC_DEFER)->click();
        ASSERT_EQ(script.dialogs().size(), 1u);
    }
    ASSERT_TRUE(vqx_test::wait_until([&] {
        view.OnUpdate();
        const int at = view.RowOf(id, true);
        return at >= 0 && QString::fromStdString(list.GetItemText(list.GetItemFromRow(at), AA_COL_INFO))
                              .startsWith(QStringLiteral("Akt., odroczony do: "));
    })) << server_->output();
    item = list.GetItemFromRow(view.RowOf(id, true));
    EXPECT_TRUE(QString::fromStdString(list.GetItemText(item, AA_COL_INFO)).contains(QStringLiteral(", komentarz: Odroczone")));
    EXPECT_EQ(outsengine_cell_color(list, item, AA_COL_NAME), AA_COLOR_RED);
    // The selection stayed on the changed row.
    EXPECT_EQ(list.GetFirstSelectedItem(), item);

    {
        const QString comment(499, QChar(u'k'));
        vqxw::dialog_script script{
            vqxw::dialog_script::run().fill(CDialogAlarmActiveComment::IDC_COMMENT, comment).press(vqxw::IDOK)};
        view.UpdateSelection();
        ASSERT_TRUE(view.Button(CViewActiveAlarms::IDC_SWITCH_OFF)->isEnabled());
        view.Button(CViewActiveAlarms::IDC_SWITCH_OFF)->click();
        ASSERT_EQ(script.dialogs().size(), 1u);
    }
    ASSERT_TRUE(vqx_test::wait_until([&] {
        view.OnUpdate();
        const int at = view.RowOf(id, true);
        return at >= 0 && list.GetItemText(list.GetItemFromRow(at), AA_COL_INFO) == "Wyłączony";
    })) << server_->output();
    item = list.GetItemFromRow(view.RowOf(id, true));
    EXPECT_EQ(outsengine_cell_color(list, item, AA_COL_NAME), AA_COLOR_GREY);
    EXPECT_EQ(view.CheckBox(CViewActiveAlarms::IDC_ONLY_ACTIVE)->text(), QStringLiteral("Pokaż tylko aktywne alarmy (0/1)"));
    view.UpdateSelection();
    EXPECT_TRUE(view.Button(CViewActiveAlarms::IDC_REMOVE)->isEnabled());
    EXPECT_TRUE(view.Button(CViewActiveAlarms::IDC_REMOVE_FINISHED)->isEnabled());
    EXPECT_FALSE(view.Button(CViewActiveAlarms::IDC_DEFER)->isEnabled());
    // Only the active ones: the switched-off entry leaves the list, counted still.
    view.SetOnlyActive(true);
    EXPECT_EQ(view.RowOf(id, true), -1);
    EXPECT_EQ(view.CheckBox(CViewActiveAlarms::IDC_ONLY_ACTIVE)->text(), QStringLiteral("Pokaż tylko aktywne alarmy (0/1)"));
    view.SetOnlyActive(false);
    list.SelectItem(list.GetItemFromRow(view.RowOf(id, true)), false);
    view.UpdateSelection();

    {
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .fill(CDialogAlarmActiveComment::IDC_COMMENT, QString(500, QChar(u'u')))
                                       .press(vqxw::IDOK)
                                       .fill(CDialogAlarmActiveComment::IDC_COMMENT, QStringLiteral("Usunięte"))
                                       .press(vqxw::IDOK)};
        vqxw::message_box_script refused({vqxw::IDOK});
        view.Button(CViewActiveAlarms::IDC_REMOVE)->click();
        ASSERT_EQ(script.dialogs().size(), 1u);
        EXPECT_EQ(script.dialogs()[0].refused, 1);
        EXPECT_EQ(refused.boxes().size(), 1u);
    }
    ASSERT_TRUE(vqx_test::wait_until([&] {
        view.OnUpdate();
        return view.RowOf(id, true) == -1;
    })) << server_->output();
    EXPECT_TRUE(boxes.boxes().empty());
    SiteDocumentsSetSites(nullptr);
}

