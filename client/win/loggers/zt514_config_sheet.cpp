/*
 * Runs the settings dialog of one logger from loading to sending, together with five of its pages.
 * EditLoggerSettings copies the logger's record and settings, the sheet keeps copies of its own,
 * and the pages work through pointers to those, so what one page stores the others see. Each page
 * here fills its controls in OnInitDialog and checks and stores them in OnKillActive, where false
 * keeps the page open. After OK the edited settings are compared with the state before and sent
 * only if something changed. The operator code goes from its own dialog straight to a request.
 */
#include "loggers/zt514_config_sheet.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>

#include <cstring>

#include "device/device_string_ids.h"
#include "loggers/logger_device_support.h"
#include "loggers/loggers_string_ids.h"
#include "loggers/zt514_alarm_page.h"
#include "loggers/zt514_device.h"
#include "loggers/zt514_gsm_pages.h"
#include "loggers/zt514_settings.h"
#include "loggers/zt514_ussd_dialog.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_zt514_connection_page.h"
#include "ui_zt514_input_page.h"
#include "ui_zt514_log_page.h"
#include "ui_zt514_name_page.h"
#include "ui_zt514_rain_page.h"

namespace {

// The firmware up to which a logger has no input page (1.0.2).
constexpr uint32_t kZt514FwInputs = 10002;

} // namespace

// ---- the pages' common part ---------------------------------------------------------------

CDialogZT514DevConfigPage::CDialogZT514DevConfigPage(unsigned template_id, CDeviceZT514 &device,
                                                     vqxc_zt514_settings_t *settings,
                                                     const vqxc_zt514_logger_t *record,
                                                     QWidget *parent)
    : vqxw::property_page(template_id, parent), device_(device), settings_(settings),
      record_(record)
{
}

// Returns false in every case, so OnKillActive can show the box and refuse in one return
// statement. Unless error_icon is set, the box carries the warning icon.
bool CDialogZT514DevConfigPage::Refuse(const QString &text, bool error_icon)
{
    vqxw::message_box(this, text, QString(),
                      vqxw::MB_OK | (error_icon ? vqxw::MB_ICONERROR : vqxw::MB_ICONWARNING));
    return false;
}

bool CDialogZT514DevConfigPage::FitsOrRefuse(const QString &text, int width, QWidget *edit)
{
    if (Zt514FitsField(text, width))
        return true;
    edit->setFocus();
    // The limit named in the message is one below the field's width: a width of 20 is reported as
    // 19.
    return Refuse(vqxw::format_string(vqxw::IDS_ZT514CFG_TEXT_LONG, width - 1));
}

bool CDialogZT514DevConfigPage::UpToSmsTest() const
{
    // Decided from the record copy taken when the command started, so the answer cannot change
    // while the pages are in use.
    return device_.IsFirmwareAtMost(record_, ZT514_FW_SMS_TEST);
}

// ---- "Wejścia" --------------------------------------------------------------------------------

CDialogZT514DevConfigInput::CDialogZT514DevConfigInput(CDeviceZT514 &device,
                                                       vqxc_zt514_settings_t *settings,
                                                       const vqxc_zt514_logger_t *record,
                                                       QWidget *parent)
    : CDialogZT514DevConfigPage(IDD, device, settings, record, parent),
      form_(new Ui::CDialogZT514DevConfigInput)
{
    form_->setupUi(this);
}

CDialogZT514DevConfigInput::~CDialogZT514DevConfigInput() = default;

void CDialogZT514DevConfigInput::OnInitDialog()
{
    vqxw::property_page::OnInitDialog();
    for (int i = 0; i < 8; ++i) {
        // The boxes' ids run on from IDC_INPUT1: input 0 is 3510 and input 7 is 3517.
        QCheckBox *box = Control<QCheckBox>(IDC_INPUT1 + static_cast<unsigned>(i));
        if (record_->kinds[i] == 0) {
            box->hide();
            continue;
        }
        box->setText(Zt514InputName(*record_, i, false, false));
        box->setChecked(settings_->image[ZT514S_ACTIVE + i] != 0);
    }
}

bool CDialogZT514DevConfigInput::OnKillActive()
{
    uint8_t active[8];
    // The flags are edited in a local copy: a refusal leaves the shared image as it was, and
    // inputs of type 0 keep their stored flags.
    std::memcpy(active, settings_->image + ZT514S_ACTIVE, sizeof active);
    bool any = false, typed = false;
    for (int i = 0; i < 8; ++i) {
        if (record_->kinds[i] == 0)
            continue;
        typed = true;
        active[i] = Control<QCheckBox>(IDC_INPUT1 + static_cast<unsigned>(i))->isChecked() ? 1 : 0;
        any = any || active[i] != 0;
    }
    // A logger that reports no input type has nothing to choose: its sheet is not held here.
    if (typed && !any)
        return Refuse(vqxw::load_string(vqxw::IDS_ZT514CFG_ONE_INPUT));
    std::memcpy(settings_->image + ZT514S_ACTIVE, active, sizeof active);
    return true;
}

// ---- "Rejestracja danych" ---------------------------------------------------------------------

CDialogZT514DevConfigLog::CDialogZT514DevConfigLog(CDeviceZT514 &device,
                                                   vqxc_zt514_settings_t *settings,
                                                   const vqxc_zt514_logger_t *record,
                                                   QWidget *parent)
    : CDialogZT514DevConfigPage(IDD, device, settings, record, parent),
      form_(new Ui::CDialogZT514DevConfigLog)
{
    form_->setupUi(this);
    connect(form_->id3276, &QCheckBox::toggled, this, [this] { EnableRule(); });
}

CDialogZT514DevConfigLog::~CDialogZT514DevConfigLog() = default;

void CDialogZT514DevConfigLog::OnInitDialog()
{
    vqxw::property_page::OnInitDialog();
    const uint8_t *s = settings_->image;
    form_->id3275->setText(QString::number(s[ZT514S_LOG_PERIOD]));
    form_->id3269->setText(QString::number(s[ZT514S_MEAS_PERIOD]));
    form_->id3276->setChecked(s[ZT514S_LOGGING_ON] != 0);
    form_->id3308->setChecked(s[ZT514S_STORE_DP] != 0);
    form_->id3309->setChecked(s[ZT514S_STORE_DP + 1] != 0);
    form_->id3310->setChecked(s[ZT514S_STORE_DP + 2] != 0);
    // Has to follow the filling of the three store boxes: with derived at 0 it unticks them, which
    // filling them later would undo.
    EnableRule();
}

// Keeps the log period editable only while logging is on. The store boxes follow the same box when
// the record has derived set; otherwise they are unticked and hidden, so that OnKillActive stores
// 0 for all three.
void CDialogZT514DevConfigLog::EnableRule()
{
    const bool on = form_->id3276->isChecked();
    form_->id3275->setEnabled(on);
    QCheckBox *const store[] = {form_->id3308, form_->id3309, form_->id3310};
    if (record_->derived != 0) {
        for (QCheckBox *box : store)
            box->setEnabled(on);
        return;
    }
    for (QCheckBox *box : store) {
        box->setChecked(false);
        box->hide();
    }
    form_->id3454->hide();
}

bool CDialogZT514DevConfigLog::OnKillActive()
{
    long long meas = 0, period = 0;
    // Both periods are checked before the first byte is written, so a refused page changes nothing
    // in the image. The limit of 255 is what one byte can hold.
    if (!Zt514WholeNumber(form_->id3269->text(), &meas) || meas < 1 || meas > 255)
        return Refuse(vqxw::load_string(vqxw::IDS_ZT514CFG_MEAS_PERIOD));
    const bool on = form_->id3276->isChecked();
    // With logging off the period's text is not looked at: period stays 0 and 0 is stored.
    if (on && (!Zt514WholeNumber(form_->id3275->text(), &period) || period < 1 || period > 255))
        return Refuse(vqxw::load_string(vqxw::IDS_ZT514CFG_LOG_PERIOD));
    uint8_t *s = settings_->image;
    s[ZT514S_MEAS_PERIOD] = static_cast<uint8_t>(meas);
    s[ZT514S_LOGGING_ON] = on ? 1 : 0;
    s[ZT514S_LOG_PERIOD] = on ? static_cast<uint8_t>(period) : 0;
    s[ZT514S_STORE_DP] = form_->id3308->isChecked() ? 1 : 0;
    s[ZT514S_STORE_DP + 1] = form_->id3309->isChecked() ? 1 : 0;
    s[ZT514S_STORE_DP + 2] = form_->id3310->isChecked() ? 1 : 0;
    return true;
}

// ---- "Nazwa rejestratora" ---------------------------------------------------------------------

CDialogZT514DevConfigUserData::CDialogZT514DevConfigUserData(CDeviceZT514 &device,
                                                             vqxc_zt514_settings_t *settings,
                                                             const vqxc_zt514_logger_t *record,
                                                             QWidget *parent)
    : CDialogZT514DevConfigPage(IDD, device, settings, record, parent),
      form_(new Ui::CDialogZT514DevConfigUserData)
{
    form_->setupUi(this);
    // The bool of toggled goes straight into setEnabled, so the name can be typed only while the
    // box is ticked.
    connect(form_->id3304, &QCheckBox::toggled, form_->id1861, &QLineEdit::setEnabled);
}

CDialogZT514DevConfigUserData::~CDialogZT514DevConfigUserData() = default;

void CDialogZT514DevConfigUserData::OnInitDialog()
{
    vqxw::property_page::OnInitDialog();
    form_->id1861->setText(Zt514SettingsText(*settings_, VQXC_ZT514_S_NAME, ZT514S_NAME_WIDTH));
    form_->id3304->setChecked(false);
    // Set directly as well, because unticking a box that is already unticked emits no toggled
    // signal.
    form_->id1861->setEnabled(false);
}

bool CDialogZT514DevConfigUserData::OnKillActive()
{
    if (!form_->id3304->isChecked())
        return true;
    const QString name = form_->id1861->text().trimmed();
    // Zt514NameRefusal answers with the string id of its objection, or 0 when it has none. The
    // trimmed text is what is tested, compared and stored.
    if (const unsigned refusal = Zt514NameRefusal(name))
        return Refuse(vqxw::load_string(refusal), true);
    // Another logger of the device that the user sees may not carry the name.
    const uint16_t own = Zt514SettingsU16(*settings_, VQXC_ZT514_S_SERIAL);
    // Snapshot hands out copies, so the device lock is no longer held while the names are compared
    // or a box is open.
    CDeviceZT514::snapshot_t snap;
    // The serial number sets the logger apart from the others, so keeping its present name is no
    // clash with itself. strnlen bounds the read for a name that fills its array without a
    // terminating zero.
    if (device_.Snapshot(&snap))
        for (const vqxc_zt514_logger_t &other : snap.loggers)
            if (other.serial != own && other.hidden == 0 &&
                QString::fromUtf8(other.name, static_cast<qsizetype>(
                                                  strnlen(other.name, sizeof other.name))) == name)
                return Refuse(vqxw::load_string(vqxw::IDS_ZT514CFG_NAME_USED), true);
    Zt514SetSettingsText(*settings_, VQXC_ZT514_S_NAME, ZT514S_NAME_WIDTH, name);
    settings_->image[VQXC_ZT514_S_RENAME] = 1;
    return true;
}

// ---- "Połączenie" -----------------------------------------------------------------------------

CDialogZT514DevConfigAdvanced::CDialogZT514DevConfigAdvanced(CDeviceZT514 &device,
                                                             vqxc_zt514_settings_t *settings,
                                                             const vqxc_zt514_logger_t *record,
                                                             QWidget *parent)
    : CDialogZT514DevConfigPage(IDD, device, settings, record, parent),
      form_(new Ui::CDialogZT514DevConfigAdvanced)
{
    form_->setupUi(this);
}

CDialogZT514DevConfigAdvanced::~CDialogZT514DevConfigAdvanced() = default;

void CDialogZT514DevConfigAdvanced::OnInitDialog()
{
    vqxw::property_page::OnInitDialog();
    // The division drops the seconds: an interval of 150 s is shown as 2.
    shown_ = QString::number(Zt514SettingsU16(*settings_, VQXC_ZT514_S_INTERVAL) / 60);
    form_->id3284->setText(shown_);
    form_->id2928->setChecked(settings_->image[ZT514S_ENERGY] != 0);
}

bool CDialogZT514DevConfigAdvanced::OnKillActive()
{
    long long minutes = 0;
    // The upper limit of 240 minutes makes 14400 s, which fits the 16-bit interval.
    if (!Zt514WholeNumber(form_->id3284->text(), &minutes) || minutes < 2 || minutes > 240)
        return Refuse(vqxw::load_string(vqxw::IDS_ZT514CFG_WAKE));
    if (form_->id3284->text() != shown_)
        Zt514SetSettingsU16(*settings_, VQXC_ZT514_S_INTERVAL, static_cast<uint16_t>(minutes * 60));
    settings_->image[ZT514S_ENERGY] = form_->id2928->isChecked() ? 1 : 0;
    return true;
}

// ---- "Deszczomierz" ---------------------------------------------------------------------------

CDialogZT514DevConfigRain::CDialogZT514DevConfigRain(CDeviceZT514 &device,
                                                     vqxc_zt514_settings_t *settings,
                                                     const vqxc_zt514_logger_t *record,
                                                     QWidget *parent)
    : CDialogZT514DevConfigPage(IDD, device, settings, record, parent),
      form_(new Ui::CDialogZT514DevConfigRain)
{
    form_->setupUi(this);
}

CDialogZT514DevConfigRain::~CDialogZT514DevConfigRain() = default;

void CDialogZT514DevConfigRain::OnInitDialog()
{
    vqxw::property_page::OnInitDialog();
    const bool fine = settings_->image[ZT514S_RAIN_02] != 0;
    form_->id1023->setChecked(fine);
    // Both buttons are set, so that one of the two is chosen whatever state the form gave them;
    // OnKillActive then needs to read only id1023.
    form_->id1022->setChecked(!fine);
}

bool CDialogZT514DevConfigRain::OnKillActive()
{
    settings_->image[ZT514S_RAIN_02] = form_->id1023->isChecked() ? 1 : 0;
    return true;
}

// ---- the sheet --------------------------------------------------------------------------------

CDialogZT514DevConfig::CDialogZT514DevConfig(CDeviceZT514 &device,
                                             const vqxc_zt514_settings_t &settings,
                                             const vqxc_zt514_logger_t &record, QWidget *parent)
    : vqxw::property_sheet(0, vqxw::load_string(vqxw::IDS_ZT514CFG_CAPTION), parent),
      device_(device), settings_(settings), record_(record)
{
    name_ = device.GetLoggerName(&record_, record_.serial);
    // The pages are given the addresses of the sheet's own copies, not of the constructor's
    // arguments, so these copies must be filled before the first AddPage.
    vqxc_zt514_settings_t *s = &settings_;
    const vqxc_zt514_logger_t *r = &record_;
    if (!device.IsFirmwareAtMost(r, kZt514FwInputs))
        AddPage(new CDialogZT514DevConfigInput(device, s, r));
    AddPage(new CDialogZT514DevConfigLog(device, s, r));
    AddPage(new CDialogZT514DevConfigUserData(device, s, r));
    AddPage(new CDialogZT514DevConfigAlarm(device, s, r));
    // Judged by the record copy, so ticking or unticking a rain input on the inputs page neither
    // adds nor removes this page in the open sheet.
    if (Zt514HasRainGauge(record_))
        AddPage(new CDialogZT514DevConfigRain(device, s, r));
    AddPage(new CDialogZT514DevConfigGSM(device, s, r));
    AddPage(new CDialogZT514DevConfigServer(device, s, r));
    AddPage(new CDialogZT514DevConfigAdvanced(device, s, r));
}

CDialogZT514DevConfig::~CDialogZT514DevConfig()
{
    // The secrets typed leave memory with the sheet.
    std::memset(settings_.image, 0, sizeof settings_.image);
}

void CDialogZT514DevConfig::OnInitDialog()
{
    SetDisplayName(name_);
    vqxw::property_sheet::OnInitDialog();
}

// ---- the device's settings operations ---------------------------------------------------------

void CDeviceZT514::ExtractLoggerSettings(vqxc_zt514_settings_t *settings,
                                         const vqxc_zt514_logger_t &record, bool use_pending)
{
    Zt514ExtractSettings(settings, record, use_pending);
}

void CDeviceZT514::CompareLoggerSettings(const vqxc_zt514_settings_t &before,
                                         vqxc_zt514_settings_t &edited)
{
    Zt514CompareSettings(before, edited);
}

// Fills both outputs for the editor: the record as a copy of the live one, the settings extracted
// from that copy. They are zeroed first, so an early return leaves no stale bytes in them. False
// means that there is no communication, that the logger is not ready or has left, or that the user
// gave up at the question.
bool CDeviceZT514::LoadLoggerSettings(uint16_t number, vqxc_zt514_settings_t *settings,
                                      vqxc_zt514_logger_t *record)
{
    std::memset(settings, 0, sizeof *settings);
    std::memset(record, 0, sizeof *record);
    if (!CheckCommunication() || !IsLoggerReady(number))
        return false;
    if (!CopyLogger(number, record))
        return false;
    bool pending = false;
    // The order flags lie behind the settings bytes in pending; this one is set when a settings
    // write is still waiting for the logger.
    if (record->pending[VQXC_ZT514_SETTINGS_SIZE + VQXC_ZT514_P_SETTINGS] != 0) {
        const int answer =
            vqxw::message_box(nullptr, vqxw::load_string(vqxw::IDS_ZT514CFG_ASK_PENDING),
                              QString(), vqxw::MB_YESNOCANCEL | vqxw::MB_ICONQUESTION);
        // An answer other than Yes and No gives up the edit.
        if (answer != vqxw::IDYES && answer != vqxw::IDNO)
            return false;
        pending = answer == vqxw::IDNO;
        // The logger may have left while the question was open.
        if (!CopyLogger(number, record))
            return false;
    }
    ExtractLoggerSettings(settings, *record, pending);
    return true;
}

// Returns true also when the sheet was cancelled or nothing was changed, and false only when
// loading or sending failed; the window slot turns this into 1 or 0.
bool CDeviceZT514::EditLoggerSettings(uint16_t number)
{
    vqxc_zt514_settings_t before;
    vqxc_zt514_logger_t record;
    if (!LoadLoggerSettings(number, &before, &record))
        return false;
    CDialogZT514DevConfig sheet(*this, before, record);
    if (sheet.DoModal() != vqxw::IDOK)
        return true;
    vqxc_zt514_settings_t edited = sheet.Settings();
    // Has to come before Zt514AnyChange, which is given edited alone and so depends on what the
    // comparison has marked there.
    CompareLoggerSettings(before, edited);
    // Stays true when there is nothing to send; otherwise only a result of 1 from RequestRecords
    // counts as success.
    bool ok = true;
    if (Zt514AnyChange(edited))
        ok = RequestRecords(true, vqxw::IDS_DEVICE_REQ_WRITE_SETTINGS,
                            DeviceRequestIn<vqxc_zt514_settings_t>(ZT514_FN_SETTINGS,
                                                                   vqxc_zt514_settings_serialize),
                            &edited, sizeof edited, nullptr, 0) == 1;
    // The request reads edited by address, so its image can be cleared only after the call has
    // returned.
    std::memset(edited.image, 0, sizeof edited.image);
    std::memset(before.image, 0, sizeof before.image);
    return ok;
}

// Cancelling the dialog counts as done, as in EditLoggerSettings; only a failed communication
// check or a failed request gives false.
bool CDeviceZT514::SendOperatorCode(uint16_t number)
{
    if (!CheckCommunication())
        return false;
    CDialogZT514USSD dialog(number);
    if (dialog.DoModal() != vqxw::IDOK)
        return true;
    const vqxc_zt514_ussd_t request = dialog.Request();
    return RequestRecords(true, vqxw::IDS_DEVICE_REQ_WRITE_SETTINGS,
                          DeviceRequestIn<vqxc_zt514_ussd_t>(ZT514_FN_OPERATOR_CODE,
                                                             vqxc_zt514_ussd_serialize),
                          &request, sizeof request, nullptr, 0) == 1;
}

void LoggersRegisterZT514Settings()
{
    // The device class opens the sheet and the dialog through these two slots, whose int result is
    // 1 for true and 0 for false.
    zt514_settings_window.set(
        [](CDeviceZT514 &device, uint16_t logger) { return device.EditLoggerSettings(logger) ? 1 : 0; });
    zt514_operator_code_window.set(
        [](CDeviceZT514 &device, uint16_t logger) { return device.SendOperatorCode(logger) ? 1 : 0; });
}
