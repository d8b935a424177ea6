#include "modules/zt643_dialogs.h"

#include <QAbstractButton>
#include <QFont>
#include <QGroupBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>

#include "modules/modules_string_ids.h"
#include "modules/panel_settings_edit.h"
#include "modules/zt645_panel_dialogs.h"
#include "ui/message_box.h"
#include "ui/strings.h"

#include "ui_zt633_settings_dialog.h"
#include "ui_zt643_log_settings_dialog.h"

namespace {

constexpr unsigned kIntervalEdits[] = {CDialogZT643LogDataSettings::IDC_DAYS,
                                       CDialogZT643LogDataSettings::IDC_HOURS,
                                       CDialogZT643LogDataSettings::IDC_MINUTES};
constexpr unsigned kIntervalSpins[] = {1030, 1031, 1032};

enum : uint16_t {
    kFlagRes001 = 1u << 0,
    kFlagRangeWide = 1u << 1,
    kFlagNoT = 1u << 2,
    kFlagNoRh = 1u << 3,
    kFlagOverwrite = 1u << 5,
    kFlagResAuto = 1u << 6,
    kFlagRangeAuto = 1u << 7,
};

} // namespace

// ---- the rules ----

panel_interval_parts_t PanelIntervalParts(int minutes)
{
    return {minutes / 1440, (minutes % 1440) / 60, minutes % 60};
}

int PanelIntervalMinutes(const panel_interval_parts_t &p)
{
    return p.days * 1440 + p.hours * 60 + p.minutes;
}

QString PanelIntervalEditText(const QString &text, int max, bool leaving)
{
    const std::optional<int64_t> v = PanelLeadingInt(text);
    if (!v)
        return leaving ? QStringLiteral("0") : text;
    if (*v > max)
        return QString::number(max);
    if (*v <= 0)
        return *v < 0 || leaving ? QStringLiteral("0") : text;
    return text;
}

zt643v3_flag_controls_t Zt643v3FlagControls(uint16_t f)
{
    zt643v3_flag_controls_t c;
    c.t_logged = (f & kFlagNoT) == 0;
    c.rh_logged = (f & kFlagNoRh) == 0;
    c.overwrite = (f & kFlagOverwrite) != 0;
    c.range = (f & kFlagRangeAuto) != 0 ? 1010 : (f & kFlagRangeWide) != 0 ? 1012 : 1011;
    c.resolution = (f & kFlagResAuto) != 0 ? 1021 : (f & kFlagRes001) != 0 ? 1023 : 1022;
    return c;
}

uint16_t Zt643v3Flags(const zt643v3_flag_controls_t &c)
{
    uint16_t f = 0;
    if (c.resolution == 1023)
        f |= kFlagRes001;
    if (c.range == 1012)
        f |= kFlagRangeWide;
    if (!c.t_logged)
        f |= kFlagNoT;
    if (!c.rh_logged)
        f |= kFlagNoRh;
    if (c.overwrite)
        f |= kFlagOverwrite;
    if (c.resolution == 1021)
        f |= kFlagResAuto;
    if (c.range == 1010)
        f |= kFlagRangeAuto;
    return f;
}

// ---- CDialogZT633Settings ----

CDialogZT633Settings::CDialogZT633Settings(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogZT633Settings)
{
    form_->setupUi(this);
    ConnectButtons();
    // The group's caption bold, the box inside as it was.
    QFont bold = form_->id1365->font();
    bold.setBold(true);
    form_->id1365->setFont(bold);
    QFont plain = form_->id1363->font();
    plain.setBold(false);
    form_->id1363->setFont(plain);
}

CDialogZT633Settings::~CDialogZT633Settings() = default;

void CDialogZT633Settings::DoDataExchange(vqxw::data_exchange &dx)
{
    dx.check(Control<QAbstractButton>(IDC_LOGGING), m_logging_on);
}

void CDialogZT633Settings::OnInitDialog()
{
    setWindowTitle(PanelDialogTitle(m_title, windowTitle()));
    vqxw::dialog::OnInitDialog();
}

// ---- CDialogZT643LogDataSettings ----

CDialogZT643LogDataSettings::CDialogZT643LogDataSettings(QWidget *parent)
    : CDialogZT643LogDataSettings(IDD, 1, parent)
{
    form_->flags->hide();
}

CDialogZT643LogDataSettings::CDialogZT643LogDataSettings(unsigned template_id, int max_days,
                                                         QWidget *parent)
    : vqxw::dialog(template_id, parent), form_(new Ui::CDialogZT643LogDataSettings),
      max_days_(max_days)
{
    form_->setupUi(this);
    ConnectButtons();
    // Any change of the box, the user's click or a programmatic one, runs the enabling rule.
    connect(Control<QAbstractButton>(IDC_LOGGING), &QAbstractButton::toggled, this,
            [this] { OnLoggingClicked(); });
    const int maxima[] = {max_days_, 23, 59};
    for (int i = 0; i < 3; ++i) {
        auto *edit = Control<QLineEdit>(kIntervalEdits[i]);
        auto *spin = Control<QSpinBox>(kIntervalSpins[i]);
        spin->setRange(0, maxima[i]);
        spin->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
        const unsigned id = kIntervalEdits[i];
        connect(edit, &QLineEdit::textChanged, this, [this, id] { OnIntervalChange(id, false); });
        connect(edit, &QLineEdit::editingFinished, this, [this, id] { OnIntervalChange(id, true); });
        // The up-down writes its edit; the edit moves the up-down.
        connect(spin, &QSpinBox::valueChanged, edit,
                [edit](int v) { edit->setText(QString::number(v)); });
    }
}

CDialogZT643LogDataSettings::~CDialogZT643LogDataSettings() = default;

void CDialogZT643LogDataSettings::OnIntervalChange(unsigned id, bool leaving)
{
    const int i = id == IDC_DAYS ? 0 : id == IDC_HOURS ? 1 : 2;
    const int max = i == 0 ? max_days_ : i == 1 ? 23 : 59;
    auto *edit = Control<QLineEdit>(id);
    const QString text = PanelIntervalEditText(edit->text(), max, leaving);
    if (text != edit->text())
        edit->setText(text); // comes back here once, with nothing left to change
    auto *spin = Control<QSpinBox>(kIntervalSpins[i]);
    const QSignalBlocker hold(spin);
    spin->setValue(static_cast<int>(std::clamp<int64_t>(PanelLeadingInt(text).value_or(0), 0, max)));
}

void CDialogZT643LogDataSettings::OnLoggingClicked()
{
    const bool on = Control<QAbstractButton>(IDC_LOGGING)->isChecked();
    for (int i = 0; i < 3; ++i) {
        Control(kIntervalEdits[i])->setEnabled(on);
        Control(kIntervalSpins[i])->setEnabled(on);
    }
}

void CDialogZT643LogDataSettings::OnInitDialog()
{
    setWindowTitle(PanelDialogTitle(m_title, windowTitle()));
    const panel_interval_parts_t p = PanelIntervalParts(m_interval);
    const int values[] = {p.days, p.hours, p.minutes};
    for (int i = 0; i < 3; ++i)
        Control<QLineEdit>(kIntervalEdits[i])->setText(QString::number(values[i]));
    Control<QAbstractButton>(IDC_LOGGING)->setChecked(m_interval != 0);
    OnLoggingClicked();
}

bool CDialogZT643LogDataSettings::TakeInterval(int max, unsigned message, uint16_t *interval)
{
    if (!Control<QAbstractButton>(IDC_LOGGING)->isChecked()) {
        *interval = 0;
        return true;
    }
    panel_interval_parts_t p;
    int *parts[] = {&p.days, &p.hours, &p.minutes};
    for (int i = 0; i < 3; ++i)
        *parts[i] = static_cast<int>(std::clamp<int64_t>(
            PanelLeadingInt(Control<QLineEdit>(kIntervalEdits[i])->text()).value_or(0), 0, 100000));
    const int minutes = PanelIntervalMinutes(p);
    if (minutes < 1 || minutes > max) {
        vqxw::message_box(this, vqxw::load_string(message), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONINFORMATION);
        return false;
    }
    *interval = static_cast<uint16_t>(minutes);
    return true;
}

void CDialogZT643LogDataSettings::OnOK()
{
    uint16_t interval = 0;
    if (!TakeInterval(kZt643IntervalMax, vqxw::IDS_ZT643_BAD_INTERVAL, &interval))
        return;
    m_interval = interval;
    EndDialog(vqxw::IDOK);
}

// ---- CDialogZT643v3LogDataSettings ----

CDialogZT643v3LogDataSettings::CDialogZT643v3LogDataSettings(QWidget *parent)
    : CDialogZT643LogDataSettings(IDD, 44, parent)
{
}

void CDialogZT643v3LogDataSettings::OnInitDialog()
{
    m_interval = m_record.interval;
    CDialogZT643LogDataSettings::OnInitDialog();
    const panel_interval_parts_t p = PanelIntervalParts(m_record.interval);
    m_days = p.days, m_hours = p.hours, m_minutes = p.minutes;
    const zt643v3_flag_controls_t c = Zt643v3FlagControls(m_record.log_flags);
    Control<QAbstractButton>(1009)->setChecked(c.t_logged);
    Control<QAbstractButton>(1008)->setChecked(c.rh_logged);
    Control<QAbstractButton>(1024)->setChecked(c.overwrite);
    Control<QAbstractButton>(c.range)->setChecked(true);
    Control<QAbstractButton>(c.resolution)->setChecked(true);
}

void CDialogZT643v3LogDataSettings::OnOK()
{
    uint16_t interval = 0;
    if (!TakeInterval(kZt643v3IntervalMax, vqxw::IDS_ZT643V3_BAD_INTERVAL, &interval))
        return;
    const auto ticked = [this](unsigned id) { return Control<QAbstractButton>(id)->isChecked(); };
    zt643v3_flag_controls_t c;
    c.t_logged = ticked(1009);
    c.rh_logged = ticked(1008);
    c.overwrite = ticked(1024);
    c.range = ticked(1010) ? 1010 : ticked(1012) ? 1012 : 1011;
    c.resolution = ticked(1021) ? 1021 : ticked(1023) ? 1023 : 1022;
    const panel_interval_parts_t p = PanelIntervalParts(interval);
    m_days = p.days, m_hours = p.hours, m_minutes = p.minutes;
    m_interval = interval;
    m_record.interval = interval;
    m_record.log_flags = Zt643v3Flags(c);
    EndDialog(vqxw::IDOK);
}

// ---- the slots ----

void ModulesSetZT643Dialogs()
{
    k480_zt633_settings_dialog.set([](QWidget *parent, k480_zt633_settings_form_t &form) {
        CDialogZT633Settings d(parent);
        d.m_title = form.title;
        d.m_logging_on = form.log_run != 0;
        if (d.DoModal() != vqxw::IDOK)
            return false;
        form.log_run = d.m_logging_on ? 1 : 0;
        return true;
    });
    zt643_log_settings_dialog.set([](QWidget *parent, panel_settings_form_t<zt643_interval_t> &form) {
        CDialogZT643LogDataSettings d(parent);
        d.m_title = form.title;
        d.m_interval = form.record.minutes;
        if (d.DoModal() != vqxw::IDOK)
            return false;
        form.record.minutes = d.m_interval;
        return true;
    });
    zt643v3_log_settings_dialog.set(
        ModulesEditPanelSettings<CDialogZT643v3LogDataSettings, zt645_log_settings_t>);
}

#include "moc_zt643_dialogs.cpp"
