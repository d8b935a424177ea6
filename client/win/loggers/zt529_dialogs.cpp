// The long-range radio network's name and log-settings dialogs (zt529_dialogs.h).
#include "loggers/zt529_dialogs.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QtEndian>

#include <cstring>

#include "common/sys/time.h"
#include "device/device_generic.h"
#include "device/device_string_ids.h"
#include "loggers/loggers_string_ids.h"
#include "loggers/radio_dialog_support.h"
#include "loggers/zt516_log_settings_dialog.h"
#include "srvcfg/srvcfg_string_ids.h"
#include "ui/ddx.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_zt529_log_settings_dialog.h"
#include "ui_zt529_name_dialog.h"

namespace {

// The field is padded with NULs but may be full. strnlen stops at size, so a name without a
// terminator is still read within its field.
QString zt529_name_of(const uint8_t *bytes, size_t size)
{
    const char *text = reinterpret_cast<const char *>(bytes);
    return QString::fromUtf8(text, static_cast<qsizetype>(strnlen(text, size)));
}

// The entry of an address; the device lock held.
const uint8_t *zt529_find(const zt529_network_t &n, uint16_t address)
{
    // The list and the address in each entry are read under the lock the caller holds. The pointer
    // returned leads into the network's own list, so the caller must finish with it before
    // unlocking.
    for (const uint8_t *l : n.loggers())
        if (qFromLittleEndian<uint16_t>(l + ZT529_L_ADDRESS) == address)
            return l;
    return nullptr;
}

// Takes the lock itself and gives back just a yes or no, so no pointer into the list outlives the
// lock. It must not replace zt529_find where the caller goes on to read the entry.
bool zt529_found(const zt529_network_t &n, uint16_t address)
{
    n.device->Lock();
    const bool found = zt529_find(n, address) != nullptr;
    n.device->Unlock();
    return found;
}

void zt529_error(QWidget *parent, unsigned message)
{
    vqxw::message_box(parent, vqxw::load_string(message), QString(), vqxw::MB_OK | vqxw::MB_ICONERROR);
}

} // namespace

// --- the name ---------------------------------------------------------------------------------

CDialogZT516LRSettings::CDialogZT516LRSettings(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogZT516LRSettings)
{
    form_->setupUi(this);
    ConnectButtons();
}

CDialogZT516LRSettings::~CDialogZT516LRSettings() = default;

void CDialogZT516LRSettings::OnInitDialog()
{
    setWindowTitle(RadioAddressTitle(m_deviceName, vqxw::IDS_ZT529_ADDRESS_TITLE, m_address,
                                     windowTitle()));
    form_->id1861->setText(zt529_name_of(m_name.bytes, sizeof m_name.bytes));
    vqxw::dialog::OnInitDialog();
}

// Both limits are needed, because size() counts UTF-16 units while the block holds UTF-8 bytes.
// Twelve letters of two bytes each are within the 20 characters but take 24 bytes, more than the
// 21 that leave room for the closing NUL in a 22-byte block.
unsigned Zt529NameRefusal(const QString &name, bool used)
{
    if (name.size() > CDialogZT516LRSettings::kNameCharacters ||
        name.toUtf8().size() > qsizetype(VQXC_ZT529_NAME_SIZE) - 1)
        return vqxw::IDS_ZT529_NAME_TOO_LONG;
    // The four backslashes in the source become two in the pattern, which match one typed
    // backslash.
    if (name.contains(QRegularExpression(QStringLiteral("[:;/\\\\`'\"|]"))))
        return vqxw::IDS_SRVCFG_NAME_CHARACTERS;
    return used ? vqxw::IDS_ZT529_NAME_USED : 0;
}

void CDialogZT516LRSettings::OnOK()
{
    // The checks, the lookup among the other loggers and the stored bytes all use this trimmed
    // text, so spaces around a name neither count towards its length nor hide a duplicate.
    const QString name = form_->id1861->text().trimmed();
    const QByteArray utf8 = name.toUtf8();
    // The checks in their order: the used name is looked up only for a name that may be one.
    unsigned refused = Zt529NameRefusal(name, false);
    if (refused == 0 && IsNameUsed(name))
        refused = vqxw::IDS_ZT529_NAME_USED;
    if (refused != 0) {
        zt529_error(this, refused);
        form_->id1861->setFocus();
        return;
    }
    // The whole block is cleared first. Otherwise a short name written over a longer one would
    // keep the old tail, and the byte after the new name would not be a NUL. The copy fits because
    // the length check has already passed.
    std::memset(m_name.bytes, 0, sizeof m_name.bytes);
    std::memcpy(m_name.bytes, utf8.constData(), static_cast<size_t>(utf8.size()));
    // Set on an accepted OK even when the text is the same as before. Zt529RunName writes the name
    // only when this is set and the dialog ended with IDOK.
    m_changed = true;
    EndDialog(vqxw::IDOK);
}

int Zt529RunName(const zt529_network_t &network)
{
    CDeviceGeneric &device = *network.device;
    if (!device.CheckCommunication())
        return 0;
    // The address is taken once and used for the read, the duplicate check and the write, so
    // selecting another logger meanwhile cannot send the name to the wrong one.
    const uint16_t address = network.selected();
    if (!zt529_found(network, address))
        return 0;
    const vqxc_radio_address_t who{address};
    CDialogZT516LRSettings dialog;
    // The current name is read straight into the dialog's block before it opens. A result other
    // than 1 ends the command without showing the dialog.
    if (device.RequestRecords(false, vqxw::IDS_ZT529_REQ_READ_NAME,
                              {13, sizeof who, vqxc_radio_address_serialize, sizeof dialog.m_name,
                               vqxc_zt529_name_block_serialize},
                              &who, sizeof who, &dialog.m_name, sizeof dialog.m_name) != 1)
        return 0;
    dialog.m_address = address;
    dialog.m_deviceName = device.GetName();
    // Called while the dialog is open, so it takes the device lock for its own pass over the list.
    // The logger's own address is skipped, which lets its present name be kept. The comparison is
    // exact, so names that differ in case count as different.
    dialog.m_nameUsed = [&network, address](const QString &name) {
        bool used = false;
        network.device->Lock();
        for (const uint8_t *l : network.loggers())
            if (qFromLittleEndian<uint16_t>(l + ZT529_L_ADDRESS) != address &&
                zt529_name_of(l + ZT529_L_NAME, ZT529_L_NAME_SIZE) == name)
                used = true;
        network.device->Unlock();
        return used;
    };
    if (dialog.DoModal() != vqxw::IDOK || !dialog.m_changed)
        return 0;
    // The request puts the logger's address in front of the name block that the dialog filled.
    vqxc_zt529_name_t request{address, dialog.m_name};
    return device.RequestRecords(false, vqxw::IDS_ZT529_REQ_WRITE_NAME,
                                 {14, sizeof request, vqxc_zt529_name_serialize, 0, nullptr},
                                 &request, sizeof request, nullptr, 0) == 1
               ? 1
               : 0;
}

// --- the log settings -------------------------------------------------------------------------

CDialogZT516LRLogSettings::CDialogZT516LRLogSettings(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogZT516LRLogSettings)
{
    form_->setupUi(this);
    ConnectButtons();
    // Connected before the values are loaded, so OnLoggingCheck can already run while OnInitDialog
    // is setting the boxes.
    connect(form_->id3276, &QCheckBox::toggled, this, [this] { OnLoggingCheck(); });
}

CDialogZT516LRLogSettings::~CDialogZT516LRLogSettings() = default;

void CDialogZT516LRLogSettings::OnInitDialog()
{
    // The block as used here: bytes 0 and 1 the address in little-endian order, 2 logging on, 3
    // the logging period, 4 the measurement period, 5 to 7 the three store options.
    // Zt529StoreLogSettings writes the same positions, so the two must change together.
    const uint8_t *b = m_settings.bytes;
    setWindowTitle(RadioAddressTitle(m_deviceName, vqxw::IDS_RADIO_ADDRESS_TITLE,
                                     qFromLittleEndian<uint16_t>(b), windowTitle()));
    form_->id3275->setText(QString::number(b[3]));
    form_->id3269->setText(QString::number(b[4]));
    form_->id3276->setChecked(b[2] != 0);
    form_->id3308->setChecked(b[5] != 0);
    form_->id3309->setChecked(b[6] != 0);
    form_->id3310->setChecked(b[7] != 0);
    vqxw::dialog::OnInitDialog();
    // Needed although the box is connected: setChecked signals only a change, so with logging off
    // from the start nothing would have disabled the period.
    OnLoggingCheck();
}

void CDialogZT516LRLogSettings::OnLoggingCheck()
{
    const bool on = form_->id3276->isChecked();
    form_->id3275->setEnabled(on);
    for (QCheckBox *box : {form_->id3308, form_->id3309, form_->id3310}) {
        if (m_hasHumidity) {
            box->setEnabled(on);
        } else {
            // Without humidity the boxes are cleared as well as hidden, so OnOK cannot read a tick
            // the user no longer sees.
            box->setChecked(false);
            box->hide();
        }
    }
    if (!m_hasHumidity)
        form_->id3489->hide();
}

unsigned Zt529StoreLogSettings(const QString &period, const QString &measurement, bool on,
                               bool has_humidity, const bool options[3],
                               vqxc_zt529_log_settings_t *settings)
{
    // Gives 0 for text that is no number or lies outside 1 to 255. Zero can stand for refusal
    // because it is not a valid period, and the upper limit keeps the value within its byte: "255"
    // passes, "256" is refused.
    const auto minutes = [](const QString &text) {
        const std::optional<int64_t> v = vqxw::ddx_parse_int(text);
        return v && *v >= 1 && *v <= 255 ? int(*v) : 0;
    };
    // The work is done on a copy, so a period refused halfway leaves the caller's block as it was.
    vqxc_zt529_log_settings_t s = *settings;
    const int m = minutes(measurement);
    if (m == 0)
        return vqxw::IDS_ZT529_BAD_MEASUREMENT;
    s.bytes[4] = static_cast<uint8_t>(m);
    s.bytes[2] = on ? 1 : 0;
    // With logging off the period is stored as 0 and its text is not even checked. For example,
    // period "10" and measurement "5" give bytes 2 to 4 as 1, 10, 5 with logging on, and 0, 0, 5
    // with it off.
    s.bytes[3] = 0;
    if (on) {
        const int p = minutes(period);
        if (p == 0)
            return vqxw::IDS_ZT529_BAD_LOG_PERIOD;
        s.bytes[3] = static_cast<uint8_t>(p);
    }
    for (int i = 0; i < 3; ++i)
        s.bytes[5 + i] = has_humidity && options[i] ? 1 : 0;
    *settings = s;
    return 0;
}

void CDialogZT516LRLogSettings::OnOK()
{
    const bool options[3] = {form_->id3308->isChecked(), form_->id3309->isChecked(),
                             form_->id3310->isChecked()};
    const unsigned refused =
        Zt529StoreLogSettings(form_->id3275->text(), form_->id3269->text(), form_->id3276->isChecked(),
                              m_hasHumidity, options, &m_settings);
    if (refused != 0) {
        vqxw::message_box(this, vqxw::load_string(refused), QString(), vqxw::MB_OK);
        (refused == vqxw::IDS_ZT529_BAD_MEASUREMENT ? form_->id3269 : form_->id3275)->setFocus();
        return;
    }
    EndDialog(vqxw::IDOK);
}

int Zt529RunLogSettings(const zt529_network_t &network, int64_t (*now)())
{
    CDeviceGeneric &device = *network.device;
    if (!device.CheckCommunication())
        return 0;
    const uint16_t address = network.selected();
    if (!zt529_found(network, address))
        return 0;
    const vqxc_radio_address_t who{address};
    vqxc_zt516_time_t clock{-1, 0};
    if (device.RequestRecords(false, vqxw::IDS_ZT516_REQ_READ_CLOCK,
                              {2, sizeof who, vqxc_radio_address_serialize, sizeof clock,
                               vqxc_zt516_time_serialize},
                              &who, sizeof who, &clock, sizeof clock) != 1)
        return 0;
    const int64_t computer = now != nullptr ? now() : static_cast<int64_t>(sys_time_now());
    // The conditions run in this order: the question appears only when the clocks differ, and the
    // clock is set only after a yes. A no goes on with the clock as it is, while a yes whose
    // setting fails, or that has no set_clock to call, ends the command.
    if (Zt516ClockDiffers(clock.clock, computer) &&
        vqxw::message_box(nullptr, vqxw::load_string(vqxw::IDS_ZT529_ASK_CLOCK_DIFFERS), QString(),
                          vqxw::MB_YESNO | vqxw::MB_ICONQUESTION) == vqxw::IDYES &&
        !(network.set_clock && network.set_clock()))
        return 0;
    CDialogZT516LRLogSettings dialog;
    if (device.RequestRecords(false, vqxw::IDS_DEVICE_REQ_READ_SETTINGS,
                              {33, sizeof who, vqxc_radio_address_serialize, sizeof dialog.m_settings,
                               vqxc_zt529_log_settings_serialize},
                              &who, sizeof who, &dialog.m_settings, sizeof dialog.m_settings) != 1)
        return 0;
    // The lock covers both the search and the read of the entry. A logger that has left the list
    // since the first check keeps m_hasHumidity false, so its options are hidden and stored as 0.
    device.Lock();
    if (const uint8_t *l = zt529_find(network, address))
        dialog.m_hasHumidity = l[ZT529_L_HAS_HUMIDITY] != 0;
    device.Unlock();
    dialog.m_deviceName = device.GetName();
    if (dialog.DoModal() != vqxw::IDOK)
        return 0;
    // The block goes back as it was read, with the dialog's changes in bytes 2 to 7, so its
    // address is the one the logger's settings were read with.
    return device.RequestRecords(false, vqxw::IDS_ZT516_REQ_WRITE_LOG,
                                 {4, sizeof dialog.m_settings, vqxc_zt529_log_settings_serialize, 0,
                                  nullptr},
                                 &dialog.m_settings, sizeof dialog.m_settings, nullptr, 0) == 1
               ? 1
               : 0;
}

#include "moc_zt529_dialogs.cpp"
