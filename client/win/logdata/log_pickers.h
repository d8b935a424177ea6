// The two pickers of one instant (a QDateTimeEdit for the date and one for the time of day,
// kept equal by the dialogs), the four pickers of a range as its preset lets them be typed and
// an instant's text as the viewer shows it (FormatDateTime).
#pragma once

#include <QDateTime>
#include <QDateTimeEdit>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <string>

#include "controls/format.h"
#include "logdata/log_time_range.h"

// The instant of the date picker's date and the time picker's time of day (local time).
inline int64_t LogPickerRead(const QDateTimeEdit *date, const QDateTimeEdit *time)
{
    return QDateTime(date->date(), time->time()).toSecsSinceEpoch();
}

// The same instant held in 32 bits: before 1970 is 0, past the range its last second.
inline int32_t LogPickerRead32(const QDateTimeEdit *date, const QDateTimeEdit *time)
{
    return static_cast<int32_t>(std::clamp<int64_t>(LogPickerRead(date, time), 0, INT32_MAX));
}

// The pickers of a range's start and end, each pair enabled when preset lets it be typed.
inline void LogPickersEnable(int preset, QDateTimeEdit *from_date, QDateTimeEdit *from_time, QDateTimeEdit *to_date,
                             QDateTimeEdit *to_time)
{
    const bool from = TimeRangePresetEditsStart(preset);
    const bool to = TimeRangePresetEditsEnd(preset);
    from_date->setEnabled(from);
    from_time->setEnabled(from);
    to_date->setEnabled(to);
    to_time->setEnabled(to);
}

// from and to become the range preset gives over the data span at now; both stay when the
// range cannot be computed.
inline void LogPresetApply(int preset, int32_t *from, int32_t *to, int32_t oldest, int32_t newest, int64_t now)
{
    int32_t f = *from, t = *to;
    if (ComputeTimeRangePresetAt(preset, *from, *to, oldest, newest, now, &f, &t) != 0) return;
    *from = f;
    *to = t;
}

inline void LogPickerWrite(QDateTimeEdit *date, QDateTimeEdit *time, int64_t t)
{
    const QDateTime v = QDateTime::fromSecsSinceEpoch(t);
    date->setDate(v.date());
    time->setTime(v.time());
}

// The four pickers of a range: the start's date and time of day, the end's date and time of day.
struct LogRangePickers {
    QDateTimeEdit *from_date = nullptr;
    QDateTimeEdit *from_time = nullptr;
    QDateTimeEdit *to_date = nullptr;
    QDateTimeEdit *to_time = nullptr;

    // The instant of the start (end false) or the end pair.
    int64_t Read(bool end) const { return end ? LogPickerRead(to_date, to_time) : LogPickerRead(from_date, from_time); }
    void Write(bool end, int64_t t) const { LogPickerWrite(end ? to_date : from_date, end ? to_time : from_time, t); }
    // Each pair enabled when preset lets it be typed.
    void Enable(int preset) const { LogPickersEnable(preset, from_date, from_time, to_date, to_time); }
};

inline QString LogTimeText(int64_t t)
{
    std::string out;
    FormatDateTime(out, static_cast<uint32_t>(t));
    return QString::fromStdString(out);
}
