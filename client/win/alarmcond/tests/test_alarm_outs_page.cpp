// The output definitions page offscreen: its rows (kind images, the info texts of e-mail and SMS
// outputs, outputs of unknown kinds or without a name left out) and filter; a new output through
// the kind choice and its dialog with the id after the largest; a copy refused under its
// source's name, kept under another with a new id, or cancelled without a trace; the delete
// questions with No and Yes.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QString>
#include <QTreeWidget>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "alarmcond/alarm_out_dialog.h"
#include "alarmcond/alarm_outs_page.h"
#include "alarmcond/alarmcond_string_ids.h"
#include "alarm_out_test_util.h"
#include "srvcfg/srvcfg_string_ids.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/property_sheet.h"
#include "ui/strings.h"

namespace {

using outspage_run = vqxw::dialog_script::run;

const char *const outspage_config =
    "/alarm/out/100\ntype email\nname Poczta\nid 4\ndefault_recipient ops@zaklad.pl\n"
    "/alarm/out/101\ntype GSM\nname SMS\nid 2\ndefault_action sms:600100200\n"
    "/alarm/out/102\ntype XYZ\nname Obce\nid 3\n"
    "/alarm/out/103\ntype exec\nid 5\n"
    "/alarm/out/104\ntype exec\nname Skrypt\ncmd /bin/true\n"
    "/alarm/action/1\ntype var\nalarm_name Temp\n/alarm/action/1/out_cfg/1\ncfg_id 2\n";

// Runs the page in a sheet of its own; look works on it while the sheet is shown, then OK.
// The runs of the dialogs the page opens follow in inner.
void outspage_show(CSiteConfig &config, const std::function<void(CDialogConfigAlarmOuts &)> &look,
                   const std::vector<outspage_run> &inner = {})
{
    vqxw::property_sheet sheet(0, QStringLiteral("Serwer"));
    auto *page = new CDialogConfigAlarmOuts;
    page->SetConfig(&config);
    sheet.AddPage(page);
    vqxw::dialog_script script{outspage_run().look([&](vqxw::dialog &) { look(*page); }).press(vqxw::IDOK)};
    for (const outspage_run &r : inner)
        script.push(r);
    sheet.DoModal();
    ASSERT_EQ(script.dialogs().size(), 1 + inner.size());
    for (const auto &d : script.dialogs())
        EXPECT_TRUE(d.missing.isEmpty()) << d.missing.join(',').toStdString();
}

// The rows: name and info, in the list's order.
std::vector<std::vector<std::string>> outspage_rows(CDialogConfigAlarmOuts &page)
{
    auto *list = page.Control<QTreeWidget>(CDialogConfigAlarmOuts::IDC_LIST);
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rows.push_back({list->topLevelItem(i)->text(0).toStdString(), list->topLevelItem(i)->text(1).toStdString()});
    return rows;
}

// The outputs by name: their ids ("<none>" without one).
std::map<std::string, std::string> outspage_ids(const CSiteConfig &config)
{
    std::map<std::string, std::string> ids;
    cfg_iter_t it;
    if (!cfg_children_begin(config.Tree(), "alarm/out", &it))
        return ids;
    while (const char *child = cfg_iter_next(&it)) {
        const std::string path = std::string("alarm/out/") + child;
        const std::string name = alarmout_test_value(config, path, "name");
        ids[name] = alarmout_test_value(config, path, "id");
    }
    return ids;
}

} // namespace

TEST(AlarmOutsPage, RowsInfoTextsAndFilter)
{
    CSiteConfig config;
    alarmout_test_load(config, outspage_config);
    std::vector<std::vector<std::string>> all, by_recipient, by_number, none;
    outspage_show(config, [&](CDialogConfigAlarmOuts &page) {
        all = outspage_rows(page);
        auto *filter = page.Control<QLineEdit>(CDialogConfigAlarmOuts::IDC_FILTER);
        filter->setText(QStringLiteral(" zaklad "));
        by_recipient = outspage_rows(page);
        filter->setText(QStringLiteral("0100200"));
        by_number = outspage_rows(page);
        filter->setText(QStringLiteral("nic"));
        none = outspage_rows(page);
    });
    using rows = std::vector<std::vector<std::string>>;
    EXPECT_EQ(all, (rows{{"Poczta", "ops@zaklad.pl"}, {"SMS", "600100200"}, {"Skrypt", ""}}));
    EXPECT_EQ(by_recipient, (rows{{"Poczta", "ops@zaklad.pl"}}));
    EXPECT_EQ(by_number, (rows{{"SMS", "600100200"}}));
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(outspage_ids(config)["Skrypt"], "<none>") << "ids are given after a dialog only";
}

TEST(AlarmOutsPage, AddCopyAndDelete)
{
    // The first output of a configuration gets id 1.
    {
        CSiteConfig empty;
        outspage_show(empty, [](CDialogConfigAlarmOuts &page) { page.Add(); },
                      {outspage_run().check(QStringLiteral("kind5"), true).press(vqxw::IDOK),
                       outspage_run().fill(2078, QStringLiteral("/usr/bin/logger alarm")).press(vqxw::IDOK)});
        EXPECT_EQ(outspage_ids(empty), (std::map<std::string, std::string>{{"program", "1"}}));
    }

    CSiteConfig config;
    alarmout_test_load(config, outspage_config);
    vqxw::message_box_script boxes{vqxw::IDOK, vqxw::IDNO, vqxw::IDYES, vqxw::IDYES};
    std::vector<std::vector<std::string>> after_cancel;
    outspage_show(
        config,
        [&](CDialogConfigAlarmOuts &page) {
            // A copy of "Skrypt": refused under its name, kept as "Skrypt 2".
            ASSERT_TRUE(page.SelectNumber(104));
            page.Copy();
            // A cancelled copy of "Poczta" leaves nothing.
            ASSERT_TRUE(page.SelectNumber(100));
            page.Copy();
            after_cancel = outspage_rows(page);
            // Delete: "Poczta" (unused) asked with 1545, No keeps it; "SMS" (used) with 1555,
            // Yes removes it and the alarm's entry; then "Poczta" with Yes.
            ASSERT_TRUE(page.SelectNumber(100));
            page.Delete();
            ASSERT_TRUE(page.SelectNumber(101));
            page.Delete();
            ASSERT_TRUE(page.SelectNumber(100));
            page.Delete();
        },
        {outspage_run()
             .press(vqxw::IDOK)
             .fill(CDialogConfigAlarmOut::IDC_NAME, QStringLiteral("Skrypt 2"))
             .press(vqxw::IDOK),
         outspage_run().fill(CDialogConfigAlarmOut::IDC_NAME, QStringLiteral("Poczta 3")).press(vqxw::IDCANCEL)});
    EXPECT_EQ(after_cancel.size(), 4u);
    QStringList texts;
    for (const auto &b : boxes.boxes())
        texts << b.text;
    EXPECT_EQ(texts, (QStringList{vqxw::format_string(vqxw::IDS_SRVCFG_OUTPUT_NAME_EXISTS, QStringLiteral("Skrypt")),
                                  vqxw::format_string(vqxw::IDS_ALARMOUT_DELETE, QStringLiteral("Poczta")),
                                  vqxw::format_string(vqxw::IDS_ALARMOUT_DELETE_USED, QStringLiteral("SMS")),
                                  vqxw::format_string(vqxw::IDS_ALARMOUT_DELETE, QStringLiteral("Poczta"))}));
    // Ids after the largest (5) in configuration order: "Skrypt" 6, then its copy 7.
    EXPECT_EQ(outspage_ids(config), (std::map<std::string, std::string>{
                                        {"<none>", "5"}, {"Obce", "3"}, {"Skrypt", "6"}, {"Skrypt 2", "7"}}));
    EXPECT_EQ(alarmout_test_value(config, "alarm/out/104", "cmd"), "/bin/true");
    EXPECT_FALSE(cfg_find_node(config.Tree(), nullptr, "alarm/action/1/out_cfg/1")) << "the used output's entry";
}
