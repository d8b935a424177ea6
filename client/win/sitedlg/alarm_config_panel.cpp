/*
 * Fills a fixed grid of label and value cells, left half first, and formats a duration for
 * display.
 */
#include "sitedlg/alarm_config_panel.h"

void CAlarmConfigPanel::Clear()
{
    for (auto &row : cells_)
        for (QString &cell : row)
            cell.clear();
    pairs_ = 0;
}

bool CAlarmConfigPanel::AddConfigLine(const QString &label, const QString &value)
{
    if (pairs_ >= kPairs)
        return false;
    // With 7 pairs stored, the next goes to row 2, columns 2 and 3.
    const int row = pairs_ % kRows;
    const int column = pairs_ < kRows ? 0 : 2;
    cells_[row][column] = label + QLatin1Char(':');
    cells_[row][column + 1] = value;
    ++pairs_;
    return true;
}

// 90 gives "1:30", 3725 gives "1:02:05".
QString AlarmMinDurationText(uint32_t seconds)
{
    if (seconds < 3600)
        return QString::asprintf("%u:%02u", seconds / 60, seconds % 60);
    return QString::asprintf("%u:%02u:%02u", seconds / 3600, (seconds % 3600) / 60, seconds % 60);
}
