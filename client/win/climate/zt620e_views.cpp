// The ZT620E's status and results views (zt620e_views.h).
#include "climate/zt620e_views.h"

#include <QLabel>

#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

#include "climate/climate_string_ids.h"
#include "climate/zt620a_display.h"
#include "common/units.h"
#include "common/log.h"
#include "controls/child_frame.h"
#include "controls/error_box.h"
#include "controls/format.h"
#include "device/device_document.h"
#include "device/device_generic.h"
#include "ui/doc_template.h"
#include "ui/strings.h"
#include "ui_zt620e_results_view.h"
#include "ui_zt620e_status_view.h"

namespace {

// The lowest 16-bit value, -32768, marks a missing measurement; it is not a reading of -3276.8.
constexpr int16_t kZt620eNoValue = static_cast<int16_t>(0x8000);
constexpr int kZt620eQuantityTemperature = 0;
// Red sits in the low byte: these are 0x00BBGGRR values, the reverse of Qt's QRgb order.
constexpr uint32_t kZt620eOnColour = 0x00FF00;  // green
constexpr uint32_t kZt620eOffColour = 0x0000FF; // red

QString zt620e_fmt(const char *format, unsigned value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, format, value);
    return QString::fromLatin1(buffer);
}

QString zt620e_date_time_text(uint32_t time)
{
    std::string text;
    FormatDateTime(text, time);
    return QString::fromStdString(text) + QLatin1Char(' ');
}

// Collects a view's cells by control number without touching a widget; UpdateView applies the list
// afterwards.
struct zt620e_cell_list {
    std::vector<zt620e_cell_t> cells;
    void text(int id, const QString &text, bool enabled = true, uint32_t colour = kValueCellYellow)
    {
        zt620e_cell_t c;
        c.id = id;
        c.text = text;
        c.colour = colour;
        c.enabled = enabled;
        cells.push_back(c);
    }
    // The control's text and colours stay as an earlier refresh set them; UpdateView applies only
    // the enabled state of such a cell.
    void keep(int id)
    {
        zt620e_cell_t c;
        c.id = id;
        c.kind = zt620e_cell_t::KEEP;
        cells.push_back(c);
    }
    void measurement(int id, int16_t value, bool enabled = true)
    {
        text(id, CDeviceZT620EDisplay::MeasurementText(value), enabled);
    }
    void percent(int id, uint8_t value) { text(id, zt620e_fmt("%u ", value)); }
    void on_off(int id, uint8_t on)
    {
        text(id, on != 0 ? QStringLiteral("ON") : QStringLiteral("OFF"), true,
             on != 0 ? kZt620eOnColour : kZt620eOffColour);
    }
    void mode(int id, bool automatic)
    {
        text(id, automatic ? QStringLiteral("A") : QStringLiteral("R"), true,
             automatic ? kZt620ModeAuto : kZt620ModeManual);
    }
};

bool zt620e_bit(uint8_t flags, int n) { return (flags >> n & 1u) != 0; }

} // namespace

// --- the cell ----------------------------------------------------------------------------

QString CDeviceZT620EDisplay::MeasurementText(int16_t value)
{
    // Tested before formatting, which would otherwise print the mark as a number. Humidity and dew
    // point pass through here as well, with the same one decimal.
    if (value == kZt620eNoValue)
        return QStringLiteral(" ---- ");
    std::string text;
    CStaticTextDisplayState::FormatValue(text, value, 1, kZt620eQuantityTemperature, unit_celsius, false);
    return QString::fromStdString(text);
}

QString CDeviceZT620EDisplay::DoubleText(double value)
{
    char buffer[64];
    // The # flag keeps the point and trailing zeros, so there are four significant digits: 0.5
    // gives "0.5000 " and 1234.56 gives "1235. ".
    std::snprintf(buffer, sizeof buffer, "%#.4g ", value);
    return QString::fromLatin1(buffer);
}

void CDeviceZT620EDisplay::SetMeasurement(int16_t value, bool alarm)
{
    SetText(MeasurementText(value));
    SetAlarm(alarm);
}

void CDeviceZT620EDisplay::SetDouble(double value) { SetText(DoubleText(value)); }

void CDeviceZT620EDisplay::SetOnOff(bool on)
{
    SetText(on ? QStringLiteral("ON") : QStringLiteral("OFF"));
    SetColors(on ? kZt620eOnColour : kZt620eOffColour, kValueCellBlack);
}

// --- the record's places -------------------------------------------------------------------

zt620e_view_fields_t Zt620EViewFieldsOf(const zt620e_data_t &d)
{
    // The state block in the controller's order: the clock, the memory's capacity and fill,
    // the oldest and newest logged times, the hardware configuration byte, the thirteen
    // measurements, the mode bits, the predicted-RH choice, the phase and the two sources,
    // the set values (values 16-19: RH, temperature, coolant, thermostat), the settings and
    // the two controlled values (30, 31), the output levels and the circuits' states (the
    // first twelve of bytes 7-28), the logging period (value 32) and the humidifier's set
    // temperature (value 66); the records the server has read are its log position.
    const zt620e_state_t &s = d.state;
    zt620e_view_fields_t f;
    f.program_state = d.ident.app_state;
    f.time = s.clock;
    // Go by the places here, not the names: log_first carries the capacity and log_last the fill,
    // while the two times come from value1 and log_newest. Both counts are cut to 16 bits, so
    // 65536 would read as 0.
    f.log_capacity = static_cast<uint16_t>(s.log_first);
    f.log_used = static_cast<uint16_t>(s.log_last);
    f.log_first = s.value1;
    f.log_last = s.log_newest;
    f.config_flags = s.byte1;
    // The order of these pointers is the order of values3_15. Moving one would put readings into
    // the wrong cells with no error to show it.
    int16_t *measured[13] = {&f.zt652_temp,    &f.zt652_rh,      &f.humidifier_temp,
                             &f.exchanger_temp, &f.thermostat_temp, &f.aux_temp,
                             &f.psych_in_dry,  &f.psych_in_wet,  &f.psych_in_rh,
                             &f.psych_out_dry, &f.psych_out_wet, &f.psych_out_rh,
                             &f.rh_predicted};
    for (int i = 0; i < 13; ++i)
        *measured[i] = static_cast<int16_t>(s.values3_15[i]);
    f.auto_flags = s.bytes2_6[0];
    f.run_phase = s.bytes2_6[2];
    f.temp_source = s.bytes2_6[3];
    f.rh_source = s.bytes2_6[4];
    f.rh_set_point = static_cast<int16_t>(s.values16_26[0]);
    f.temp_set_point = static_cast<int16_t>(s.values16_26[1]);
    f.exchanger_temp_set_point = static_cast<int16_t>(s.values16_26[2]);
    f.thermostat_temp_set_point = static_cast<int16_t>(s.values16_26[3]);
    f.temp_controlled = static_cast<int16_t>(s.values30_31[0]);
    f.rh_controlled = static_cast<int16_t>(s.values30_31[1]);
    // Entry i takes bytes7_28[i], so this order is the record's too. The alternative cooling level
    // comes first, ahead of heating and the ordinary cooling level.
    uint8_t *bytes[12] = {&f.out_cooling_alt, &f.out_heating,     &f.out_cooling,
                          &f.out_humidifying, &f.out_drying,      &f.out_humidifier_heating,
                          &f.cooling_bypass,  &f.cooling_loop,    &f.loop_closing,
                          &f.drying_loop,     &f.humidifying_loop, &f.compressor};
    for (int i = 0; i < 12; ++i)
        *bytes[i] = s.bytes7_28[i];
    f.log_period = static_cast<uint16_t>(s.values32_34[0]);
    f.humidifier_temp_set_point = static_cast<int16_t>(s.value66);
    // A position of -1 becomes 0xFFFF here, the value Zt620EStatusCells shows as manual reading.
    f.log_read = static_cast<uint16_t>(d.log_position);
    return f;
}

// --- the presenters ------------------------------------------------------------------------

QString Zt620EShareText(uint32_t part, uint32_t whole, bool whole_zero_full, char separator)
{
    uint64_t p = 0;
    // Handled apart, as there is nothing to divide by. The flag picks the meaning: a log without
    // capacity has no share and gives "-", whereas nothing read of nothing logged counts as
    // complete, "100.0% (0/0) " with a point as separator.
    if (whole == 0) {
        if (!whole_zero_full)
            return QStringLiteral("-");
        p = 1000;
    } else {
        // Tenths of a percent, rounded to nearest. For 2 of 3: 20000 / 3 = 6666, plus 5 is 6671,
        // divided by 10 is 667, shown as 66.7%. The result is not capped, so 5 of 4 gives 125.0%.
        // The product is 64-bit because a 32-bit one would overflow once part passes 429496.
        p = (uint64_t(part) * 10000u / whole + 5u) / 10u;
    }
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%llu%c%u%% (%u/%u) ",
                  static_cast<unsigned long long>(p / 10), separator,
                  unsigned(p % 10), unsigned(part), unsigned(whole));
    return QString::fromLatin1(buffer);
}

std::vector<zt620e_cell_t> Zt620EStatusCells(const zt620e_view_fields_t &f, char separator)
{
    zt620e_cell_list c;
    c.text(1000, zt620e_date_time_text(f.time));
    // An unknown phase is shown by its number, unlike the unknown sources below, whose cells keep
    // their earlier text.
    switch (f.run_phase) {
    case 0: c.text(1047, QStringLiteral(u"WYŁĄCZENIE ")); break;
    case 1: c.text(1047, QStringLiteral(u"PRZYGOTOWANIE ")); break;
    case 2: c.text(1047, QStringLiteral(u"PRACA ")); break;
    default: c.text(1047, zt620e_fmt("%u ", f.run_phase)); break;
    }
    c.text(1049, zt620e_fmt("%u ", f.log_period));
    c.text(1895, Zt620EShareText(f.log_used, f.log_capacity, false, separator));
    // With an empty log the two times mean nothing, so dashes replace them.
    c.text(1636, f.log_used == 0 ? QStringLiteral("- ") : zt620e_date_time_text(f.log_first));
    c.text(1637, f.log_used == 0 ? QStringLiteral("- ") : zt620e_date_time_text(f.log_last));
    // 0xFFFF is a mark, not a count, and has to be caught before the share is worked out: with 100
    // records used it would show as 65535.0%.
    if (f.log_read == 0xFFFF)
        c.text(1896, QStringLiteral(u"< odczyt ręczny > "));
    else
        c.text(1896, Zt620EShareText(f.log_read, f.log_used, true, separator));
    switch (f.temp_source) {
    case 0: c.text(1045, QStringLiteral("TERMOSTAT ")); break;
    case 1: c.text(1045, QStringLiteral("PSYCHROMETR ")); break;
    case 2: c.text(1045, QStringLiteral("ZT-652 ")); break;
    default: c.keep(1045); break;
    }
    // The codes differ from those of the temperature source: ZT-652 is 0 here and 2 there.
    switch (f.rh_source) {
    case 0: c.text(1046, QStringLiteral("ZT-652 ")); break;
    case 1: c.text(1046, QStringLiteral("PSYCHROMETR ")); break;
    default: c.keep(1046); break;
    }
    const bool alt_cooling = zt620e_bit(f.config_flags, 0);
    c.measurement(1011, f.temp_controlled);
    // A set value is enabled only while the mode bit of its control loop is set, that is under
    // automatic control. When disabled, the cell still gets its number.
    c.measurement(1014, f.temp_set_point, zt620e_bit(f.auto_flags, 1));
    c.measurement(1017, f.thermostat_temp_set_point, zt620e_bit(f.auto_flags, 1));
    c.measurement(1012, f.rh_controlled);
    c.measurement(1013, f.rh_set_point, zt620e_bit(f.auto_flags, 0));
    c.measurement(1016, f.rh_predicted, zt620e_bit(f.auto_flags, 0));
    c.measurement(1001, f.humidifier_temp);
    c.measurement(1022, f.humidifier_temp_set_point, zt620e_bit(f.auto_flags, 2));
    c.measurement(1002, f.exchanger_temp);
    // The exchanger's set value is also disabled with the alternative cooling, even if mode bit 4
    // is set.
    c.measurement(1015, f.exchanger_temp_set_point, zt620e_bit(f.auto_flags, 4) && !alt_cooling);
    c.percent(1021, f.out_heating);
    // The alternative level is shown only under automatic temperature control: config 0x01 with
    // mode 0x02 takes out_cooling_alt, config 0x01 with mode 0x00 takes out_cooling.
    c.percent(1023, alt_cooling && zt620e_bit(f.auto_flags, 1) ? f.out_cooling_alt : f.out_cooling);
    c.percent(1024, f.out_humidifying);
    c.percent(1025, f.out_drying);
    c.percent(1026, f.out_humidifier_heating);
    c.on_off(1037, f.cooling_bypass);
    c.on_off(1038, f.cooling_loop);
    c.on_off(1039, f.loop_closing);
    c.on_off(1040, f.drying_loop);
    c.on_off(1041, f.humidifying_loop);
    c.on_off(1042, f.compressor);
    // Bits 0 to 4 go to controls whose numbers run in another order. Bit 3 enables no set value on
    // this view, so its letter is the only place it appears.
    c.mode(1065, zt620e_bit(f.auto_flags, 0));
    c.mode(1070, zt620e_bit(f.auto_flags, 1));
    c.mode(1067, zt620e_bit(f.auto_flags, 2));
    c.mode(1069, zt620e_bit(f.auto_flags, 3));
    c.mode(1068, zt620e_bit(f.auto_flags, 4));
    return c.cells;
}

std::vector<zt620e_cell_t> Zt620EResultsCells(const zt620e_view_fields_t &f)
{
    zt620e_cell_list c;
    c.measurement(1011, f.zt652_temp);
    c.measurement(1012, f.zt652_rh);
    c.measurement(1005, f.psych_in_dry);
    c.measurement(1006, f.psych_in_wet);
    c.measurement(1009, f.psych_in_rh);
    c.measurement(1007, f.psych_out_dry);
    c.measurement(1008, f.psych_out_wet);
    c.measurement(1010, f.psych_out_rh);
    // Dew point, enthalpy and mixing ratio of each column's dry temperature and RH.
    const struct {
        int16_t dry, rh;
        int dew, enthalpy, mixing;
    } columns[] = {
        {f.zt652_temp, f.zt652_rh, 1014, 1013, 1015},
        {f.psych_in_dry, f.psych_in_rh, 1017, 1016, 1018},
        {f.psych_out_dry, f.psych_out_rh, 1020, 1019, 1021},
    };
    for (const auto &col : columns) {
        // The derived values need both inputs, so one missing input blanks all three cells; the
        // mark must not enter the calculation as -32768.
        if (col.dry == kZt620eNoValue || col.rh == kZt620eNoValue) {
            c.measurement(col.dew, kZt620eNoValue);
            c.measurement(col.enthalpy, kZt620eNoValue);
            c.measurement(col.mixing, kZt620eNoValue);
            continue;
        }
        int dew = 0;
        double mixing = 0, enthalpy = 0;
        humidity_derived_values(col.dry, col.rh, &dew, &mixing, &enthalpy);
        // The dew point arrives as an int and has to fit the 16-bit text function. -32768 is
        // excluded as well, since it is the mark for no value. A result out of range turns into
        // dashes and not into a wrapped number.
        const int16_t dew16 = dew < -32767 || dew > 32767 ? kZt620eNoValue : static_cast<int16_t>(dew);
        c.measurement(col.dew, dew16);
        c.text(col.enthalpy, CDeviceZT620EDisplay::DoubleText(enthalpy));
        c.text(col.mixing, CDeviceZT620EDisplay::DoubleText(mixing));
    }
    c.measurement(1001, f.humidifier_temp);
    c.measurement(1002, f.exchanger_temp);
    c.measurement(1003, f.thermostat_temp);
    c.measurement(1004, f.aux_temp);
    return c.cells;
}

// Without a working device or a record the default result is returned, before program_state is
// looked at. States 1 and 2 keep the default action too and add a text, which UpdateView puts on
// the status line only for DISABLE.
zt620e_refresh_t Zt620ERefreshOf(bool device_ok, bool has_record, uint8_t program_state)
{
    zt620e_refresh_t r;
    if (!device_ok || !has_record)
        return r;
    switch (program_state) {
    case 0: r.action = zt620e_refresh_t::FILL; break;
    case 1: r.status_text = vqxw::IDS_ZT620E_VIEW_NO_PROGRAM; break;
    case 2: r.status_text = vqxw::IDS_ZT620E_VIEW_BAD_PROGRAM; break;
    // Other states change nothing, so the view keeps what it last showed.
    default: r.action = zt620e_refresh_t::LEAVE; break;
    }
    return r;
}

// --- the views -----------------------------------------------------------------------------

CViewZT620EData::CViewZT620EData(CDocDevice &document, unsigned dialog_id, int view_id)
    : CViewDeviceData(document, dialog_id)
{
    viewParam = view_id;
}

// Finds the widget by object name, "id1011" for 1011. The result is null when the form has no such
// widget, and UpdateView then passes over the cell.
CStaticTextDisplay *CViewZT620EData::Cell(int id) const
{
    return findChild<CStaticTextDisplay *>(QStringLiteral("id%1").arg(id));
}

bool CViewZT620EData::InitView()
{
    // Gathered here and not in the constructor, because the derived class creates the widgets only
    // after this class's constructor has run. A second call would add each cell again.
    for (CStaticTextDisplay *cell : findChildren<CStaticTextDisplay *>())
        cells_.push_back(cell);
    for (CStaticTextDisplay *cell : cells_)
        cell->SetDefaultColors();
    QString title = Device() != nullptr ? Device()->GetDisplayName() : QString();
    Document().set_title(title);
    setWindowTitle(title);
    if (Frame() != nullptr)
        Frame()->setWindowTitle(title);
    return true;
}

intptr_t CViewZT620EData::on_message(unsigned msg, uintptr_t wparam, intptr_t lparam)
{
    if (msg != vqxw::WM_DATA_CHANGED)
        return CViewDeviceData::on_message(msg, wparam, lparam);
    // Only system errors are handled here; other exceptions travel on. The cells are disabled
    // before the error is reported, so old readings do not pass for current ones.
    try {
        OnUpdate();
    } catch (const std::system_error &e) {
        for (CStaticTextDisplay *cell : cells_)
            cell->SetEnabled(false, false);
        sys_log_print(nullptr, SYS_LOG_ERROR, "zt620e", "ZT620E view not refreshed: %s", e.what());
        ShowErrorMessageText(static_cast<uint32_t>(e.code().value()), QString(), this);
    }
    return 0;
}

// Returns true only when this call has written the status line itself.
bool CViewZT620EData::UpdateView(bool device_ok)
{
    zt620e_data_t data;
    // Zeroed so that app_state has a defined value even when there is no record to copy.
    std::memset(&data, 0, sizeof data);
    vqxc::device *d = Device() != nullptr ? Device()->LibraryDevice() : nullptr;
    // A longer record is accepted and its tail ignored. A shorter one would make the copy read
    // past its end, so it counts as no record.
    const bool has_record = d != nullptr && d->record() != nullptr &&
                            d->record_size() >= sizeof data;
    if (has_record)
        std::memcpy(static_cast<void *>(&data), d->record(), sizeof data);
    const zt620e_refresh_t r = Zt620ERefreshOf(device_ok, has_record, data.ident.app_state);
    if (r.action == zt620e_refresh_t::LEAVE)
        return false;
    if (r.action == zt620e_refresh_t::DISABLE) {
        for (CStaticTextDisplay *cell : cells_)
            cell->SetEnabled(false, false);
        if (r.status_text != 0 && Frame() != nullptr) {
            Frame()->SetStatusLine(vqxw::load_string(r.status_text), true);
            return true;
        }
        return false;
    }
    for (const zt620e_cell_t &c : CellsOf(Zt620EViewFieldsOf(data))) {
        CStaticTextDisplay *cell = Cell(c.id);
        if (cell == nullptr)
            continue;
        // Comes before the KEEP test because the enabled state applies to those cells too.
        cell->SetEnabled(c.enabled, false);
        if (c.kind == zt620e_cell_t::KEEP)
            continue;
        cell->SetText(c.text);
        cell->SetColors(c.colour, kValueCellBlack);
    }
    return false;
}

CViewZT620EDataStatus::CViewZT620EDataStatus(CDocDevice &document)
    : CViewZT620EData(document, IDD, 1701), form_(std::make_unique<Ui::CViewZT620EStatusForm>())
{
    form_->setupUi(this);
}

CViewZT620EDataStatus::~CViewZT620EDataStatus() = default;

std::vector<zt620e_cell_t> CViewZT620EDataStatus::CellsOf(const zt620e_view_fields_t &f) const
{
    return Zt620EStatusCells(f, FormatDecimalSeparator());
}

CViewZT620EDataResults::CViewZT620EDataResults(CDocDevice &document)
    : CViewZT620EData(document, IDD, 1702), form_(std::make_unique<Ui::CViewZT620EResultsForm>())
{
    form_->setupUi(this);
}

CViewZT620EDataResults::~CViewZT620EDataResults() = default;

std::vector<zt620e_cell_t> CViewZT620EDataResults::CellsOf(const zt620e_view_fields_t &f) const
{
    return Zt620EResultsCells(f);
}

// Ties the two view classes to document templates found by name. The names have to match the
// registry's exactly, as a template that is not found is skipped without notice.
void Zt620ERegisterDataViews(vqxw::doc_template_registry &templates,
                             std::function<QMdiArea *()> area)
{
    if (vqxw::doc_template *tpl = templates.find_template(QStringLiteral("CViewZT620EDataStatus")))
        DeviceViewSetTemplate(
            *tpl,
            [](CDocDevice &doc) -> CViewDeviceData * { return new CViewZT620EDataStatus(doc); },
            area);
    if (vqxw::doc_template *tpl = templates.find_template(QStringLiteral("CViewZT620EDataResults")))
        DeviceViewSetTemplate(
            *tpl,
            [](CDocDevice &doc) -> CViewDeviceData * { return new CViewZT620EDataResults(doc); },
            area);
}

#include "moc_zt620e_views.cpp"
