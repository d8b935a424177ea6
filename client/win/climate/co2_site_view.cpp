// The CO2/O2 overview of a site (co2_site_view.h).
#include "climate/co2_site_view.h"

#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>

#include "climate/climate_string_ids.h"
#include "common/log.h"
#include "controls/child_frame.h"
#include "device/device_document.h"
#include "device/device_factory.h"
#include "device/device_generic.h"
#include "records/zt620a_record.h"
#include "records/zt622_layout.h"
#include "records/zt624_layout.h"
#include "site/site.h"
#include "site/site_menu.h"
#include "ui/doc_template.h"
#include "ui/message.h"
#include "ui/strings.h"
#include "ui_co2_site_view.h"

namespace {

const char kCo2SiteLog[] = "siteview";
constexpr int16_t kCo2NoValue = -32768;
// The command of the site's pseudo device that opens the view.
constexpr int kCo2SiteCommand = 107;

std::string co2_site_u(unsigned value)
{
    // A 32-bit unsigned needs at most ten digits and the terminator, so 16 bytes hold any value.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%u", value);
    return buffer;
}

std::string co2_site_o2(bool valid, int16_t value)
{
    if (!valid)
        return "----";
    std::string text;
    CStaticTextDisplayState::FormatValue(text, value, 1, 6, 0, false);
    return text;
}

site_cell_t co2_site_label(std::string text)
{
    site_cell_t c = site_cell_t::Text(std::move(text));
    // RefreshRows restores the default colours only when a look asks for it. Without this flag a
    // time cell that was blue in one pass would stay blue once co2_site_blue no longer applies.
    c.default_colors = true;
    return c;
}

site_cell_t co2_site_blue(std::string text)
{
    site_cell_t c = site_cell_t::Text(std::move(text));
    c.set_colors = true;
    c.text_colour = kCo2SiteBlue;
    // The button face is asked for on every call, so no colour is kept between refreshes.
    c.background = value_cell_colors_of_system().button_face;
    return c;
}

} // namespace

// Every way out returns a usable struct: a bad state, a null record, a short record or an unlisted
// type leaves ok false. Each case tests the size before it reads, and fields a type does not fill
// keep their defaults, which Co2SiteRowCells turns into dashes.
co2_site_values_t Co2SiteValuesOf(int type, const void *record, size_t size, bool state_ok)
{
    co2_site_values_t v;
    if (!state_ok || record == nullptr)
        return v;
    const auto *b = static_cast<const uint8_t *>(record);
    switch (type) {
    case 50: {
        if (size < sizeof(zt620a_data_t))
            return v;
        zt620a_data_t d;
        // The record arrives as plain bytes, so it is copied into a typed local instead of being
        // read through a cast pointer that might be misaligned.
        std::memcpy(static_cast<void *>(&d), record, sizeof d);
        const zt620a_state_t &s = d.state;
        // A nonzero app_state only clears ok; the values below are still filled. Users must
        // therefore test ok first, as Co2SiteRowCells and BuildRows do.
        v.ok = d.ident.app_state == 0;
        v.co2_valid = s.valid[ZT620A_CO2] != 0;
        v.co2 = static_cast<uint16_t>(s.values[ZT620A_CO2]);
        // The shift binds tighter than the mask, so this picks bit 10: 0x0400 gives 1, 0x0200
        // gives 0. The cast to unsigned keeps a set top bit from being sign-extended.
        v.co2_alarm = (static_cast<uint16_t>(s.alarms) >> 10 & 1u) != 0;
        v.co2_set_valid = s.extra_valid[3] != 0;
        v.co2_set = static_cast<uint16_t>(s.extra[3]);
        v.outdoor_valid = s.valid[ZT620A_VALUE_11] != 0;
        v.outdoor = static_cast<uint16_t>(s.values[ZT620A_VALUE_11]);
        v.outside = s.valve_external != 0;
        v.time_known = s.gas_request != 0;
        v.time = static_cast<uint16_t>(s.measure_time);
        v.mark = static_cast<uint16_t>(s.gas_time_left);
        v.source = s.co2_source;
        v.ext_inlet = s.ext_inlet_source;
        return v;
    }
    // Byte 18 is the nineteenth, hence the size test. Only ok is set here, so a running controller
    // shows dashes in its CO2, time and source cells.
    case 51:
        // The record is never filled: byte 18 is the program flag.
        v.ok = size >= 19 && b[18] == 0;
        return v;
    case 55:
    case 56: {
        if (size < ZT622_D_SIZE)
            return v;
        v.ok = zt62x_u32(b, ZT622_D_PROGRAM_FAULT) == 0;
        // Two conditions: type 56 shows no O2 cells at any level, and type 55 shows them from
        // level 18 on; level 17 still hides them.
        v.o2_shown = type == 55 && zt62x_u8(b, ZT622_D_LEVEL) > 17;
        const int16_t co2 = zt62x_i16(b, ZT622_D_CO2);
        // This layout marks a missing reading in the value itself, with -32768, where type 50 has
        // separate valid flags. The test uses the signed value, before the conversion to unsigned.
        v.co2_valid = co2 != kCo2NoValue;
        // Going through uint16_t keeps large readings positive: 40000 is held as -25536 in the
        // signed field and comes back as 40000. A direct conversion to unsigned would give a
        // number above four billion.
        v.co2 = static_cast<uint16_t>(co2);
        v.co2_alarm = (zt62x_u64(b, ZT622_D_ALARM_BITS) >> 20 & 1u) != 0;
        const int16_t set = zt62x_i16(b, ZT622_D_CO2_SET);
        v.co2_set_valid = set != kCo2NoValue;
        v.co2_set = static_cast<uint16_t>(set);
        v.o2 = zt62x_i16(b, ZT622_D_ROOM_O2);
        v.o2_valid = v.o2 != kCo2NoValue;
        // Bit 3 tells which of the two rows gets the running time, bit 0 whether the time is
        // known; flags of 9 set both.
        const uint8_t flags = zt62x_u8(b, ZT622_D_GAS_FLAGS);
        v.outside = (flags & 8u) != 0;
        v.time_known = (flags & 1u) != 0;
        v.time = zt62x_u16(b, ZT622_D_GAS_TIME);
        v.mark = zt62x_u16(b, ZT622_D_GAS_TIME_LEFT);
        v.source = zt62x_u8(b, ZT622_D_GAS_SOURCE);
        v.ext_inlet = zt62x_u8(b, ZT622_D_GAS_EXT_INLET);
        return v;
    }
    case 57:
        // The size test stands first so that a short record is not read. The O2 cells are shown
        // even when ok comes out false here, because o2_shown does not depend on it.
        v.ok = size >= ZT624_D_SIZE && zt62x_u8(b, ZT624_D_PROGRAM_FAULT) == 0;
        v.o2_shown = true;
        return v;
    case 58:
        v.ok = size >= ZT626_D_SIZE && zt62x_u32(b, ZT626_D_PROGRAM_FAULT) == 0;
        return v;
    default:
        return v;
    }
}

// Builds the looks from the values alone and touches no widget; RefreshRows applies them. A cell
// left as constructed is not enabled.
std::array<site_cell_t, CO2_SITE_CELLS> Co2SiteRowCells(const co2_site_values_t &v, bool outside_row)
{
    std::array<site_cell_t, CO2_SITE_CELLS> c{};
    // Set before the early return, so that the O2 columns are hidden or shown correctly for a
    // controller that is not ok as well.
    for (int i : {CO2_SITE_O2, CO2_SITE_O2_SET})
        c[static_cast<size_t>(i)].shown = v.o2_shown;
    if (!v.ok)
        return c; // enabled false: the cells show nothing, their texts stay
    if (!outside_row) {
        c[CO2_SITE_CO2] = site_cell_t::Text(v.co2_valid ? co2_site_u(v.co2) : "----");
        // set_alarm makes RefreshRows pass on the alarm state in both directions, so an alarm that
        // has ended is also taken off the cell.
        c[CO2_SITE_CO2].set_alarm = true;
        c[CO2_SITE_CO2].alarm = v.co2_alarm;
        c[CO2_SITE_CO2_SET] = site_cell_t::Text(v.co2_set_valid ? co2_site_u(v.co2_set) : "----");
        if (v.o2_shown) {
            c[CO2_SITE_O2] = site_cell_t::Text(co2_site_o2(v.o2_valid, v.o2));
            c[CO2_SITE_O2_SET] = site_cell_t::Text(co2_site_o2(v.o2_set_valid, v.o2_set));
        }
        // The outside flag decides which row carries the blue pair. With mark 30 and time 120, a
        // clear flag gives "30 / 120" here and plain "120" in the outside-air row; a set flag
        // swaps them, provided time_known is set. This branch comes first, so the pair appears
        // even without a known time, and then only the source is dashed.
        if (!v.outside && v.mark != 0) {
            c[CO2_SITE_TIME] = co2_site_blue(co2_site_u(v.mark) + " / " + co2_site_u(v.time));
            c[CO2_SITE_SOURCE] = co2_site_label(v.time_known ? co2_site_u(v.source) : "--");
        } else if (v.time_known) {
            c[CO2_SITE_TIME] = co2_site_label(co2_site_u(v.time));
            c[CO2_SITE_SOURCE] = co2_site_label(co2_site_u(v.source));
        } else {
            c[CO2_SITE_TIME] = co2_site_label("---");
            c[CO2_SITE_SOURCE] = co2_site_label("--");
        }
    } else {
        c[CO2_SITE_CO2] = site_cell_t::Text(v.outdoor_valid ? co2_site_u(v.outdoor) : "----");
        if (v.o2_shown)
            c[CO2_SITE_O2] = site_cell_t::Text(co2_site_o2(v.o2_outdoor_valid, v.o2_outdoor));
        if (v.outside && v.mark != 0)
            c[CO2_SITE_TIME] = co2_site_blue(co2_site_u(v.mark) + " / " + co2_site_u(v.time));
        else
            c[CO2_SITE_TIME] = co2_site_label(co2_site_u(v.time));
        c[CO2_SITE_SOURCE] = co2_site_label(co2_site_u(v.source));
        // BuildRows creates no widgets for these two cells in an outside-air row; their looks are
        // switched off to match.
        c[CO2_SITE_CO2_SET].enabled = c[CO2_SITE_O2_SET].enabled = false;
    }
    c[CO2_SITE_O2].enabled = c[CO2_SITE_O2].enabled && v.o2_shown;
    c[CO2_SITE_O2_SET].enabled = c[CO2_SITE_O2_SET].enabled && v.o2_shown;
    // Repeated because assigning site_cell_t::Text above replaced whole cells, including the shown
    // flag set at the start.
    for (int i : {CO2_SITE_O2, CO2_SITE_O2_SET})
        c[static_cast<size_t>(i)].shown = v.o2_shown;
    return c;
}

CZT620CO2ResultDisplay::~CZT620CO2ResultDisplay() = default;

CViewCO2Site::CViewCO2Site(CDocDevice &document) : CViewDeviceData(document, 225), units_(font())
{
    setObjectName(QLatin1String(kViewClass));
    wantsToolBar = false;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *area = new QScrollArea(this);
    area->setFrameShape(QFrame::NoFrame);
    // The canvas follows the viewport when there is room; below the minimum size set by BuildRows
    // the area scrolls instead.
    area->setWidgetResizable(true);
    // Made without a parent: setWidget hands the canvas to the scroll area, which deletes it.
    canvas_ = new QWidget;
    area->setWidget(canvas_);
    layout->addWidget(area);
}

CViewCO2Site::~CViewCO2Site() = default;

QSize CViewCO2Site::sizeHint() const
{
    // 335 is the right edge of the last column (295 + 40). Rows are 10 units high and start at 40,
    // so 45 leaves 5 units below the last one: three rows end at 70 in a height of 75. BuildRows
    // uses the same figures for the canvas, and both must change together.
    return {units_.x(335) + 4 + style()->pixelMetric(QStyle::PM_ScrollBarExtent),
            units_.y(10 * static_cast<int>(rows_.size()) + 45) + 4};
}

co2_site_values_t CViewCO2Site::Read(int number)
{
    CSiteMenu *menu = Site() != nullptr ? Site()->Menu() : nullptr;
    if (menu == nullptr)
        return {};
    // The menu lock is taken before the device lock and held until return, so it covers both the
    // lookup and the use of the device pointer. Keep this order.
    std::lock_guard<std::recursive_mutex> hold(menu->MenuLock());
    CDeviceGeneric *device = FindDevice(*Site(), number, false);
    if (device == nullptr || !device->HasLibraryDevice())
        return {};
    // Tells the handler whether there is a lock to give back. It is cleared before Unlock, so an
    // exception thrown by Unlock itself does not lead to a second unlock.
    bool locked = false;
    try {
        device->Lock();
        locked = true;
        vqxc::device *d = device->LibraryDevice();
        // The values are copied out while the device is locked; formatting and painting happen
        // after the release.
        const co2_site_values_t v =
            Co2SiteValuesOf(device->GetType(), d->record(), d->record() != nullptr ? d->record_size() : 0,
                            device->GetState().code == DEVICE_STATE_OK);
        locked = false;
        device->Unlock();
        return v;
    } catch (const std::system_error &e) {
        if (locked) {
            try {
                device->Unlock();
            } catch (const std::system_error &) {
            }
        }
        // One message per run of failures: pass_failed_ silences the later rows of this pass,
        // lock_failed_ the following passes. If five rows fail in two passes running, one line is
        // logged; after a pass without failure the next one is logged again.
        if (!lock_failed_ && !pass_failed_)
            sys_log_print(nullptr, SYS_LOG_ERROR, kCo2SiteLog, "CO2/O2 row of device %d not refreshed: %s",
                          number, e.what());
        pass_failed_ = true;
        return {};
    }
}

// Called once, from InitView. All controller rows come first and the outside-air rows after them,
// so the outside-air numbers are collected before any row is added.
void CViewCO2Site::BuildRows()
{
    if (Site() == nullptr)
        return;
    const std::vector<int> controllers =
        SiteControllersOfType(*Site(), std::vector<int>(std::begin(kCo2SiteTypes), std::end(kCo2SiteTypes)));
    // The outside-air rows decided in one pass.
    std::vector<int> outside;
    for (int number : controllers) {
        const co2_site_values_t v = Read(number);
        // Needs a controller that is ok at this moment: one that cannot be read now gets no
        // outside-air row for as long as the view stays open.
        if (v.ok && v.ext_inlet != 0)
            outside.push_back(number);
    }
    // Left edges and widths in dialog units; each column starts 5 units after the previous one
    // ends (5 + 60 + 5 = 70). The first entry belongs to the place column.
    static const int kLeft[CO2_SITE_CELLS] = {5, 70, 115, 160, 205, 250, 295};
    static const int kWidth[CO2_SITE_CELLS] = {60, 40, 40, 40, 40, 40, 40};
    // Numbers only the cells really created: seven per controller row, five per outside-air row.
    // With two controllers the first outside-air row starts at 114.
    int id = 100;
    const auto add = [&](int kind, int number) {
        row_t row;
        row.kind = kind;
        row.device = number;
        // The position comes from the number of rows already stored, so the row must be pushed
        // only at the end of the lambda. The third row lands at 60.
        const int top = 40 + 10 * static_cast<int>(rows_.size());
        for (int i = 0; i < CO2_SITE_CELLS; ++i) {
            // The skipped entries stay null in row.cells, and RefreshRows tests for that.
            if (kind == 1 && (i == CO2_SITE_CO2_SET || i == CO2_SITE_O2_SET))
                continue;
            auto *cell = new CZT620CO2ResultDisplay;
            const bool label = i == CO2_SITE_PLACE || i == CO2_SITE_TIME || i == CO2_SITE_SOURCE;
            cell->Create(canvas_, i == CO2_SITE_PLACE ? 0 : 1, !label, QRect(kLeft[i], top, kWidth[i], 10), id++,
                         units_);
            if (label)
                cell->SetDefaultColors();
            row.cells[static_cast<size_t>(i)] = cell;
        }
        if (CDeviceGeneric *device = FindDevice(*Site(), number, false); device != nullptr && kind == 0)
            row.cells[CO2_SITE_PLACE]->SetText(device->GetName());
        else
            row.cells[CO2_SITE_PLACE]->SetText(vqxw::load_string(vqxw::IDS_SITE_CO2_OUTSIDE));
        rows_.push_back(row);
    };
    for (int number : controllers)
        add(0, number);
    for (int number : outside)
        add(1, number);
    canvas_->setMinimumSize(units_.x(335), units_.y(10 * static_cast<int>(rows_.size()) + 45));
}

bool CViewCO2Site::InitView()
{
    Ui::CViewCO2SiteForm form;
    form.setupUi(canvas_);
    // Form controls carry their place in dialog units in the duRect property and are converted
    // with the view's own units, so they line up with the rows. BuildRows runs afterwards, so this
    // loop meets only the form's controls.
    for (QWidget *w : canvas_->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        const QVariant du = w->property("duRect");
        if (!du.isValid())
            continue;
        const QRect r = du.toRect();
        w->setGeometry(units_.rect(r.x(), r.y(), r.width(), r.height()));
        w->show();
    }
    BuildRows();
    const QString title = vqxw::format_string(vqxw::IDS_SITE_CO2_TITLE,
                                              Site() != nullptr ? Site()->GetDisplayName() : QString());
    SiteViewSetTitle(*this, title);
    return true;
}

void CViewCO2Site::RefreshRows()
{
    pass_failed_ = false;
    for (row_t &row : rows_) {
        const co2_site_values_t v = Read(row.device);
        const auto looks = Co2SiteRowCells(v, row.kind == 1);
        // Starts after the place cell, whose text BuildRows has set for good.
        for (int i = CO2_SITE_CO2; i < CO2_SITE_CELLS; ++i) {
            CStaticTextDisplay *cell = row.cells[static_cast<size_t>(i)];
            if (cell == nullptr)
                continue;
            const site_cell_t &look = looks[static_cast<size_t>(i)];
            // isVisibleTo reports the cell's own setting even while the view is hidden; isVisible
            // would then be false for every cell.
            if (cell->isVisibleTo(canvas_) != look.shown)
                cell->setVisible(look.shown);
            cell->SetEnabled(look.enabled, false);
            if (look.default_colors)
                cell->SetDefaultColors();
            if (look.set_colors)
                cell->SetColors(look.text_colour, look.background);
            if (look.set_text)
                cell->SetText(QString::fromStdString(look.text));
            if (look.set_alarm)
                cell->SetAlarm(look.alarm);
        }
    }
    // Carried over only after the whole pass, so that Read can compare with the previous pass
    // while this one runs.
    lock_failed_ = pass_failed_;
}

// The argument is ignored because Read checks the state of each row's own controller.
bool CViewCO2Site::UpdateView(bool)
{
    RefreshRows();
    return false;
}

intptr_t CViewCO2Site::on_message(unsigned msg, uintptr_t wparam, intptr_t lparam)
{
    if (msg == vqxw::WM_DATA_CHANGED) {
        // Data can change before InitView has built the rows; such a message is consumed without a
        // refresh.
        if (Initialised())
            RefreshRows();
        return 0;
    }
    if (msg == vqxw::WM_SAVE_VIEW_STATE) {
        SiteViewSaveState(*this, lparam, kCo2SiteCommand);
        return 0;
    }
    return CViewDeviceData::on_message(msg, wparam, lparam);
}

void Co2SiteSetTemplate(vqxw::doc_template_registry &templates)
{
    // Does nothing when no template is registered under the class name, so the templates must be
    // in the registry before this call.
    if (vqxw::doc_template *tpl = templates.find_template(QLatin1String(CViewCO2Site::kViewClass)))
        DeviceViewSetTemplate(*tpl, [](CDocDevice &doc) -> CViewDeviceData * { return new CViewCO2Site(doc); });
}

#include "moc_co2_site_view.cpp"
