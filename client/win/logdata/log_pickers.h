// The two pickers of one instant (a QDateTimeEdit for the date and one for the time of day,
// kept equal by the dialogs) and an instant's text as the viewer shows it (FormatDateTime).
#pragma once

#include <QDateTime>
#include <QDateTimeEdit>
#include <QString>

#include <cstdint>
#include <string>

#include "controls/format.h"

// The instant of the date picker's date and the time picker's time of day (local time).
inline int64_t LogPickerRead(const QDateTimeEdit *date, const QDateTimeEdit *time)
{
    return QDateTime(date->date(), time->time()).toSecsSinceEpoch();
}

inline void LogPickerWrite(QDateTimeEdit *date, QDateTimeEdit *time, int64_t t)
{
    const QDateTime v = QDateTime::fromSecsSinceEpoch(t);
    date->setDate(v.date());
    time->setTime(v.time());
}

inline QString LogTimeText(int64_t t)
{
    std::string out;
    FormatDateTime(out, static_cast<uint32_t>(t));
    return QString::fromStdString(out);
}
