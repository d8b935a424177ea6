// A control of a property sheet's page, found by the page's template id and the control's id
// (a missing page or control is a test failure, and nullptr).
#pragma once

#include <gtest/gtest.h>

#include <QWidget>

#include "ui/dialog.h"
#include "ui/property_sheet.h"

template <class T = QWidget>
T *sheet_page_control(vqxw::dialog &d, unsigned page_id, unsigned control)
{
    auto &sheet = static_cast<vqxw::property_sheet &>(d);
    vqxw::property_page *p = sheet.GetPage(sheet.FindPage(page_id));
    EXPECT_NE(p, nullptr) << page_id;
    T *c = p != nullptr ? p->Control<T>(control) : nullptr;
    EXPECT_NE(c, nullptr) << page_id << "/" << control;
    return c;
}
