// The report control of the controls' tests: 320 by 200 pixels, three columns "C0".."C2" of 100
// pixels, and rows "r0".. with "b0".. in column 1.
#pragma once

#include <string>

#include "controls/report_ctrl.h"

inline void report_ctrl_rows(CReportCtrl &ctrl, int rows) {
    ctrl.resize(320, 200);
    for (int d = 0; d < 3; ++d) {
        CReportModel::structSUBITEM c;
        c.title = "C" + std::to_string(d);
        c.width = 100;
        ctrl.DefineColumn(d, c);
        ctrl.ActivateColumn(d, d);
    }
    for (int i = 0; i < rows; ++i) {
        const int item = ctrl.AddItem(("r" + std::to_string(i)).c_str());
        ctrl.SetItemText(item, 1, "b" + std::to_string(i));
    }
}
