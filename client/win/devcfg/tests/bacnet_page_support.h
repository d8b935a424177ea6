// What the BACnet page's tests share: the page a sheet shows with its table, and the table's
// R/W images as text.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "controls/report_ctrl.h"
#include "devcfg/device_bacnet_page.h"
#include "devcfg/modbus_register_table.h"
#include "ui/dialog.h"

struct bacnet_page_shown_t {
    CDialogConfigDeviceBacnet *page = nullptr;
    CReportCtrl *list = nullptr;
};

// The BACnet page in sheet d and its table; either missing fails the test and leaves list null.
inline bacnet_page_shown_t bacnet_page_shown(vqxw::dialog &d)
{
    bacnet_page_shown_t shown;
    shown.page = d.findChild<CDialogConfigDeviceBacnet *>();
    EXPECT_NE(shown.page, nullptr);
    if (shown.page != nullptr) {
        shown.list =
            shown.page->findChild<CReportCtrl *>(vqxw::dialog::ControlName(CDialogConfigDeviceBacnet::IDC_LIST));
        EXPECT_NE(shown.list, nullptr);
    }
    return shown;
}

// The R/W column's image as its text: "R" read only, "R/W" writable, empty for none.
inline std::string bacnet_page_rw(const CReportCtrl &list, int item, int column)
{
    CReportModel::structITEMINFO info;
    info.nMask = RCIF_IMAGE;
    info.iItem = item;
    info.iSubItem = column;
    list.GetItem(info);
    return info.iImage == kModbusImageReadOnly ? "R" : info.iImage == kModbusImageWritable ? "R/W" : "";
}
