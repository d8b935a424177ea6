// The settings of a report table of logged data that the report settings dialog
// (log_report_dialog.h) edits and keeps as profiles of "profiles/report": the series in column
// order, the time-range preset with its remembered start and end, and the seven arrangement
// options that tell the report pane how to line up the samples of different series in time.
//
// Here without widgets: the options' check (ReportCheckAlign), the dependencies of their
// controls (ReportAlignEnabling), and a profile's keys written and read back
// (ReportProfileValues, ReadReportProfile). A profile's file keys, in the order they are
// written: "timespan" ("%u"), "from" ("%lu", presets 1 and 3 only), "to" ("%lu", presets 1 and
// 2 only), one child of "series" per series with "var", "type" and "pos", and the seven
// "align_" keys ("%d").
#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

#include "logdata/log_profiles.h"
#include "logdata/log_vars_dialog.h"

// The arrangement options as the report pane reads them.
struct report_align_t {
    int enable = 0;       // "Pozwalaj na zmianę czasu wyświetlanych danych"
    int move = 0;         // "Dopuszczalne przesunięcie [min]:", 1-3600
    int equal_enable = 0; // "Nowy podział czasu dokładnie co [min]:"
    int equal = 0;        // its minutes, 1-86400
    int fill_enable = 0;  // "Uzupełnij puste komórki"
    int fill_average = 1; // "Uśrednij zawartość nowych komórek"
    int vertically = 0;   // "Pokaż wiersze według zmiennych"
    bool operator==(const report_align_t &) const = default;
};

// What the arrangement controls hold: the five checks and the two edits' texts.
struct report_align_form_t {
    bool enable = false;
    QString move;
    bool equal_enable = false;
    QString equal;
    bool fill_enable = false;
    bool fill_average = true;
    bool vertically = false;
};

constexpr int kReportMoveMax = 3600;
constexpr int kReportEqualMax = 86400;

// Reads and checks the options of the form: 0 with *out set, or the id of the message that
// refuses them (35 the shift, 36 the division, 37 a shift above half the division). With the
// time change off, the shift and the division are not read and stay 0.
unsigned ReportCheckAlign(const report_align_form_t &form, report_align_t *out);

// Which arrangement controls take input for the checks as they stand; vertically_allowed
// false means "Pokaż wiersze według zmiennych" is cleared and disabled (a checked division
// counts even while disabled).
struct report_align_enabling_t {
    bool move = false;
    bool equal_enable = false;
    bool equal = false;
    bool fill_average = false;
    bool vertically = false;
    bool operator==(const report_align_enabling_t &) const = default;
};
report_align_enabling_t ReportAlignEnabling(bool enable, bool equal_enable, bool fill_enable);

// The settings a report profile holds.
struct report_profile_t {
    int preset = 0;
    bool has_from = false;
    int64_t from = 0;
    bool has_to = false;
    int64_t to = 0;
    std::vector<SeriesChoice> series;
    report_align_t align;
};

// The keys of a profile of these settings (the name aside), "from" and "to" only for the
// presets that edit them.
log_profile_t ReportProfileValues(const report_profile_t &settings);
// The settings of a profile as read: "timespan" (a number outside the presets 0-13: 0) and the "align_" keys as numbers (missing or
// not a number: 0, also for "align_fill_av"), "from" and "to" when present, the series that
// have "var" ("type" 2 and "pos" -1 when missing).
report_profile_t ReadReportProfile(const log_profile_t &profile);
