// The K480 transmitter family's data views.
#include "device/view_k480_data.h"

#include <QLabel>

#include <cstdio>
#include <cstring>

#include "common/units.h"
#include "controls/format.h"
#include "controls/value_cell.h"
#include "controls/wnd_attr.h"
#include "device/device_generic.h"
#include "device/view_helpers.h"
#include "ui/doc_template.h"
#include "device/device_string_ids.h"
#include "ui/strings.h"
#include "ui_view_zt412d_data.h"
#include "ui_view_zt414k480_data.h"
#include "ui_view_zt418k480_data.h"
#include "ui_view_zt652_data.h"

namespace {

// Quantity classes of the value cells.
constexpr int kK480QuantityTemperature = 0;
constexpr int kK480QuantityHumidity = 2;
// The class goes to SetValue together with a unit code, and the two must describe the same
// quantity.
constexpr int kK480QuantityDistance = 3;

// A derived value as "%#4.3g " with the client's decimal separator.
QString k480_derived_text(double value)
{
    // The '#' keeps the point and trailing zeros, so three significant digits are always shown:
    // 7.5 gives "7.50 ", 45.678 gives "45.7 " and 123.4 gives "123. ".
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%#4.3g ", value);
    // An infinite or NaN value prints without a point, so the search can come back null.
    if (char *dot = std::strchr(buffer, '.'))
        *dot = FormatDecimalSeparator();
    return QString::fromLatin1(buffer);
}

// An alarm id of 0 leaves the alarm tip unset; it is used for the computed cells, which Show never
// puts in alarm.
void k480_tips(CStaticTextDisplay *cell, unsigned tip, unsigned alarm)
{
    cell->SetTipText(vqxw::load_string(tip));
    if (alarm != 0)
        cell->SetAlarmTipText(vqxw::load_string(alarm));
}

// Called at the start of each Show with either state, so cells disabled by an invalid reading are
// enabled again by the next valid one.
void k480_enable(std::initializer_list<CStaticTextDisplay *> cells, bool enabled)
{
    for (CStaticTextDisplay *cell : cells)
        cell->SetEnabled(enabled, false);
}

// Celsius is the fallback when no preference is set, matching the unit code passed with the
// temperatures. The preference is looked up on each call, so a change appears with the next
// refresh that writes the label.
QString k480_temperature_unit() { return QString::fromUtf8(GetTempUnitName(unit_celsius)); }

} // namespace

// --- the common refresh ------------------------------------------------------------------

CViewK480Reading::CViewK480Reading(CDocDevice &document, unsigned dialog_id, uint32_t kind)
    : CViewDeviceData(document, dialog_id), kind_(kind)
{
}

bool CViewK480Reading::UpdateView(bool device_ok)
{
    // The device and its record may each be missing; the tests below run from left to right, so
    // nothing is dereferenced before it is known to exist.
    vqxc::device *d = Device() != nullptr ? Device()->LibraryDevice() : nullptr;
    k480_data_t reading{};
    // A record longer than the structure is accepted and its tail ignored; a shorter one counts as
    // invalid, since the copy would read past its end.
    const bool valid = device_ok && d != nullptr && d->record() != nullptr &&
                       d->record_size() >= sizeof reading;
    if (valid)
        std::memcpy(&reading, d->record(), sizeof reading);
    // A reading of another kind is treated like no reading, because Show picks the member of the
    // record by the view's kind without testing it again. The pointer refers to the local copy, so
    // Show must not keep it.
    Show(valid && reading.kind == kind_ ? &reading : nullptr);
    return false;
}

// --- ZT652, ZT652A ------------------------------------------------------------------------

CViewZT652Data::CViewZT652Data(CDocDevice &document) : CViewZT652Data(document, 6, 1) {}

// Both models use the same dialog and differ only in kind and decimals; decimals must be 2 for a
// temperature in hundredths, as Show tests for exactly that value.
CViewZT652Data::CViewZT652Data(CDocDevice &document, uint32_t kind, int decimals)
    : CViewK480Reading(document, 230, kind), form_(std::make_unique<Ui::CViewZT652Form>()),
      decimals_(decimals)
{
    // Creates the widgets that Cell, UnitLabel, InitView and Show reach through form_ without a
    // null test, so it has to run in the constructor.
    form_->setupUi(this);
}

// Defined here because the header only forward-declares the form class, and unique_ptr needs the
// complete type to delete it. The same holds for the other views' destructors.
CViewZT652Data::~CViewZT652Data() = default;

CViewZT652AData::CViewZT652AData(CDocDevice &document) : CViewZT652Data(document, 24, 2) {}

CStaticTextDisplay *CViewZT652Data::Cell(int id) const
{
    switch (id) {
    case 1640: return form_->id1640;
    case 1641: return form_->id1641;
    case 1642: return form_->id1642;
    case 1643: return form_->id1643;
    case 1644: return form_->id1644;
    case 1645: return form_->id1645;
    default: return nullptr;
    }
}

QLabel *CViewZT652Data::UnitLabel(int id) const
{
    switch (id) {
    case 2303: return form_->id2303;
    case 2304: return form_->id2304;
    case 2305: return form_->id2305;
    case 2306: return form_->id2306;
    case 2307: return form_->id2307;
    default: return nullptr;
    }
}

// Sets what does not depend on a reading: colours, bold unit labels and tips. The three computed
// cells get no alarm tip.
bool CViewZT652Data::InitView()
{
    using namespace vqxw;
    form_->id1640->SetDefaultColors();
    for (QLabel *label : {form_->id2303, form_->id2304, form_->id2305, form_->id2306,
                          form_->id2307}) {
        CWndAttr attr;
        attr.AttachControl(label);
        attr.SetBold(true);
    }
    k480_tips(form_->id1640, IDS_K480_ZT652_SERIAL_TIP, IDS_K480_ZT652_SERIAL_ALARM);
    k480_tips(form_->id1641, IDS_K480_ZT652_RH_TIP, IDS_K480_ZT652_RH_ALARM);
    k480_tips(form_->id1642, IDS_K480_ZT652_T_TIP, IDS_K480_ZT652_T_ALARM);
    k480_tips(form_->id1643, IDS_K480_ZT652_DEW_POINT_TIP, 0);
    k480_tips(form_->id1644, IDS_K480_ZT652_MIXING_TIP, 0);
    k480_tips(form_->id1645, IDS_K480_ZT652_ENTHALPY_TIP, 0);
    return false;
}

void CViewZT652Data::Show(const k480_data_t *reading)
{
    k480_enable({form_->id1640, form_->id1641, form_->id1642, form_->id1643, form_->id1644,
                 form_->id1645},
                reading != nullptr);
    // The unit names are written before the null test, so these labels follow the user's
    // preference even while no valid reading is there.
    const QString unit = k480_temperature_unit();
    form_->id2306->setText(unit);
    form_->id2303->setText(unit);
    if (reading == nullptr)
        return;
    // Flags: a calibration, b temperature, c humidity.
    const k480_kind5_t &r = reading->k5;
    // The k5 layout serves both kind 6 and kind 24; only decimals_ tells how value2 is scaled.
    form_->id1640->FormatText("%u ", static_cast<unsigned>(r.serial));
    form_->id1641->SetValue(r.value1, 1, kK480QuantityHumidity, unit_percent, false);
    // The raw integer goes in with its number of decimals: 234 with one decimal is 23.4, 2345 with
    // two is 23.45.
    form_->id1642->SetValue(r.value2, static_cast<uint8_t>(decimals_), kK480QuantityTemperature,
                            unit_celsius, false);
    // The computed values need both humidity and temperature, so an error in either replaces all
    // three with dashes. The measured cells still show their own values and mark the error by
    // their alarm.
    if (r.b || r.c) {
        for (CStaticTextDisplay *cell : {form_->id1643, form_->id1644, form_->id1645})
            cell->SetText(QStringLiteral("---- "));
    } else {
        // The computation takes tenths, so hundredths lose their last digit: 2345 becomes 234.
        // Without this step 23.45 degrees would be taken as 234.5.
        const int t_tenths = decimals_ == 2 ? r.value2 / 10 : r.value2;
        int dew_point = 0;
        double mixing_ratio = 0, enthalpy = 0;
        humidity_derived_values(t_tenths, r.value1, &dew_point, &mixing_ratio, &enthalpy);
        // The dew point comes back in tenths for both models, so its one decimal does not follow
        // decimals_.
        form_->id1643->SetValue(dew_point, 1, kK480QuantityTemperature, unit_celsius, false);
        form_->id1644->SetText(k480_derived_text(mixing_ratio));
        form_->id1645->SetText(k480_derived_text(enthalpy));
    }
    // Each alarm is written on every valid reading, set or cleared, so it goes away as soon as its
    // flag does. The calibration flag has no value of its own and marks the serial number.
    form_->id1640->SetAlarm(r.a != 0);
    form_->id1641->SetAlarm(r.c != 0);
    form_->id1642->SetAlarm(r.b != 0);
}

// --- ZT412D -------------------------------------------------------------------------------

CViewZT412DData::CViewZT412DData(CDocDevice &document)
    : CViewK480Reading(document, 482, 2), form_(std::make_unique<Ui::CViewZT412DForm>())
{
    form_->setupUi(this);
}

CViewZT412DData::~CViewZT412DData() = default;

CStaticTextDisplay *CViewZT412DData::Cell(int id) const
{
    switch (id) {
    case 2255: return form_->id2255;
    case 2256: return form_->id2256;
    case 2257: return form_->id2257;
    default: return nullptr;
    }
}

// The unit cell 2255 gets default colours but no tips; the distance cell 2256 gets tips only.
bool CViewZT412DData::InitView()
{
    using namespace vqxw;
    k480_tips(form_->id2257, IDS_K480_ZT412D_SERIAL_TIP, IDS_K480_ZT412D_SERIAL_ALARM);
    k480_tips(form_->id2256, IDS_K480_ZT412D_DISTANCE_TIP, IDS_K480_ZT412D_DISTANCE_ALARM);
    form_->id2257->SetDefaultColors();
    form_->id2255->SetDefaultColors();
    return false;
}

void CViewZT412DData::Show(const k480_data_t *reading)
{
    k480_enable({form_->id2255, form_->id2256, form_->id2257}, reading != nullptr);
    if (reading == nullptr)
        return;
    // Flags: a one decimal, b calibration, c distance error, d millimetres.
    const k480_kind2_t &r = reading->k2;
    // Unlike the temperature views, the unit comes with the reading, so it is chosen anew each
    // time and used for both the name and the value.
    const uint32_t unit = r.d ? unit_mm : unit_m;
    form_->id2257->FormatText("%u ", static_cast<unsigned>(r.serial));
    form_->id2257->SetAlarm(r.b != 0);
    form_->id2255->SetText(QString::fromUtf8(GetDistUnitName(unit)));
    // The cast reads the 16 bits as unsigned, so the distance runs from 0 to 65535 and never shows
    // as negative. A raw 1234 is 123.4 with flag a set, else 1234.
    form_->id2256->SetValue(static_cast<uint16_t>(r.value), r.a ? 1 : 0, kK480QuantityDistance,
                            static_cast<int>(unit), false);
    form_->id2256->SetAlarm(r.c != 0);
}

// --- ZT414 K480 ---------------------------------------------------------------------------

CViewZT414K480Data::CViewZT414K480Data(CDocDevice &document)
    : CViewK480Reading(document, 726, 3), form_(std::make_unique<Ui::CViewZT414K480Form>())
{
    form_->setupUi(this);
}

CViewZT414K480Data::~CViewZT414K480Data() = default;

CStaticTextDisplay *CViewZT414K480Data::Cell(int id) const
{
    switch (id) {
    case 3012: return form_->id3012;
    case 3013: return form_->id3013;
    case 3014: return form_->id3014;
    default: return nullptr;
    }
}

bool CViewZT414K480Data::InitView()
{
    using namespace vqxw;
    k480_tips(form_->id3013, IDS_K480_ZT414_SERIAL_TIP, IDS_K480_ZT414_SERIAL_ALARM);
    k480_tips(form_->id3012, IDS_K480_ZT414_T_TIP, IDS_K480_ZT414_T_ALARM);
    form_->id3013->SetDefaultColors();
    form_->id3014->SetDefaultColors();
    return false;
}

// The unit cell is written only after the null test, so without a valid reading it keeps its last
// text, like the value cells.
void CViewZT414K480Data::Show(const k480_data_t *reading)
{
    k480_enable({form_->id3012, form_->id3013, form_->id3014}, reading != nullptr);
    if (reading == nullptr)
        return;
    // Flags: a measurement error, b calibration.
    const k480_kind3_t &r = reading->k3;
    form_->id3013->FormatText("%u ", static_cast<unsigned>(r.serial));
    form_->id3013->SetAlarm(r.b != 0);
    form_->id3014->SetText(k480_temperature_unit());
    // The temperature is in hundredths, so 2345 stands for 23.45 degrees Celsius.
    form_->id3012->SetValue(r.temperature, 2, kK480QuantityTemperature, unit_celsius, false);
    form_->id3012->SetAlarm(r.a != 0);
}

// --- ZT418 K480 ---------------------------------------------------------------------------

CViewZT418K480Data::CViewZT418K480Data(CDocDevice &document)
    : CViewK480Reading(document, 727, 4), form_(std::make_unique<Ui::CViewZT418K480Form>())
{
    form_->setupUi(this);
}

CViewZT418K480Data::~CViewZT418K480Data() = default;

CStaticTextDisplay *CViewZT418K480Data::Cell(int id) const
{
    switch (id) {
    case 3015: return form_->id3015;
    case 3016: return form_->id3016;
    case 3017: return form_->id3017;
    case 3018: return form_->id3018;
    case 3019: return form_->id3019;
    default: return nullptr;
    }
}

bool CViewZT418K480Data::InitView()
{
    using namespace vqxw;
    // The serial texts are those of the ZT414 view, and both temperatures share one pair of tips,
    // so changing one of these strings affects more than one cell.
    k480_tips(form_->id3019, IDS_K480_ZT414_SERIAL_TIP, IDS_K480_ZT414_SERIAL_ALARM);
    k480_tips(form_->id3017, IDS_K480_ZT418_T_TIP, IDS_K480_ZT418_T_ALARM);
    k480_tips(form_->id3015, IDS_K480_ZT418_T_TIP, IDS_K480_ZT418_T_ALARM);
    for (CStaticTextDisplay *cell : {form_->id3019, form_->id3018, form_->id3016})
        cell->SetDefaultColors();
    return false;
}

void CViewZT418K480Data::Show(const k480_data_t *reading)
{
    k480_enable({form_->id3015, form_->id3016, form_->id3017, form_->id3018, form_->id3019},
                reading != nullptr);
    if (reading == nullptr)
        return;
    // Flags: a measurement error 1, b measurement error 2, c calibration.
    const k480_kind4_t &r = reading->k4;
    form_->id3019->FormatText("%u ", static_cast<unsigned>(r.serial));
    form_->id3019->SetAlarm(r.c != 0);
    form_->id3018->SetText(k480_temperature_unit());
    form_->id3016->SetText(k480_temperature_unit());
    // The cell ids run against the numbering: temperature 1 with flag a belongs to 3017,
    // temperature 2 with flag b to 3015. Value and alarm must stay paired, or an error would mark
    // the wrong sensor.
    form_->id3017->SetValue(r.temperature1, 2, kK480QuantityTemperature, unit_celsius, false);
    form_->id3017->SetAlarm(r.a != 0);
    form_->id3015->SetValue(r.temperature2, 2, kK480QuantityTemperature, unit_celsius, false);
    form_->id3015->SetAlarm(r.b != 0);
}

// --- registration -------------------------------------------------------------------------

void K480RegisterViews(vqxw::doc_template_registry &templates, std::function<QMdiArea *()> area)
{
    // Each row ties a view class name to a function that creates the view. The name is the search
    // key in the registry, so it must match the template's spelling exactly, and a new model needs
    // its own row.
    const struct {
        const char *view_class;
        device_view_maker_t make;
    } views[] = {
        {"CViewZT652Data",
         [](CDocDevice &doc) -> CViewDeviceData * { return new CViewZT652Data(doc); }},
        {"CViewZT652AData",
         [](CDocDevice &doc) -> CViewDeviceData * { return new CViewZT652AData(doc); }},
        {"CViewZT412DData",
         [](CDocDevice &doc) -> CViewDeviceData * { return new CViewZT412DData(doc); }},
        {"CViewZT414K480Data",
         [](CDocDevice &doc) -> CViewDeviceData * { return new CViewZT414K480Data(doc); }},
        {"CViewZT418K480Data",
         [](CDocDevice &doc) -> CViewDeviceData * { return new CViewZT418K480Data(doc); }},
    };
    // A class without a template is skipped silently, so the templates must be in the registry
    // before this runs. The same area goes to each template found.
    for (const auto &v : views)
        if (vqxw::doc_template *tpl = templates.find_template(QString::fromLatin1(v.view_class)))
            DeviceViewSetTemplate(*tpl, v.make, area);
}

#include "moc_view_k480_data.cpp"
