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
#include "k480/k480_frame.h"
#include "ui/doc_template.h"
#include "device/device_string_ids.h"
#include "ui/strings.h"
#include "ui_view_zt652_data.h"

namespace {

constexpr unsigned kZT652Dialog = 230;

// The current-data record as a reading of kind (false: none of that kind yet).
bool k480_reading(CDeviceGeneric *device, uint32_t kind, k480_data_t *out)
{
    vqxc::device *d = device != nullptr ? device->LibraryDevice() : nullptr;
    if (d == nullptr || d->record() == nullptr || d->record_size() < sizeof(k480_data_t))
        return false;
    std::memcpy(out, d->record(), sizeof *out);
    return out->kind == kind;
}

// A derived value as "%#4.3g " with the client's decimal separator.
QString derived_text(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%#4.3g ", value);
    if (char *dot = std::strchr(buffer, '.'))
        *dot = FormatDecimalSeparator();
    return QString::fromLatin1(buffer);
}

} // namespace

CViewZT652Data::CViewZT652Data(CDocDevice &document) : CViewZT652Data(document, 6, 1) {}

CViewZT652Data::CViewZT652Data(CDocDevice &document, uint32_t kind, int decimals)
    : CViewDeviceData(document, kZT652Dialog), form_(std::make_unique<Ui::CViewZT652Form>()),
      kind_(kind), decimals_(decimals)
{
    form_->setupUi(this);
}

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
    const struct {
        CStaticTextDisplay *cell;
        unsigned tip, alarm;
    } tips[] = {
        {form_->id1640, IDS_K480_ZT652_SERIAL_TIP, IDS_K480_ZT652_SERIAL_ALARM},
        {form_->id1641, IDS_K480_ZT652_RH_TIP, IDS_K480_ZT652_RH_ALARM},
        {form_->id1642, IDS_K480_ZT652_T_TIP, IDS_K480_ZT652_T_ALARM},
        {form_->id1643, IDS_K480_ZT652_DEW_POINT_TIP, 0},
        {form_->id1644, IDS_K480_ZT652_MIXING_TIP, 0},
        {form_->id1645, IDS_K480_ZT652_ENTHALPY_TIP, 0},
    };
    for (const auto &t : tips) {
        t.cell->SetTipText(load_string(t.tip));
        if (t.alarm != 0)
            t.cell->SetAlarmTipText(load_string(t.alarm));
    }
    return false;
}

bool CViewZT652Data::UpdateView(bool device_ok)
{
    k480_data_t reading{};
    const bool valid = device_ok && k480_reading(Device(), kind_, &reading);
    for (int id = 1640; id <= 1645; ++id)
        Cell(id)->SetEnabled(valid, false);
    const QString unit = QString::fromUtf8(GetTempUnitName(unit_celsius));
    form_->id2306->setText(unit);
    form_->id2303->setText(unit);
    if (!valid)
        return false;
    const k480_kind5_t &r = reading.k5;
    form_->id1640->FormatText("%u ", static_cast<unsigned>(r.serial));
    form_->id1641->SetValue(r.value1, 1, 2, unit_percent, false);
    form_->id1642->SetValue(r.value2, static_cast<uint8_t>(decimals_), 0, unit_celsius, false);
    // Flags: a calibration, b temperature, c humidity.
    if (r.b || r.c) {
        for (int id = 1643; id <= 1645; ++id)
            Cell(id)->SetText(QStringLiteral("---- "));
    } else {
        const int t_tenths = decimals_ == 2 ? r.value2 / 10 : r.value2;
        int dew_point = 0;
        double mixing_ratio = 0, enthalpy = 0;
        humidity_derived_values(t_tenths, r.value1, &dew_point, &mixing_ratio, &enthalpy);
        form_->id1643->SetValue(dew_point, 1, 0, unit_celsius, false);
        form_->id1644->SetText(derived_text(mixing_ratio));
        form_->id1645->SetText(derived_text(enthalpy));
    }
    form_->id1640->SetAlarm(r.a != 0);
    form_->id1641->SetAlarm(r.c != 0);
    form_->id1642->SetAlarm(r.b != 0);
    return false;
}

void K480RegisterViews(vqxw::doc_template_registry &templates, std::function<QMdiArea *()> area)
{
    const struct {
        const char *view_class;
        device_view_maker_t make;
    } views[] = {
        {"CViewZT652Data",
         [](CDocDevice &doc) -> CViewDeviceData * { return new CViewZT652Data(doc); }},
        {"CViewZT652AData",
         [](CDocDevice &doc) -> CViewDeviceData * { return new CViewZT652AData(doc); }},
    };
    for (const auto &v : views)
        if (vqxw::doc_template *tpl = templates.find_template(QString::fromLatin1(v.view_class)))
            DeviceViewSetTemplate(*tpl, v.make, area);
}

#include "moc_view_k480_data.cpp"
