// The time-range presets of the logged-data dialogs: the list of named ranges (0 "wszystko" to
// 13 "wczoraj", and 14 "od teraz" of the graph dialog) and the dialogs' rule that turns a
// preset into a start and an end, and the default preset of a data span.
//
// Times are seconds since 1970; days, midnights and weekdays are local time, built from the
// calendar with the daylight-saving flag left to the system, so a day of a daylight-saving
// change is still "midnight plus 86400 s" where the rule says so.
#pragma once

#include <QString>

#include <cstdint>

constexpr int kTimeRangePresetCount = 14; // the presets every dialog offers (0-13)
constexpr int kTimeRangePresetFromNow = 14;
constexpr int kTimeRangePresetAll = 0;     // the whole table
constexpr int kTimeRangePreset7Days = 8;   // the last seven days

// The text of a preset (0-14); empty for any other.
QString TimeRangePresetText(int preset);

// 8 ("za ostatnie 7 dni") when the data end lies within the last 604800 s before now or the
// span from begin to end is 5184000 s (60 days) or more; else 0 ("wszystko").
int DefaultTimeRangePreset(int64_t begin, int64_t end, int64_t now);

// The range of preset: earliest and latest are the data's times, start and end the given or
// remembered ones (presets 1-3 keep them), now the current time.
struct time_range_t {
    int64_t start = 0;
    int64_t end = 0;
    bool operator==(const time_range_t &) const = default;
};
time_range_t TimeRangePresetRange(int preset, int64_t earliest, int64_t latest, int64_t start,
                                  int64_t end, int64_t now);

// The preset a dialog starts with when none is given: the default preset of the data when the
// start and end equal the data's earliest and latest, else 1 ("od ... do ...").
int TimeRangeStartPreset(int64_t start, int64_t end, int64_t earliest, int64_t latest, int64_t now);

// Whether a preset lets the user edit the start or the end.
inline bool TimeRangePresetEditsStart(int preset) { return preset == 1 || preset == 3; }
inline bool TimeRangePresetEditsEnd(int preset) { return preset == 1 || preset == 2; }

// The local midnight of the day of t.
int64_t LocalMidnight(int64_t t);
