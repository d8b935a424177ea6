/*
 * Runs a modal sheet of one or two pages that edits a device's communication settings held in a
 * device_comm_settings_form_t. The sheet's constructor copies the form into the pages' public
 * fields, OnInitDialog moves them into the controls, and OnKillActive reads the controls back.
 * TakeResult then copies the fields to the form, so the controls must be read back before it is
 * called. The caller's form is written only after the sheet ends with IDOK.
 */
#include "modules/comm_settings_sheet.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>

#include "modules/modules_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_comm_settings_advanced.h"
#include "ui_comm_settings_general.h"

// Zero stands for the default period, and the text is then ignored, even if unreadable. Without
// the tick, empty, non-numeric or out-of-range text gives nullopt, so callers can tell "default"
// from "invalid".
std::optional<uint32_t> DeviceCommPeriodOf(bool default_ticked, const QString &text)
{
    if (default_ticked)
        return 0u;
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    // The range is tested on the 64-bit value, before narrowing: 4294967297 would otherwise become
    // 1 in a uint32_t. Digits too long even for 64 bits clear ok.
    if (!ok || value < DEVICE_COMM_PERIOD_MIN || value > DEVICE_COMM_PERIOD_MAX)
        return std::nullopt;
    return static_cast<uint32_t>(value);
}

// ---- "Podstawowe" ---------------------------------------------------------------------------

CDialogDeviceSettingsCommGeneral::CDialogDeviceSettingsCommGeneral(QWidget *parent)
    : vqxw::property_page(IDD, parent), form_(new Ui::CDialogDeviceSettingsCommGeneral)
{
    form_->setupUi(this);
}

CDialogDeviceSettingsCommGeneral::~CDialogDeviceSettingsCommGeneral() = default;

// Maps a m_sync_clock value to its button through a table, so these ids need not be consecutive.
// The index is not checked and must be 0..3.
unsigned CDialogDeviceSettingsCommGeneral::ClockId(int index)
{
    static const unsigned ids[4] = {IDC_CLOCK_OFF, IDC_CLOCK_PC, IDC_CLOCK_VOTE, IDC_CLOCK_SERVER};
    return ids[index];
}

// Returns the position of the ticked button in its group, or -1 when none is ticked. With clock
// set, first is unused.
int CDialogDeviceSettingsCommGeneral::Ticked(unsigned first, int count, bool clock) const
{
    for (int i = 0; i < count; ++i) {
        const unsigned id = clock ? ClockId(i) : first + static_cast<unsigned>(i);
        if (Control<QRadioButton>(id)->isChecked())
            return i;
    }
    return -1;
}

void CDialogDeviceSettingsCommGeneral::OnInitDialog()
{
    // Must precede the ticking below, so that the disabled groups show the same 2 that TakeResult
    // reports for them.
    if (!m_enabled)
        m_log_read = m_log_archive = 2;
    const auto tick = [this](unsigned id) { Control<QRadioButton>(id)->setChecked(true); };
    if (m_log_read >= 0 && m_log_read <= 2)
        tick(IDC_LOG_READ + static_cast<unsigned>(m_log_read));
    if (m_log_archive >= 0 && m_log_archive <= 2)
        tick(IDC_LOG_ARCHIVE + static_cast<unsigned>(m_log_archive));
    if (m_sync_clock >= 0 && m_sync_clock <= 3)
        tick(ClockId(m_sync_clock));
    // Relies on the two logging groups, three buttons each, having six consecutive ids from
    // IDC_LOG_READ.
    for (unsigned id = IDC_LOG_READ; id < IDC_LOG_READ + 6; ++id)
        Control(id)->setEnabled(m_enabled);
    // Synchronising to the server's GPS time is the server's choice, never offered here.
    Control(IDC_CLOCK_VOTE)->setEnabled(false);
}

bool CDialogDeviceSettingsCommGeneral::OnKillActive()
{
    // A group the device left without a valid choice keeps its value.
    if (const int i = Ticked(IDC_LOG_READ, 3, false); i >= 0)
        m_log_read = i;
    if (const int i = Ticked(IDC_LOG_ARCHIVE, 3, false); i >= 0)
        m_log_archive = i;
    // A disabled button still counts as ticked, so a stored value of 2 (IDC_CLOCK_VOTE) survives
    // unless the user picks another.
    if (const int i = Ticked(0, 4, true); i >= 0)
        m_sync_clock = i;
    return true;
}

// ---- "Zaawansowane" -------------------------------------------------------------------------

CDialogDeviceSettingsCommAdvanced::CDialogDeviceSettingsCommAdvanced(QWidget *parent)
    : vqxw::property_page(IDD, parent), form_(new Ui::CDialogDeviceSettingsCommAdvanced)
{
    form_->setupUi(this);
    // Admits digits or an empty field only; the range is checked in OnKillActive.
    form_->id1821->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]*")), form_->id1821));
    connect(form_->id2805, &QCheckBox::toggled, this, [this] { Enable(); });
}

CDialogDeviceSettingsCommAdvanced::~CDialogDeviceSettingsCommAdvanced() = default;

void CDialogDeviceSettingsCommAdvanced::Enable()
{
    form_->id1821->setEnabled(!form_->id2805->isChecked());
}

void CDialogDeviceSettingsCommAdvanced::OnInitDialog()
{
    if (m_period != 0)
        form_->id1821->setText(QString::number(m_period));
    form_->id2805->setChecked(m_period == 0);
    // Needed because toggled fires only on a change: if the box already had the wanted state,
    // setChecked would not reach Enable.
    Enable();
}

bool CDialogDeviceSettingsCommAdvanced::OnKillActive()
{
    const std::optional<uint32_t> period =
        DeviceCommPeriodOf(form_->id2805->isChecked(), form_->id1821->text());
    if (!period) {
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_DEVICE_COMM_PERIOD_RANGE), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONERROR);
        form_->id1821->setFocus();
        return false;
    }
    // Reached only with a usable period; a refused entry leaves m_period as it was.
    m_period = *period;
    return true;
}

// ---- The sheet ------------------------------------------------------------------------------

CDialogDeviceSettingsComm::CDialogDeviceSettingsComm(const device_comm_settings_form_t &form,
                                                     QWidget *parent)
    : vqxw::property_sheet(IDD, vqxw::load_string(vqxw::IDS_DEVICE_COMM_SETTINGS_CAPTION), parent)
{
    SetDisplayName(form.title);
    general_ = new CDialogDeviceSettingsCommGeneral;
    general_->m_log_read = form.auto_log_read;
    general_->m_log_archive = form.auto_log_archive;
    general_->m_sync_clock = form.auto_sync_clock;
    // The models without a logging memory of their own leave both logging choices to the
    // server.
    general_->m_enabled = !form.second_page_field_cleared;
    AddPage(general_);
    if (form.second_page) {
        advanced_ = new CDialogDeviceSettingsCommAdvanced;
        advanced_->m_period = form.poll_period;
        AddPage(advanced_);
    }
}

CDialogDeviceSettingsComm::~CDialogDeviceSettingsComm() = default;

// Without the second page, poll_period keeps the value the form came with.
void CDialogDeviceSettingsComm::TakeResult(device_comm_settings_form_t &form) const
{
    form.auto_log_read = general_->m_enabled ? general_->m_log_read : 2;
    form.auto_log_archive = general_->m_enabled ? general_->m_log_archive : 2;
    form.auto_sync_clock = general_->m_sync_clock;
    if (advanced_ != nullptr)
        form.poll_period = advanced_->m_period;
}

bool RunDeviceCommSettingsSheet(QWidget *parent, device_comm_settings_form_t &form)
{
    CDialogDeviceSettingsComm sheet(form, parent);
    if (sheet.DoModal() != vqxw::IDOK)
        return false;
    sheet.TakeResult(form);
    return true;
}

#include "moc_comm_settings_sheet.cpp"
