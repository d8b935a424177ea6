/*
 * Edits the settings of one ZT527 logger in a property sheet. The sheet holds its own copies: a
 * raw settings block that the Inputs, Alarms and Rain pages change through a shared pointer, a
 * common part used by the pages borrowed from the ZT512, and the logger's block, which is only
 * read. A page fills its controls in OnInitDialog and checks and stores them in OnKillActive,
 * where a false result stands for refused input. The Inputs page's active flags decide which rows
 * the Alarms page enables. TakeResult finally joins both parts and the chosen loggers into the
 * caller's form.
 */
#include "loggers/zt527_settings_sheet.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <cstring>

#include "loggers/loggers_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_zt527_config_alarm.h"
#include "ui_zt527_config_input.h"
#include "ui_zt527_config_rain.h"

// Gives the ZT512 page classes the templates and messages to use for a ZT527. The same set goes to
// the devices, log, name and advanced pages, so a change here shows in all four.
logger_page_ids_t Zt527PageIds()
{
    logger_page_ids_t ids;
    ids.devices = 924;
    ids.log = 925;
    ids.name = 926;
    ids.advanced = 922;
    ids.devices_column = vqxw::IDS_ZT527_CFG_COLUMN;
    ids.no_option = vqxw::IDS_ZT527_CFG_NO_OPTION;
    ids.none_ticked = vqxw::IDS_ZT527_CFG_NONE_TICKED;
    ids.log_group = 3454;
    ids.meas_period = vqxw::IDS_ZT527_CFG_MEAS_PERIOD;
    ids.rec_period = vqxw::IDS_ZT527_CFG_REC_PERIOD;
    ids.name_long = vqxw::IDS_ZT527_CFG_NAME_LONG;
    ids.name_taken = vqxw::IDS_ZT527_CFG_NAME_TAKEN;
    ids.interval = vqxw::IDS_ZT527_CFG_INTERVAL;
    ids.server_timeout = vqxw::IDS_ZT527_CFG_SERVER_TIMEOUT;
    ids.router_timeout = vqxw::IDS_ZT527_CFG_ROUTER_TIMEOUT;
    return ids;
}

namespace {

// Words lie low byte first in the block: bytes 0x2C, 0x01 read as 0x012C = 300. The caller must
// keep at + 1 inside the block, as nothing is checked here.
uint16_t z527s_word(const vqxc_zt527_settings_t &s, size_t at)
{
    return static_cast<uint16_t>(s.block[at] | s.block[at + 1] << 8);
}

// Counterpart of z527s_word and must keep its byte order: 300 is stored as 0x2C, then 0x01.
void z527s_set_word(vqxc_zt527_settings_t &s, size_t at, uint16_t v)
{
    s.block[at] = static_cast<uint8_t>(v);
    s.block[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Kind 0 means the logger has no such input; the pages hide its controls and leave its settings
// bytes as they were.
int z527s_kind(const vqxc_zt527_logger_t &l, int i) { return l.block[ZT527_B_KIND + i]; }

} // namespace

// ---- Inputs page --------------------------------------------------------------------------

CDialogZT527DevConfigInput::CDialogZT527DevConfigInput(vqxc_zt527_settings_t *settings,
                                                       const vqxc_zt527_logger_t *logger, QWidget *parent)
    : vqxw::property_page(IDD, parent), form_(new Ui::CDialogZT527DevConfigInput), settings_(settings),
      logger_(logger)
{
    form_->setupUi(this);
}

CDialogZT527DevConfigInput::~CDialogZT527DevConfigInput() = default;

void CDialogZT527DevConfigInput::OnInitDialog()
{
    for (int i = 0; i < ZT527_INPUTS; ++i) {
        // The boxes are found by arithmetic, so the eight control ids must stay consecutive from
        // IDC_FIRST in input order.
        auto *box = Control<QCheckBox>(IDC_FIRST + i);
        if (z527s_kind(*logger_, i) == 0) {
            box->hide();
            continue;
        }
        box->setText(Zt527ChannelName(*logger_, i, false, false));
        box->setChecked(settings_->block[Z527S_ACTIVE + i] != 0);
    }
}

// Works in two passes, first looking for a ticked input and then storing, so that a refusal leaves
// the shared settings untouched. Only inputs that have a kind count, since a hidden box cannot be
// ticked by the user.
bool CDialogZT527DevConfigInput::OnKillActive()
{
    bool any = false;
    for (int i = 0; i < ZT527_INPUTS; ++i)
        if (z527s_kind(*logger_, i) != 0)
            any = any || Control<QCheckBox>(IDC_FIRST + i)->isChecked();
    if (!any)
        return LoggerPageRefuse(this, vqxw::IDS_ZT527_CFG_NO_INPUT, Control(IDC_FIRST));
    for (int i = 0; i < ZT527_INPUTS; ++i)
        if (z527s_kind(*logger_, i) != 0)
            settings_->block[Z527S_ACTIVE + i] = Control<QCheckBox>(IDC_FIRST + i)->isChecked() ? 1 : 0;
    return true;
}

// ---- Alarms page --------------------------------------------------------------------------

CDialogZT527DevConfigAlarm::CDialogZT527DevConfigAlarm(vqxc_zt527_settings_t *settings,
                                                       const vqxc_zt527_logger_t *logger, QWidget *parent)
    : vqxw::property_page(IDD, parent), form_(new Ui::CDialogZT527DevConfigAlarm), settings_(settings),
      logger_(logger)
{
    form_->setupUi(this);
    // Each of these two boxes switches its own number field on and off through Enable().
    connect(form_->id3439, &QCheckBox::toggled, this, [this] { Enable(); });
    connect(form_->id3286, &QCheckBox::toggled, this, [this] { Enable(); });
}

CDialogZT527DevConfigAlarm::~CDialogZT527DevConfigAlarm() = default;

// The largest rain threshold in display scale: what the highest raw 16-bit value, 0xFFFF, scales
// to. OnKillActive passes it on as the limit, because a larger entry would not fit the stored word
// after unscaling.
int CDialogZT527DevConfigAlarm::RainMax() const
{
    return Zt527ScaleRain(*logger_, 0xFFFF);
}

void CDialogZT527DevConfigAlarm::OnInitDialog()
{
    // Indexed by input kind, 0 to 12; entry 0 is a filler for "no input". A new kind needs its
    // unit added at the matching place.
    static const char *const units[13] = {"", "°C", "°C", "%", "hPa", "Pa", "lx", "W/m2", "W/m2", "mm", "m/s", "°", "s"};
    const vqxc_zt527_logger_t &l = *logger_;
    const auto scale = [&l](uint32_t v) -> uint32_t { return Zt527ScaleRain(l, v); };
    for (int i = 0; i < ZT527_INPUTS; ++i) {
        const int kind = z527s_kind(l, i);
        auto *box = Control<QCheckBox>(BoxId(i));
        auto *high = Control<QLineEdit>(HighId(i));
        auto *low = Control<QLineEdit>(LowId(i));
        auto *unit = Control<QLabel>(UnitId(i));
        if (kind == 0) {
            for (QWidget *w : {static_cast<QWidget *>(box), static_cast<QWidget *>(high),
                               static_cast<QWidget *>(low), static_cast<QWidget *>(unit)})
                w->hide();
            continue;
        }
        box->setText(Zt527ChannelName(l, i, false, false));
        box->setChecked(settings_->block[Z527S_SIGNAL + i] != 0);
        high->setText(Zt527ThresholdText(kind, z527s_word(*settings_, Z527S_HI + 2 * i), scale));
        // Kind 12 has a high threshold only. Its low field is hidden and OnKillActive stores 0 for
        // it without reading the field.
        if (kind == 12) {
            low->hide();
            low->setText(QStringLiteral("0"));
        } else {
            low->setText(Zt527ThresholdText(kind, z527s_word(*settings_, Z527S_LO + 2 * i), scale));
        }
        // The bound keeps a kind above 12 from indexing past the table; such an input just shows
        // no unit.
        unit->setText(kind <= 12 ? QString::fromUtf8(units[kind]) : QString());
    }
    form_->id3440->setText(QString::number(settings_->block[Z527S_DELAY]));
    // The delay and postpone bytes have no separate on/off flag: zero means off. A stored 5 shows
    // as "5" with the box ticked, a stored 0 as "0" with it clear.
    form_->id3439->setChecked(settings_->block[Z527S_DELAY] != 0);
    form_->id3288->setChecked(settings_->block[Z527S_POWER_SIGNAL] != 0);
    form_->id3287->setText(QString::number(settings_->block[Z527S_POSTPONE]));
    form_->id3286->setChecked(settings_->block[Z527S_POSTPONE] != 0);
    // Needed even though toggled is connected: Qt emits that signal only on a change, so a box
    // that was clear and stays clear would leave its field enabled.
    Enable();
    EnableInputs();
}

// The active flags may have been changed on the Inputs page since this page was filled, so the
// rows are matched to them again at each showing.
bool CDialogZT527DevConfigAlarm::OnSetActive()
{
    EnableInputs();
    return true;
}

// Only greys the rows out. The texts and ticks of an inactive input stay in place, so they
// reappear unchanged when the input is activated again.
void CDialogZT527DevConfigAlarm::EnableInputs()
{
    for (int i = 0; i < ZT527_INPUTS; ++i) {
        if (z527s_kind(*logger_, i) == 0)
            continue;
        const bool active = settings_->block[Z527S_ACTIVE + i] != 0;
        for (unsigned id : {BoxId(i), HighId(i), LowId(i), UnitId(i)})
            Control(id)->setEnabled(active);
    }
}

void CDialogZT527DevConfigAlarm::Enable()
{
    form_->id3440->setEnabled(form_->id3439->isChecked());
    form_->id3287->setEnabled(form_->id3286->isChecked());
}

bool CDialogZT527DevConfigAlarm::OnKillActive()
{
    // All edits go to a local copy that replaces the shared settings only at the very end. If the
    // fifth input is refused, the first four are not stored either.
    vqxc_zt527_settings_t s = *settings_;
    const vqxc_zt527_logger_t &l = *logger_;
    const auto unscale = [&l](uint32_t v) -> uint32_t { return Zt527UnscaleRain(l, v); };
    const int rain_max = RainMax();
    for (int i = 0; i < ZT527_INPUTS; ++i) {
        const int kind = z527s_kind(l, i);
        if (l.block[ZT527_B_CH_ON + i] == 0 || kind == 0)
            continue;
        zt527_threshold_rule_t rule;
        // An input of a kind this page does not know cannot be left with made-up thresholds.
        if (!Zt527ThresholdRule(kind, rain_max, &rule))
            return false;
        // Shows the rule's message, then puts the focus on the offending field once the box is
        // closed. It returns false so that a caller can leave OnKillActive with its result
        // directly.
        const auto refuse = [&](QWidget *field) {
            QString text = vqxw::load_string(rule.message);
            // The rain message is a format string that takes one int, the limit in whole units.
            // With a rain_max of 65535 the integer division gives 6553. QString::asprintf expects
            // its format in UTF-8, hence the conversion.
            if (kind == 9)
                text = QString::asprintf(text.toUtf8().constData(), rain_max / 10);
            vqxw::message_box(this, text, QString(), vqxw::MB_OK | vqxw::MB_ICONERROR);
            field->setFocus();
            return false;
        };
        // Inactive inputs are checked too: a value beyond the kind's range would wrap.
        uint16_t low = 0;
        if (kind != 12) {
            auto *edit = Control<QLineEdit>(LowId(i));
            const std::optional<uint16_t> v = Zt527ThresholdValue(kind, edit->text(), rain_max, unscale);
            if (!v)
                return refuse(edit);
            low = *v;
        }
        auto *edit = Control<QLineEdit>(HighId(i));
        const std::optional<uint16_t> high = Zt527ThresholdValue(kind, edit->text(), rain_max, unscale);
        if (!high)
            return refuse(edit);
        // Thresholds are two bytes per input, so input 3 has its word 6 bytes after the start of
        // the table, whereas the one-byte signal flag is at plain + i.
        z527s_set_word(s, Z527S_LO + 2 * i, low);
        z527s_set_word(s, Z527S_HI + 2 * i, *high);
        s.block[Z527S_SIGNAL + i] = Control<QCheckBox>(BoxId(i))->isChecked() ? 1 : 0;
    }
    if (form_->id3439->isChecked()) {
        const std::optional<int64_t> delay = LoggerParseInteger(form_->id3440->text());
        // The value must fit a single byte; without the upper limit the cast would turn 256 into
        // 0, which reads back as off.
        if (!delay || *delay < 0 || *delay > 255)
            return LoggerPageRefuse(this, vqxw::IDS_ZT512_CFG_DELAY_RANGE, form_->id3440);
        s.block[Z527S_DELAY] = static_cast<uint8_t>(*delay);
    } else {
        s.block[Z527S_DELAY] = 0;
    }
    s.block[Z527S_POWER_SIGNAL] = form_->id3288->isChecked() ? 1 : 0;
    if (form_->id3286->isChecked()) {
        const std::optional<int64_t> postpone = LoggerParseInteger(form_->id3287->text());
        // The lower limit is 1 because a stored 0 would mean "not postponed" and contradict the
        // ticked box.
        if (!postpone || *postpone < 1 || *postpone > 255)
            return LoggerPageRefuse(this, vqxw::IDS_ZT527_CFG_POSTPONE_RANGE, form_->id3287);
        s.block[Z527S_POSTPONE] = static_cast<uint8_t>(*postpone);
    } else {
        s.block[Z527S_POSTPONE] = 0;
    }
    *settings_ = s;
    return true;
}

// ---- Rain gauge page ----------------------------------------------------------------------

CDialogZT527DevConfigRain::CDialogZT527DevConfigRain(vqxc_zt527_settings_t *settings, QWidget *parent)
    : vqxw::property_page(IDD, parent), form_(new Ui::CDialogZT527DevConfigRain), settings_(settings)
{
    form_->setupUi(this);
}

CDialogZT527DevConfigRain::~CDialogZT527DevConfigRain() = default;

// Any non-zero byte selects id1023. Saving writes back 0 or 1, so another non-zero value becomes 1
// once the page is left.
void CDialogZT527DevConfigRain::OnInitDialog()
{
    (settings_->block[Z527S_RAIN_RESOLUTION] != 0 ? form_->id1023 : form_->id1022)->setChecked(true);
}

bool CDialogZT527DevConfigRain::OnKillActive()
{
    settings_->block[Z527S_RAIN_RESOLUTION] = form_->id1023->isChecked() ? 1 : 0;
    return true;
}

// ---- The sheet ----------------------------------------------------------------------------

std::vector<logger_choice_t> Zt527VisibleLoggers(CDeviceZT527 &device)
{
    std::vector<logger_choice_t> out;
    // The lock is held while the device's record is walked, and the names are copied out as
    // QStrings so the list stays usable afterwards. An early return added before Unlock() would
    // leave the device locked. Without a record, or with one too short for the cast, the list is
    // empty.
    device.Lock();
    vqxc::device *d = device.LibraryDevice();
    if (d != nullptr && d->record() != nullptr && d->record_size() >= sizeof(vqxc_zt512_data_t))
        Zt512EachLogger<vqxc_zt527_logger_t>(static_cast<const vqxc_zt512_data_t *>(d->record()),
                                             [&](const vqxc_zt527_logger_t &l) {
                                                 const uint16_t n = Zt527Serial(l);
                                                 if (n != 0 && !device.IsLoggerHidden(&l))
                                                     out.push_back({n, device.GetLoggerName(&l, n)});
                                                 return true;
                                             });
    device.Unlock();
    return out;
}

// Compares raw bytes, so names differing only in letter case count as different. The logger being
// edited is skipped, otherwise keeping its own name would be refused; hidden loggers do not
// reserve theirs.
bool Zt527NameTaken(CDeviceZT527 &device, uint16_t number, const QByteArray &name)
{
    bool taken = false;
    device.Lock();
    vqxc::device *d = device.LibraryDevice();
    if (d != nullptr && d->record() != nullptr && d->record_size() >= sizeof(vqxc_zt512_data_t))
        Zt512EachLogger<vqxc_zt527_logger_t>(static_cast<const vqxc_zt512_data_t *>(d->record()),
                                             [&](const vqxc_zt527_logger_t &l) {
                                                 if (Zt527Serial(l) == number || l.block[ZT527_B_HIDDEN] != 0)
                                                     return true;
                                                 const char *p = reinterpret_cast<const char *>(l.block + ZT527_B_NAME);
                                                 // strnlen bounds the read to the name field, since a
                                                 // name that fills all 33 bytes has no terminating
                                                 // zero.
                                                 if (QByteArray(p, static_cast<int>(strnlen(p, ZT527_B_NAME_SIZE))) == name) {
                                                     taken = true;
                                                     // False ends the walk, as one match settles the
                                                     // answer; the true results above and below go on to
                                                     // the next logger.
                                                     return false;
                                                 }
                                                 return true;
                                             });
    device.Unlock();
    return taken;
}

CDialogZT527DevConfig::CDialogZT527DevConfig(CDeviceZT527 &device, const zt527_settings_form_t &form, QWidget *parent)
    : vqxw::property_sheet(IDD, vqxw::load_string(vqxw::IDS_ZT527_CFG_SHEET), parent), settings_(form.settings),
      common_(LoggerCommonFrom(form.settings)), logger_(form.logger)
{
    const logger_page_ids_t ids = Zt527PageIds();
    const uint16_t current = Zt527Serial(logger_);
    std::vector<logger_choice_t> loggers = Zt527VisibleLoggers(device);
    // With a single logger there is nothing to choose from, so the devices page is left out.
    if (loggers.size() > 1) {
        devices_ = new CDialogZT512DevConfigDevices(ids, std::move(loggers), current);
        AddPage(devices_);
    }
    // The pages keep pointers to the sheet's own members, so these must stay alive and in place as
    // long as the pages do.
    AddPage(new CDialogZT527DevConfigInput(&settings_, &logger_));
    AddPage(new CDialogZT512DevConfigLog(ids, &common_, logger_.block[156] != 0));
    CDeviceZT527 *system = &device;
    // The check runs later, when this constructor has returned, so the number is captured by
    // value. The device is held by pointer and must outlive the page. Each call looks at the
    // record anew, so names that arrive while the sheet is open are taken into account.
    AddPage(new CDialogZT512DevConfigUserData(ids, &common_, [system, current](const QByteArray &name) {
        return Zt527NameTaken(*system, current, name);
    }));
    AddPage(new CDialogZT527DevConfigAlarm(&settings_, &logger_));
    // Without this page the resolution byte keeps the value it had in the form.
    if (Zt527HasRainChannel(logger_))
        AddPage(new CDialogZT527DevConfigRain(&settings_));
    // The page is shared with the ZT512; the texts of two of its report choices are replaced with
    // the ZT527's own.
    auto *link = new CDialogZT512DevConfigAdvanced(ids, &common_);
    link->Control<QRadioButton>(CDialogZT512DevConfigAdvanced::IDC_BACK_OFF)
        ->setText(vqxw::load_string(vqxw::IDS_ZT527_CFG_REPORT_MINUTE));
    link->Control<QRadioButton>(CDialogZT512DevConfigAdvanced::IDC_STANDARD)
        ->setText(vqxw::load_string(vqxw::IDS_ZT527_CFG_REPORT_STANDARD));
    AddPage(link);
    SetDisplayName(device.GetLoggerName(&logger_, current));
}

CDialogZT527DevConfig::~CDialogZT527DevConfig() = default;

void CDialogZT527DevConfig::OnInitDialog()
{
    vqxw::property_sheet::OnInitDialog();
    // Makes the pages at opening instead of waiting for each to be shown. The Alarms page can thus
    // be filled before the user touches the Inputs page, which is why it refreshes its rows in
    // OnSetActive.
    for (int i = 0; i < GetPageCount(); ++i)
        MakePage(i);
}

// The constructor only reads the caller's form, so this is where edits reach it. Both settings_
// and common_ are handed over, as each holds the edits of different pages.
void CDialogZT527DevConfig::TakeResult(zt527_settings_form_t &form) const
{
    LoggerSheetResult(settings_, common_, devices_, form);
}

// Has the signature of the zt527_settings_sheet slot, which is why the device comes in as the
// generic class; the shared runner is told the concrete device and sheet types.
bool Zt527RunSettingsSheet(CDeviceGeneric &device, zt527_settings_form_t &form)
{
    return LoggerRunSheet<CDeviceZT527, CDialogZT527DevConfig>(device, form);
}
