#include "modules/zt645_panel_dialogs.h"

#include <QAbstractButton>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTimeEdit>

#include <algorithm>

#include "modules/modules_caption.h"
#include "modules/modules_string_ids.h"
#include "modules/panel_settings_edit.h"
#include "ui/message_box.h"
#include "ui/strings.h"

#include "ui_panel_info_dialog.h"
#include "ui_zt645_display_dialog.h"
#include "ui_zt645_pressure_dialog.h"
#include "ui_zt645_switch_off_dialog.h"
#include "ui_zt647_battery_dialog.h"
#include "ui_zt647_power_dialog.h"

namespace {

// The first ticked control of ids, 0 when none is.
template <size_t N> unsigned zt645d_ticked(const vqxw::dialog &d, const unsigned (&ids)[N])
{
    for (unsigned id : ids)
        if (auto *b = d.Control<QAbstractButton>(id); b != nullptr && b->isChecked())
            return id;
    return 0;
}

void zt645d_tick(const vqxw::dialog &d, unsigned id)
{
    if (auto *b = d.Control<QAbstractButton>(id))
        b->setChecked(true);
}

constexpr unsigned kUnitIds[] = {1087, 1090};
constexpr unsigned kResolutionIds[] = {1093, 1092, 1091};
constexpr unsigned kField3Ids[] = {1088, 1089};
constexpr unsigned kField4Ids[] = {1086, 1083, 1085, 1084};

} // namespace

// ---- the rules ----

std::optional<int64_t> PanelLeadingInt(const QString &text)
{
    int at = 0;
    while (at < text.size() && text[at].isSpace())
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == QLatin1Char('-') || text[at] == QLatin1Char('+')))
        negative = text[at++] == QLatin1Char('-');
    int64_t value = 0;
    int digits = 0;
    constexpr int64_t kCap = 1000000000000LL;
    for (; at < text.size() && text[at] >= QLatin1Char('0') && text[at] <= QLatin1Char('9'); ++at) {
        value = std::min<int64_t>(value * 10 + (text[at].unicode() - '0'), kCap);
        ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    return negative ? -value : value;
}

QString PanelDialogTitle(const QString &title, const QString &caption)
{
    return ModulesCaption(title, caption);
}

QString PanelVersionText(uint32_t version)
{
    return QString::asprintf("%u.%02u", version / 100, version % 100);
}

zt645_display_choice_t Zt645DisplayChoice(const zt645_display_t &r)
{
    zt645_display_choice_t c;
    c.unit = r.pressure_hpa != 0 ? 1087 : 1090;
    c.resolution = r.temp_resolution == 0 ? 1093 : r.temp_resolution == 1 ? 1092 : 1091;
    c.field3 = r.field3_mode != 0 ? 1088 : 1089;
    c.field4 = r.field4_mode == 0 ? 1086 : r.field4_mode == 1 ? 1083 : r.field4_mode == 2 ? 1085 : 1084;
    return c;
}

zt645_display_t Zt645DisplayFromChoice(const zt645_display_choice_t &c)
{
    zt645_display_t r{};
    r.pressure_hpa = c.unit == 1090 ? 0 : 1;
    r.temp_resolution = c.resolution == 1093 ? 0 : c.resolution == 1091 ? 2 : 1;
    r.field3_mode = c.field3 == 1089 ? 0 : 1;
    r.field4_mode = c.field4 == 1086 ? 0 : c.field4 == 1083 ? 1 : c.field4 == 1085 ? 2 : 3;
    return r;
}

uint16_t Zt645PressureFromEntry(const QString &text)
{
    const int64_t v = PanelLeadingInt(text).value_or(0);
    return static_cast<uint16_t>(std::clamp<int64_t>(v, kZt645PressureMin, kZt645PressureMax));
}

QString Zt645PressureOnLeave(const QString &text)
{
    const int64_t v = PanelLeadingInt(text).value_or(0);
    if (v > kZt645PressureMax)
        return QString::number(kZt645PressureMax);
    if (v < kZt645PressureMin)
        return QString::number(kZt645PressureMin);
    return text;
}

QTime Zt645SwitchOffTime(uint8_t seconds) { return QTime(0, seconds / 60, seconds % 60); }

uint8_t Zt645SwitchOffSeconds(const QTime &time)
{
    if (!time.isValid())
        return 0;
    const int s = time.hour() * 3600 + time.minute() * 60 + time.second();
    return static_cast<uint8_t>(std::min(s, kZt645SwitchOffMax));
}

std::optional<zt647_power_alarm_t> Zt647PowerFromEntry(bool on, const QString &delay)
{
    if (!on)
        return zt647_power_alarm_t{0, 0};
    const std::optional<int64_t> v = PanelLeadingInt(delay);
    if (!v || *v < 0 || *v > kZt647PowerDelayMax)
        return std::nullopt;
    return zt647_power_alarm_t{1, static_cast<uint16_t>(*v)};
}

namespace {

// The probe rows of the information: the serial, the version and the calibration date.
void panel_probe_rows(std::vector<panel_info_row_t> &rows, uint16_t serial, uint8_t version,
                      uint8_t month, uint16_t year)
{
    rows.push_back({2229, vqxw::load_string(vqxw::IDS_PANEL_INFO_PROBE_SERIAL), 1816,
                    QString::number(serial)});
    rows.push_back({2230, vqxw::load_string(vqxw::IDS_PANEL_INFO_PROBE_VERSION), 1817,
                    QStringLiteral("p%1").arg(version)});
    rows.push_back({2232, vqxw::load_string(vqxw::IDS_PANEL_INFO_CALIBRATION), 1820,
                    QString::asprintf("%02u-%u", unsigned{month}, unsigned{year})});
}

} // namespace

std::vector<panel_info_row_t> Zt645InfoRows(const zt645_info_form_t &form)
{
    const zt645_data_t &d = form.data;
    std::vector<panel_info_row_t> rows;
    const bool probe = d.probe_absent_1 == 0 || d.probe_absent_2 == 0;
    const unsigned type = d.probe_absent_1 == 0   ? vqxw::IDS_PANEL_PROBE_ZT640
                          : d.probe_absent_2 == 0 ? vqxw::IDS_PANEL_PROBE_ZT693
                                                  : vqxw::IDS_PANEL_NO_PROBE;
    rows.push_back({2228, probe ? vqxw::load_string(vqxw::IDS_PANEL_INFO_PROBE_TYPE) : QString(),
                    2231, vqxw::load_string(type)});
    if (probe)
        panel_probe_rows(rows, d.probe_serial, d.probe_version, d.calibration_month,
                         d.calibration_year);
    rows.push_back({1818, vqxw::load_string(vqxw::IDS_PANEL_INFO_PANEL_VERSION), 1814,
                    PanelVersionText(d.version)});
    rows.push_back({1819, vqxw::load_string(vqxw::IDS_PANEL_INFO_SERIAL), 1815,
                    QString::number(d.serial)});
    rows.push_back({2233, QString(), 1821,
                    vqxw::format_string(vqxw::IDS_PANEL_MEMORY_BYTES,
                                        uint32_t{form.settings.memory_size} * 256u)});
    return rows;
}

std::vector<panel_info_row_t> Zt643InfoRows(const zt643_info_form_t &form)
{
    const zt643_data_t &d = form.data;
    std::vector<panel_info_row_t> rows;
    rows.push_back({1818, QString(), 1814, PanelVersionText(d.version)});
    const bool probe = d.no_probe == 0;
    rows.push_back({2228, QString(), 2231,
                    vqxw::load_string(probe ? vqxw::IDS_PANEL_PROBE_ZT640 : vqxw::IDS_ZT643_NO_PROBE)});
    if (probe) {
        rows.push_back({2229, QString(), 1816, QString::number(d.probe_serial)});
        rows.push_back({2230, QString(), 1817, QStringLiteral("p%1").arg(d.probe_version)});
        rows.push_back({2232, QString(), 1820,
                        QString::asprintf("%02u-%u", unsigned{d.calibration_month},
                                          unsigned{d.calibration_year})});
    }
    rows.push_back({2233, QString(), 1821,
                    vqxw::format_string(vqxw::IDS_ZT643_MEMORY_POINTS, d.memory_size)});
    return rows;
}

std::vector<panel_info_row_t> Zt643v3InfoRows(const zt643v3_info_form_t &form)
{
    const zt645_data_t &d = form.data;
    std::vector<panel_info_row_t> rows;
    rows.push_back({1818, vqxw::load_string(vqxw::IDS_PANEL_INFO_PANEL_VERSION), 1814,
                    PanelVersionText(d.version)});
    rows.push_back({1819, vqxw::load_string(vqxw::IDS_PANEL_INFO_SERIAL), 1815,
                    QString::number(d.serial)});
    const bool probe = d.probe_absent_1 == 0;
    rows.push_back({2228, probe ? vqxw::load_string(vqxw::IDS_PANEL_INFO_PROBE_TYPE) : QString(),
                    2231,
                    vqxw::load_string(probe ? vqxw::IDS_PANEL_PROBE_ZT640 : vqxw::IDS_PANEL_NO_PROBE)});
    if (probe)
        panel_probe_rows(rows, d.probe_serial, d.probe_version, d.calibration_month,
                         d.calibration_year);
    rows.push_back({2233, QString(), 1821,
                    vqxw::format_string(vqxw::IDS_PANEL_MEMORY_BYTES,
                                        uint32_t{form.settings.memory_size} * 256u)});
    return rows;
}

// ---- CDialogZT645DisplayInfo ----

CDialogZT645DisplayInfo::CDialogZT645DisplayInfo(QWidget *parent, unsigned template_id)
    : vqxw::dialog(template_id, parent), form_(new Ui::CDialogZT645DisplayInfo)
{
    form_->setupUi(this);
    ConnectButtons();
}

CDialogZT645DisplayInfo::~CDialogZT645DisplayInfo() = default;

void CDialogZT645DisplayInfo::OnInitDialog()
{
    setWindowTitle(PanelDialogTitle(m_title, windowTitle()));
    const zt645_display_choice_t c = Zt645DisplayChoice(m_record);
    for (unsigned id : {c.unit, c.resolution, c.field3, c.field4})
        zt645d_tick(*this, id);
}

void CDialogZT645DisplayInfo::OnOK()
{
    zt645_display_choice_t c;
    c.unit = zt645d_ticked(*this, kUnitIds);
    c.resolution = zt645d_ticked(*this, kResolutionIds);
    c.field3 = zt645d_ticked(*this, kField3Ids);
    c.field4 = zt645d_ticked(*this, kField4Ids);
    m_record = Zt645DisplayFromChoice(c);
    EndDialog(vqxw::IDOK);
}

// ---- CDialogZT645PressDefault ----

CDialogZT645PressDefault::CDialogZT645PressDefault(QWidget *parent, unsigned template_id)
    : vqxw::dialog(template_id, parent), form_(new Ui::CDialogZT645PressDefault)
{
    form_->setupUi(this);
    ConnectButtons();
    connect(Control<QLineEdit>(IDC_PRESSURE), &QLineEdit::editingFinished, this,
            [this] { OnKillFocusPressure(); });
}

CDialogZT645PressDefault::~CDialogZT645PressDefault() = default;

void CDialogZT645PressDefault::OnInitDialog()
{
    setWindowTitle(PanelDialogTitle(m_title, windowTitle()));
    Control<QLineEdit>(IDC_PRESSURE)->setText(QString::number(m_record.hpa));
}

void CDialogZT645PressDefault::OnKillFocusPressure()
{
    QLineEdit *edit = Control<QLineEdit>(IDC_PRESSURE);
    const QString shown = Zt645PressureOnLeave(edit->text());
    if (shown != edit->text())
        edit->setText(shown);
}

void CDialogZT645PressDefault::OnOK()
{
    m_record.hpa = Zt645PressureFromEntry(Control<QLineEdit>(IDC_PRESSURE)->text());
    EndDialog(vqxw::IDOK);
}

// ---- CDialogZT645SwitchOffTime ----

CDialogZT645SwitchOffTime::CDialogZT645SwitchOffTime(QWidget *parent, unsigned template_id)
    : vqxw::dialog(template_id, parent), form_(new Ui::CDialogZT645SwitchOffTime)
{
    form_->setupUi(this);
    ConnectButtons();
    // One fixed day; only the time is shown.
    auto *picker = Control<QTimeEdit>(IDC_TIME);
    picker->setTimeRange(QTime(0, 0, 0), QTime(0, 20, 55));
}

CDialogZT645SwitchOffTime::~CDialogZT645SwitchOffTime() = default;

void CDialogZT645SwitchOffTime::OnInitDialog()
{
    setWindowTitle(PanelDialogTitle(m_title, windowTitle()));
    Control<QTimeEdit>(IDC_TIME)->setTime(Zt645SwitchOffTime(m_record.value));
}

void CDialogZT645SwitchOffTime::OnOK()
{
    m_record.value = Zt645SwitchOffSeconds(Control<QTimeEdit>(IDC_TIME)->time());
    EndDialog(vqxw::IDOK);
}

// ---- CDialogZT647Battery ----

CDialogZT647Battery::CDialogZT647Battery(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogZT647Battery)
{
    form_->setupUi(this);
    ConnectButtons();
}

CDialogZT647Battery::~CDialogZT647Battery() = default;

void CDialogZT647Battery::OnInitDialog() { zt645d_tick(*this, m_record.value != 0 ? 1134 : 1135); }

void CDialogZT647Battery::OnOK()
{
    m_record.value = Control<QAbstractButton>(1134)->isChecked() ? 1 : 0;
    EndDialog(vqxw::IDOK);
}

// ---- CDialogZT647PowerInfo ----

CDialogZT647PowerInfo::CDialogZT647PowerInfo(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogZT647PowerInfo)
{
    form_->setupUi(this);
    ConnectButtons();
    for (unsigned id : {IDC_ON, IDC_OFF})
        connect(Control<QAbstractButton>(id), &QAbstractButton::toggled, this,
                [this] { OnAlarmRadio(); });
}

CDialogZT647PowerInfo::~CDialogZT647PowerInfo() = default;

void CDialogZT647PowerInfo::OnInitDialog()
{
    setWindowTitle(PanelDialogTitle(m_title, windowTitle()));
    zt645d_tick(*this, m_record.power_alarm_on != 0 ? IDC_ON : IDC_OFF);
    Control<QLineEdit>(IDC_DELAY)->setText(QString::number(m_record.power_alarm_delay));
    OnAlarmRadio();
}

void CDialogZT647PowerInfo::OnAlarmRadio()
{
    Control<QLineEdit>(IDC_DELAY)->setEnabled(Control<QAbstractButton>(IDC_ON)->isChecked());
}

void CDialogZT647PowerInfo::OnOK()
{
    const std::optional<zt647_power_alarm_t> r = Zt647PowerFromEntry(
        Control<QAbstractButton>(IDC_ON)->isChecked(), Control<QLineEdit>(IDC_DELAY)->text());
    if (!r) {
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_ZT647_BAD_POWER_DELAY), QString(),
                          vqxw::MB_OK);
        Control<QLineEdit>(IDC_DELAY)->setFocus();
        return;
    }
    m_record = *r;
    EndDialog(vqxw::IDOK);
}

// ---- CDialogPanelInfo ----

CDialogPanelInfo::CDialogPanelInfo(unsigned template_id, QWidget *parent)
    : vqxw::dialog(template_id, parent), form_(new Ui::CDialogPanelInfo)
{
    form_->setupUi(this);
    ConnectButtons();
    form_->id211->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
}

CDialogPanelInfo::~CDialogPanelInfo() = default;

void CDialogPanelInfo::OnInitDialog()
{
    setWindowTitle(PanelDialogTitle(m_title, windowTitle()));
    for (unsigned id : {1818u, 1819u, 2228u, 2229u, 2230u, 2232u, 2233u}) {
        QLabel *label = Control<QLabel>(id);
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
    }
    for (const panel_info_row_t &row : m_rows) {
        if (!row.label.isEmpty())
            Control<QLabel>(row.label_id)->setText(row.label);
        Control<QLabel>(row.value_id)->setText(row.value);
    }
}

CDialogZT643Info::CDialogZT643Info(QWidget *parent) : CDialogPanelInfo(IDD, parent)
{
    Control<QLabel>(1819)->hide();
    Control<QLabel>(1815)->hide();
}

// ---- the slots ----

namespace {

template <class Dialog, class Form, class Rows>
bool zt645d_info(QWidget *parent, const Form &form, Rows rows)
{
    Dialog d(parent);
    d.m_title = form.title;
    d.m_rows = rows(form);
    d.DoModal();
    return true;
}

} // namespace

void ModulesSetZT645PanelDialogs()
{
    zt645_display_dialog.set(ModulesEditPanelSettings<CDialogZT645DisplayInfo, zt645_display_t>);
    zt647_display_dialog.set(ModulesEditPanelSettings<CDialogZT647DisplayInfo, zt645_display_t>);
    zt645_pressure_dialog.set(ModulesEditPanelSettings<CDialogZT645PressDefault, zt645_pressure_t>);
    zt647_pressure_dialog.set(ModulesEditPanelSettings<CDialogZT647PressDefault, zt645_pressure_t>);
    zt645_switch_off_dialog.set(ModulesEditPanelSettings<CDialogZT645SwitchOffTime, zt645_byte_t>);
    zt647_switch_off_dialog.set(ModulesEditPanelSettings<CDialogZT647SwitchOffTime, zt645_byte_t>);
    zt647_battery_dialog.set(ModulesEditPanelSettings<CDialogZT647Battery, zt645_byte_t>);
    zt647_power_dialog.set(ModulesEditPanelSettings<CDialogZT647PowerInfo, zt647_power_alarm_t>);
    zt645_info_dialog.set([](QWidget *parent, const zt645_info_form_t &form) {
        return zt645d_info<CDialogZT645Info>(parent, form, Zt645InfoRows);
    });
    zt647_info_dialog.set([](QWidget *parent, const zt645_info_form_t &form) {
        return zt645d_info<CDialogZT647Info>(parent, form, Zt645InfoRows);
    });
    zt643_info_dialog.set([](QWidget *parent, const zt643_info_form_t &form) {
        return zt645d_info<CDialogZT643Info>(parent, form, Zt643InfoRows);
    });
    zt643v3_info_dialog.set([](QWidget *parent, const zt643v3_info_form_t &form) {
        return zt645d_info<CDialogZT643v3Info>(parent, form, Zt643v3InfoRows);
    });
}

#include "moc_zt645_panel_dialogs.cpp"
