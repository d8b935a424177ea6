// The notification output dialogs: what each shows for a new and an existing output, the checks
// of OK in their order with their boxes, and the keys written (and deleted) in the output
// section of the configuration copy.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "alarmcond/alarm_out_dialog.h"
#include "alarmcond/alarmcond_string_ids.h"
#include "alarm_out_test_util.h"
#include "ui/dialog.h"

namespace {

// One thing the user does: fill an edit (text) or set a box (check 0 or 1).
struct alarmout_step {
    // Id of the control in the dialog under test. Ids belong to one dialog: 2023 is a radio button
    // in the e-mail dialog and an edit in the telephone dialog, so a step list only makes sense
    // together with its dialog.
    unsigned control;
    // UTF-8 text for an edit; null in the steps that set a box. An empty string is a real step
    // that clears the edit.
    const char *text;
    // The default -1 marks a text step, so {2012, "2525"} fills an edit while {2001, nullptr, 1}
    // checks a box and {2022, nullptr, 0} unchecks one.
    int check = -1;
};

// Turns the steps, in their order, into one scripted run of a dialog and ends it with two button
// presses. If OK is accepted the dialog closes with IDOK; if it is refused, the second press
// closes it with IDCANCEL, which is how the tests tell the two apart.
vqxw::dialog_script::run alarmout_run(const std::vector<alarmout_step> &steps, bool ok)
{
    vqxw::dialog_script::run user;
    for (const alarmout_step &s : steps) {
        // The sign of check alone decides the kind of step, so the null text of a box step never
        // reaches fromUtf8.
        if (s.check >= 0)
            user.check(s.control, s.check != 0);
        else
            user.fill(s.control, QString::fromUtf8(s.text));
    }
    // A refused OK stays open: Cancel ends the run then.
    user.press(ok ? vqxw::IDOK : vqxw::IDCANCEL).press(vqxw::IDCANCEL);
    return user;
}

// Start of an existing e-mail output's section. It ends with a line break because the test appends
// further "key value" lines to it.
const char *const alarmout_email_base = "/alarm/out/100\ntype email\nname poczta\nid 1\n";

} // namespace

// Runs every case on a fresh configuration and a fresh dialog. The common SMTP steps make a
// complete, acceptable output first, and the case's own steps then change it. A refused case must
// show exactly one box and write nothing; an accepted one is compared key by key.
TEST(AlarmOutEmail, ChecksInTheirOrderAndTheKeysWritten)
{
    using keys = std::map<std::string, std::string>;
    // A full SMTP output before every case's own steps.
    const std::vector<alarmout_step> smtp = {
        {2001, nullptr, 1}, {2007, "127.0.0.1"}, {2012, "2525"}, {2008, "jan"}, {2009, "tajne"},
        {2006, "vqx@zaklad.pl"}, {2004, "ops@zaklad.pl"}, {2005, "Alarm"},
    };
    // One variation of the complete SMTP output with its outcome: either the box that refuses it
    // or the keys to be found afterwards.
    struct email_case {
        const char *name;
        std::vector<alarmout_step> steps; // after the SMTP steps
        unsigned refused;                 // the box's string id; 0: accepted
        keys expected;
        bool transport = true; // SMTP chosen
    };
    const email_case cases[] = {
        {"accepted with STARTTLS and repetition",
         {{2024, nullptr, 1}, {2698, nullptr, 1}, {2699, "1440"}, {2003, "Serwer"}},
         0,
         {{"type", "email"}, {"name", "email"}, {"mode", "smtp"}, {"smtp_host", "127.0.0.1"},
          {"smtp_user", "jan"}, {"smtp_password", "tajne"}, {"smtp_connection", "starttls"},
          {"smtp_port", "2525"}, {"repeat", "1440"}, {"from_name", "Serwer"},
          {"from_email", "vqx@zaklad.pl"}, {"default_recipient", "ops@zaklad.pl"},
          {"default_subject", "Alarm"}}},
        {"neither user nor password", {{2008, ""}, {2009, ""}, {2023, nullptr, 1}}, 0,
         {{"smtp_user", ""}, {"smtp_password", ""}, {"smtp_connection", "ssl"}, {"repeat", "<none>"}}},
        {"no server", {{2007, ""}}, vqxw::IDS_ALARMOUT_NO_SMTP_HOST, {}},
        {"port 0", {{2012, "0"}}, vqxw::IDS_ALARMOUT_BAD_SMTP_PORT, {}},
        {"port 65536", {{2012, "65536"}}, vqxw::IDS_ALARMOUT_BAD_SMTP_PORT, {}},
        {"password without user", {{2008, ""}}, vqxw::IDS_ALARMOUT_NO_SMTP_USER, {}},
        {"user without password", {{2009, ""}}, vqxw::IDS_ALARMOUT_NO_SMTP_PASSWORD, {}},
        {"no sender", {{2006, ""}}, vqxw::IDS_ALARMOUT_NO_SENDER, {}},
        {"no recipient", {{2004, ""}}, vqxw::IDS_ALARMOUT_NO_RECIPIENT, {}},
        {"no subject", {{2005, ""}}, vqxw::IDS_ALARMOUT_NO_SUBJECT, {}},
        {"no transport", {}, vqxw::IDS_ALARMOUT_NO_TRANSPORT, {}, false},
        {"repetition 0", {{2698, nullptr, 1}, {2699, "0"}}, vqxw::IDS_ALARMOUT_REPEAT_INTERVAL, {}},
        {"repetition 1441", {{2698, nullptr, 1}, {2699, "1441"}}, vqxw::IDS_ALARMOUT_REPEAT_INTERVAL, {}},
        {"repetition empty", {{2698, nullptr, 1}, {2699, ""}}, vqxw::IDS_ALARMOUT_REPEAT_INTERVAL, {}},
        {"a device's name", {{1782, "Piec"}}, 1314, {}},
    };
    for (const email_case &c : cases) {
        SCOPED_TRACE(c.name);
        CSiteConfig config;
        // The device is there for the last case, which gives the output the name "Piec" already
        // held by it. The other cases use different names and are not affected.
        alarmout_test_load(config, "/device/1\nname Piec\ntype ZT652\nid 3\n");
        // Without a transport the first common step is left out, so checking 2001 must stay first
        // in the smtp list. The other fields are still filled, which leaves the missing choice as
        // the only reason for a refusal.
        std::vector<alarmout_step> steps(smtp.begin() + (c.transport ? 0 : 1), smtp.end());
        steps.insert(steps.end(), c.steps.begin(), c.steps.end());
        CDialogConfigAlarmOutEmail dialog;
        dialog.SetConfig(&config);
        vqxw::message_box_script boxes;
        // Both scripts must be in place before DoModal, which returns only once the dialog has
        // been closed.
        vqxw::dialog_script script{alarmout_run(steps, true)};
        const int result = dialog.DoModal();
        // One dialog even for a refused case, since the refused OK leaves the same dialog open.
        // The assertion also guards the index 0 below.
        ASSERT_EQ(script.dialogs().size(), 1u);
        EXPECT_TRUE(script.dialogs()[0].missing.isEmpty()) << script.dialogs()[0].missing.join(',').toStdString();
        if (c.refused != 0) {
            // IDCANCEL comes from the second press of the run, after the refused OK.
            EXPECT_EQ(result, vqxw::IDCANCEL);
            ASSERT_EQ(alarmout_test_boxes(boxes), std::vector<std::string>{alarmout_test_text(c.refused)});
            EXPECT_FALSE(cfg_find_node(config.Tree(), nullptr, "alarm/out")) << "nothing written";
            continue;
        }
        ASSERT_EQ(result, vqxw::IDOK);
        EXPECT_TRUE(boxes.boxes().empty());
        const std::string path = dialog.SectionPath();
        // rfind with position 0 can only match at the start, so the result 0 means the path begins
        // with "alarm/out/". The number of the new section is not fixed by the test.
        EXPECT_EQ(path.rfind("alarm/out/", 0), 0u) << path;
        // Only the listed keys are compared, so a case names just those that matter to it.
        for (const auto &[key, value] : c.expected)
            EXPECT_EQ(alarmout_test_value(config, path, key.c_str()), value) << key;
    }
}

// Looks into the open dialog from the script, since the controls have to be read while it runs,
// and copies their state into locals that are checked after DoModal. The first part cancels a new
// output, the second edits an existing one and saves it.
TEST(AlarmOutEmail, StartValuesAndTheTransportSwitch)
{
    // A new output: its name, the subject 92, no transport, the SMTP fields disabled.
    {
        CSiteConfig config;
        CDialogConfigAlarmOutEmail dialog;
        dialog.SetConfig(&config);
        QString name, subject;
        // Each flag starts as the opposite of what is expected, so the test fails if the look
        // never runs.
        bool chosen = true, host_enabled = true, smtp_offered = false;
        vqxw::dialog_script::run user;
        user.look([&](vqxw::dialog &d) {
            name = d.Control<QLineEdit>(1782)->text();
            subject = d.Control<QLineEdit>(2005)->text();
            chosen = d.Control<QRadioButton>(2000)->isChecked() || d.Control<QRadioButton>(2001)->isChecked();
            host_enabled = d.Control<QLineEdit>(2007)->isEnabled();
            smtp_offered = d.Control<QRadioButton>(2001)->isEnabled();
        });
        user.press(vqxw::IDCANCEL);
        vqxw::dialog_script script{user};
        EXPECT_EQ(dialog.DoModal(), vqxw::IDCANCEL);
        EXPECT_EQ(name, QStringLiteral("email"));
        EXPECT_EQ(subject, QStringLiteral("vqx: alarm"));
        EXPECT_FALSE(chosen);
        EXPECT_FALSE(host_enabled);
        EXPECT_TRUE(smtp_offered);
        EXPECT_FALSE(cfg_find_node(config.Tree(), nullptr, "alarm/out"));
    }
    // An existing SMTP output with the older "sender": shown, then switched to sendmail, which
    // keeps the SMTP keys and drops "sender".
    CSiteConfig config;
    // The section has no "smtp_port" and no "from_email": the dialog has to show port 25 by itself
    // and take the sender's address from the older "sender" key.
    alarmout_test_load(config, std::string(alarmout_email_base) +
                                   "mode smtp\nsmtp_host mail.lan\nsmtp_connection ssl\nsender stary@lan\n"
                                   "default_recipient a@lan\ndefault_subject S\nrepeat 15\n");
    CDialogConfigAlarmOutEmail dialog;
    dialog.SetConfig(&config);
    // The path of an existing section makes the dialog edit that output; without this call, as in
    // the part above, it starts with the values of a new one.
    dialog.SetSectionPath("alarm/out/100");
    QString from, port, repeat;
    // Again the opposites of the expected values. The server edit is read twice, before and after
    // the transport is switched.
    bool ssl = false, host_enabled = false, host_enabled_after = true;
    vqxw::dialog_script::run user;
    user.look([&](vqxw::dialog &d) {
        from = d.Control<QLineEdit>(2006)->text();
        port = d.Control<QLineEdit>(2012)->text();
        repeat = d.Control<QLineEdit>(2699)->text();
        ssl = d.Control<QRadioButton>(2023)->isChecked();
        host_enabled = d.Control<QLineEdit>(2007)->isEnabled();
    });
    // The order matters: the first look has seen the stored SMTP state, and this one sees the
    // server edit after 2000 has been checked.
    user.check(2000, true).look([&](vqxw::dialog &d) { host_enabled_after = d.Control<QLineEdit>(2007)->isEnabled(); });
    user.press(vqxw::IDOK);
    vqxw::dialog_script script{user};
    vqxw::message_box_script boxes;
    ASSERT_EQ(dialog.DoModal(), vqxw::IDOK) << alarmout_test_boxes(boxes).size();
    EXPECT_EQ(from, QStringLiteral("stary@lan"));
    EXPECT_EQ(port, QStringLiteral("25"));
    EXPECT_EQ(repeat, QStringLiteral("15"));
    EXPECT_TRUE(ssl);
    EXPECT_TRUE(host_enabled);
    EXPECT_FALSE(host_enabled_after);
    EXPECT_EQ(dialog.SectionPath(), "alarm/out/100");
    EXPECT_EQ(alarmout_test_value(config, "alarm/out/100", "mode"), "sendmail");
    EXPECT_EQ(alarmout_test_value(config, "alarm/out/100", "smtp_host"), "mail.lan");
    EXPECT_EQ(alarmout_test_value(config, "alarm/out/100", "smtp_connection"), "ssl");
    // The address has moved: "sender" is gone and its value stary@lan is now under "from_email",
    // although the user never touched the field.
    EXPECT_EQ(alarmout_test_value(config, "alarm/out/100", "sender"), "<none>");
    EXPECT_EQ(alarmout_test_value(config, "alarm/out/100", "from_email"), "stary@lan");
    EXPECT_EQ(alarmout_test_value(config, "alarm/out/100", "repeat"), "15");
    // Path and id stay the same, so entries that refer to this output by its id still find it.
    EXPECT_EQ(alarmout_test_value(config, "alarm/out/100", "id"), "1");
}

// Checks the number parser directly, then the same rules through the dialog with their boxes and
// answers, and last the case in which no suitable modem is configured.
TEST(AlarmOutSms, NumbersLimitAndTheModem)
{
    // The number check alone.
    const struct {
        // Input is split at blanks and tabs. A number with a hyphen is returned whole in bad,
        // which refuses it; odd collects entries that only deserve a question. Nine digits pass
        // and so does +48 with nine more, but the eleven digits of 60123456789 without a plus are
        // odd, as is *100#.
        const char *text;
        const char *bad;
        std::vector<std::string> odd;
    } checks[] = {
        {"+48601234567", "", {}},
        {"601234567", "", {}},
        {"60123456789", "", {"60123456789"}},
        {"601-234-567", "601-234-567", {}},
        {"601234567 \t+48601234567", "", {}},
        {"*100# 601234567", "", {"*100#"}},
    };
    for (const auto &c : checks) {
        const alarm_out_sms_check_t r = AlarmOutCheckSmsNumbers(c.text);
        EXPECT_EQ(r.bad, c.bad) << c.text;
        EXPECT_EQ(r.odd, c.odd) << c.text;
    }

    // Exactly one device has the type GSM, the one with id 4. The cases rely on this, as none of
    // them chooses a modem yet "device_id" must be 4.
    const char *const devices = "/device/1\nname Modem\ntype GSM\nid 4\n/device/2\nname Inny\ntype ZT424\nid 6\n";
    struct sms_case {
        const char *name;
        std::vector<alarmout_step> steps;
        // Queued for the message boxes in order. A plain message needs no entry, so the cases that
        // only refuse leave this empty.
        std::vector<int> answers; // of the questions
        std::vector<unsigned> boxes;
        bool ok;
        // Null in the cases that are not accepted; they leave the loop before it is read.
        const char *action;  // "default_action" written
        const char *limit;   // "send_max_count"
    };
    // The odd length is tried with both answers: Yes writes the number as typed, No returns to the
    // open dialog, which the second press then cancels. The limit accepts 20 and refuses 21, and
    // without its box checked "send_max_count" is not written.
    const sms_case cases[] = {
        {"two numbers with a blank", {{2004, "601234567 +48601234567"}}, {}, {}, true,
         "sms:601234567 +48601234567", "<none>"},
        {"an odd length, Yes", {{2004, "60123456789"}}, {vqxw::IDYES}, {vqxw::IDS_ALARMOUT_SMS_ODD_LENGTH}, true,
         "sms:60123456789", "<none>"},
        {"an odd length, No", {{2004, "60123456789"}}, {vqxw::IDNO}, {vqxw::IDS_ALARMOUT_SMS_ODD_LENGTH}, false,
         nullptr, nullptr},
        {"hyphens", {{2004, "601-234-567"}}, {}, {vqxw::IDS_ALARMOUT_SMS_BAD_CHAR}, false, nullptr, nullptr},
        {"no number", {{2004, ""}}, {}, {vqxw::IDS_ALARMOUT_NO_SMS_NUMBER}, false, nullptr, nullptr},
        {"limit 20", {{2004, "601234567"}, {2701, nullptr, 1}, {2703, "20"}}, {}, {}, true, "sms:601234567", "20"},
        {"limit 21", {{2004, "601234567"}, {2701, nullptr, 1}, {2703, "21"}}, {}, {vqxw::IDS_ALARMOUT_SMS_LIMIT},
         false, nullptr, nullptr},
    };
    for (const sms_case &c : cases) {
        SCOPED_TRACE(c.name);
        CSiteConfig config;
        alarmout_test_load(config, devices);
        CDialogConfigAlarmOutGSM dialog;
        dialog.SetConfig(&config);
        std::vector<alarmout_step> steps = {{1782, "SMS"}};
        steps.insert(steps.end(), c.steps.begin(), c.steps.end());
        vqxw::message_box_script boxes;
        for (int a : c.answers)
            boxes.push(a);
        vqxw::dialog_script script{alarmout_run(steps, true)};
        const int result = dialog.DoModal();
        std::vector<std::string> expected;
        for (unsigned id : c.boxes) {
            // The box text can contain the number, which is taken from the first step, so every
            // case with a box must list the number before its other steps.
            const QString arg = QString::fromUtf8(c.steps[0].text);
            expected.push_back(vqxw::format_string(id, arg).toStdString());
        }
        EXPECT_EQ(alarmout_test_boxes(boxes), expected);
        if (!c.ok) {
            EXPECT_EQ(result, vqxw::IDCANCEL);
            EXPECT_FALSE(cfg_find_node(config.Tree(), nullptr, "alarm/out"));
            continue;
        }
        ASSERT_EQ(result, vqxw::IDOK);
        const std::string path = dialog.SectionPath();
        EXPECT_EQ(alarmout_test_value(config, path, "type"), "GSM");
        EXPECT_EQ(alarmout_test_value(config, path, "device_id"), "4") << "the only modem preselected";
        EXPECT_EQ(alarmout_test_value(config, path, "name"), "SMS");
        EXPECT_EQ(alarmout_test_value(config, path, "default_action"), c.action);
        EXPECT_EQ(alarmout_test_value(config, path, "send_max_count"), c.limit);
    }

    // No modem of the model: message 1213, the dialog never runs.
    CSiteConfig config;
    alarmout_test_load(config, devices);
    CDialogConfigAlarmOutGSM dialog;
    dialog.SetConfig(&config);
    // Neither device in the configuration has this model, so there is nothing to choose from.
    dialog.SetDeviceModel("ZT438");
    dialog.SetOutputType("ZT438SMS");
    vqxw::message_box_script boxes;
    // The empty script holds no run at all; its list of dialogs staying empty shows that DoModal
    // returned before opening one.
    vqxw::dialog_script script;
    EXPECT_EQ(dialog.DoModal(), vqxw::IDCANCEL);
    EXPECT_TRUE(script.dialogs().empty());
    EXPECT_EQ(alarmout_test_boxes(boxes), std::vector<std::string>{alarmout_test_text(vqxw::IDS_ALARMOUT_NO_GSM_MODEM)});
}

// Runs three kinds of dialog through one table by way of their common base class. Each case reads
// the start values first, then applies its steps, presses OK and compares the box or the written
// keys.
TEST(AlarmOutPhoneSoundExec, StartValuesChecksAndWrites)
{
    struct other_case {
        const char *name;
        // Makes a new dialog for each case, so no state passes from one case to the next.
        std::function<std::unique_ptr<CDialogConfigAlarmOut>()> make;
        const char *preset; // the output's section text; empty for a new output
        std::vector<alarmout_step> steps;
        unsigned refused;
        std::map<std::string, std::string> expected;
        std::map<unsigned, std::string> shown; // edit texts at the start
    };
    using phone = CDialogConfigAlarmOutPhone;
    using sound = CDialogConfigAlarmOutSound;
    using exec = CDialogConfigAlarmOutExec;
    auto make_phone = [] { return std::unique_ptr<CDialogConfigAlarmOut>(new phone); };
    auto make_sound = [] { return std::unique_ptr<CDialogConfigAlarmOut>(new sound); };
    auto make_exec = [] { return std::unique_ptr<CDialogConfigAlarmOut>(new exec); };
    // An emptied field is not treated alike everywhere: an empty sound removes "default_sound",
    // while an empty command is accepted and written as an empty "cmd". Unchecking 2022 removes
    // "play_delay" and "play_time", although their edits showed 5 and 20 at the start.
    const other_case cases[] = {
        {"new telephone output", make_phone, "", {{1915, "modem0"}, {2025, "601234567"}}, 0,
         {{"type", "phone"}, {"name", "telefon"}, {"modem", "modem0"}, {"default_number", "601234567"},
          {"play_delay", "10"}, {"play_time", "30"}, {"default_sound", "<none>"}},
         {{1782, "telefon"}, {2023, "10"}, {2024, "30"}}},
        {"telephone without call-state detection", make_phone,
         "type phone\nname Tel\nmodem m1\ndefault_number 1\nplay_delay 5\nplay_time 20\ndefault_sound a.wav\n",
         {{2022, nullptr, 0}, {2018, ""}}, 0,
         {{"play_delay", "<none>"}, {"play_time", "<none>"}, {"default_sound", "<none>"}, {"modem", "m1"}},
         {{2023, "5"}, {2024, "20"}, {2018, "a.wav"}}},
        {"telephone without a number", make_phone, "", {{1915, "modem0"}}, vqxw::IDS_ALARMOUT_NO_PHONE_NUMBER, {}, {}},
        {"telephone without a modem", make_phone, "", {{2025, "1"}}, vqxw::IDS_ALARMOUT_CHOOSE_PHONE, {}, {}},
        {"telephone without a delay", make_phone, "", {{1915, "m"}, {2025, "1"}, {2023, ""}},
         vqxw::IDS_ALARMOUT_NO_PLAY_DELAY, {}, {}},
        {"new sound output", make_sound, "", {{2019, "hw:0"}, {2698, nullptr, 1}, {2699, "5"}}, 0,
         {{"type", "sound"}, {"name", "dźwięk"}, {"device", "hw:0"}, {"repeat", "5"}, {"default_sound", "<none>"}},
         {{1782, "dźwięk"}}},
        {"sound repetition without minutes", make_sound, "", {{2019, "hw:0"}, {2698, nullptr, 1}},
         vqxw::IDS_ALARMOUT_REPEAT_INTERVAL, {}, {}},
        {"sound without an output", make_sound, "", {}, vqxw::IDS_ALARMOUT_CHOOSE_AUDIO, {}, {}},
        {"program as typed", make_exec, "",
         {{2078, "notify-send \"Alarm w hali\" --urgency=critical"}}, 0,
         {{"type", "exec"}, {"name", "program"}, {"cmd", "notify-send \"Alarm w hali\" --urgency=critical"}},
         {{1782, "program"}}},
        {"program with an empty command", make_exec, "type exec\nname Skrypt\ncmd /bin/true\n", {{2078, ""}}, 0,
         {{"cmd", ""}, {"name", "Skrypt"}}, {{2078, "/bin/true"}}},
        {"program with a forbidden name", make_exec, "", {{1782, "a:b"}}, 1549, {}, {}},
    };
    for (const other_case &c : cases) {
        SCOPED_TRACE(c.name);
        CSiteConfig config;
        const bool existing = *c.preset != '\0';
        // The preset holds only the keys of the section; its path and id are put in front here and
        // must match the path given to SetSectionPath.
        if (existing)
            alarmout_test_load(config, std::string("/alarm/out/200\nid 2\n") + c.preset);
        auto dialog = c.make();
        dialog->SetConfig(&config);
        dialog->SetSectionPath(existing ? "alarm/out/200" : "");
        std::map<unsigned, std::string> shown;
        vqxw::dialog_script::run user;
        // Comes before the case's steps so that it reads what the dialog itself put into the
        // edits. It visits only the ids in c.shown, so a case without start values compares two
        // empty maps.
        user.look([&](vqxw::dialog &d) {
            for (const auto &[id, text] : c.shown)
                shown[id] = d.Control<QLineEdit>(id)->text().toStdString();
        });
        // Same rule as in alarmout_run, written out here because the look has to come first in the
        // run.
        for (const alarmout_step &s : c.steps)
            s.check >= 0 ? user.check(s.control, s.check != 0) : user.fill(s.control, QString::fromUtf8(s.text));
        user.press(vqxw::IDOK).press(vqxw::IDCANCEL);
        vqxw::message_box_script boxes;
        vqxw::dialog_script script{user};
        const int result = dialog->DoModal();
        EXPECT_EQ(shown, c.shown);
        ASSERT_EQ(script.dialogs().size(), 1u);
        EXPECT_TRUE(script.dialogs()[0].missing.isEmpty());
        if (c.refused != 0) {
            EXPECT_EQ(result, vqxw::IDCANCEL);
            EXPECT_EQ(alarmout_test_boxes(boxes), std::vector<std::string>{alarmout_test_text(c.refused)});
            continue;
        }
        // The first box's text explains an unexpected refusal; the empty check keeps the message
        // from indexing an empty list.
        ASSERT_EQ(result, vqxw::IDOK) << (boxes.boxes().empty() ? "" : boxes.boxes()[0].text.toStdString());
        for (const auto &[key, value] : c.expected)
            EXPECT_EQ(alarmout_test_value(config, dialog->SectionPath(), key.c_str()), value) << key;
    }
}
