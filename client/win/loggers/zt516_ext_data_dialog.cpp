// The extended-data window of a ZT516 logger (zt516_ext_data_dialog.h).
#include "loggers/zt516_ext_data_dialog.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QtEndian>

#include <cstring>
#include <string>

#include "controls/format.h"
#include "controls/value_cell.h"
#include "loggers/loggers_string_ids.h"
#include "loggers/zt516_device.h"
#include "loggers/zt516_dialog_support.h"
#include "ui/strings.h"
#include "ui_zt516_ext_data_dialog.h"

const unsigned kZt516ExtCellIds[ZT516_EXT_CELL_COUNT] = {
    2343, 2327, 1815, 1814, 2344, 2345, 2346, 2347, 2348, 2349,
    2350, 2351, 2352, 2024, 1824, 1825, 1785, 1672, 1673,
};

namespace {

// Entry fields the window reads beyond the device class's own.
enum : int {
    kSerial = 10,
    kVersion1 = 8,
    kBattery = 13,
    kMoisture = 44,
    kEnthalpy = 48,
    kOldest = 96,
    kNewest = 100,
};

QString zt516_ext_unit(const uint8_t *l)
{
    const char *unit = reinterpret_cast<const char *>(l + ZT516_L_UNIT);
    return QString::fromUtf8(unit, static_cast<qsizetype>(strnlen(unit, 8)));
}

QString zt516_ext_time(int32_t time, bool seconds)
{
    std::string out;
    if (seconds)
        FormatDateTime(out, static_cast<uint32_t>(time));
    else
        FormatDateTimeNoSeconds(out, static_cast<uint32_t>(time));
    return QString::fromStdString(out);
}

QString zt516_ext_tenths_of(int64_t value, const char *unit)
{
    return Zt516Tenths(value) + QString::fromUtf8(unit);
}

} // namespace

zt516_ext_view Zt516ExtDataView(const uint8_t *l, bool ok, const QString &remarks)
{
    zt516_ext_view v;
    const bool a = ok && Zt516I16(l, ZT516_L_STATE) == 1;
    const bool has_t = l[ZT516_L_HAS_T] != 0, has_in = l[ZT516_L_HAS_IN] != 0;
    const bool humidity = l[ZT516_L_PROBE] == 0 && l[ZT516_L_HAS_RH] != 0;
    const int32_t oldest = Zt516I32(l, kOldest), newest = Zt516I32(l, kNewest);
    const bool empty = l[ZT516_L_EMPTY] != 0;
    auto &c = v.cells;

    v.value_label = vqxw::load_string(has_in ? vqxw::IDS_ZT516_EXT_INPUT1 : vqxw::IDS_ZT516_EXT_TEMPERATURE);
    for (zt516_ext_cell_t e : {ZT516_EXT_VERSION, ZT516_EXT_SERIAL, ZT516_EXT_BATTERY, ZT516_EXT_WOR,
                               ZT516_EXT_LINK, ZT516_EXT_CLOCK, ZT516_EXT_T, ZT516_EXT_T_LOW,
                               ZT516_EXT_T_HIGH, ZT516_EXT_NAME})
        c[e].enabled = a;
    for (zt516_ext_cell_t e : {ZT516_EXT_RH, ZT516_EXT_RH_LOW, ZT516_EXT_RH_HIGH})
        c[e].enabled = a && humidity;
    for (zt516_ext_cell_t e : {ZT516_EXT_DEW, ZT516_EXT_MOISTURE, ZT516_EXT_ENTHALPY})
        c[e].enabled = a && humidity && has_t;
    c[ZT516_EXT_FROM].enabled = a && oldest > 0 && !empty;
    c[ZT516_EXT_TO].enabled = a && newest > 0 && !empty;
    c[ZT516_EXT_ADDRESS].enabled = true;
    v.remarks_enabled = a;

    const auto fill = [&](zt516_ext_cell_t e, const QString &text, bool alarm = false) {
        c[e].filled = true;
        c[e].text = text;
        c[e].alarm = alarm;
    };
    fill(ZT516_EXT_ADDRESS, QString::number(Zt516U16(l, ZT516_L_ADDRESS)));
    if (!a)
        return v;

    fill(ZT516_EXT_SERIAL, QString::number(Zt516U16(l, kSerial)) + QLatin1Char(' '));
    fill(ZT516_EXT_VERSION, QStringLiteral("%1.%2 ").arg(l[kVersion1]).arg(l[ZT516_L_VERSION]));
    const QString name = Zt516Name(l);
    fill(ZT516_EXT_NAME, name);
    v.name_tip = vqxw::format_string(vqxw::IDS_ZT516_EXT_NAME, name)
                     .replace(QStringLiteral("\r\n"), QStringLiteral("   "));

    // The measured value: the temperature, else the input in its unit.
    QString value;
    if (has_t)
        value = zt516_ext_tenths_of(Zt516I16(l, ZT516_L_T), "°C");
    else if (has_in)
        value = Zt516Hundredths(Zt516I32(l, ZT516_L_IN)) + zt516_ext_unit(l);
    fill(ZT516_EXT_T, value, !value.isEmpty() && l[ZT516_L_T_ERROR] != 0);

    const bool measure_error = l[ZT516_L_T_ERROR] != 0 || l[ZT516_L_RH_ERROR] != 0;
    const QString error_text = vqxw::load_string(vqxw::IDS_ZT516_MEASURE_ERROR);
    if (!humidity) {
        for (zt516_ext_cell_t e : {ZT516_EXT_RH, ZT516_EXT_DEW, ZT516_EXT_MOISTURE, ZT516_EXT_ENTHALPY})
            fill(e, QString());
    } else {
        fill(ZT516_EXT_RH, zt516_ext_tenths_of(Zt516U16(l, ZT516_L_RH), "%"), l[ZT516_L_RH_ERROR] != 0);
        if (has_t) {
            if (measure_error) {
                for (zt516_ext_cell_t e : {ZT516_EXT_DEW, ZT516_EXT_MOISTURE, ZT516_EXT_ENTHALPY})
                    fill(e, error_text, true);
            } else {
                fill(ZT516_EXT_DEW, zt516_ext_tenths_of(Zt516I32(l, ZT516_L_DEW), "°C"));
                const int64_t moisture = Zt516I32(l, kMoisture);
                fill(ZT516_EXT_MOISTURE,
                     Zt516Hundredths(moisture < 0 ? -moisture : moisture) + QStringLiteral("g/kg"));
                fill(ZT516_EXT_ENTHALPY, zt516_ext_tenths_of(Zt516I32(l, kEnthalpy), "kJ/kg"));
            }
        }
    }

    const uint8_t battery = l[kBattery];
    const char sep = FormatDecimalSeparator();
    if (l[ZT516_L_VERSION] > 6) {
        v.battery_label = vqxw::load_string(vqxw::IDS_ZT516_EXT_BATTERY_STATUS);
        fill(ZT516_EXT_BATTERY, QString::number(battery));
    } else {
        fill(ZT516_EXT_BATTERY,
             QStringLiteral("%1%2%3 V").arg(battery / 10).arg(QLatin1Char(sep)).arg(battery % 10));
    }

    const uint8_t mode = l[ZT516_L_MODE];
    static const unsigned wor[] = {vqxw::IDS_ZT516_WOR_0, vqxw::IDS_ZT516_WOR_1,
                                   vqxw::IDS_ZT516_WOR_2, vqxw::IDS_ZT516_WOR_3};
    fill(ZT516_EXT_WOR, mode < 4 ? vqxw::load_string(wor[mode]) : QString::number(mode));

    const uint16_t quality = Zt516U16(l, ZT516_L_LINK);
    const QString levels = QStringLiteral(" (%1/%2 dBm)")
                               .arg(Zt516I16(l, ZT516_L_SIGNAL))
                               .arg(Zt516I16(l, ZT516_L_BASE_SIGNAL));
    fill(ZT516_EXT_LINK, quality == 0xFFFF ? QStringLiteral("---") + levels
                                           : QStringLiteral("%1%2%3%").arg(quality / 10)
                                                     .arg(QLatin1Char(sep))
                                                     .arg(quality % 10) +
                                                 levels);

    fill(ZT516_EXT_CLOCK, zt516_ext_time(Zt516I32(l, ZT516_L_CLOCK), false),
         l[ZT516_L_CLOCK_ERROR] != 0);

    // Thresholds: the input's scaled by the logger's own scaling, else the temperature's.
    const uint8_t *settings = l + ZT516_L_SETTINGS;
    const int16_t low = Zt516I16(l, ZT516_L_SETTINGS), high = Zt516I16(l, ZT516_L_SETTINGS + 2);
    QString t_low, t_high;
    if (has_in) {
        t_low = Zt516Hundredths(Zt516ScaleInputValue(settings, low)) + zt516_ext_unit(l);
        t_high = Zt516Hundredths(Zt516ScaleInputValue(settings, high)) + zt516_ext_unit(l);
    } else if (has_t) {
        t_low = zt516_ext_tenths_of(low, "°C");
        t_high = zt516_ext_tenths_of(high, "°C");
    }
    fill(ZT516_EXT_T_LOW, t_low, l[ZT516_L_T_LOW] != 0);
    fill(ZT516_EXT_T_HIGH, t_high, l[ZT516_L_T_HIGH] != 0);
    if (!humidity) {
        fill(ZT516_EXT_RH_LOW, QString());
        fill(ZT516_EXT_RH_HIGH, QString());
    } else {
        fill(ZT516_EXT_RH_LOW, zt516_ext_tenths_of(Zt516U16(l, ZT516_L_SETTINGS + 4), "%"),
             l[ZT516_L_RH_LOW] != 0);
        fill(ZT516_EXT_RH_HIGH, zt516_ext_tenths_of(Zt516U16(l, ZT516_L_SETTINGS + 6), "%"),
             l[ZT516_L_RH_HIGH] != 0);
    }

    fill(ZT516_EXT_FROM, oldest > 0 && !empty ? zt516_ext_time(oldest, true) + QLatin1Char(' ') : QString());
    fill(ZT516_EXT_TO, newest > 0 && !empty ? zt516_ext_time(newest, true) + QLatin1Char(' ') : QString());

    v.remarks_filled = true;
    v.remarks = remarks;
    return v;
}

// --- the window ------------------------------------------------------------------------------

CDialogZT516DataExt::CDialogZT516DataExt(CDeviceZT516 &device, uint16_t address,
                                         std::function<void()> closed, QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogZT516DataExt), device_(device),
      address_(address), closed_(std::move(closed))
{
    form_->setupUi(this);
    setModal(false);
    ConnectButtons();
    battery_label_ = form_->id3088->text();
    for (int i = 0; i < ZT516_EXT_CELL_COUNT; ++i)
        cells_[i] = Control<CStaticTextDisplay>(kZt516ExtCellIds[i]);
    struct tip {
        zt516_ext_cell_t cell;
        unsigned tip, alarm_tip;
    };
    const tip tips[] = {
        {ZT516_EXT_ADDRESS, vqxw::IDS_ZT516_TIP_ADDRESS, 0},
        {ZT516_EXT_NAME, vqxw::IDS_ZT516_TIP_NAME, 0},
        {ZT516_EXT_SERIAL, vqxw::IDS_ZT516_TIP_SERIAL, 0},
        {ZT516_EXT_VERSION, vqxw::IDS_ZT516_TIP_VERSION, 0},
        {ZT516_EXT_T, vqxw::IDS_ZT516_TIP_T, vqxw::IDS_ZT516_TIP_T_ERROR},
        {ZT516_EXT_T_LOW, vqxw::IDS_ZT516_TIP_T_LOW, 0},
        {ZT516_EXT_T_HIGH, vqxw::IDS_ZT516_TIP_T_HIGH, 0},
        {ZT516_EXT_RH, vqxw::IDS_ZT516_TIP_RH, vqxw::IDS_ZT516_TIP_RH_ERROR},
        {ZT516_EXT_RH_LOW, vqxw::IDS_ZT516_TIP_RH_LOW, 0},
        {ZT516_EXT_RH_HIGH, vqxw::IDS_ZT516_TIP_RH_HIGH, 0},
        {ZT516_EXT_DEW, vqxw::IDS_ZT516_TIP_DEW, vqxw::IDS_ZT516_TIP_DEW_ERROR},
        {ZT516_EXT_MOISTURE, vqxw::IDS_ZT516_TIP_MOISTURE, vqxw::IDS_ZT516_TIP_MOISTURE_ERROR},
        {ZT516_EXT_ENTHALPY, vqxw::IDS_ZT516_TIP_ENTHALPY, vqxw::IDS_ZT516_TIP_ENTHALPY_ERROR},
        {ZT516_EXT_CLOCK, vqxw::IDS_ZT516_TIP_CLOCK, vqxw::IDS_ZT516_TIP_CLOCK_ERROR},
        {ZT516_EXT_BATTERY, vqxw::IDS_ZT516_TIP_BATTERY, 0},
        {ZT516_EXT_WOR, vqxw::IDS_ZT516_TIP_WOR, 0},
        {ZT516_EXT_LINK, vqxw::IDS_ZT516_TIP_LINK, 0},
    };
    for (const tip &t : tips) {
        cells_[t.cell]->SetTipText(vqxw::load_string(t.tip));
        if (t.alarm_tip != 0)
            cells_[t.cell]->SetAlarmTipText(vqxw::load_string(t.alarm_tip));
    }
    for (zt516_ext_cell_t e : {ZT516_EXT_SERIAL, ZT516_EXT_VERSION, ZT516_EXT_ADDRESS, ZT516_EXT_NAME})
        cells_[e]->SetDefaultColors();
    // The remarks are read, never edited: the edit does not keep the focus.
    form_->id2376->setFocusPolicy(Qt::NoFocus);
    ready_ = true;
}

CDialogZT516DataExt::~CDialogZT516DataExt() = default;

void CDialogZT516DataExt::Open()
{
    device_.Lock();
    ShowLogger(device_.GetState().code == DEVICE_STATE_OK);
    device_.Unlock();
    if (!closed_told_) {
        show();
        raise();
    }
}

void CDialogZT516DataExt::ShowLogger(bool device_ok)
{
    if (!ready_ || closed_told_)
        return;
    const uint8_t *l = device_.FindLogger(address_);
    if (l == nullptr) {
        // The list was built again without this logger: the window has nothing left to show.
        CloseWindow();
        return;
    }
    QString remarks;
    device_.FormatLoggerRemarks(l, &remarks);
    const zt516_ext_view v = Zt516ExtDataView(l, device_ok, remarks);
    form_->id2426->setText(v.value_label);
    for (int i = 0; i < ZT516_EXT_CELL_COUNT; ++i) {
        CStaticTextDisplay *cell = cells_[i];
        cell->SetEnabled(v.cells[i].enabled, false);
        if (!v.cells[i].filled)
            continue;
        cell->SetText(v.cells[i].text);
        cell->SetAlarm(v.cells[i].alarm);
    }
    if (v.cells[ZT516_EXT_BATTERY].filled)
        form_->id3088->setText(v.battery_label.isEmpty() ? battery_label_ : v.battery_label);
    if (v.cells[ZT516_EXT_NAME].filled)
        cells_[ZT516_EXT_NAME]->SetTipText(v.name_tip);
    form_->id2376->setEnabled(v.remarks_enabled);
    // The remarks are written only when they change, so that the reader's scroll stays.
    if (v.remarks_filled && (!remarks_shown_ || v.remarks != last_remarks_)) {
        form_->id2376->setPlainText(v.remarks);
        last_remarks_ = v.remarks;
        remarks_shown_ = true;
        ++remarks_writes_;
    }
}

void CDialogZT516DataExt::CloseWindow()
{
    hide();
    if (closed_told_)
        return;
    closed_told_ = true;
    if (closed_)
        closed_();
}

void CDialogZT516DataExt::closeEvent(QCloseEvent *event)
{
    event->accept();
    CloseWindow();
}

std::unique_ptr<zt516_ext_window> Zt516OpenExtDataWindow(QWidget *parent, CDeviceZT516 &device,
                                                         uint16_t address,
                                                         std::function<void()> closed)
{
    auto window = std::make_unique<CDialogZT516DataExt>(device, address, std::move(closed), parent);
    window->Open();
    return window;
}

#include "moc_zt516_ext_data_dialog.cpp"
