// What the climate sheets' tests share: a device object to name the sheet, records compared as
// the engine's codecs send them, and script steps that act on one page of a sheet (the pages
// of a sheet use the same control ids, so a step names its page).
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QString>

#include <cstdint>
#include <algorithm>
#include <functional>
#include <initializer_list>
#include <vector>

#include "climate/zt620_dialogs.h"
#include "client/device.h"
#include "common/pbuf.h"
#include "controls/format.h"
#include "controls/value_edit.h"
#include "device/device_generic.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/property_sheet.h"
#include "ui/string_ids.h"
#include "ui/strings.h"

namespace zt620_test {

// A device object over a library device that was never polled, named name.
struct named_device {
    explicit named_device(const char *name) : library(nullptr, nullptr, nullptr, "1", 7, name, "ZT620A"), device(&library, nullptr) {}
    vqxc::device library;
    CDeviceGeneric device;
};

using codec = int (*)(pbuf_t *, int, void *, int32_t, uint32_t *);

// What one run of a sheet gave: its result, the boxes it showed and the first dialog the
// script met.
struct sheet_run {
    bool ok = false;
    std::vector<vqxw::message_box_script::shown> boxes;
    vqxw::dialog_script::shown shown;
};

// The sheet that open(device) runs for a device named name, with the script's single run and
// the boxes answered in order.
template <class Open>
sheet_run run_sheet_for(const char *name, vqxw::dialog_script::run user, Open open,
                        std::initializer_list<int> answers = {})
{
    named_device d(name);
    vqxw::message_box_script boxes(answers);
    vqxw::dialog_script script{user};
    sheet_run r;
    r.ok = open(d.device);
    r.boxes = boxes.boxes();
    if (!script.dialogs().empty())
        r.shown = script.dialogs().front();
    return r;
}

// Runs a sheet with Fill and Store of its own over the record with the user's script: filled,
// opened on page start (given one, 0 and above), stored back on OK; the sheet's result.
template <class Sheet, class Record>
int run_over_record(Sheet &sheet, Record &record, vqxw::dialog_script::run user, int start = -1)
{
    sheet.Fill(record);
    if (start >= 0)
        sheet.SetStartPage(start);
    vqxw::dialog_script script{user};
    const int result = sheet.DoModal();
    if (result == vqxw::IDOK)
        sheet.Store(record);
    return result;
}

// The record as the client sends it (format version given).
template <class Record> std::vector<uint8_t> encoded(codec f, const Record &record, int32_t version)
{
    Record copy = record;
    pbuf_t pb;
    pbuf_init(&pb);
    EXPECT_EQ(0, f(&pb, PBUF_MODE_ENCODE, &copy, version, nullptr));
    std::vector<uint8_t> out(pb.data, pb.data + pb.length);
    pbuf_free(&pb);
    return out;
}

// The first byte where two encodings differ, -1 when they are alike (a size apart: the shorter's
// length).
inline int first_difference(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; i++)
        if (a[i] != b[i])
            return static_cast<int>(i);
    return a.size() == b.size() ? -1 : static_cast<int>(n);
}

// Shows page index of the sheet and runs fn on it.
inline vqxw::dialog_script::run &on_page(vqxw::dialog_script::run &r, int index,
                                         std::function<void(vqxw::property_page &)> fn)
{
    return r.look([index, fn](vqxw::dialog &d) {
        auto &sheet = dynamic_cast<vqxw::property_sheet &>(d);
        ASSERT_TRUE(sheet.SetActivePage(index)) << index;
        fn(*sheet.GetPage(index));
    });
}

// A step that notes the sheet's caption and its pages' form ids (the sheet opening on its first
// page), making each page the active one in turn when visit is set.
inline vqxw::dialog_script::run &note_pages(vqxw::dialog_script::run &r, bool visit,
                                            QString *caption, std::vector<unsigned> *pages)
{
    return r.look([visit, caption, pages](vqxw::dialog &d) {
        auto &sheet = dynamic_cast<vqxw::property_sheet &>(d);
        *caption = d.windowTitle();
        EXPECT_EQ(sheet.GetActiveIndex(), 0);
        for (int i = 0; i < sheet.GetPageCount(); i++) {
            pages->push_back(sheet.GetPage(i)->TemplateId());
            if (visit) {
                EXPECT_TRUE(sheet.SetActivePage(i)) << i;
            }
        }
    });
}

// Types text into the edit, its "," written as the client's decimal separator.
inline void type(vqxw::property_page &page, unsigned id, const char *text)
{
    auto *edit = page.Control<QLineEdit>(id);
    ASSERT_NE(edit, nullptr) << id;
    edit->setText(QString::fromUtf8(text).replace(QLatin1Char(','), QLatin1Char(FormatDecimalSeparator())));
}

inline void click(vqxw::property_page &page, unsigned id)
{
    auto *button = page.Control<QAbstractButton>(id);
    ASSERT_NE(button, nullptr) << id;
    button->click();
}

inline bool enabled(vqxw::property_page &page, unsigned id)
{
    QWidget *w = page.Control(id);
    EXPECT_NE(w, nullptr) << id;
    return w != nullptr && w->isEnabled();
}

// The controller's raw CO2 input as a calibration reads it: the values in turn, the reads
// counted.
struct raw_co2_input {
    std::vector<uint16_t> values;
    int reads = 0;
    static uint16_t read(void *self)
    {
        auto *in = static_cast<raw_co2_input *>(self);
        return in->values[size_t(in->reads++) % in->values.size()];
    }
};

// The user of "Procedura kalibracyjna" (CDialogZT620CO2Cal): on opening it notes the caption
// (when asked) and the coefficients shown as "slope|offset", reads the low and the high point
// and ends with OK (accept) or Cancel.
inline vqxw::dialog_script::run co2_calibration_user(bool accept, QString *slope, QString *caption = nullptr)
{
    using C = CDialogZT620CO2Cal;
    vqxw::dialog_script::run user;
    user.look([slope, caption](vqxw::dialog &d) {
            if (caption != nullptr)
                *caption = d.windowTitle();
            *slope = d.Control<QLineEdit>(C::IDC_SLOPE)->text() + "|" + d.Control<QLineEdit>(C::IDC_OFFSET)->text();
        })
        .press(C::IDC_LOW_READ)
        .press(C::IDC_LOW_NEXT)
        .press(C::IDC_HIGH_READ)
        .press(C::IDC_HIGH_NEXT)
        .press(accept ? vqxw::IDOK : vqxw::IDCANCEL);
    return user;
}

} // namespace zt620_test

// The text of the box that refuses a value edit's field: the empty-field text, or the range
// text with the edit's limits written as the edit writes its values.
inline QString refusal_text(const CZT620ValueEdit &edit, bool empty, int32_t min, int32_t max)
{
    return empty ? vqxw::load_string(vqxw::IDS_DDX_NO_VALUE)
                 : vqxw::format_text(vqxw::load_string(vqxw::IDS_DDX_OUT_OF_RANGE),
                                     edit.FormatValue(min), edit.FormatValue(max));
}
