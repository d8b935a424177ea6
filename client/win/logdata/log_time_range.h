// The time-range presets of the logged data: the list of named ranges (0 "wszystko" to 13
// "wczoraj", and 14 "od teraz" of the graph dialog), the rule the panes and the data reads
// apply to a preset (ComputeTimeRangePreset), the rule the time-range dialogs show and return
// (TimeRangePresetRange: it differs in presets 3, 12, 13 and 14 and for an unknown preset),
// and the default preset of a data span.
//
// Times are seconds since 1970; days, midnights and weekdays are local time, built from the
// calendar with the daylight-saving flag left to the system.
#pragma once

#include <QString>

#include <cstdint>

constexpr int kTimeRangePresetCount = 14; // the presets every dialog offers (0-13)
constexpr int kTimeRangePresetFromNow = 14;
constexpr int kTimeRangePresetAll = 0;     // the whole table
constexpr int kTimeRangePreset7Days = 8;   // the last seven days

// The string ids of the presets 0-13 in the order of every list.
extern const unsigned kTimeRangePresetStrings[kTimeRangePresetCount];
// The text of a preset (0-14); empty for any other.
QString TimeRangePresetText(int preset);

// The panes' rule: 0 the data's span, 2 from the data's begin, 3 to with to raised to now when
// earlier, 12 and 13 from midnight to midnight (a day of a daylight-saving change lasts 23 or
// 25 hours), 1 and any other number the range as given; now the current time. A local-time
// conversion error is returned (87).
int ComputeTimeRangePreset(int preset, int32_t from, int32_t to, int32_t data_begin,
                           int32_t data_end, int32_t *out_from, int32_t *out_to);
// The same with the given current time (the tests' clock).
int ComputeTimeRangePresetAt(int preset, int32_t from, int32_t to, int32_t data_begin,
                             int32_t data_end, int64_t now, int32_t *out_from, int32_t *out_to);

// 8 ("za ostatnie 7 dni") when the data end lies within the last 604800 s before now or the
// span from begin to end is 5184000 s (60 days) or more; else 0 ("wszystko").
int DefaultTimeRangePreset(int32_t data_begin, int32_t data_end);
int DefaultTimeRangePresetAt(int64_t data_begin, int64_t data_end, int64_t now);

// The dialogs' rule: earliest and latest are the data's times, start and end the given or
// remembered ones (presets 1-3 keep them), now the current time; 3 ends at latest, 12 and 13
// last 86400 s from their midnight, 14 is the last second, any other the data's span.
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
