/*
 * Edits a Wi-Fi module block and one logger's relay settings through pages shared by two modal
 * sheets, one per device type. Each sheet keeps its own copies of the form's block and settings,
 * and its pages hold pointers into those copies, so a page's OnInitDialog reads from them and its
 * OnKillActive checks the fields and stores them back. Apply runs both editing pages'
 * OnKillActive, then sends the settings if they differ from the unedited copy, and then the block.
 * The caller's form changes only through TakeResult after IDOK. The wifi_block functions give
 * access to the block by byte offset, low byte first.
 */
#include "loggers/wifi_config_sheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>

#include "controls/ipv4_edit.h"
#include "loggers/logger_settings_checks.h"
#include "loggers/logger_settings_sheet.h"
#include "loggers/loggers_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_wifi_config_info.h"
#include "ui_wifi_config_net.h"
#include "ui_wifi_config_wlan.h"

const char *const kWifiRelayHost = "proxy.tovran.pl";

uint32_t wifi_block_u32(const vqxc_zt512_wifi_t &w, size_t at)
{
    // The bytes are widened before the shift because a plain byte promotes to int, and one of 128
    // or more shifted by 24 would reach the sign bit. Bytes 01 00 00 0A read as 0x0A000001.
    return static_cast<uint32_t>(w.block[at]) | static_cast<uint32_t>(w.block[at + 1]) << 8 |
           static_cast<uint32_t>(w.block[at + 2]) << 16 | static_cast<uint32_t>(w.block[at + 3]) << 24;
}

void wifi_block_set_u32(vqxc_zt512_wifi_t &w, size_t at, uint32_t v)
{
    for (size_t i = 0; i < 4; ++i)
        w.block[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

uint16_t wifi_block_u16(const vqxc_zt512_wifi_t &w, size_t at)
{
    // No widening is needed here: the largest result, 255 | 255 << 8 = 65535, still fits an int.
    return static_cast<uint16_t>(w.block[at] | w.block[at + 1] << 8);
}

void wifi_block_set_u16(vqxc_zt512_wifi_t &w, size_t at, uint16_t v)
{
    // Low byte first, matching wifi_block_u16: port 19522 (0x4C42) is stored as 0x42, then 0x4C.
    w.block[at] = static_cast<uint8_t>(v);
    w.block[at + 1] = static_cast<uint8_t>(v >> 8);
}

QString wifi_block_text(const vqxc_zt512_wifi_t &w, size_t at, size_t size)
{
    // strnlen stops at the field's end, so a field filled to its last byte without a terminating
    // zero does not run into the next one.
    const char *p = reinterpret_cast<const char *>(w.block + at);
    return QString::fromUtf8(p, static_cast<int>(strnlen(p, size)));
}

void wifi_block_set_text(vqxc_zt512_wifi_t &w, size_t at, size_t size, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // Cut on a character's boundary, never inside one.
    size_t cut = std::min<size_t>(static_cast<size_t>(utf8.size()), size - 1);
    // The test looks at the first byte left out: if it is a UTF-8 continuation byte, the cut falls
    // inside a character and moves back. With size 64 and 62 ASCII letters followed by a two-byte
    // letter, cut starts at 63, finds the second half there and ends at 62. Text that fits skips
    // the loop.
    while (cut > 0 && cut < static_cast<size_t>(utf8.size()) && (static_cast<uint8_t>(utf8[cut]) & 0xC0) == 0x80)
        --cut;
    // Clearing the whole field first removes the tail of a longer old text and leaves the
    // terminating zero, since cut is at most size - 1.
    std::memset(w.block + at, 0, size);
    std::memcpy(w.block + at, utf8.constData(), cut);
}

namespace {

QString wcs_field(const char *p, size_t size) { return QString::fromUtf8(p, static_cast<int>(strnlen(p, size))); }

// Cuts by bytes without regard to character boundaries, so the caller must check the length first.
// The network page does, with limits of 5 and 23 bytes for the fields of 6 and 24.
void wcs_set_field(char *p, size_t size, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    std::memset(p, 0, size);
    std::memcpy(p, utf8.constData(), std::min<size_t>(static_cast<size_t>(utf8.size()), size - 1));
}

} // namespace

wifi_relay_fields_t WifiRelayFields(vqxc_zt512_settings_t &s)
{
    return {&s.relay_present, &s.relay_on, s.relay_account, s.relay_password};
}

// The same four fields as raw offsets: flags at 99 and 100, account at 101..106, password at
// 107..130, directly before the change flags at 131. The pointers lead into s, which must outlive
// the page that uses them.
wifi_relay_fields_t WifiRelayFields(vqxc_zt527_settings_t &s)
{
    return {s.block + 99, s.block + 100, reinterpret_cast<char *>(s.block + 101),
            reinterpret_cast<char *>(s.block + 107)};
}

// ---- Network page -------------------------------------------------------------------------

CDialogZT512ConfigNet::CDialogZT512ConfigNet(vqxc_zt512_wifi_t *block, wifi_relay_fields_t relay,
                                             unsigned template_id, const QString &group_caption, QWidget *parent)
    : vqxw::property_page(template_id, parent), form_(new Ui::CDialogZT512ConfigNet), block_(block), relay_(relay)
{
    form_->setupUi(this);
    // An empty caption keeps the title the form already has.
    if (!group_caption.isEmpty())
        form_->id3261->setTitle(group_caption);
    connect(form_->id3305, &QCheckBox::toggled, this, [this] { Enable(); });
    connect(form_->id2920, &QCheckBox::toggled, this, [this] { Enable(); });
    // Only fills the two edit fields; the block gets the values when OnKillActive accepts the
    // page.
    connect(form_->id3310, &QPushButton::clicked, this, [this] {
        form_->id3306->setText(QString::fromLatin1(kWifiRelayHost));
        form_->id3266->setText(QString::number(kWifiRelayPort));
    });
}

// Defaulted here and not in the header, where the Ui class is only declared and unique_ptr could
// not delete it.
CDialogZT512ConfigNet::~CDialogZT512ConfigNet() = default;

void CDialogZT512ConfigNet::OnInitDialog()
{
    form_->id3305->setChecked(block_->block[WIFI_DHCP] != 0);
    form_->id3262->SetAddress(wifi_block_u32(*block_, WIFI_IP));
    form_->id3263->SetAddress(wifi_block_u32(*block_, WIFI_MASK));
    form_->id3264->SetAddress(wifi_block_u32(*block_, WIFI_GATEWAY));
    form_->id3267->SetAddress(wifi_block_u32(*block_, WIFI_DNS));
    const QString host = wifi_block_text(*block_, WIFI_SERVER_NAME, 256);
    // A stored name takes precedence over the numeric address, so OnKillActive must clear the name
    // when it stores an address.
    form_->id3306->setText(!host.isEmpty() ? host : vqxw::ipv4_text(wifi_block_u32(*block_, WIFI_SERVER_IP)));
    form_->id3266->setText(QString::number(wifi_block_u16(*block_, WIFI_SERVER_PORT)));
    form_->id3309->setText(block_->block[WIFI_MAC_VALID] != 0 ? wifi_block_text(*block_, WIFI_MAC, 20) : QString());
    const bool relay = *relay_.present != 0 && *relay_.on != 0;
    form_->id2920->setChecked(relay);
    // Account and password are shown only when both flags are set; leftovers of a relay that is
    // off are not loaded.
    if (relay) {
        form_->id3308->setText(wcs_field(relay_.account, 6));
        form_->id3307->setText(wcs_field(relay_.password, 24));
    }
    // Called directly because toggled fires only on a change: a box that already had the loaded
    // state would leave the fields' enabled state unset.
    Enable();
}

void CDialogZT512ConfigNet::Enable()
{
    const bool manual = !form_->id3305->isChecked();
    for (QWidget *w : {form_->id3262, form_->id3263, form_->id3264, form_->id3267})
        w->setEnabled(manual);
    const bool relay = form_->id2920->isChecked();
    form_->id3308->setEnabled(relay);
    form_->id3307->setEnabled(relay);
}

bool CDialogZT512ConfigNet::OnKillActive()
{
    // All edits go into a copy that replaces the block only after the last check, so a refused
    // page leaves both the block and the relay fields as they were.
    vqxc_zt512_wifi_t b = *block_;
    if (!form_->id3305->isChecked()) {
        // Four octets each, or none; an octet above 255 is refused, never wrapped.
        const std::pair<vqxw::ipv4_edit *, size_t> fields[] = {
            {form_->id3262, WIFI_IP}, {form_->id3263, WIFI_MASK}, {form_->id3267, WIFI_DNS}, {form_->id3264, WIFI_GATEWAY}};
        for (const auto &[edit, at] : fields) {
            const vqxw::ipv4_value v = edit->Address();
            if (!v.valid)
                return LoggerPageRefuse(this, vqxw::IDS_WIFI_CFG_BAD_ADDRESS, edit);
            wifi_block_set_u32(b, at, v.address);
        }
        b.block[WIFI_DHCP] = 0;
    } else {
        // With DHCP on, the four address words are not touched, so the block keeps the manual
        // addresses it was read with.
        b.block[WIFI_DHCP] = 1;
    }
    const QString server = form_->id3306->text().trimmed();
    static const QRegularExpression dotted(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$"));
    if (dotted.match(server).hasMatch()) {
        const vqxw::ipv4_value v = vqxw::ipv4_parse(server);
        if (!v.valid || v.empty)
            return LoggerPageRefuse(this, vqxw::IDS_WIFI_CFG_BAD_SERVER, form_->id3306);
        // Address and name exclude each other: each branch clears the other field, otherwise the
        // old server would remain in the block beside the new one.
        wifi_block_set_u32(b, WIFI_SERVER_IP, v.address);
        wifi_block_set_text(b, WIFI_SERVER_NAME, 256, QString());
    } else {
        // The limit counts UTF-8 bytes, not characters, and leaves one of the 256 for the
        // terminating zero, so wifi_block_set_text never has to cut this name.
        if (server.toUtf8().size() > 255)
            return LoggerPageRefuse(this, vqxw::IDS_WIFI_CFG_BAD_SERVER, form_->id3306);
        wifi_block_set_u32(b, WIFI_SERVER_IP, 0);
        wifi_block_set_text(b, WIFI_SERVER_NAME, 256, server);
    }
    const std::optional<int64_t> port = LoggerParseInteger(form_->id3266->text());
    // Text that gives no integer, 0 and 65536 are all refused, which also makes the cast to 16
    // bits below lossless.
    if (!port || *port < 1 || *port > 65535)
        return LoggerPageRefuse(this, vqxw::IDS_WIFI_CFG_BAD_PORT, form_->id3266);
    wifi_block_set_u16(b, WIFI_SERVER_PORT, static_cast<uint16_t>(*port));
    if (form_->id2920->isChecked()) {
        const QString account = form_->id3308->text().trimmed();
        const QString password = form_->id3307->text().trimmed();
        // The last check of the page; from here on nothing can refuse, so block and relay fields
        // are stored together. If both texts are too long, the account is the field reported.
        if (account.toUtf8().size() > 5 || password.toUtf8().size() > 23)
            return LoggerPageRefuse(this, vqxw::IDS_WIFI_CFG_RELAY_LONG,
                                    account.toUtf8().size() > 5 ? form_->id3308 : form_->id3307);
        *block_ = b;
        wcs_set_field(relay_.account, 6, account);
        wcs_set_field(relay_.password, 24, password);
        *relay_.on = 1;
        *relay_.present = 1;
    } else {
        *block_ = b;
        // The 32 relay bytes cleared, then "present" set: the logger takes it as relay off.
        *relay_.present = *relay_.on = 0;
        // Switching the relay off discards the stored account and password; they must be typed
        // again to switch it back on.
        std::memset(relay_.account, 0, 6);
        std::memset(relay_.password, 0, 24);
        *relay_.present = 1;
    }
    return true;
}

// ---- Access-point page --------------------------------------------------------------------

CDialogZT512ConfigWlan::CDialogZT512ConfigWlan(vqxc_zt512_wifi_t *block, QWidget *parent)
    : vqxw::property_page(IDD, parent), form_(new Ui::CDialogZT512ConfigWlan), block_(block)
{
    form_->setupUi(this);
    form_->id3267->setEchoMode(QLineEdit::Password);
    connect(form_->id3309, &QCheckBox::toggled, this, [this](bool shown) {
        form_->id3267->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    });
}

CDialogZT512ConfigWlan::~CDialogZT512ConfigWlan() = default;

void CDialogZT512ConfigWlan::OnInitDialog()
{
    form_->id3267->setText(wifi_block_text(*block_, WIFI_PASSWORD, 65));
    form_->id3270->setText(wifi_block_text(*block_, WIFI_SSID, 64));
    // Emptied first so that running this again does not list the channels twice.
    form_->id2805->clear();
    form_->id2805->addItem(vqxw::load_string(vqxw::IDS_WIFI_CFG_CHANNEL_AUTO), 0);
    for (int c = 1; c <= 13; ++c)
        form_->id2805->addItem(QString::number(c), c);
    // Looked up by item data, not by position. A stored channel outside 0..13, such as 14, gives
    // index -1 and no selection, and OnKillActive then refuses the page until a channel is picked.
    form_->id2805->setCurrentIndex(form_->id2805->findData(static_cast<int>(block_->block[WIFI_CHANNEL])));
    (block_->block[WIFI_ANTENNA] == 1 ? form_->id3312 : form_->id3311)->setChecked(true);
    (block_->block[WIFI_SPEED] != 0 ? form_->id3313 : form_->id3314)->setChecked(true);
    form_->id3309->setChecked(false);
    // Set explicitly, since unticking a box that is already clear emits no toggled signal.
    form_->id3267->setEchoMode(QLineEdit::Password);
}

bool CDialogZT512ConfigWlan::OnKillActive()
{
    // Taken untrimmed, unlike the SSID, so spaces at either end stay part of the password. An
    // empty password is accepted.
    const QString password = form_->id3267->text();
    const QString ssid = form_->id3270->text().trimmed();
    if (ssid.isEmpty())
        return LoggerPageRefuse(this, vqxw::IDS_WIFI_CFG_NO_SSID, form_->id3270);
    // Both limits are in UTF-8 bytes and one less than the fields of 65 and 64, so the writes
    // below cut nothing. All checks come before the first write because this page edits the block
    // directly, without a copy.
    if (password.toUtf8().size() > 64 || ssid.toUtf8().size() > 63)
        return LoggerPageRefuse(this, vqxw::IDS_WIFI_CFG_TEXT_LONG,
                                ssid.toUtf8().size() > 63 ? form_->id3270 : form_->id3267);
    if (form_->id2805->currentIndex() < 0)
        return LoggerPageRefuse(this, vqxw::IDS_WIFI_CFG_NO_CHANNEL, form_->id2805);
    wifi_block_set_text(*block_, WIFI_PASSWORD, 65, password);
    wifi_block_set_text(*block_, WIFI_SSID, 64, ssid);
    block_->block[WIFI_CHANNEL] = static_cast<uint8_t>(form_->id2805->currentData().toInt());
    // Saving normalises odd stored values the way they were loaded: an antenna byte of 2 shows as
    // id3311 and is saved as 0, while a speed byte of 2 shows as id3313 and is saved as 1.
    block_->block[WIFI_ANTENNA] = form_->id3312->isChecked() ? 1 : 0;
    block_->block[WIFI_SPEED] = form_->id3314->isChecked() ? 0 : 1;
    return true;
}

// ---- Information page ---------------------------------------------------------------------

CDialogZT512ConfigInfo::CDialogZT512ConfigInfo(const vqxc_zt512_wifi_t *block, unsigned template_id, QWidget *parent)
    : vqxw::property_page(template_id, parent), form_(new Ui::CDialogZT512ConfigInfo), block_(block)
{
    form_->setupUi(this);
}

CDialogZT512ConfigInfo::~CDialogZT512ConfigInfo() = default;

void CDialogZT512ConfigInfo::OnInitDialog()
{
    const int version = wifi_block_u16(*block_, WIFI_VERSION);
    // The number holds hundredths, and the two-digit padding matters: 105 gives 1.05, not 1.5.
    form_->id3673->setText(QString::asprintf("%d.%02d", version / 100, version % 100));
}

// ---- The sheet ----------------------------------------------------------------------------

CDialogZT512Config::CDialogZT512Config(CDeviceZT512 &device, const zt512_wifi_form_t &form, QWidget *parent)
    : vqxw::property_sheet(IDD, vqxw::load_string(vqxw::IDS_WIFI_CFG_SHEET), parent), device_(device),
      block_(form.wifi), settings_(form.settings), unedited_(form.settings), logger_(form.logger)
{
    // The pages receive pointers to this sheet's members, not to the form, so edits stay inside
    // the sheet until TakeResult. unedited_ stays out of their reach as the basis for comparison.
    net_ = new CDialogZT512ConfigNet(&block_, WifiRelayFields(settings_));
    wlan_ = new CDialogZT512ConfigWlan(&block_);
    AddPage(net_);
    AddPage(wlan_);
    AddPage(new CDialogZT512ConfigInfo(&block_));
    SetApplyButton(true);
    SetDisplayName(device.GetLoggerName(&logger_, logger_.serial));
}

CDialogZT512Config::~CDialogZT512Config() = default;

void CDialogZT512Config::OnInitDialog()
{
    vqxw::property_sheet::OnInitDialog();
    // Every page is made at once because Apply runs OnKillActive on the network and access-point
    // pages whether or not the user has opened them.
    for (int i = 0; i < GetPageCount(); ++i) {
        MakePage(i);
        GetPage(i)->SetModified();
    }
}

void CDialogZT512Config::OnApplyNow()
{
    // The network page is checked first, and a refusal there skips the other. If only the
    // access-point page refuses, the accepted network values stay in the sheet's copies, but
    // nothing is sent.
    if (!net_->OnKillActive() || !wlan_->OnKillActive())
        return;
    const auto failed = [this] {
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_WIFI_CFG_WRITE_FAILED), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONERROR);
    };
    const int selected = device_.GetSelectedLogger();
    if (!device_.CheckCommunication() || !device_.IsLoggerReady(selected))
        return failed();
    settings_.serial = static_cast<uint16_t>(selected);
    // The change flags are worked out on a copy, so settings_, which TakeResult hands back, does
    // not pick them up. They start at zero so that only this comparison decides whether the
    // settings record is written.
    vqxc_zt512_settings_t edited = settings_;
    edited.change_config = edited.change_name = edited.change_relay = 0;
    Zt512CompareSettings(unedited_, edited);
    if ((edited.change_config || edited.change_name || edited.change_relay) &&
        !device_.WriteSettingsRecord(ZT512_FN_SETTINGS, vqxc_zt512_settings_serialize, edited))
        return failed();
    // Sent on every Apply, even when unchanged, and only after the settings step succeeded. If
    // this write fails, settings sent just before remain written.
    if (!device_.WriteSettingsRecord(ZT512_FN_WIFI_WRITE, vqxc_zt512_wifi_serialize, block_))
        return failed();
}

void CDialogZT512Config::TakeResult(zt512_wifi_form_t &form) const
{
    form.wifi = block_;
    form.settings = settings_;
}

bool Zt512RunWifiConfigSheet(CDeviceGeneric &device, zt512_wifi_form_t &form)
{
    // Any other device type gives null here, and the function returns false without opening a
    // sheet.
    auto *panel = dynamic_cast<CDeviceZT512 *>(&device);
    if (panel == nullptr)
        return false;
    CDialogZT512Config sheet(*panel, form);
    // On any result but IDOK the form keeps the values it came with.
    if (sheet.DoModal() != vqxw::IDOK)
        return false;
    sheet.TakeResult(form);
    return true;
}

// ---- The ZT527's sheet --------------------------------------------------------------------

CDialogZT527Config::CDialogZT527Config(CDeviceZT527 &device, const zt527_wifi_form_t &form, QWidget *parent)
    : vqxw::property_sheet(IDD, vqxw::load_string(vqxw::IDS_WIFI_CFG_SHEET_527), parent), device_(device),
      block_(form.wifi), settings_(form.settings), unedited_(form.settings), logger_(form.logger)
{
    // The same page class as in the ZT512 sheet, with another template and caption; the relay
    // pointers lead into the raw settings block of this sheet.
    net_ = new CDialogZT512ConfigNet(&block_, WifiRelayFields(settings_), IDD_NET,
                                     vqxw::load_string(vqxw::IDS_WIFI_CFG_GROUP_527));
    wlan_ = new CDialogZT512ConfigWlan(&block_);
    AddPage(net_);
    AddPage(wlan_);
    AddPage(new CDialogZT512ConfigInfo(&block_, IDD_INFO));
    SetApplyButton(true);
    SetDisplayName(device.GetLoggerName(&logger_, Zt527Serial(logger_)));
}

CDialogZT527Config::~CDialogZT527Config() = default;

void CDialogZT527Config::OnInitDialog()
{
    vqxw::property_sheet::OnInitDialog();
    for (int i = 0; i < GetPageCount(); ++i) {
        MakePage(i);
        GetPage(i)->SetModified();
    }
}

void CDialogZT527Config::OnApplyNow()
{
    if (!net_->OnKillActive() || !wlan_->OnKillActive())
        return;
    const auto failed = [this] {
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_WIFI_CFG_WRITE_FAILED_527), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONERROR);
    };
    const int selected = device_.GetSelectedLogger();
    if (!device_.CheckCommunication() || !device_.IsLoggerReady(selected))
        return failed();
    // The logger number is part of both copies.
    settings_.block[134] = unedited_.block[134] = static_cast<uint8_t>(selected);
    // High byte of the number, after the low byte at 134: logger 527 (0x020F) gives 15 and 2. With
    // both copies set alike, the number itself cannot count as a difference in the comparison
    // below.
    settings_.block[135] = unedited_.block[135] = static_cast<uint8_t>(selected >> 8);
    vqxc_zt527_settings_t edited = settings_;
    // Bytes 131..133 are this record's change flags, cleared in the copy so that flags left from
    // reading do not force a write.
    edited.block[131] = edited.block[132] = edited.block[133] = 0;
    Zt527CompareSettings(unedited_, edited);
    if ((edited.block[131] || edited.block[132] || edited.block[133]) &&
        !device_.WriteSettingsRecord(ZT512_FN_SETTINGS, vqxc_zt527_settings_serialize, edited))
        return failed();
    if (!device_.WriteSettingsRecord(ZT512_FN_WIFI_WRITE, vqxc_zt512_wifi_serialize, block_))
        return failed();
}

void CDialogZT527Config::TakeResult(zt527_wifi_form_t &form) const
{
    form.wifi = block_;
    form.settings = settings_;
}

bool Zt527RunWifiConfigSheet(CDeviceGeneric &device, zt527_wifi_form_t &form)
{
    auto *system = dynamic_cast<CDeviceZT527 *>(&device);
    if (system == nullptr)
        return false;
    // The sheet works on copies of the form's data, so the form is unchanged until TakeResult
    // below.
    CDialogZT527Config sheet(*system, form);
    if (sheet.DoModal() != vqxw::IDOK)
        return false;
    sheet.TakeResult(form);
    return true;
}
