// The alarm events of a type-8 table as the logged-data viewer's alarm events pane reads them
// (a site's cache or a data file, edited behind the system's back or written by an older
// engine): each record decoded by the database layer's codec, its description translated, the
// rows the five filters let through and the entries of the filter lists.
//
// Input: whole records of the table type's size, then (after the last whole record) the bytes
// of the filters: the filter they go to and whether chosen or typed by their first byte, the
// text up to a line feed.
//
// Checked: the shown description holds no carriage return or line feed; a description without
// the alarm phrases shows as stored; an id text is empty or a number of 10 or more; a status
// text is never empty for 1 to 5; each filter list begins with its empty entry and holds every
// other value once, whatever its letter case; every row passes the filters as they are
// applied to its texts, and a filter's exact entry lets through only the rows of that value.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <set>
#include <vector>

#include "db/table_types.h"
#include "db/vqxdb.h"
#include "fuzz.h"
#include "logdata/alarm_events.h"
#include "logdata/logdata_string_ids.h"
#include "sitedlg/text_filter.h"
#include "ui/strings.h"

namespace {

bool alfz_has_phrase(const QString &text)
{
    for (const char *p : {"zanik komunikacji", "wznowienie komunikacji", "wlaczenie alarmu",
                          "wylaczenie alarmu", "włączenie alarmu", "wyłączenie alarmu"})
        if (text.contains(QString::fromUtf8(p))) return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool strings = vqxw::add_strings("logdata", vqxw::logdata_strings());
    (void)strings;
    const size_t record = static_cast<size_t>(vqxdb_type_row(VQXDB_TYPE_ALARM)->size);
    if (size > 32 * record) return 0;
    std::vector<log_alarm_event_t> events;
    size_t at = 0;
    for (; at + record <= size; at += record) {
        log_alarm_event_t e;
        FUZZ_CHECK(AlarmEventFromRecord(data + at, record, &e));
        events.push_back(e);
    }
    log_alarm_event_t none;
    FUZZ_CHECK(!AlarmEventFromRecord(data, record - 1, &none));

    for (const log_alarm_event_t &e : events) {
        const QString shown = AlarmEventDescriptionText(e.description);
        FUZZ_CHECK(!shown.contains(QLatin1Char('\r')) && !shown.contains(QLatin1Char('\n')));
        if (!alfz_has_phrase(e.description)) FUZZ_CHECK(TranslateEventText(e.description) == e.description);
        const QString id = AlarmEventIdText(e.id);
        FUZZ_CHECK(id.isEmpty() || id.toULongLong() >= 10);
        if (e.status >= 1 && e.status <= 5) FUZZ_CHECK(!AlarmEventStatusText(e.status).isEmpty());
    }

    CAlarmEventList list;
    list.SetEvents(events);
    // The filters from the rest of the input.
    const QString tail = QString::fromUtf8(reinterpret_cast<const char *>(data + at),
                                           static_cast<qsizetype>(size - at));
    for (const QString &line : tail.split(QLatin1Char('\n'))) {
        if (line.isEmpty()) continue;
        const int code = line.at(0).unicode();
        const auto f = static_cast<CAlarmEventList::filter_t>(code % CAlarmEventList::kFilterCount);
        if (f == CAlarmEventList::kGroup) continue; // no groups without a configuration
        if ((code / CAlarmEventList::kFilterCount) % 2 == 0)
            list.ChooseFilter(f, line.mid(1));
        else
            list.TypeFilter(f, line.mid(1));
    }
    for (int f = 0; f < CAlarmEventList::kFilterCount; ++f) {
        const QStringList entries = list.FilterEntries(static_cast<CAlarmEventList::filter_t>(f));
        FUZZ_CHECK(!entries.isEmpty() && entries.front().isEmpty());
        std::set<QString> seen;
        for (qsizetype i = 1; i < entries.size(); ++i) {
            FUZZ_CHECK(!entries[i].isEmpty());
            FUZZ_CHECK(seen.insert(entries[i].toUpper()).second);
        }
    }
    // Columns: 1 name, 3 source, 4 description, 6 id.
    const int columns[CAlarmEventList::kFilterCount] = {3, 1, -1, 6, 4};
    for (const CAlarmEventList::row_t &row : list.Rows()) {
        FUZZ_CHECK(row.event < events.size());
        for (int f = 0; f < CAlarmEventList::kFilterCount; ++f) {
            if (columns[f] < 0) continue;
            const log_event_filter_t &filter = list.Filter(static_cast<CAlarmEventList::filter_t>(f));
            const QString &value = row.texts[static_cast<size_t>(columns[f])];
            FUZZ_CHECK(MatchTextFilter(value, filter.exact, filter.search));
            if (!filter.exact.isEmpty()) FUZZ_CHECK(value == filter.exact);
        }
    }
    return 0;
}
