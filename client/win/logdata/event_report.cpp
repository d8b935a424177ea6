// The rules of the event report (event_report.h).
#include "logdata/event_report.h"

#include <string>

#include "controls/error_box.h"
#include "controls/format.h"
#include "db/record.h"
#include "db/table_types.h"
#include "db/vqxdb.h"
#include "gsm/gsm_status.h"
#include "logdata/logdata_string_ids.h"
#include "ui/strings.h"

// Turns one stored record of an event table into a row of display texts, and supplies the column
// titles, status wordings, filter caption and time range that go with it. EventReportRowFromRecord
// finds the type's layout, reads the fields by column name through evrep_fields and fills the
// texts, the key and the times, with the status and cleaning functions serving it. For a known
// type the texts must come out in the number and order of the columns EventReportColumns gives, so
// the two switches change together. The only state kept between calls is this slot, which words
// the SMS module's state codes once it is set.
vqxw::slot<QString(uint32_t)> logdata_sms_module_state_text{"logdata_sms_module_state_text"};

namespace {

// Stands in the last column of a list only, as it takes what the columns before it leave. The two
// watering types have fixed widths throughout and do not use it.
constexpr int evrep_free = -1;
// The largest int32_t value. As the end of a serial number lock it is shown as a dash, the same as
// an end of 0.
constexpr int32_t evrep_open_end = 0x7FFFFFFF;

// The fields of one record through its type's row.
class evrep_fields {
public:
    evrep_fields(const vqxdb_type_row_t *row, const void *record) : row_(row), record_(record) {}
    int64_t number(const char *column) const
    {
        // A column name the type's row does not know gives 0 here and an empty text in text(), so
        // a mistyped name shows up as a zero or blank cell and not as a failure.
        const vqxdb_field_t *f = vqxdb_type_field(row_, column);
        return f != nullptr ? vqxdb_field_get(f, record_) : 0;
    }
    QString text(const char *column) const
    {
        const vqxdb_field_t *f = vqxdb_type_field(row_, column);
        if (f == nullptr) return QString();
        const std::string s = vqxdb_field_get_text(f, record_);
        return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
    }

private:
    const vqxdb_type_row_t *row_;
    const void *record_;
};

QString evrep_time(int64_t t)
{
    std::string s;
    FormatDateTime(s, static_cast<uint32_t>(t));
    return QString::fromStdString(s);
}

QString evrep_date(int64_t t)
{
    std::string s;
    FormatDate(s, static_cast<uint32_t>(t));
    return QString::fromStdString(s);
}

QString evrep_login_status(int64_t status)
{
    switch (status) {
    case 0: return vqxw::load_string(vqxw::IDS_EVREP_LOGIN);
    case 1: return vqxw::load_string(vqxw::IDS_EVREP_LOGOUT);
    case 2: return vqxw::load_string(vqxw::IDS_EVREP_NOT_AUTHORISED);
    case 3: return vqxw::load_string(vqxw::IDS_EVREP_CONNECTION_LIMIT);
    // An unlisted status still fills its cell, so the texts streamed after it stay under their own
    // columns.
    default: return QStringLiteral("?");
    }
}

// The amount and the duration cells of a watering record.
void evrep_watering_amounts(const evrep_fields &f, bool unsigned_seconds, QStringList &texts)
{
    // One amount field holds either a volume or a time, told apart by amount_type. Two texts are
    // added whatever the type, so the status that follows keeps its column. Type 1 with amount
    // 1250 gives "12.50 l" and a blank; type 0 with amount 90 gives a blank and "90 s"; another
    // type gives two blanks.
    const int64_t type = f.number("amount_type");
    const int64_t amount = f.number("amount");
    texts << (type == 1 ? QString::asprintf("%.02f l", static_cast<double>(amount) / 100.0) : QString());
    if (type != 0)
        texts << QString();
    else if (unsigned_seconds)
        texts << QString::asprintf("%u s", static_cast<unsigned>(amount));
    else
        texts << QString::asprintf("%d s", static_cast<int>(amount));
}

} // namespace

// The titles are string literals, so the pointers in the returned vector stay valid after the
// vector is gone.
std::vector<event_report_column_t> EventReportColumns(int32_t type)
{
    switch (type) {
    case VQXDB_TYPE_SMS:
        return {{"Czas", 150}, {"Status", 60}, {"Do kogo", 100}, {"Treść", evrep_free}};
    case VQXDB_TYPE_EMAIL:
        return {{"Czas", 150}, {"Status", 60}, {"Do kogo", 150}, {"Temat", 150},
                {"Treść", evrep_free}};
    case VQXDB_TYPE_LOGIN:
        return {{"Czas", 150}, {"Użytkownik", 100}, {"Status", 100}, {"Skąd", evrep_free}};
    case VQXDB_TYPE_USER_EVENT:
        return {{"Czas", 150}, {"Użytkownik", 60}, {"Serwer", 100}, {"Zdarzenie", evrep_free}};
    case VQXDB_TYPE_SITE_EVENT: return {{"Czas", 150}, {"Zdarzenie", evrep_free}};
    case VQXDB_TYPE_CALIBRATION:
        return {{"Czas", 150}, {"Typ", 60}, {"Numer seryjny", 100}, {"Ważność (miesięcy)", 130},
                {"Opis", evrep_free}};
    case VQXDB_TYPE_SMS_IN:
        return {{"Czas", 150}, {"Opis", 80}, {"Nadawca", 100}, {"Odbiorca", 100},
                {"Treść", evrep_free}};
    case VQXDB_TYPE_SN_LOCK:
        return {{"Nazwa", 180}, {"Typ", 120}, {"Numer seryjny", 100}, {"Od", 130}, {"Do", evrep_free}};
    case VQXDB_TYPE_WATERING_PLAN:
        return {{"Czas rozpoczęcia", 130}, {"Urządzenie", 200}, {"Sekcja", 60},
                {"Ilość wody", 100}, {"Czas trwania", 100}, {"Status", 100}};
    case VQXDB_TYPE_WATERING_DONE:
        return {{"Czas rozpoczęcia", 130}, {"Czas zakończenia", 130}, {"Urządzenie", 200},
                {"Sekcja", 60}, {"Ilość wody", 100}, {"Czas trwania", 100}, {"Status", 100}};
    default: return {{"Czas", 150}};
    }
}

// The watering plan's case in EventReportRowFromRecord leaves the key empty, so a key filter would
// have nothing to compare its rows with.
bool EventReportTypeHasKeys(int32_t type) { return type != VQXDB_TYPE_WATERING_PLAN; }

QString EventReportCleanText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\r')) continue;
        // The LF itself is kept and follows the two blanks: "a", CR, LF, "b" becomes "a", two
        // blanks, LF, "b". The result can therefore be longer than the reserved size.
        if (c == QLatin1Char('\n')) out += QLatin1String("  ");
        out += c;
    }
    return out;
}

QString EventReportSmsStatusText(int32_t status)
{
    if (status == 0) return vqxw::load_string(vqxw::IDS_EVREP_SENT);
    if (status < 0) {
        QString text;
        // The value is widened before it is negated because the smallest int32_t has no positive
        // counterpart in 32 bits. A status of -5 asks for the text of system error 5.
        FormatSystemError(text, static_cast<uint32_t>(-static_cast<int64_t>(status)));
        return text;
    }
    const uint32_t word = static_cast<uint32_t>(status);
    // Negative values have returned above, so bit 31 is clear here. Bits 28 to 30 choose the kind
    // of error and the lower 28 bits are its code: 0x3000001F is kind 0x30000000 with code 31.
    const uint32_t code = word & 0x0FFFFFFFu;
    const QString error = vqxw::load_string(vqxw::IDS_EVREP_ERROR);
    switch (word & 0x70000000u) {
    case 0x10000000u: return error;
    case 0x20000000u:
        return vqxw::format_string(vqxw::IDS_EVREP_CME_ERROR, code, QString::fromUtf8(gsm_text_cme(code)));
    case 0x30000000u:
        return vqxw::format_string(vqxw::IDS_EVREP_CMS_ERROR, code, QString::fromUtf8(gsm_text_cms(code)));
    case 0x40000000u:
        // With no text function set, the case falls through and the code is shown as a number,
        // like that of an unlisted kind.
        if (logdata_sms_module_state_text.available())
            return QStringLiteral("%1: %2").arg(error, logdata_sms_module_state_text(code));
        [[fallthrough]];
    default: return QStringLiteral("%1: %2").arg(error).arg(code);
    }
}

QString EventReportWateringStatusText(int64_t status)
{
    switch (status) {
    case 0: return QString::fromUtf8("zaplanowane");
    case 1: return QString::fromUtf8("zakończone");
    case 2: return QString::fromUtf8("w trakcie");
    case 3: return QString::fromUtf8("przerwane");
    default: return QString();
    }
}

QString EventReportKeyCaption(int32_t type)
{
    // The initial 0 never reaches load_string: each listed type sets an id and the default case
    // returns first.
    unsigned id = 0;
    switch (type) {
    case VQXDB_TYPE_SMS: id = vqxw::IDS_EVREP_KEY_SMS; break;
    case VQXDB_TYPE_EMAIL: id = vqxw::IDS_EVREP_KEY_EMAIL; break;
    case VQXDB_TYPE_LOGIN: id = vqxw::IDS_EVREP_KEY_LOGIN; break;
    case VQXDB_TYPE_USER_EVENT: id = vqxw::IDS_EVREP_KEY_USER_EVENT; break;
    case VQXDB_TYPE_SITE_EVENT: id = vqxw::IDS_EVREP_KEY_SITE_EVENT; break;
    case VQXDB_TYPE_CALIBRATION: id = vqxw::IDS_EVREP_KEY_CALIBRATION; break;
    case VQXDB_TYPE_SMS_IN: id = vqxw::IDS_EVREP_KEY_SMS_IN; break;
    case VQXDB_TYPE_SN_LOCK: id = vqxw::IDS_LOGDATA_SN_LOCKS; break;
    case VQXDB_TYPE_WATERING_PLAN: id = vqxw::IDS_EVREP_KEY_WATERING_PLAN; break;
    case VQXDB_TYPE_WATERING_DONE: id = vqxw::IDS_EVREP_KEY_WATERING_DONE; break;
    default: return QString();
    }
    return vqxw::load_string(id);
}

// The output is reset before any check, so a false result leaves an empty row and nothing of an
// earlier record. Each case sets the key before it streams the texts, because most of them show
// the key as one of the cells.
bool EventReportRowFromRecord(int32_t type, const void *record, size_t size,
                              const QString &table_display, event_report_row_t *out)
{
    *out = event_report_row_t{};
    const vqxdb_type_row_t *row = vqxdb_type_row(type);
    // A record_size of 0 or less is refused by its own test, as a size of 0 would let a record of
    // no bytes pass the length comparison.
    if (row == nullptr || record == nullptr || row->record_size <= 0 || size < static_cast<size_t>(row->record_size))
        return false;
    const evrep_fields f(row, record);
    QStringList &t = out->texts;
    // Stores the raw time next to its column and returns its text, so that a cell and its value
    // are written in one step. The column passed has to be the position at which the returned text
    // lands in the row.
    const auto timed = [&](int column, int64_t time) {
        out->times.emplace_back(column, static_cast<int32_t>(time));
        return evrep_time(time);
    };
    switch (type) {
    case VQXDB_TYPE_SMS:
        out->key = f.text("recipient");
        t << timed(0, f.number("t")) << EventReportSmsStatusText(static_cast<int32_t>(f.number("status")))
          << out->key << EventReportCleanText(f.text("text"));
        return true;
    case VQXDB_TYPE_EMAIL:
        out->key = f.text("recipient");
        // An e-mail's status has two wordings only: 0 is sent and any other value is an error,
        // shown without its code.
        t << timed(0, f.number("t"))
          << vqxw::load_string(f.number("status") == 0 ? vqxw::IDS_EVREP_SENT : vqxw::IDS_EVREP_ERROR)
          << out->key << f.text("subject") << EventReportCleanText(f.text("body"));
        return true;
    case VQXDB_TYPE_LOGIN: {
        out->key = f.text("username");
        // The loopback address and the word "local" are both replaced by the name for the local
        // computer; any other origin is shown as stored.
        const QString from = f.text("from_str");
        t << timed(0, f.number("t")) << out->key << evrep_login_status(f.number("status"))
          << (from == QLatin1String("127.0.0.1") || from == QLatin1String("local")
                  ? vqxw::load_string(vqxw::IDS_EVREP_LOCAL_COMPUTER)
                  : from);
        return true;
    }
    case VQXDB_TYPE_USER_EVENT:
        out->key = f.text("username");
        t << timed(0, f.number("t")) << out->key << f.text("subject") << f.text("event");
        return true;
    case VQXDB_TYPE_SITE_EVENT:
        out->key = f.text("event");
        t << timed(0, f.number("t")) << out->key;
        return true;
    case VQXDB_TYPE_CALIBRATION:
        out->key = f.text("type_str");
        // This cell shows the date alone, so the helper that formats date and time is bypassed and
        // the full time is stored by hand for column 0.
        out->times.emplace_back(0, static_cast<int32_t>(f.number("t")));
        t << evrep_date(f.number("t")) << out->key << f.text("sn")
          << QString::asprintf("%d", static_cast<int>(f.number("months"))) << f.text("description");
        return true;
    case VQXDB_TYPE_SMS_IN:
        out->key = f.text("recipient");
        t << timed(0, f.number("t")) << f.text("description") << f.text("sender") << out->key
          << EventReportCleanText(f.text("text"));
        return true;
    case VQXDB_TYPE_SN_LOCK: {
        // The key is the table's display name, so the rows of one lock table all share one key.
        out->key = table_display;
        const int64_t end = f.number("time_end");
        t << table_display << f.text("device_type") << f.text("device_sn") << timed(3, f.number("time_start"));
        // The raw end is stored even where the cell shows a dash, so column 4 has a time value in
        // every row.
        out->times.emplace_back(4, static_cast<int32_t>(end));
        t << (end == 0 || end == evrep_open_end ? QStringLiteral("-") : evrep_time(end));
        return true;
    }
    case VQXDB_TYPE_WATERING_PLAN:
        // Sections are stored counting from 0 and shown counting from 1: a section_nr of 0 reads
        // "1".
        t << timed(0, f.number("t")) << QString::asprintf("%u", static_cast<unsigned>(f.number("device_id")))
          << QString::asprintf("%d", static_cast<int>(f.number("section_nr")) + 1);
        evrep_watering_amounts(f, false, t);
        t << EventReportWateringStatusText(f.number("status"));
        return true;
    case VQXDB_TYPE_WATERING_DONE:
        // Unlike the plan, a finished watering carries the device's name, which serves as both
        // cell and key.
        out->key = f.text("device_name");
        t << timed(0, f.number("time_from")) << timed(1, f.number("time_to")) << out->key
          << QString::asprintf("%d", static_cast<int>(f.number("section_nr")) + 1);
        evrep_watering_amounts(f, true, t);
        t << EventReportWateringStatusText(f.number("status"));
        return true;
    default: return false;
    }
}

time_range_t EventReportRestoredRange(int choice, int64_t oldest, int64_t newest, int64_t from,
                                      int64_t to, int64_t now)
{
    if (choice < 0 || choice >= kTimeRangePresetCount) return {from, to};
    if (choice == 13) {
        // Yesterday is the calendar day before today: its midnight is found from noon of the day
        // before, as a day after a 23-hour one would give the day before yesterday from now less
        // 24 hours in its first hour.
        const int64_t start = LocalMidnight(LocalMidnight(now) - 43200);
        return {start, start + 86400};
    }
    return TimeRangePresetRange(choice, oldest, newest, from, to, now);
}
