// A report list's cell as the views' tests read it: its text, colour indexes and image.
#pragma once

#include <string>

#include "controls/report_ctrl.h"

namespace report_cell_test {

struct cell {
    std::string text;
    int text_colour, back_colour, image;
};

inline cell read(const CReportCtrl &list, int item, int column)
{
    CReportModel::structITEMINFO info;
    info.nMask = RCIF_TEXT | RCIF_TEXTCOLOR | RCIF_BKCOLOR | RCIF_IMAGE;
    info.iItem = item;
    info.iSubItem = column;
    list.GetItem(info);
    return {info.text.value_or(""), info.iTextColor, info.iBkColor, info.iImage};
}

} // namespace report_cell_test
