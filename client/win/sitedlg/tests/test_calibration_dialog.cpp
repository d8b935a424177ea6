// The calibration certificates dialog over a fake server: the lists as the user's rights let
// him see them, the add, change and delete of a certificate each followed by a reload, and the
// checking switch with its question and the exclusive access a change needs.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>

#include <algorithm>
#include <string>
#include <vector>

#include "controls/report_ctrl.h"
#include "sitedlg/calibration_add_dialog.h"
#include "sitedlg/calibration_dialog.h"
#include "sitedlg/sitedlg_string_ids.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

// The server's tables as the dialog reads and writes them.
struct caldlgtest_server {
    // What the server holds now. A write changes it and the next read hands out a copy, so the
    // lists in the dialog show a change only after a reload.
    std::vector<vqxc_calibration_cert_t> certs;
    std::vector<vqxc_calibration_in_use_t> in_use;
    // Counts the loads, which is how the tests tell a reload from a list that was merely left
    // alone.
    int reads = 0;
    // Makes each write fail after it has been recorded, with the tables untouched.
    bool refuse_writes = false;
    struct write_t {
        // The two flags name the operation: insert alone adds, remove alone deletes, and neither
        // of them changes an existing certificate.
        site_cal_answer_t record;
        bool insert, remove;
    };
    std::vector<write_t> writes;

    // Hangs the fake on the dialog's hooks before DoModal. The read and write hooks keep a pointer
    // to this object, so the tests declare the server before the dialog and it outlives it.
    void attach(CDialogSiteCal &d)
    {
        d.m_read = [this](std::vector<vqxc_calibration_cert_t> *c, std::vector<vqxc_calibration_in_use_t> *u) {
            ++reads;
            *c = certs;
            *u = in_use;
            return true;
        };
        d.m_write = [this](const site_cal_answer_t &r, bool insert, bool remove) {
            // Recorded before the refusal is looked at, so a refused attempt still counts as a
            // write.
            writes.push_back({r, insert, remove});
            if (refuse_writes)
                return false;
            // Here the date has to match to the second, unlike the dialog's own duplicate check,
            // which goes by the day.
            const auto same = [&](const vqxc_calibration_cert_t &c) {
                return c.type == r.type && c.serial == r.serial && c.date == r.date;
            };
            if (remove) {
                certs.erase(std::remove_if(certs.begin(), certs.end(), same), certs.end());
            } else if (insert) {
                vqxc_calibration_cert_t c;
                c.valid = true;
                c.type = r.type;
                c.serial = r.serial;
                c.date = static_cast<int32_t>(r.date);
                // A month counts as 30 days here, so 12 months give 360 days. That is enough for a
                // list to show, and no test compares this date.
                c.expiry = c.date + r.months * 30 * 86400;
                c.months = static_cast<uint8_t>(r.months);
                c.description = r.description;
                c.flags = r.highlighted ? 1 : 0;
                certs.push_back(c);
            } else {
                // A change finds its certificate by the three naming fields and takes over only
                // the months and the description.
                for (vqxc_calibration_cert_t &c : certs)
                    if (same(c)) {
                        c.months = static_cast<uint8_t>(r.months);
                        c.description = r.description;
                    }
            }
            return true;
        };
        // Device 9 is the one the user has no right to; its sensor and that sensor's certificate
        // have to stay out of the lists.
        d.m_lookup.allowed = [](uint32_t device) { return device != 9; };
        d.m_lookup.type_name = [](uint32_t type) { return type == 1 ? QStringLiteral("ZT-652") : QStringLiteral("ZT-640"); };
        d.m_lookup.device_name = [](uint32_t device) { return QStringLiteral("Hala %1").arg(device); };
        // Dates are shown as whole days since 1970, which keeps the texts independent of locale
        // and time zone.
        d.m_lookup.format_date = [](int64_t t) { return QString::number(t / 86400); };
        d.m_model_keys = {QStringLiteral("ZT652"), QStringLiteral("ZT640")};
    }
};

// A valid certificate for 12 months, with its expiry 365 days after the date. Whatever else the
// record has keeps its starting value.
vqxc_calibration_cert_t caldlgtest_cert(const char *type, const char *serial, int32_t date, const char *text)
{
    vqxc_calibration_cert_t c;
    c.valid = true;
    c.type = type;
    c.serial = serial;
    c.date = date;
    c.expiry = date + 365 * 86400;
    c.months = 12;
    c.description = text;
    return c;
}

// Reads the cells from the top row down, so comparing the result checks the order of the rows
// along with their texts.
std::vector<std::string> caldlgtest_column(const CReportCtrl &list, int column)
{
    std::vector<std::string> cells;
    for (int item = 0; item < list.GetItemCount(); item++)
        cells.push_back(list.GetItemText(item, column));
    return cells;
}

// A time within a day, not a midnight: 1700000000 is day 19675 plus 80000 seconds.
const int32_t caldlgtest_day = 1700000000;

} // namespace

TEST(SiteCalDialog, ListsShowWhatTheUserMaySee)
{
    caldlgtest_server server;
    // Device, type and serial come first in each record. Type 1 is "ZT-652" and any other
    // "ZT-640", so the sensors are ZT-652 1001, ZT-640 2002 on the forbidden device 9, and ZT-640
    // 3003.
    server.in_use = {{4, 1, 1001, 0, caldlgtest_day, false}, {9, 2, 2002, 0, 0, false}, {5, 2, 3003, 0, 0, true}};
    // The first belongs to a visible sensor, the second to the sensor on device 9, and the third
    // matches no sensor. Only the second may disappear: a certificate is hidden because of a
    // forbidden device, not for want of a known one.
    server.certs = {caldlgtest_cert("ZT-652", "1001", caldlgtest_day - 86400, "a"),
                    caldlgtest_cert("ZT-640", "2002", caldlgtest_day - 86400, "hidden: device 9"),
                    caldlgtest_cert("ZT-999", "5", caldlgtest_day - 86400, "no such device")};
    CDialogSiteCal dialog;
    server.attach(dialog);
    std::vector<std::string> sensors, reporters, certificates, descriptions;
    QString title;
    vqxw::dialog_script script{vqxw::dialog_script::run()
                                   .look([&](vqxw::dialog &d) {
                                       // The lists are copied while the dialog is open, as this
                                       // step runs inside DoModal; the comparisons wait until it
                                       // has closed.
                                       title = d.windowTitle();
                                       sensors = caldlgtest_column(*dialog.Sensors(), 1);
                                       reporters = caldlgtest_column(*dialog.Sensors(), 2);
                                       certificates = caldlgtest_column(*dialog.Certificates(), 0);
                                       descriptions = caldlgtest_column(*dialog.Certificates(), 4);
                                       EXPECT_FALSE(d.Control<QCheckBox>(CDialogSiteCal::IDC_CHECKING_OFF)->isChecked());
                                   })
                                   .press(vqxw::IDOK)};
    vqxw::message_box_script boxes;
    EXPECT_EQ(dialog.DoModal(), vqxw::IDOK);
    EXPECT_EQ(title, QStringLiteral("Wzorcowania"));
    EXPECT_EQ(sensors, (std::vector<std::string>{"3003", "1001"})); // sorted by model: ZT-640 first
    EXPECT_EQ(reporters, (std::vector<std::string>{"Hala 5", "Hala 4"}));
    EXPECT_EQ(certificates, (std::vector<std::string>{"ZT-652", "ZT-999"}));
    EXPECT_EQ(descriptions, (std::vector<std::string>{"a", "no such device"}));
    EXPECT_TRUE(boxes.boxes().empty()) << "closing with the box unchanged asks nothing";
    EXPECT_FALSE(dialog.m_changed);
    // Only the load at the start: closing the dialog reads nothing again.
    EXPECT_EQ(server.reads, 1);
}

TEST(SiteCalDialog, AddChangeAndDeleteEachReloadTheLists)
{
    caldlgtest_server server;
    // The sensor is ZT-652 1001 and the only certificate is for ZT-640 77, so the certificate
    // added below is the first one for this sensor.
    server.in_use = {{4, 1, 1001, 0, 0, false}};
    server.certs = {caldlgtest_cert("ZT-640", "77", caldlgtest_day - 3 * 86400, "stary")};
    CDialogSiteCal dialog;
    server.attach(dialog);
    std::vector<std::vector<std::string>> after; // the certificates' descriptions after each step
    const auto note = [&](vqxw::dialog &) { after.push_back(caldlgtest_column(*dialog.Certificates(), 4)); };
    // Finds the row by its type text, because a reload and the sorting can move the rows. The
    // inner function runs long after this call has returned, so it keeps its own copy of the type
    // pointer, which points to a string literal.
    const auto select = [&](const char *type) {
        return [&dialog, type](vqxw::dialog &) {
            CReportCtrl &list = *dialog.Certificates();
            for (int item = 0; item < list.GetItemCount(); item++)
                if (list.GetItemText(item, 0) == type)
                    list.SelectItem(item, false);
        };
    };
    // Each dialog that opens takes the next run: the list first, then the add, then the change.
    // The first press of Edit has to open nothing, or it would use up the run meant for the add.
    // The second Delete follows the "No" without a new selection, so the row has to stay selected
    // after a refused question.
    vqxw::dialog_script script{
        vqxw::dialog_script::run()
            .press(CDialogSiteCal::IDC_EDIT) // nothing selected: nothing opens
            .look([&](vqxw::dialog &) { dialog.Sensors()->SelectItem(0, false); })
            .press(CDialogSiteCal::IDC_ADD)
            .look(note)
            .look(select("ZT-652"))
            .press(CDialogSiteCal::IDC_EDIT)
            .look(note)
            .look(select("ZT-640"))
            .press(CDialogSiteCal::IDC_DELETE) // "No"
            .look(note)
            .press(CDialogSiteCal::IDC_DELETE) // "Yes"
            .look(note)
            .press(vqxw::IDOK),
        // The new certificate of the chosen sensor.
        vqxw::dialog_script::run()
            .look([](vqxw::dialog &d) {
                EXPECT_EQ(d.Control<QLineEdit>(CDialogSiteCalAdd::IDC_SERIAL)->text(), QStringLiteral("1001"));
            })
            .fill(CDialogSiteCalAdd::IDC_DESCRIPTION, QStringLiteral("nowy"))
            .press(vqxw::IDOK),
        // Its change.
        vqxw::dialog_script::run().fill(CDialogSiteCalAdd::IDC_DESCRIPTION, QStringLiteral("zmieniony")).press(vqxw::IDOK),
    };
    // One answer for each press of Delete, in that order.
    vqxw::message_box_script boxes{vqxw::IDNO, vqxw::IDYES};
    EXPECT_EQ(dialog.DoModal(), vqxw::IDOK);
    // No run is left over, so both inner dialogs really opened.
    EXPECT_EQ(script.left(), 0u);
    ASSERT_EQ(after.size(), 4u);
    // Sorted by type: ZT-640 before ZT-652.
    EXPECT_EQ(after[0], (std::vector<std::string>{"stary", "nowy"}));
    // The notes follow the steps: after the add, after the change, after "No", which leaves the
    // list as it was, and after "Yes", when "stary" is gone.
    EXPECT_EQ(after[1], (std::vector<std::string>{"stary", "zmieniony"}));
    EXPECT_EQ(after[2], (std::vector<std::string>{"stary", "zmieniony"}));
    EXPECT_EQ(after[3], (std::vector<std::string>{"zmieniony"}));
    // An add, a change and a delete. The "No" sent nothing.
    ASSERT_EQ(server.writes.size(), 3u);
    EXPECT_TRUE(server.writes[0].insert && !server.writes[0].remove);
    EXPECT_EQ(server.writes[0].record.type, "ZT-652");
    EXPECT_EQ(server.writes[0].record.serial, "1001");
    // Nobody typed the months, so this is the 12 the add dialog starts with.
    EXPECT_EQ(server.writes[0].record.months, 12);
    EXPECT_TRUE(!server.writes[1].insert && !server.writes[1].remove);
    EXPECT_TRUE(!server.writes[2].insert && server.writes[2].remove);
    // The delete names the selected ZT-640 certificate, not the one added and changed before it.
    EXPECT_EQ(server.writes[2].record.serial, "77");
    EXPECT_FALSE(server.writes[2].record.highlighted);
    const auto shown = boxes.boxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, vqxw::load_string(vqxw::IDS_SITECAL_DELETE_ASK));
    EXPECT_EQ(server.reads, 4); // the start, the add, the change and the delete
}

TEST(SiteCalDialog, AFailedWriteStillReloads)
{
    caldlgtest_server server;
    server.refuse_writes = true;
    server.certs = {caldlgtest_cert("ZT-640", "77", caldlgtest_day, "x")};
    CDialogSiteCal dialog;
    server.attach(dialog);
    vqxw::dialog_script script{vqxw::dialog_script::run()
                                   .look([&](vqxw::dialog &) { dialog.Certificates()->SelectItem(0, false); })
                                   .press(CDialogSiteCal::IDC_DELETE)
                                   .press(vqxw::IDOK)};
    vqxw::message_box_script boxes{vqxw::IDYES};
    EXPECT_EQ(dialog.DoModal(), vqxw::IDOK);
    // The refused delete is tried once and not repeated.
    EXPECT_EQ(server.writes.size(), 1u);
    // The second read follows the failed write. The dialog can't know what the server holds after
    // a failure, so it loads the lists again instead of trusting its own.
    EXPECT_EQ(server.reads, 2);
}

TEST(SiteCalDialog, CheckingSwitchAsksAndNeedsExclusiveAccess)
{
    struct switch_case {
        const char *name;
        // Nonzero means that checking is on, while the box says "off". An unticked box therefore
        // goes with 1 and a ticked one with 0.
        int enable;              // the caller's switch
        bool tick;               // the box as the user leaves it
        std::vector<int> answers; // to the question, per press of "Zamknij"
        std::vector<bool> exclusive; // the exclusive access, per request
        int presses;             // "Zamknij" pressed this often
        int result;
        int enable_after;
        bool changed;
        int questions;
        int requests;
    };
    // The question belongs to the ticked box, not to a change: "off, left off" still asks once,
    // though it needs no access. Access belongs to a change and comes after the "Yes", so "No,
    // then Yes" makes two questions but one request. Switching on asks nothing. A refused request
    // keeps the dialog open: with a second press it can still succeed, and without one the script
    // ends with the dialog open and the result is IDCANCEL.
    const switch_case cases[] = {
        {"on, left on", 1, false, {}, {}, 1, vqxw::IDOK, 1, false, 0, 0},
        {"off, left off", 0, true, {vqxw::IDYES}, {}, 1, vqxw::IDOK, 0, false, 1, 0},
        {"switched off", 1, true, {vqxw::IDYES}, {true}, 1, vqxw::IDOK, 0, true, 1, 1},
        {"switched off, No keeps the dialog", 1, true, {vqxw::IDNO, vqxw::IDYES}, {true}, 2, vqxw::IDOK, 0, true, 2, 1},
        {"switched on, access refused then given", 0, false, {}, {false, true}, 2, vqxw::IDOK, 1, true, 0, 2},
        {"switched on, access refused", 0, false, {}, {false}, 1, vqxw::IDCANCEL, 0, false, 0, 1},
    };
    for (const switch_case &c : cases) {
        SCOPED_TRACE(c.name);
        caldlgtest_server server;
        CDialogSiteCal dialog;
        server.attach(dialog);
        // The switch goes in and comes out through the same member: set before DoModal, read after
        // it.
        dialog.m_enable = c.enable;
        size_t requests = 0;
        // Hands out the row's answers in turn. Past the end of the list a request is refused and
        // not counted, so in a row with an empty list an unexpected request shows as a dialog that
        // does not close with OK.
        dialog.m_exclusive = [&] { return requests < c.exclusive.size() && c.exclusive[requests++]; };
        vqxw::dialog_script::run user;
        user.check(CDialogSiteCal::IDC_CHECKING_OFF, c.tick);
        for (int i = 0; i < c.presses; i++)
            user.press(vqxw::IDOK);
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        // The answers are queued before the dialog runs, one for each question the row expects.
        for (int answer : c.answers)
            boxes.push(answer);
        EXPECT_EQ(dialog.DoModal(), c.result);
        const auto shown = boxes.boxes();
        EXPECT_EQ(static_cast<int>(shown.size()), c.questions);
        for (const auto &b : shown)
            EXPECT_EQ(b.text, vqxw::load_string(vqxw::IDS_SITECAL_CHECKING_OFF_ASK));
        EXPECT_EQ(static_cast<int>(requests), c.requests);
        // The switch and the changed flag are compared only after OK; for the cancelled row their
        // two columns are not looked at.
        if (c.result == vqxw::IDOK) {
            EXPECT_EQ(dialog.m_enable, c.enable_after);
            EXPECT_EQ(dialog.m_changed, c.changed);
        }
    }
}
