// The records of the event report's tables as the logged-data viewer reads them from a site's
// cache or a data file (edited behind the system's back or written by an older engine): each
// record of a login, SMS, e-mail, user or site event, calibration, incoming SMS, serial-number,
// planned or finished watering table turned into its report row.
//
// Input: the first byte picks the table type, the rest is cut into whole records of that
// type's size (a short tail is given as a record too and must give no row).
//
// Checked: every whole record gives a row with as many texts as the type has columns; the
// cleaned text columns hold no carriage return and every line feed follows two blanks; a
// keyed type's key is the text of its key column; the time columns are columns of the row;
// the status of a sent SMS is never empty.
#include <cstdint>
#include <vector>

#include "controls/controls_string_ids.h"
#include "db/table_types.h"
#include "db/vqxdb.h"
#include "fuzz.h"
#include "logdata/event_report.h"
#include "logdata/logdata_string_ids.h"
#include "ui/strings.h"

namespace {

struct evfz_type {
    int32_t type;
    int key_column;                 // -1: none
    std::vector<int> clean_columns; // the cleaned text columns
};

const evfz_type evfz_types[] = {
    {VQXDB_TYPE_SMS, 2, {3}},
    {VQXDB_TYPE_EMAIL, 2, {4}},
    {VQXDB_TYPE_LOGIN, 1, {}},
    {VQXDB_TYPE_USER_EVENT, 1, {}},
    {VQXDB_TYPE_SITE_EVENT, 1, {}},
    {VQXDB_TYPE_CALIBRATION, 1, {}},
    {VQXDB_TYPE_SMS_IN, 3, {4}},
    {VQXDB_TYPE_SN_LOCK, 0, {}},
    {VQXDB_TYPE_WATERING_PLAN, -1, {}},
    {VQXDB_TYPE_WATERING_DONE, 2, {}},
};

bool evfz_clean(const QString &text)
{
    if (text.contains(QLatin1Char('\r'))) return false;
    for (qsizetype i = text.indexOf(QLatin1Char('\n')); i >= 0; i = text.indexOf(QLatin1Char('\n'), i + 1))
        if (i < 2 || text.mid(i - 2, 2) != QLatin1String("  ")) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool strings = vqxw::add_strings("controls", vqxw::controls_strings()) &&
                                vqxw::add_strings("logdata", vqxw::logdata_strings());
    (void)strings;
    if (size < 1) return 0;
    const evfz_type &t = evfz_types[data[0] % (sizeof evfz_types / sizeof evfz_types[0])];
    const size_t record = static_cast<size_t>(vqxdb_type_row(t.type)->size);
    const uint8_t *p = data + 1;
    size_t left = size - 1;
    if (left > 32 * record) return 0;
    const size_t columns = EventReportColumns(t.type).size();
    const QString table = QStringLiteral("Piec");
    for (; left > 0; p += record, left -= left < record ? left : record) {
        event_report_row_t row;
        if (left < record) {
            std::vector<uint8_t> tail(p, p + left);
            FUZZ_CHECK(!EventReportRowFromRecord(t.type, tail.data(), tail.size(), table, &row));
            break;
        }
        FUZZ_CHECK(EventReportRowFromRecord(t.type, p, record, table, &row));
        FUZZ_CHECK(static_cast<size_t>(row.texts.size()) == columns);
        for (int c : t.clean_columns) FUZZ_CHECK(evfz_clean(row.texts[c]));
        if (t.key_column >= 0) FUZZ_CHECK(row.key == row.texts[t.key_column]);
        for (const auto &[column, time] : row.times) {
            (void)time;
            FUZZ_CHECK(column >= 0 && static_cast<size_t>(column) < columns);
        }
        if (t.type == VQXDB_TYPE_SMS) FUZZ_CHECK(!row.texts[1].isEmpty());
    }
    return 0;
}
