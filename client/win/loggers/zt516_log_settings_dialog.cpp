// The radio logger's log-settings dialog and its command (zt516_log_settings_dialog.h).
#include "loggers/zt516_log_settings_dialog.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include "common/sys/time.h"
#include "device/device_string_ids.h"
#include "loggers/loggers_string_ids.h"
#include "loggers/radio_dialog_support.h"
#include "loggers/zt516_device.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_zt516_log_settings_dialog.h"

// Changes the selected logger's logging switch and period, once its clock has been dealt with.
// Zt516RunLogSettings drives it all: it copies what it needs from the logger's entry under the
// device lock, settles the clock, fills the dialog's public members, runs it and sends those
// members back as the request. The dialog itself sends nothing; DoDataExchange ties its members to
// the controls and OnLoggingCheck keeps the period field in step with the box.
bool Zt516ClockDiffers(int64_t logger, int64_t now)
{
    const int64_t d = logger - now;
    // Strict on both sides: 300 s off still counts as equal, 301 s ahead or behind does not.
    return d > kZt516ClockWindow || d < -kZt516ClockWindow;
}

CDialogZT516LogSettings::CDialogZT516LogSettings(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogZT516LogSettings)
{
    form_->setupUi(this);
    ConnectButtons();
    // Stops anything but digits while typing; an empty field passes here, and the range is left to
    // DoDataExchange.
    form_->id1364->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]*")), form_->id1364));
    connect(form_->id2403, &QCheckBox::clicked, this, [this] { OnLoggingCheck(); });
    // toggled also reports changes made by code, which clicked does not. A user's click raises
    // both, which does no harm as the handler only copies the box's state.
    connect(form_->id2403, &QCheckBox::toggled, this, [this] { OnLoggingCheck(); });
}

CDialogZT516LogSettings::~CDialogZT516LogSettings() = default;

void CDialogZT516LogSettings::DoDataExchange(vqxw::data_exchange &dx)
{
    dx.check(form_->id2403, m_loggingOn);
    // The upper bound 255 also lets the period fit the single byte it is cast to in the request.
    dx.text(form_->id1364, m_period, 1, 255);
}

void CDialogZT516LogSettings::OnInitDialog()
{
    setWindowTitle(RadioAddressTitle(m_deviceName, vqxw::IDS_RADIO_ADDRESS_TITLE, m_address,
                                     windowTitle()));
    vqxw::dialog::OnInitDialog();
    // Comes last because it takes m_loggingOn from the box: run before the box is filled, it would
    // overwrite the value the command put there.
    OnLoggingCheck();
}

void CDialogZT516LogSettings::OnLoggingCheck()
{
    // The box alone is read: the period may not be a number yet.
    m_loggingOn = form_->id2403->isChecked();
    form_->id1364->setEnabled(m_loggingOn);
}

int Zt516RunLogSettings(CDeviceZT516 &device, int64_t (*now)())
{
    if (!device.CheckCommunication())
        return 0;
    const uint16_t address = device.GetSelectedAddress();
    device.Lock();
    const uint8_t *l = device.FindSelectedLogger();
    // The entry is reduced to two flags while the lock is held; the pointer is not used after
    // Unlock, and no question or request runs under the lock.
    const bool found = l != nullptr;
    const bool clock_error = found && l[ZT516_L_CLOCK_ERROR] != 0;
    device.Unlock();
    if (!found)
        return 0;
    const vqxc_radio_address_t who{address};
    // Answering No here ends the command, while No to the differing-clock question below goes on
    // to the dialog.
    if (clock_error) {
        if (vqxw::message_box(nullptr, vqxw::format_string(vqxw::IDS_ZT516_ASK_CLOCK_ERROR, int(address)),
                              QString(), vqxw::MB_YESNO | vqxw::MB_ICONQUESTION) != vqxw::IDYES)
            return 0;
        vqxc_zt516_set_time_t request{address, -1, 0};
        if (device.RequestRecords(false, vqxw::IDS_DEVICE_REQ_SET_CLOCK,
                                  {ZT516_FN_SET_TIME, sizeof request,
                                   vqxc_zt516_set_time_serialize, 0, nullptr},
                                  &request, sizeof request, nullptr, 0) != 1)
            return 0;
    } else {
        vqxc_zt516_time_t clock{-1, 0};
        if (device.RequestRecords(false, vqxw::IDS_ZT516_REQ_READ_CLOCK,
                                  {4, sizeof who, vqxc_radio_address_serialize, sizeof clock,
                                   vqxc_zt516_time_serialize},
                                  &who, sizeof who, &clock, sizeof clock) != 1)
            return 0;
        const int64_t computer = now != nullptr ? now() : static_cast<int64_t>(sys_time_now());
        // The chain stops at its first false part: only Yes followed by a failed setting of the
        // clock ends the command.
        if (Zt516ClockDiffers(clock.clock, computer) &&
            vqxw::message_box(nullptr, vqxw::load_string(vqxw::IDS_ZT516_ASK_CLOCK_DIFFERS), QString(),
                              vqxw::MB_YESNO | vqxw::MB_ICONQUESTION) == vqxw::IDYES &&
            !device.SetLoggerClock(false))
            return 0;
    }
    CDialogZT516LogSettings dialog;
    dialog.m_loggingOn = device.IsLoggingOn();
    device.Lock();
    // Looked up again, since the earlier pointer did not outlive its lock. A logger gone by now
    // leaves the period at 0, outside the 1..255 of the exchange.
    if (const uint8_t *e = device.FindSelectedLogger())
        dialog.m_period = e[ZT516_L_INTERVAL];
    device.Unlock();
    dialog.m_address = address;
    dialog.m_deviceName = device.GetName();
    if (dialog.DoModal() != vqxw::IDOK)
        return 0;
    vqxc_zt516_log_settings_t request{address, uint8_t(dialog.m_loggingOn ? 1 : 0),
                                      static_cast<uint8_t>(dialog.m_period)};
    return device.RequestRecords(false, vqxw::IDS_ZT516_REQ_WRITE_LOG,
                                 {6, sizeof request, vqxc_zt516_log_settings_serialize, 0, nullptr},
                                 &request, sizeof request, nullptr, 0) == 1
               ? 1
               : 0;
}

#include "moc_zt516_log_settings_dialog.cpp"
