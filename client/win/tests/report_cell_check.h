// The check state of a report list's cell, as the tests of lists with ticks read it.
#pragma once

#include "controls/report_ctrl.h"

namespace clientwin_test {

// The cell's check state (0: no tick).
inline int report_cell_check(const CReportCtrl &list, int item, int column)
{
    CReportModel::structITEMINFO info;
    info.nMask = RCIF_CHECK;
    info.iItem = item;
    info.iSubItem = column;
    list.GetItem(info);
    return info.iCheck;
}

} // namespace clientwin_test
