// The rules of the event report (view_report_event.h): the columns of each event table type,
// the row of one stored record (login, SMS, e-mail, user and site event, calibration, incoming
// SMS, device serial number, planned and finished watering) with its key for the key filter,
// the status texts, the key filter's caption and the time range a saved report is restored to.
//
// The records are the database layer's (db/table_types.h), read field by field through its
// codec; a record shorter than its type's size gives no row. Texts are stored UTF-8.
//
// Threads: any (no state besides the SMS module's text slot, which is thread-safe).
#pragma once

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "logdata/log_time_range.h"
#include "ui/slot.h"

// One column: its title and width (-1: what the earlier columns leave of the client width).
struct event_report_column_t {
    const char *title;
    int width;
};

// The columns of a table type (an unknown type has the time column only).
std::vector<event_report_column_t> EventReportColumns(int32_t type);

// Whether the type's rows take part in the key filter (every type but 29).
bool EventReportTypeHasKeys(int32_t type);

// One row: its texts in column order, its key and the time values of its time columns.
struct event_report_row_t {
    QStringList texts;
    QString key;
    std::vector<std::pair<int, int32_t>> times; // (column, time)
};

// The row of one record of the type (size bytes); table_display is the display name of the
// record's table (the rows of type 25 show it). False for a record shorter than its type's or
// a type the report does not know.
bool EventReportRowFromRecord(int32_t type, const void *record, size_t size,
                              const QString &table_display, event_report_row_t *out);

// A stored text for a cell: every CR removed, every LF preceded by two blanks.
QString EventReportCleanText(const QString &text);
// The status of a sent SMS (type 9) from its signed status word.
QString EventReportSmsStatusText(int32_t status);
// The watering status (0-3); empty for any other value.
QString EventReportWateringStatusText(int64_t status);
// The caption of the key filter dialog for the type (empty: none).
QString EventReportKeyCaption(int32_t type);

// The range of a restored report: the choice (0-13) applied to the stored from and to, the
// oldest and newest time of the type's tables, now being the given time. An unknown choice
// keeps the stored range. Choice 13 is the calendar day before today (00:00 and 24 hours on).
time_range_t EventReportRestoredRange(int choice, int64_t oldest, int64_t newest, int64_t from,
                                      int64_t to, int64_t now);

// The text of the SMS module's state code (its folder sets it at start-up). Empty: the code
// is shown as a number.
extern vqxw::slot<QString(uint32_t state)> logdata_sms_module_state_text;
