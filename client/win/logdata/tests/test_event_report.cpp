// The event report: the row of each event table type from its stored record (status texts,
// cleaned texts, local-computer logins, open serial-number periods, watering amounts), the
// columns, the range a saved report is restored to (Europe/Warsaw over the daylight-saving
// days), and the view on a data file written by the database layer: the opener's time range,
// the key filter with its first fill, the text filter, the status line, the empty table and
// the saved profile.
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QToolBar>

#include <string>
#include <vector>

#include "common/sys/error.h"
#include "controls/format.h"
#include "controls/profile_view.h"
#include "controls/report_ctrl.h"
#include "db/record.h"
#include "db/table_types.h"
#include "db/vqxdb.h"
#include "gsm/gsm_status.h"
#include "logdata/event_report.h"
#include "logdata/log_document.h"
#include "logdata/log_filter_dialog.h"
#include "logdata/logdata_host.h"
#include "logdata/view_log_data.h"
#include "logdata/view_report_event.h"
#include "logdata_pane_host.h"
#include "logdata_test_files.h"
#include "picture_support.h"
#include "ui/command.h"
#include "ui/dialog.h"
#include "ui/doc_template.h"
#include "ui/message.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "vqx_test.h"

namespace {

using namespace logdata_test;

QString evt_u(const char *text) { return QString::fromUtf8(text); }

// Builds one stored record from named fields. The buffer is zero-filled to the type row's `size`,
// so fields a case leaves out encode as zero or empty text, as the failed e-mail's subject and
// body do. A failed encode is reported with the type number, but the buffer is still returned.
std::vector<uint8_t> evt_record(int type, std::initializer_list<vqxdb_field_value_t> values)
{
    std::vector<uint8_t> r(static_cast<size_t>(vqxdb_type_row(type)->size), 0);
    EXPECT_EQ(vqxdb_record_encode(type, r.data(), r.size(), values), 0) << type;
    return r;
}

// Expected times go through the formatter instead of being written out as clock text, so the cases
// hold in whatever time zone the test runs.
QString evt_time(int32_t t)
{
    std::string s;
    FormatDateTime(s, static_cast<uint32_t>(t));
    return QString::fromStdString(s);
}

// Each case encodes a record, converts it back to a row and compares texts, key and raw times. The
// conversion is then repeated with a length one below the type's `record_size`, which must give no
// row.
TEST(EventReportRows, RowOfEachTableType)
{
    struct row_case {
        const char *name;
        int type;
        std::vector<uint8_t> record;
        QStringList texts;
        // The value the key filter groups by. Its column depends on the type: an incoming SMS uses
        // the recipient and not the sender, a serial number uses the table's name, and planned
        // watering has none.
        const char *key;
        // Pairs of column index and raw seconds for the columns that hold a time. The raw value
        // stays as stored even where the text differs: an open end shows "-" but keeps 0 or
        // 0x7FFFFFFF here.
        std::vector<std::pair<int, int32_t>> times;
    };
    const QString t0 = evt_time(kT0);
    // Conversions worth knowing: a line break, CR LF or a lone LF, becomes two spaces and LF;
    // `section_nr` counts from zero, so 0 shows as "1"; amount 2550 with `amount_type` 1 shows as
    // "25.50 l", while amount 90 with type 0 goes to the duration column as "90 s". Device id
    // 4000000000 does not fit a signed 32-bit integer and must still print as a positive number.
    const row_case cases[] = {
        {"sms sent, text cleaned", VQXDB_TYPE_SMS,
         evt_record(VQXDB_TYPE_SMS, {{"t", kT0}, {"status", int64_t{0}}, {"recipient", "+48600"}, {"text", "a\r\nb\nc"}}),
         {t0, "wysłany", "+48600", "a  \nb  \nc"}, "+48600", {{0, kT0}}},
        {"e-mail sent", VQXDB_TYPE_EMAIL,
         evt_record(VQXDB_TYPE_EMAIL, {{"t", kT0}, {"status", int64_t{0}}, {"recipient", "a@b"}, {"subject", "S"},
                                       {"body", "x\r\ny"}}),
         {t0, "wysłany", "a@b", "S", "x  \ny"}, "a@b", {{0, kT0}}},
        {"e-mail failed", VQXDB_TYPE_EMAIL,
         evt_record(VQXDB_TYPE_EMAIL, {{"t", kT0}, {"status", 7}, {"recipient", "a@b"}}),
         {t0, "błąd", "a@b", "", ""}, "a@b", {{0, kT0}}},
        {"login from 127.0.0.1", VQXDB_TYPE_LOGIN,
         evt_record(VQXDB_TYPE_LOGIN, {{"t", kT0}, {"status", int64_t{0}}, {"username", "anna"}, {"from_str", "127.0.0.1"}}),
         {t0, "anna", "login", "komputer lokalny"}, "anna", {{0, kT0}}},
        {"logout local", VQXDB_TYPE_LOGIN,
         evt_record(VQXDB_TYPE_LOGIN, {{"t", kT0}, {"status", 1}, {"username", "anna"}, {"from_str", "local"}}),
         {t0, "anna", "logout", "komputer lokalny"}, "anna", {{0, kT0}}},
        {"refused from a host name", VQXDB_TYPE_LOGIN,
         evt_record(VQXDB_TYPE_LOGIN, {{"t", kT0}, {"status", 2}, {"username", "jan"}, {"from_str", "hala.lan"}}),
         {t0, "jan", "brak autoryzacji", "hala.lan"}, "jan", {{0, kT0}}},
        {"connection limit", VQXDB_TYPE_LOGIN,
         evt_record(VQXDB_TYPE_LOGIN, {{"t", kT0}, {"status", 3}, {"username", "jan"}, {"from_str", "127.0.0.2"}}),
         {t0, "jan", "limit połączeń", "127.0.0.2"}, "jan", {{0, kT0}}},
        {"unknown login status", VQXDB_TYPE_LOGIN,
         evt_record(VQXDB_TYPE_LOGIN, {{"t", kT0}, {"status", 9}, {"username", "jan"}, {"from_str", "LOCAL"}}),
         {t0, "jan", "?", "LOCAL"}, "jan", {{0, kT0}}},
        {"user event", VQXDB_TYPE_USER_EVENT,
         evt_record(VQXDB_TYPE_USER_EVENT, {{"t", kT0}, {"username", "ewa"}, {"subject", "Zaklad"}, {"event", "E"}}),
         {t0, "ewa", "Zaklad", "E"}, "ewa", {{0, kT0}}},
        {"site event", VQXDB_TYPE_SITE_EVENT, evt_record(VQXDB_TYPE_SITE_EVENT, {{"t", kT0}, {"event", "start"}}),
         {t0, "start"}, "start", {{0, kT0}}},
        {"calibration: the date only", VQXDB_TYPE_CALIBRATION,
         evt_record(VQXDB_TYPE_CALIBRATION, {{"t", kT0}, {"type_str", "K480"}, {"sn", "12"}, {"months", 24},
                                             {"description", "ok"}}),
         {QString(), "K480", "12", "24", "ok"}, "K480", {{0, kT0}}},
        {"incoming sms", VQXDB_TYPE_SMS_IN,
         evt_record(VQXDB_TYPE_SMS_IN, {{"t", kT0}, {"sender", "+481"}, {"recipient", "+482"}, {"text", "hej\r\n"},
                                        {"description", "modem"}}),
         {t0, "modem", "+481", "+482", "hej  \n"}, "+482", {{0, kT0}}},
        {"serial number, open end 0", VQXDB_TYPE_SN_LOCK,
         evt_record(VQXDB_TYPE_SN_LOCK, {{"time_start", kT0}, {"time_end", int64_t{0}}, {"device_type", "K480"},
                                         {"device_sn", "7"}}),
         {"Piec", "K480", "7", t0, "-"}, "Piec", {{3, kT0}, {4, 0}}},
        {"serial number, open end 0x7FFFFFFF", VQXDB_TYPE_SN_LOCK,
         evt_record(VQXDB_TYPE_SN_LOCK, {{"time_start", kT0}, {"time_end", 0x7FFFFFFF}, {"device_type", "K480"},
                                         {"device_sn", "7"}}),
         {"Piec", "K480", "7", t0, "-"}, "Piec", {{3, kT0}, {4, 0x7FFFFFFF}}},
        {"serial number, ended", VQXDB_TYPE_SN_LOCK,
         evt_record(VQXDB_TYPE_SN_LOCK, {{"time_start", kT0}, {"time_end", kT0 + 60}, {"device_type", "K480"},
                                         {"device_sn", "7"}}),
         {"Piec", "K480", "7", t0, evt_time(kT0 + 60)}, "Piec", {{3, kT0}, {4, kT0 + 60}}},
        {"planned watering by amount", VQXDB_TYPE_WATERING_PLAN,
         evt_record(VQXDB_TYPE_WATERING_PLAN, {{"t", kT0}, {"device_id", 4000000000LL}, {"section_nr", int64_t{0}},
                                               {"amount_type", 1}, {"amount", 2550}, {"status", 2}}),
         {t0, "4000000000", "1", "25.50 l", "", "w trakcie"}, "", {{0, kT0}}},
        {"planned watering by time, unknown status", VQXDB_TYPE_WATERING_PLAN,
         evt_record(VQXDB_TYPE_WATERING_PLAN, {{"t", kT0}, {"device_id", 3}, {"section_nr", 4}, {"amount_type", int64_t{0}},
                                               {"amount", 90}, {"status", 4}}),
         {t0, "3", "5", "", "90 s", ""}, "", {{0, kT0}}},
        {"finished watering", VQXDB_TYPE_WATERING_DONE,
         evt_record(VQXDB_TYPE_WATERING_DONE, {{"time_from", kT0}, {"time_to", kT0 + 90}, {"device_name", "Sekcja A"},
                                               {"section_nr", 1}, {"amount_type", int64_t{0}}, {"amount", 65535},
                                               {"status", 1}}),
         {t0, evt_time(kT0 + 90), "Sekcja A", "2", "", "65535 s", "zakończone"}, "Sekcja A",
         {{0, kT0}, {1, kT0 + 90}}},
    };
    for (const row_case &c : cases) {
        SCOPED_TRACE(c.name);
        event_report_row_t row;
        // The table name "Piec" is passed for every type, but only the serial number rows may show
        // it; in the other cases it would turn up as a wrong text or key.
        ASSERT_TRUE(EventReportRowFromRecord(c.type, c.record.data(), c.record.size(), evt_u("Piec"), &row));
        QStringList expected = c.texts;
        // The calibration case leaves its first text empty in the table because that column holds
        // a date without the time; it is filled in here from the date formatter.
        if (c.type == VQXDB_TYPE_CALIBRATION) {
            std::string date;
            FormatDate(date, kT0);
            expected[0] = QString::fromStdString(date);
        }
        EXPECT_EQ(row.texts, expected);
        EXPECT_EQ(row.key, evt_u(c.key));
        EXPECT_EQ(row.times, c.times);
        // Ties the row builder to the column list: a column added to one and not to the other
        // fails here for that type.
        EXPECT_EQ(row.texts.size(), static_cast<qsizetype>(EventReportColumns(c.type).size()));
        // One byte short: no row.
        EXPECT_FALSE(EventReportRowFromRecord(c.type, c.record.data(),
                                              static_cast<size_t>(vqxdb_type_row(c.type)->record_size) - 1,
                                              QString(), &row));
    }
    // A type without an event row is refused even with a long buffer. The null pointer below comes
    // with the same 2048 length, so its refusal cannot come from a zero length.
    const std::vector<uint8_t> any(2048, 0);
    event_report_row_t row;
    EXPECT_FALSE(EventReportRowFromRecord(VQXDB_TYPE_DATA, any.data(), any.size(), QString(), &row));
    EXPECT_FALSE(EventReportRowFromRecord(VQXDB_TYPE_LOGIN, nullptr, any.size(), QString(), &row));
    EXPECT_TRUE(EventReportTypeHasKeys(VQXDB_TYPE_LOGIN));
    // Agrees with the empty key that the planned watering rows carry above.
    EXPECT_FALSE(EventReportTypeHasKeys(VQXDB_TYPE_WATERING_PLAN));
}

// The status is read by its sign and its top hexadecimal digit. Zero is sent and a negative value
// is a system error with the sign dropped, so -5 gives #5. Otherwise digit 2 selects CME texts, 3
// selects CMS texts and 4 asks the module's hook, with the rest as the code: 0x3000012C is CMS
// 300, since 0x12C is 300.
TEST(EventReportRows, SmsStatusTexts)
{
    // The hook is global, so a function set elsewhere in the process could change the texts
    // expected here. It is cleared before the cases and again after them.
    logdata_sms_module_state_text.clear();
    struct status_case {
        int32_t status;
        // Whether the hook is set for the case. It is also set for 0x50000007 and 0x00000002,
        // which must still give the bare number: the hook is used only for top digit 4.
        bool module_texts;
        QString text;
    };
    char system_text[256];
    // The wording of system error 5 depends on the platform, so the expected text is fetched at
    // run time rather than written into the table.
    sys_error_text(SYS_ERROR_KIND_SYSTEM, 5, system_text, sizeof system_text);
    const status_case cases[] = {
        {0, false, evt_u("wysłany")},
        {-5, false, evt_u("błąd systemowy #5: ") + QString::fromUtf8(system_text)},
        {0x10000005, false, evt_u("błąd")},
        {0x20000010, false, evt_u("Błąd CME 16: ") + QString::fromUtf8(gsm_text_cme(16))},
        {0x3000012C, false, evt_u("Błąd CMS 300: ") + QString::fromUtf8(gsm_text_cms(300))},
        {0x40000003, true, evt_u("błąd: stan 3")},
        {0x4000000B, true, evt_u("błąd: stan 11")},
        {0x40000003, false, evt_u("błąd: 3")},
        {0x50000007, true, evt_u("błąd: 7")},
        {0x00000002, true, evt_u("błąd: 2")},
    };
    for (const status_case &c : cases) {
        SCOPED_TRACE(c.status);
        // Set or cleared anew for each case, since the hook would otherwise carry over from the
        // case before. The lambda returns "stan" and the code it receives, so 0x40000003 giving
        // "stan 3" also proves that the top digit was removed first.
        if (c.module_texts)
            logdata_sms_module_state_text.set([](uint32_t code) { return QStringLiteral("stan %1").arg(code); });
        else
            logdata_sms_module_state_text.clear();
        EXPECT_EQ(EventReportSmsStatusText(c.status), c.text);
    }
    logdata_sms_module_state_text.clear();
}

// Checks titles, widths and filter caption together. The caption is separate from the column's
// title: logins are filtered under "Kto" while the column reads "Użytkownik". A type without its
// own list gets the single "Czas" column and an empty caption.
TEST(EventReportRows, ColumnsAndKeyCaptions)
{
    struct column_case {
        int type;
        QStringList titles;
        // Width -1 marks the column that takes the space the others leave. Finished watering has
        // none, as all seven of its widths are fixed.
        std::vector<int> widths;
        const char *caption;
    };
    const column_case cases[] = {
        {VQXDB_TYPE_SMS, {"Czas", "Status", "Do kogo", "Treść"}, {150, 60, 100, -1}, "Do kogo"},
        {VQXDB_TYPE_LOGIN, {"Czas", "Użytkownik", "Status", "Skąd"}, {150, 100, 100, -1}, "Kto"},
        {VQXDB_TYPE_SN_LOCK, {"Nazwa", "Typ", "Numer seryjny", "Od", "Do"}, {180, 120, 100, 130, -1},
         "Typy i numery seryjne urządzeń"},
        {VQXDB_TYPE_WATERING_DONE,
         {"Czas rozpoczęcia", "Czas zakończenia", "Urządzenie", "Sekcja", "Ilość wody", "Czas trwania", "Status"},
         {130, 130, 200, 60, 100, 100, 100}, "Podlewanie zakończone"},
        {VQXDB_TYPE_DATA, {"Czas"}, {150}, ""},
    };
    for (const column_case &c : cases) {
        SCOPED_TRACE(c.type);
        QStringList titles;
        std::vector<int> widths;
        for (const event_report_column_t &col : EventReportColumns(c.type)) {
            titles << evt_u(col.title);
            widths.push_back(col.width);
        }
        EXPECT_EQ(titles, c.titles);
        EXPECT_EQ(widths, c.widths);
        EXPECT_EQ(EventReportKeyCaption(c.type), evt_u(c.caption));
    }
}

// The range of a restored report for every choice, on the daylight-saving Sundays of 2026
// and in the first half hour of the days after them (Europe/Warsaw).
TEST(EventReportRange, RestoredRangeOfEveryChoiceOverDaylightSavingDays)
{
    // Must outlive the loop: the expected weeks, months and days begin at local midnight, so
    // another zone would shift them.
    vqx_test::scoped_tz zone("Europe/Warsaw");
    // Four distinct values, so the first four choices show which ends they take: 0 is oldest to
    // newest, 1 the stored range, 2 oldest to the stored end, 3 the stored start to newest.
    constexpr int64_t oldest = 1700000000, newest = 1800000000, from = 1750000000, to = 1760000000;
    struct day_case {
        const char *name;
        int64_t now;
        // Indexed by choice. 4 to 8 reach back from now by 1, 6, 12 and 24 hours and 7 days, and
        // 10 by 28 days. 9 is the previous week from Monday, 11 the previous calendar month, 12
        // today and 13 yesterday.
        time_range_t expected[14];
    };
    // Weeks follow the calendar while days have a fixed length. On the Monday after spring, choice
    // 9 spans 1774821600 - 1774220400 = 601200 seconds, or 167 hours, and after autumn 608400, or
    // 169. Choices 12 and 13 span 86400 seconds from local midnight in every row, also on the
    // 23-hour and 25-hour Sundays.
    const day_case days[] = {
        {"spring Sunday 10:00", 1774771200,
         {{oldest, newest}, {from, to}, {oldest, to}, {from, newest}, {1774767600, 1774771200},
          {1774749600, 1774771200}, {1774728000, 1774771200}, {1774684800, 1774771200}, {1774166400, 1774771200},
          {1773615600, 1774220400}, {1772352000, 1774771200}, {1769900400, 1772319600}, {1774738800, 1774825200},
          {1774652400, 1774738800}}},
        {"autumn Sunday 10:00", 1792918800,
         {{oldest, newest}, {from, to}, {oldest, to}, {from, newest}, {1792915200, 1792918800},
          {1792897200, 1792918800}, {1792875600, 1792918800}, {1792832400, 1792918800}, {1792314000, 1792918800},
          {1791756000, 1792360800}, {1790499600, 1792918800}, {1788213600, 1790805600}, {1792879200, 1792965600},
          {1792792800, 1792879200}}},
        // Monday 00:30 after the 23-hour day: this week begins today, yesterday is the Sunday.
        {"Monday after spring 00:30", 1774823400,
         {{oldest, newest}, {from, to}, {oldest, to}, {from, newest}, {1774819800, 1774823400},
          {1774801800, 1774823400}, {1774780200, 1774823400}, {1774737000, 1774823400}, {1774218600, 1774823400},
          {1774220400, 1774821600}, {1772404200, 1774823400}, {1769900400, 1772319600}, {1774821600, 1774908000},
          {1774738800, 1774825200}}},
        {"Monday after autumn 00:30", 1792971000,
         {{oldest, newest}, {from, to}, {oldest, to}, {from, newest}, {1792967400, 1792971000},
          {1792949400, 1792971000}, {1792927800, 1792971000}, {1792884600, 1792971000}, {1792366200, 1792971000},
          {1792360800, 1792969200}, {1790551800, 1792971000}, {1788213600, 1790805600}, {1792969200, 1793055600},
          {1792879200, 1792965600}}},
    };
    for (const day_case &d : days) {
        for (int choice = 0; choice < 14; ++choice) {
            SCOPED_TRACE(std::string(d.name) + ", choice " + std::to_string(choice));
            const time_range_t r = EventReportRestoredRange(choice, oldest, newest, from, to, d.now);
            EXPECT_EQ(r.start, d.expected[choice].start);
            EXPECT_EQ(r.end, d.expected[choice].end);
        }
    }
    // An unknown choice keeps the stored range.
    EXPECT_EQ(EventReportRestoredRange(14, oldest, newest, from, to, 1774771200), (time_range_t{from, to}));
    // A negative choice is out of range too and must not be used as an index.
    EXPECT_EQ(EventReportRestoredRange(-1, oldest, newest, from, to, 1774771200), (time_range_t{from, to}));
}

// ---- the view on a data file ----

class EventReportView : public logdata_test::pane_file_test {
protected:
    EventReportView() : pane_file_test("event-report-") {}

    // Writes the data the view tests share: four logins 60 seconds apart with statuses 0, 1, 0, 1,
    // three finished waterings of two devices, and two serial number tables. A failed assertion
    // here makes gtest skip the test body. The counts and times expected below, such as kT0 + 180
    // for the last login, follow from these loops.
    void SetUp() override
    {
        vqxdb_t db;
        ASSERT_TRUE(open_file(&db, file));
        std::vector<std::vector<uint8_t>> logins;
        const char *users[] = {"anna", "jan", "anna", "ewa"};
        for (int i = 0; i < 4; ++i)
            logins.push_back(evt_record(VQXDB_TYPE_LOGIN, {{"t", kT0 + 60 * i}, {"status", i % 2},
                                                           {"username", users[i]}, {"from_str", "127.0.0.1"}}));
        ASSERT_TRUE(append(&db, VQXDB_TYPE_LOGIN, "Zaklad/login", nullptr, logins));
        std::vector<std::vector<uint8_t>> done;
        const char *devices[] = {"Zawor 1", "Zawor 2", "Zawor 1"};
        for (int i = 0; i < 3; ++i)
            done.push_back(evt_record(VQXDB_TYPE_WATERING_DONE,
                                      {{"time_from", kT0 + 100 * i}, {"time_to", kT0 + 100 * i + 50},
                                       {"device_name", devices[i]}, {"section_nr", i}, {"amount_type", 1},
                                       {"amount", 100 * (i + 1)}, {"status", 1}}));
        ASSERT_TRUE(append(&db, VQXDB_TYPE_WATERING_DONE, "Zakonczone podlewanie", nullptr, done));
        for (const char *name : {"Piec", "Suszarnia"})
            ASSERT_TRUE(append(&db, VQXDB_TYPE_SN_LOCK, name, nullptr,
                               {evt_record(VQXDB_TYPE_SN_LOCK, {{"time_start", kT0}, {"time_end", int64_t{0}},
                                                                {"device_type", "K480"}, {"device_sn", name}})}));
        // The writer is closed before a test opens the document on the same file.
        ASSERT_EQ(vqxdb_close(&db), 0);
        install_pane_templates(area, docs, CViewLogDataReportEvent::kViewClass, LogDataSetReportEventTemplate);
    }

    // The data file's document and the report of the table, its time range confirmed as the
    // dialog offers it (the whole span).
    CViewLogDataReportEvent *open(const std::string &table, int32_t type, const QString &filter = QString())
    {
        // Opens the file's document first. The scripted OK must be in place before
        // `OpenEventReport`, because the time range dialog comes up inside that call. A refused
        // step gives nullptr, as does a last view that is not an event report, so callers assert
        // on the result.
        if (open_file_document() == nullptr) return nullptr;
        vqxw::dialog_script::run user;
        user.press(vqxw::IDOK);
        vqxw::dialog_script script{user};
        if (!doc->OpenEventReport(table, type, filter)) return nullptr;
        return qobject_cast<CViewLogDataReportEvent *>(doc->views().back());
    }

    // Collects one column's texts. By default it walks the rows and maps each to its item, leaving
    // out the items flagged as filtered, so the result is what the user sees in the order shown.
    // With `shown_only` false it goes through the items by index, hidden ones included.
    static QStringList column(const CViewLogDataReportEvent &view, int c, bool shown_only = true)
    {
        QStringList texts;
        const CReportCtrl &list = view.GetReportCtrl();
        if (shown_only) {
            for (int row = 0; row < list.GetRowCount(); ++row) {
                const int item = list.GetItemFromRow(row);
                if ((list.GetItemStruct(item)->state & RCIS_FILTERED) == 0)
                    texts << QString::fromStdString(list.GetItemText(item, c));
            }
        } else {
            for (int item = 0; item < list.GetItemCount(); ++item)
                texts << QString::fromStdString(list.GetItemText(item, c));
        }
        return texts;
    }
};

TEST_F(EventReportView, LoginsWithTheirColumnsStatusAndTitle)
{
    // Created before the view opens so that message boxes raised while loading are caught as well;
    // the test ends by checking that there were none.
    vqxw::message_box_script boxes;
    CViewLogDataReportEvent *view = open("Zaklad/login", VQXDB_TYPE_LOGIN);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetReportCtrl().GetColumnCount(), 4);
    EXPECT_EQ(view->GetReportCtrl().GetColumnTitle(1), "Użytkownik");
    EXPECT_EQ(view->GetReportCtrl().GetColumnWidth(0), 150);
    EXPECT_EQ(column(*view, 1), (QStringList{"anna", "jan", "anna", "ewa"}));
    EXPECT_EQ(column(*view, 2), (QStringList{"login", "logout", "login", "logout"}));
    EXPECT_EQ(column(*view, 3)[0], evt_u("komputer lokalny"));
    EXPECT_EQ(view->RecordCount(), 4u);
    // The count reads shown of total. The range is the confirmed whole span, from the first login
    // at kT0 to the fourth at kT0 + 3 * 60.
    EXPECT_EQ(view->Status(), evt_u("4 z 4 rekordów, wybrany zakes czasu od %1 do %2")
                                  .arg(evt_time(kT0), evt_time(kT0 + 180)));
    EXPECT_EQ(view->windowTitle(), evt_u("%1 - Zaklad/login - raport").arg(QString::fromStdString(file)));
    // The document keeps its own title.
    EXPECT_EQ(doc->title(), QString::fromStdString(file));
    ASSERT_NE(view->ToolBar(), nullptr);
    QStringList labels;
    // Separators, hidden actions and actions without text are passed over; the remaining labels
    // must match in order as well as in wording.
    for (QAction *a : view->ToolBar()->actions())
        if (!a->isSeparator() && a->isVisible() && !a->text().isEmpty()) labels << a->text();
    EXPECT_EQ(labels, (QStringList{"Zakres czasu", "Filtr danych", "Eksport", "Kopiuj", "Drukuj"}));
    EXPECT_NE(view->FilterEdit(), nullptr);
    EXPECT_TRUE(view->IsDataIntact());
    EXPECT_TRUE(boxes.boxes().empty());
}

// Drives the key filter through its dialog twice, once accepted and once cancelled, then reloads
// to show that the choice lives in the view's `m_keys` and not in the list's rows.
TEST_F(EventReportView, KeyFilterHidesAKeyAndKeepsItOverReloads)
{
    vqxw::message_box_script boxes;
    CViewLogDataReportEvent *view = open("Zaklad/login", VQXDB_TYPE_LOGIN);
    ASSERT_NE(view, nullptr);
    // The value is 1 for a checked key and 0 for an unchecked one. "anna" logged in twice but is
    // one key, and the map's order puts it first, which is why row 0 is toggled below.
    EXPECT_EQ(view->m_keys, (std::map<QString, int>{{"anna", 1}, {"ewa", 1}, {"jan", 1}}));
    QString caption;
    vqxw::dialog_script::run user;
    // The look step runs while the dialog is open and before the OK press. The title is copied out
    // there, because the dialog is gone when it is compared. The cast relies on the key filter
    // being the only dialog this script meets.
    user.look([&](vqxw::dialog &d) {
            auto &filter = static_cast<CDialogLogDataFilter &>(d);
            caption = filter.m_title;
            filter.ToggleRow(0); // "anna", the first of the sorted values
        })
        .press(vqxw::IDOK);
    {
        // Each script lives in its own block, so the first has ended before the cancelling one is
        // set up.
        vqxw::dialog_script script{user};
        EXPECT_TRUE(view->OnKeyFilter());
    }
    EXPECT_EQ(caption, evt_u("Kto"));
    EXPECT_EQ(view->m_keys[evt_u("anna")], 0);
    // Both "anna" rows go with the one key, leaving 2 of 4; the total in the status line still
    // counts the hidden records.
    EXPECT_EQ(column(*view, 1), (QStringList{"jan", "ewa"}));
    EXPECT_TRUE(view->Status().startsWith(evt_u("2 z 4 rekordów")));
    // A cancelled filter changes nothing.
    vqxw::dialog_script::run cancel;
    cancel.press(vqxw::IDCANCEL);
    {
        vqxw::dialog_script script{cancel};
        EXPECT_FALSE(view->OnKeyFilter());
    }
    EXPECT_EQ(column(*view, 1), (QStringList{"jan", "ewa"}));
    // A reload keeps the choice.
    view->Reload(false);
    EXPECT_EQ(column(*view, 1), (QStringList{"jan", "ewa"}));
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(EventReportView, FinishedWateringOfOneDeviceOnTheFirstFill)
{
    vqxw::message_box_script boxes;
    // The third argument names the one key to leave checked on the first fill. Of the amounts 100,
    // 200 and 300, "Zawor 1" has the first and the third, hence "1.00 l" and "3.00 l", and the
    // duration column stays empty because `amount_type` is 1.
    CViewLogDataReportEvent *view = open("Zakonczone podlewanie", VQXDB_TYPE_WATERING_DONE, evt_u("Zawor 1"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(column(*view, 2), (QStringList{"Zawor 1", "Zawor 1"}));
    EXPECT_EQ(column(*view, 4), (QStringList{"1.00 l", "3.00 l"}));
    EXPECT_EQ(column(*view, 5), (QStringList{"", ""}));
    // The other device is there, unchecked.
    EXPECT_EQ(view->m_keys, (std::map<QString, int>{{"Zawor 1", 1}, {"Zawor 2", 0}}));
    // A text filter that matches no row: no row shown, and no "no data" row either (rows exist).
    view->m_filter = evt_u("nic");
    // Setting `m_filter` directly changes only the field; the reload applies it. The total stays
    // 3, counting the unchecked device's record as well.
    view->Reload(false);
    EXPECT_EQ(view->ShownRowCount(), 0);
    EXPECT_TRUE(column(*view, 0).isEmpty());
    EXPECT_TRUE(view->Status().startsWith(evt_u("0 z 3 rekordów")));
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(EventReportView, SerialNumbersOfEveryTableAndAnEmptyRange)
{
    vqxw::message_box_script boxes;
    // An empty table name gathers every table of the type, one record from each here, and the
    // window title then carries the type's caption in place of a table name.
    CViewLogDataReportEvent *view = open(std::string(), VQXDB_TYPE_SN_LOCK);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(column(*view, 0), (QStringList{"Piec", "Suszarnia"}));
    EXPECT_EQ(column(*view, 4), (QStringList{"-", "-"}));
    EXPECT_EQ(view->RecordCount(), 2u);
    EXPECT_TRUE(view->windowTitle().endsWith(evt_u(" - Typy i numery seryjne urządzeń - raport")));
    // A range before every record: the one row "< brak danych >".
    view->m_from = kT0 - 7200;
    // The range ends an hour before kT0, so even the serial number periods with an open end, which
    // start at kT0, fall outside it. With no record loaded the list shows the placeholder row.
    view->m_to = kT0 - 3600;
    view->Reload(false);
    EXPECT_EQ(column(*view, 0), (QStringList{"< brak danych >"}));
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(EventReportView, SavedProfileRestoresTheReportWithEachColumnOnce)
{
    vqxw::message_box_script boxes;
    CViewLogDataReportEvent *view = open("Zaklad/login", VQXDB_TYPE_LOGIN);
    ASSERT_NE(view, nullptr);
    CProfileView::ProfileWnd record;
    // The message carries the record's address in its integer parameter and the view answers
    // through it, so the record must stay alive until the call returns.
    view->on_message(vqxw::WM_SAVE_VIEW_STATE, 0, reinterpret_cast<intptr_t>(&record));
    // A data file has no site: nothing to save.
    EXPECT_EQ(record.kind, -1);

    // A record as a site's report saves it, applied to a new view on the same document.
    record = CProfileView::ProfileWnd{};
    record.kind = CProfileView::kReportEvent;
    record.name = "Zaklad/login";
    record.reportType = VQXDB_TYPE_LOGIN;
    record.timeMin = kT0 + 60;
    record.timeMax = kT0 + 120;
    // The same choice numbers as in the range test: 1 keeps the stored `timeMin` and `timeMax`.
    record.timeSpan = 1;
    // Built directly on the document, so no time range dialog opens and no script is needed. The
    // test deletes it itself at the end.
    auto *restored = new CViewLogDataReportEvent(*doc);
    restored->ApplyViewState(record);
    EXPECT_EQ(restored->m_table, "Zaklad/login");
    EXPECT_EQ(restored->m_from, kT0 + 60);
    EXPECT_EQ(restored->m_to, kT0 + 120);
    // Called after the state is applied, because the columns depend on the report type. The second
    // call must not add to them: the count stays 4 instead of reaching 8.
    restored->InitColumns();
    restored->InitColumns();
    EXPECT_EQ(restored->GetReportCtrl().GetColumnCount(), 4);
    // Both ends of the range are included: "jan" is exactly at kT0 + 60 and the second "anna"
    // exactly at kT0 + 120.
    EXPECT_EQ(column(*restored, 1), (QStringList{"jan", "anna"}));
    // Choice 0: the span of the type's tables.
    record.timeSpan = 0;
    restored->ApplyViewState(record);
    EXPECT_EQ(restored->m_from, kT0);
    // The stored times are ignored for choice 0. The end is the last login's, although the file
    // also holds a watering that starts at kT0 + 200, so other types' tables do not widen the
    // span.
    EXPECT_EQ(restored->m_to, kT0 + 180);
    delete restored;
    EXPECT_TRUE(boxes.boxes().empty());
}

// The same data under a separate suite name, so the picture test can be selected or left out by a
// gtest filter.
class EventReportPicture : public EventReportView {};

TEST_F(EventReportPicture, LoginReportOfADataFile)
{
    if (!vqxc_test::picture_in_process()) GTEST_SKIP() << vqxc_test::picture_skip_reason;
    vqxc_test::picture_fixed_look();
    area.setGeometry(0, 0, 900, 500);
    area.show();
    vqxw::message_box_script boxes;
    CViewLogDataReportEvent *view = open("Zaklad/login", VQXDB_TYPE_LOGIN);
    ASSERT_NE(view, nullptr);
    QWidget *frame = doc->frame_of(view);
    ASSERT_NE(frame, nullptr);
    frame->setGeometry(10, 10, 860, 400);
    CReportCtrl &list = view->GetReportCtrl();
    // The grab waits until both the view and its list are visible; an earlier one could catch the
    // window before its content is there.
    ASSERT_TRUE(vqxc_test::picture_serve([&] { return view->isVisible() && list.isVisible(); }));
    const QImage shot = vqxc_test::picture_grab_screen("event_report_picture.png");
    ASSERT_FALSE(shot.isNull());
    // Grey levels from 90 to 200 count as neither dark nor light, so soft text edges and mid-grey
    // lines do not affect the counts.
    const auto dark = [](QColor c) { return qGray(c.rgb()) < 90; };
    const auto light = [](QColor c) { return qGray(c.rgb()) > 200; };
    // The grab is of the screen, so widget rectangles are converted to screen coordinates before
    // pixels are counted in them.
    const auto global = [](QWidget *w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); };
    // Four rows of dark text on the list's light ground, nothing below them.
    const QRect rows_area = global(list.viewport());
    const QRect rows(rows_area.x(), rows_area.y(), rows_area.width(), list.GetRowHeight() * 4);
    // `QRect::bottom()` is the last row inside the rectangle, so this starts three pixels clear of
    // the rows and stops five short of the viewport's end. With a viewport 300 high at 0 and rows
    // of 20, the rows cover 0 to 79 and this covers 83 to 294.
    const QRect below(rows_area.x(), rows.bottom() + 4, rows_area.width(), rows_area.height() - rows.height() - 8);
    // The counts with text are low floors, so small font differences do not matter, while the area
    // below the rows must have no dark pixel at all.
    EXPECT_GT(vqxc_test::picture_count(shot, rows, dark), 300);
    EXPECT_GT(vqxc_test::picture_count(shot, rows_area, light), 10000);
    EXPECT_EQ(vqxc_test::picture_count(shot, below, dark), 0);
    // The user column's first cell holds text ("anna"), the header its bold titles.
    const int user_left = rows_area.x() + list.GetColumnWidth(0);
    EXPECT_GT(vqxc_test::picture_count(shot, QRect(user_left, rows_area.y(), 100, list.GetRowHeight()), dark), 20);
    EXPECT_GT(vqxc_test::picture_count(shot, global(list.GetHeaderCtrl()), dark), 100);
    // The last column ("Skąd") is there with its text.
    const int from_left = user_left + list.GetColumnWidth(1) + list.GetColumnWidth(2);
    // The last column is declared with width -1, so its real width depends on the window; the
    // minimum must hold for its text to be readable.
    EXPECT_GE(list.GetColumnWidth(3), CViewLogDataReportEvent::kMinFreeWidth);
    EXPECT_GT(vqxc_test::picture_count(shot, QRect(from_left, rows_area.y(), 150, list.GetRowHeight()), dark), 20);
    // The tool bar's labels.
    ASSERT_NE(view->ToolBar(), nullptr);
    EXPECT_GT(vqxc_test::picture_count(shot, global(view->ToolBar()), dark), 50);
    EXPECT_TRUE(boxes.boxes().empty());
}

} // namespace
