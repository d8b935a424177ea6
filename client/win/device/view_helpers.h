// What many device views share without a window of their own: the status line of a device
// state (its text and whether it is drawn in the error colour), the column widths of a report
// kept in a view profile, word wrapping of long texts and the preferred unit names.
//
// All of it runs on the user-interface thread; nothing here holds state.
#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

#include "controls/profile_view.h"
#include "device/device_generic.h"

class CReportModel;

// The status line of a device view: the state's text; error when it is drawn in the error
// colour (every failing code but "opening" (5) and "starting" (7), and a working device with
// its configuration-error or malfunction flag).
struct device_status_line_t {
    QString text;
    bool error = false;
};
device_status_line_t DeviceStatusLine(const CDeviceState &state);

// The column widths of a profile's window record: each width as "%d;" in column order.
std::string ColumnWidthsText(const std::vector<int> &widths);
// The widths a text gives to the first columns of a header of `columns` columns: items end at
// ';' (characters after the last ';' are not read), each read like atoi; values 1-2000 go to
// the next column, others are skipped without using up a column.
std::vector<int> ColumnWidthsFromText(const std::string &text, size_t columns);
// The widths of the report's shown columns in header order into the record (its flag set when
// there is any); and back from the record.
void SaveReportColumnWidths(const CReportModel &report, CProfileView::ProfileWnd &record);
void RestoreReportColumnWidths(CReportModel &report, const CProfileView::ProfileWnd &record);

// A copy of text with line breaks inserted so that no line is longer than n characters: a
// line breaks after the last of the characters "\n\r\t .,:;" among its first n - 1, else after
// n characters; line breaks of the text end lines. n below 1 leaves the text as it is.
QString WrapText(const QString &text, int n);

// The name of the user's preferred unit of a quantity (options/units of the client
// configuration), else of the given unit; "" when the unit does not belong to the quantity.
const char *GetTempUnitName(uint32_t unit);
const char *GetPressUnitName(uint32_t unit);
const char *GetDistUnitName(uint32_t unit);
const char *GetRadiationUnitName(uint32_t unit);
const char *GetSpeedUnitName(uint32_t unit);
