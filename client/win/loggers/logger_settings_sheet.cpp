/*
 * Runs the ZT512 logger settings dialog as a sheet of pages that edit copies of one logger's
 * settings. The sheet copies the form's record into settings_ and its shared fields into common_,
 * and hands its pages pointers to these, so both must outlive the pages. Each page fills its
 * fields in OnInitDialog; its OnKillActive checks the typed values, then either stores them or
 * shows a message and returns false. The loggers page keeps its choice in its own members instead.
 * TakeResult passes settings_, common_ and that page on to build the result, so it belongs after
 * the pages have stored their values.
 */
#include "loggers/logger_settings_sheet.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cstring>

#include "controls/report_ctrl.h"
#include "loggers/loggers_string_ids.h"
#include "srvcfg/srvcfg_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_zt512_config_advanced.h"
#include "ui_zt512_config_alarm.h"
#include "ui_zt512_config_devices.h"
#include "ui_zt512_config_log.h"
#include "ui_zt512_config_name.h"

// Shows the message first and moves the focus afterwards, so the user lands in the field at fault
// once the box is closed. The result is false in every case, which lets an OnKillActive refuse
// with a single return statement. A null field leaves the focus alone.
bool LoggerPageRefuse(QWidget *page, unsigned message, QWidget *field)
{
    vqxw::message_box(page, vqxw::load_string(message), QString(), vqxw::MB_OK | vqxw::MB_ICONERROR);
    if (field != nullptr)
        field->setFocus();
    return false;
}

namespace {

QString lss_number(int64_t value) { return QString::number(value); }

// The typed integer of a field within [low, high]; nullopt otherwise.
std::optional<int64_t> lss_integer(QLineEdit *edit, int64_t low, int64_t high)
{
    const std::optional<int64_t> v = LoggerParseInteger(edit->text());
    // Text that is no number and a number out of range give the same nullopt, so callers need one
    // message for both. Both limits are included: with 1..255, "255" passes while "0", "256" and
    // "" do not.
    if (!v || *v < low || *v > high)
        return std::nullopt;
    return v;
}

} // namespace

// ---- Loggers page -------------------------------------------------------------------------

CDialogZT512DevConfigDevices::CDialogZT512DevConfigDevices(const logger_page_ids_t &ids,
                                                           std::vector<logger_choice_t> loggers,
                                                           uint16_t current, QWidget *parent)
    : vqxw::property_page(ids.devices, parent), form_(new Ui::CDialogZT512DevConfigDevices),
      ids_(ids), loggers_(std::move(loggers)), current_(current)
{
    form_->setupUi(this);
    // The list takes the placeholder's place at once, so that scripts find it from the start.
    list_ = new CReportCtrl(this, RCS_SHOWSELALWAYS);
    list_->setObjectName(ControlName(IDC_LIST));
    list_->setMinimumSize(form_->id2685->minimumSize());
    // replaceWidget hands back the layout item of the replaced widget and leaves its deletion to
    // the caller. Only that item is deleted: the placeholder widget lives on, hidden, and
    // OnInitDialog still reads its minimum width.
    delete layout()->replaceWidget(form_->id2685, list_);
    form_->id2685->hide();
    // Only a hit on the check mark of an existing row toggles it; a click elsewhere in the row
    // leaves the tick alone. Double clicks run the same toggle.
    list_->SetParent([this](CReportModel::notification &n) -> intptr_t {
        if ((n.code == RCN_CLICK || n.code == RCN_DBLCLICK) && n.item >= 0 &&
            (n.hitFlags & RCHT_ONCHECK) != 0)
            ToggleRow(n.item);
        return 0;
    });
    // The argument is only_current: false ticks every logger, true leaves just the current one
    // ticked.
    connect(form_->id3479, &QPushButton::clicked, this, [this] { TickAll(false); });
    connect(form_->id3480, &QPushButton::clicked, this, [this] { TickAll(true); });
}

CDialogZT512DevConfigDevices::~CDialogZT512DevConfigDevices() = default;

void CDialogZT512DevConfigDevices::OnInitDialog()
{
    CReportModel::structSUBITEM column;
    column.title = vqxw::load_string(ids_.devices_column).toStdString();
    const int scroll = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Leaves room for a vertical scroll bar and a small margin, but never goes below 100. A
    // placeholder 300 wide with a 17 wide scroll bar gives 278; one 110 wide would give 88 and so
    // gets 100.
    column.width = std::max(100, form_->id2685->minimumWidth() - scroll - 5);
    list_->DefineColumn(0, column);
    list_->ActivateColumn(0, 0);
    // Emptied before filling, so that a repeated call does not list the loggers twice.
    list_->DeleteAllItems();
    for (const logger_choice_t &l : loggers_) {
        // Only the current logger starts ticked, which LoggerCheckChoice accepts without an apply
        // option.
        const int item = list_->InsertItem(list_->GetItemCount(), l.name.toUtf8().constData(), -1,
                                           l.number == current_ ? 1 : 0);
        // The logger's number travels as the item's data; TickAll and Ticked identify loggers by
        // it and not by position or name.
        list_->SetItemData(item, l.number);
    }
    form_->id2469->setChecked(logging_);
    form_->id2470->setChecked(alarms_);
    form_->id2471->setChecked(connection_);
}

// Reads the tick back from the list, which is the only place it is kept, and writes the opposite.
// Any state other than 1 counts as unticked and becomes 1.
void CDialogZT512DevConfigDevices::ToggleRow(int item)
{
    CReportModel::structITEMINFO info;
    info.nMask = RCIF_CHECK;
    info.iItem = item;
    info.iSubItem = 0;
    list_->GetItem(info);
    list_->SetItemCheck(item, 0, info.iCheck == 1 ? 0 : 1);
    SetModified();
}

// Sets every row outright instead of toggling, so earlier ticks do not matter: with only_current,
// ticks on other loggers are removed and the current one is ticked even if it was not.
void CDialogZT512DevConfigDevices::TickAll(bool only_current)
{
    for (int i = 0; i < list_->GetItemCount(); ++i) {
        const bool on = !only_current || list_->GetItemData(i) == current_;
        list_->SetItemCheck(i, 0, on ? 1 : 0);
    }
    SetModified();
}

// Walks the rows and maps each to its item, so the numbers come out in row order. An empty result
// means nothing is ticked.
std::vector<uint16_t> CDialogZT512DevConfigDevices::Ticked() const
{
    std::vector<uint16_t> out;
    for (int row = 0; row < list_->GetRowCount(); ++row) {
        const int item = list_->GetItemFromRow(row);
        CReportModel::structITEMINFO info;
        info.nMask = RCIF_CHECK;
        info.iItem = item;
        info.iSubItem = 0;
        list_->GetItem(info);
        if (info.iCheck == 1)
            out.push_back(static_cast<uint16_t>(list_->GetItemData(item)));
    }
    return out;
}

// The members are written only after the check passes, so a refusal keeps the previously accepted
// choice. For example, with logger 3 current, ticking 3 alone passes with no option set; ticking 3
// and 7 without an option is refused, with the focus on the first option box.
bool CDialogZT512DevConfigDevices::OnKillActive()
{
    const std::vector<uint16_t> ticked = Ticked();
    const bool any = form_->id2469->isChecked() || form_->id2470->isChecked() ||
                     form_->id2471->isChecked();
    switch (LoggerCheckChoice(ticked, current_, any)) {
    case logger_choice_fault::nothing_ticked: return LoggerPageRefuse(this, ids_.none_ticked, list_);
    case logger_choice_fault::no_apply_option:
        return LoggerPageRefuse(this, ids_.no_option, form_->id2469);
    case logger_choice_fault::none: break;
    }
    chosen_ = ticked;
    logging_ = form_->id2469->isChecked();
    alarms_ = form_->id2470->isChecked();
    connection_ = form_->id2471->isChecked();
    return true;
}

// ---- Logging page -------------------------------------------------------------------------

CDialogZT512DevConfigLog::CDialogZT512DevConfigLog(const logger_page_ids_t &ids,
                                                   logger_common_settings_t *settings,
                                                   bool humidity, QWidget *parent)
    : vqxw::property_page(ids.log, parent), form_(new Ui::CDialogZT512DevConfigLog), ids_(ids),
      settings_(settings), humidity_(humidity)
{
    form_->setupUi(this);
    // The form is shared through the ids: when they carry another number for this group box, its
    // object name is changed to match, so a lookup by name finds it under that number.
    if (ids.log_group != 3489)
        form_->id3489->setObjectName(ControlName(ids.log_group));
    connect(form_->id3276, &QCheckBox::toggled, this, [this] { Enable(); });
}

CDialogZT512DevConfigLog::~CDialogZT512DevConfigLog() = default;

void CDialogZT512DevConfigLog::OnInitDialog()
{
    form_->id3276->setChecked(settings_->rec_on != 0);
    form_->id3275->setText(lss_number(settings_->rec_period));
    form_->id3269->setText(lss_number(settings_->meas_period));
    form_->id3308->setChecked(settings_->rec_dew_point != 0);
    form_->id3309->setChecked(settings_->rec_moisture != 0);
    form_->id3310->setChecked(settings_->rec_enthalpy != 0);
    // The three boxes are cleared as well as hidden: OnKillActive reads them regardless of
    // humidity, so a logger without it stores 0 for all three.
    if (!humidity_) {
        for (QCheckBox *box : {form_->id3308, form_->id3309, form_->id3310})
            box->setChecked(false);
        form_->id3489->hide();
    }
    // Needed besides the toggled connection, because Qt emits toggled only when the state changes.
    // If rec_on is 0 and the box is already clear, setChecked is silent and the fields would keep
    // their initial state.
    Enable();
}

void CDialogZT512DevConfigLog::Enable()
{
    const bool on = form_->id3276->isChecked();
    form_->id3275->setEnabled(on);
    for (QCheckBox *box : {form_->id3308, form_->id3309, form_->id3310})
        box->setEnabled(on && humidity_);
}

// Both periods are checked before the first write, so a refusal leaves the shared settings as they
// were. The range 1..255 also makes the casts to one byte lossless.
bool CDialogZT512DevConfigLog::OnKillActive()
{
    const std::optional<int64_t> meas = lss_integer(form_->id3269, 1, 255);
    if (!meas)
        return LoggerPageRefuse(this, ids_.meas_period, form_->id3269);
    const bool on = form_->id3276->isChecked();
    // With recording off the disabled field is not read at all, so odd text in it cannot block the
    // page; the stored period becomes 0.
    std::optional<int64_t> rec = 0;
    if (on) {
        rec = lss_integer(form_->id3275, 1, 255);
        if (!rec)
            return LoggerPageRefuse(this, ids_.rec_period, form_->id3275);
    }
    settings_->meas_period = static_cast<uint8_t>(*meas);
    settings_->rec_on = on ? 1 : 0;
    settings_->rec_period = static_cast<uint8_t>(*rec);
    settings_->rec_dew_point = form_->id3308->isChecked() ? 1 : 0;
    settings_->rec_moisture = form_->id3309->isChecked() ? 1 : 0;
    settings_->rec_enthalpy = form_->id3310->isChecked() ? 1 : 0;
    return true;
}

// ---- Name page ----------------------------------------------------------------------------

CDialogZT512DevConfigUserData::CDialogZT512DevConfigUserData(
    const logger_page_ids_t &ids, logger_common_settings_t *settings,
    std::function<bool(const QByteArray &)> taken, QWidget *parent)
    : vqxw::property_page(ids.name, parent), form_(new Ui::CDialogZT512DevConfigUserData),
      ids_(ids), settings_(settings), taken_(std::move(taken))
{
    form_->setupUi(this);
    connect(form_->id3304, &QCheckBox::toggled, form_->id1861, &QLineEdit::setEnabled);
}

CDialogZT512DevConfigUserData::~CDialogZT512DevConfigUserData() = default;

void CDialogZT512DevConfigUserData::OnInitDialog()
{
    form_->id3304->setChecked(settings_->rename != 0);
    // The length is bounded by the array size because a name filling all 32 bytes would have no
    // terminating zero.
    form_->id1861->setText(QString::fromUtf8(settings_->name, static_cast<int>(strnlen(
                                                                  settings_->name, sizeof settings_->name))));
    // Set explicitly because the connected signal stays silent when setChecked changes nothing.
    form_->id1861->setEnabled(form_->id3304->isChecked());
}

bool CDialogZT512DevConfigUserData::OnKillActive()
{
    if (!form_->id3304->isChecked())
        return true;
    // Trimmed before the check, so the length, the comparison with other names and the stored
    // bytes all concern the same text.
    const QString name = form_->id1861->text().trimmed();
    switch (LoggerCheckName(name, taken_)) {
    case logger_name_fault::too_long: return LoggerPageRefuse(this, ids_.name_long, form_->id1861);
    case logger_name_fault::characters:
        return LoggerPageRefuse(this, vqxw::IDS_SRVCFG_NAME_CHARACTERS, form_->id1861);
    case logger_name_fault::taken: return LoggerPageRefuse(this, ids_.name_taken, form_->id1861);
    case logger_name_fault::none: break;
    }
    const QByteArray utf8 = name.toUtf8();
    // The whole field is cleared first, so no tail of a longer old name survives: a 5-byte name
    // leaves 27 zero bytes. The copy takes at most 31 bytes, which keeps the last one as
    // terminator. The limit counts UTF-8 bytes, so accented letters use more than one.
    std::memset(settings_->name, 0, sizeof settings_->name);
    std::memcpy(settings_->name, utf8.constData(),
                std::min<size_t>(static_cast<size_t>(utf8.size()), sizeof settings_->name - 1));
    settings_->rename = 1;
    return true;
}

// ---- Alarms page --------------------------------------------------------------------------

CDialogZT512DevConfigAlarm::CDialogZT512DevConfigAlarm(vqxc_zt512_settings_t *settings,
                                                       bool humidity, bool door, QWidget *parent)
    : vqxw::property_page(IDD, parent), form_(new Ui::CDialogZT512DevConfigAlarm),
      settings_(settings), humidity_(humidity), door_(door)
{
    form_->setupUi(this);
    connect(form_->id3284, &QCheckBox::toggled, this, [this] { Enable(); });
    connect(form_->id3286, &QCheckBox::toggled, this, [this] { Enable(); });
}

CDialogZT512DevConfigAlarm::~CDialogZT512DevConfigAlarm() = default;

// Thresholds are stored in tenths, so -125 is shown as -12.5. The delays have no flag of their
// own: a value other than 0 is what ticks their boxes. Humidity takes precedence over door, and
// the door variant reuses the high humidity field and its signal box under new labels, a split
// that OnKillActive must follow.
void CDialogZT512DevConfigAlarm::OnInitDialog()
{
    form_->id3281->setText(LoggerFixedText(settings_->t_hi, 1));
    form_->id3280->setText(LoggerFixedText(settings_->t_lo, 1));
    form_->id3285->setText(lss_number(settings_->alarm_delay));
    form_->id3284->setChecked(settings_->alarm_delay != 0);
    form_->id3278->setChecked(settings_->signal_t != 0);
    if (humidity_) {
        form_->id3282->setText(LoggerFixedText(settings_->rh_lo, 1));
        form_->id3283->setText(LoggerFixedText(settings_->rh_hi, 1));
        form_->id3279->setChecked(settings_->signal_rh != 0);
    } else if (door_) {
        // A door page: the minimum open time in the high field, in seconds.
        form_->id3282->hide();
        form_->id3481->hide();
        form_->id3482->hide();
        form_->id3283->setText(lss_number(settings_->door_time));
        form_->id3487->setText(vqxw::load_string(vqxw::IDS_ZT512_CFG_DOOR_TIME));
        form_->id3488->setText(QStringLiteral("s"));
        form_->id3279->setText(vqxw::load_string(vqxw::IDS_ZT512_CFG_DOOR_SIGNAL));
        form_->id3279->setChecked(settings_->signal_door != 0);
        form_->id3284->setText(vqxw::load_string(vqxw::IDS_ZT512_CFG_T_DELAY));
    } else {
        // With neither humidity nor door, the fields stay visible but disabled, and OnKillActive
        // does not read them.
        for (QWidget *w : {static_cast<QWidget *>(form_->id3282), static_cast<QWidget *>(form_->id3283),
                           static_cast<QWidget *>(form_->id3279)})
            w->setEnabled(false);
    }
    form_->id3288->setChecked(settings_->signal_power != 0);
    form_->id3287->setText(lss_number(settings_->power_alarm_delay));
    form_->id3286->setChecked(settings_->power_alarm_delay != 0);
    Enable();
}

void CDialogZT512DevConfigAlarm::Enable()
{
    form_->id3285->setEnabled(form_->id3284->isChecked());
    form_->id3287->setEnabled(form_->id3286->isChecked());
}

bool CDialogZT512DevConfigAlarm::Refuse(unsigned message, QWidget *field)
{
    return LoggerPageRefuse(this, message, field);
}

bool CDialogZT512DevConfigAlarm::OnKillActive()
{
    // All edits go to a copy that is written back only at the end. A refusal halfway, say at the
    // door time after the temperatures were accepted, thus leaves the sheet's record unchanged.
    vqxc_zt512_settings_t s = *settings_;
    // The limits are in tenths: -200.0 to 550.0 degrees as typed. "-12,5" becomes -125 and passes,
    // while "550.1" becomes 5501 and is refused.
    const std::optional<int16_t> t_lo = LoggerTenths(form_->id3280->text(), -2000, 5500);
    if (!t_lo)
        return Refuse(vqxw::IDS_ZT512_CFG_T_RANGE, form_->id3280);
    const std::optional<int16_t> t_hi = LoggerTenths(form_->id3281->text(), -2000, 5500);
    if (!t_hi)
        return Refuse(vqxw::IDS_ZT512_CFG_T_RANGE, form_->id3281);
    s.t_lo = *t_lo;
    s.t_hi = *t_hi;
    // The delay byte holds 0..255 minutes: a larger number is refused, never wrapped.
    if (form_->id3284->isChecked()) {
        // Typing 0 is allowed and stores the same as an unticked box, so the box shows unticked
        // when the page is filled again.
        const std::optional<int64_t> delay = lss_integer(form_->id3285, 0, 255);
        if (!delay)
            return Refuse(vqxw::IDS_ZT512_CFG_DELAY_RANGE, form_->id3285);
        s.alarm_delay = static_cast<uint8_t>(*delay);
    } else {
        s.alarm_delay = 0;
    }
    s.signal_t = form_->id3278->isChecked() ? 1 : 0;
    if (humidity_) {
        // In tenths of a percent, so 0 to 100.0 as typed; "45.5" is stored as 455.
        const std::optional<int16_t> rh_lo = LoggerTenths(form_->id3282->text(), 0, 1000);
        if (!rh_lo)
            return Refuse(vqxw::IDS_ZT512_CFG_RH_RANGE, form_->id3282);
        const std::optional<int16_t> rh_hi = LoggerTenths(form_->id3283->text(), 0, 1000);
        if (!rh_hi)
            return Refuse(vqxw::IDS_ZT512_CFG_RH_RANGE, form_->id3283);
        s.rh_lo = *rh_lo;
        s.rh_hi = *rh_hi;
        s.signal_rh = form_->id3279->isChecked() ? 1 : 0;
    } else {
        s.rh_lo = s.rh_hi = 0;
        s.signal_rh = 0;
    }
    // The same precedence as in OnInitDialog: only without humidity does id3283 hold seconds.
    // Reading it as a door time on a humidity logger would take a percentage for a duration. In
    // the other case door_time keeps its old value and only the signal is switched off.
    if (door_ && !humidity_) {
        // 43200 seconds are 12 hours, which still fits the 16-bit field.
        const std::optional<int64_t> door = lss_integer(form_->id3283, 0, 43200);
        if (!door)
            return Refuse(vqxw::IDS_ZT512_CFG_DOOR_RANGE, form_->id3283);
        s.door_time = static_cast<uint16_t>(*door);
        s.signal_door = form_->id3279->isChecked() ? 1 : 0;
    } else {
        s.signal_door = 0;
    }
    s.signal_power = form_->id3288->isChecked() ? 1 : 0;
    if (form_->id3286->isChecked()) {
        // Starts at 1, unlike the alarm delay, since 0 is how an unticked box is stored.
        const std::optional<int64_t> postpone = lss_integer(form_->id3287, 1, 255);
        if (!postpone)
            return Refuse(vqxw::IDS_ZT512_CFG_POSTPONE_RANGE, form_->id3287);
        s.power_alarm_delay = static_cast<uint8_t>(*postpone);
    } else {
        s.power_alarm_delay = 0;
    }
    *settings_ = s;
    return true;
}

// ---- Connection page ----------------------------------------------------------------------

CDialogZT512DevConfigAdvanced::CDialogZT512DevConfigAdvanced(const logger_page_ids_t &ids,
                                                             logger_common_settings_t *settings,
                                                             QWidget *parent)
    : vqxw::property_page(ids.advanced, parent), form_(new Ui::CDialogZT512DevConfigAdvanced),
      ids_(ids), settings_(settings)
{
    form_->setupUi(this);
    // Only fills in the fields and the option; the settings change when OnKillActive accepts the
    // page. The 2000 and 1000 ms are then stored as 200 and 10. The interval is left as typed.
    connect(form_->id3479, &QPushButton::clicked, this, [this] {
        form_->id3285->setText(QStringLiteral("2000"));
        form_->id3286->setText(QStringLiteral("1000"));
        form_->id3478->setChecked(true);
        SetModified();
    });
}

CDialogZT512DevConfigAdvanced::~CDialogZT512DevConfigAdvanced() = default;

void CDialogZT512DevConfigAdvanced::OnInitDialog()
{
    // The page shows minutes and milliseconds, the settings hold seconds, units of 10 ms and units
    // of 100 ms: 600, 200 and 10 appear as 10, 2000 and 1000.
    form_->id3284->setText(lss_number(settings_->interval / 60));
    form_->id3285->setText(lss_number(settings_->server_timeout * 10));
    form_->id3286->setText(lss_number(settings_->router_timeout * 100));
    (settings_->back_off != 0 ? form_->id3477 : form_->id3478)->setChecked(true);
}

bool CDialogZT512DevConfigAdvanced::OnKillActive()
{
    const std::optional<int64_t> interval = lss_integer(form_->id3284, 1, 60);
    if (!interval)
        return LoggerPageRefuse(this, ids_.interval, form_->id3284);
    const std::optional<int64_t> server = lss_integer(form_->id3285, 100, 8000);
    if (!server)
        return LoggerPageRefuse(this, ids_.server_timeout, form_->id3285);
    const std::optional<int64_t> router = lss_integer(form_->id3286, 100, 8000);
    if (!router)
        return LoggerPageRefuse(this, ids_.router_timeout, form_->id3286);
    settings_->interval = static_cast<uint16_t>(*interval * 60);
    // Integer division drops what the stored unit cannot hold: 2005 ms becomes 200 here, and a
    // router timeout of 1999 ms becomes 19, shown later as 1900. The 8000 ms limit gives at most
    // 800 and 80, so the byte for the router suffices.
    settings_->server_timeout = static_cast<uint16_t>(*server / 10);
    settings_->router_timeout = static_cast<uint8_t>(*router / 100);
    settings_->back_off = form_->id3477->isChecked() ? 1 : 0;
    return true;
}

// ---- The sheet ----------------------------------------------------------------------------

std::vector<logger_choice_t> Zt512VisibleLoggers(CDeviceZT512 &device)
{
    std::vector<logger_choice_t> out;
    std::vector<uint16_t> numbers;
    // The lock is held for the whole walk because the loggers are read in place from the device's
    // record. The size test must come before the cast: a missing or shorter record gives an empty
    // list. Names are copied into the result, so it can be used after unlocking.
    device.Lock();
    vqxc::device *d = device.LibraryDevice();
    if (d != nullptr && d->record() != nullptr && d->record_size() >= sizeof(vqxc_zt512_data_t))
        Zt512EachLogger<vqxc_zt512_logger_t>(
            static_cast<const vqxc_zt512_data_t *>(d->record()), [&](const vqxc_zt512_logger_t &l) {
                // An entry with serial 0 is skipped, as are hidden loggers.
                if (l.serial != 0 && !device.IsLoggerHidden(&l))
                    out.push_back({l.serial, device.GetLoggerName(&l, l.serial)});
                return true;
            });
    device.Unlock();
    return out;
}

// Looks for another logger with exactly these bytes as its name, so "Lab" and "lab" count as
// different. Without a usable record the answer is false. It takes the device lock itself, on each
// call, so the name page checks against the record as it is at that moment and not as it was when
// the sheet opened.
bool Zt512NameTaken(CDeviceZT512 &device, uint16_t number, const QByteArray &name)
{
    bool taken = false;
    device.Lock();
    vqxc::device *d = device.LibraryDevice();
    if (d != nullptr && d->record() != nullptr && d->record_size() >= sizeof(vqxc_zt512_data_t))
        Zt512EachLogger<vqxc_zt512_logger_t>(
            static_cast<const vqxc_zt512_data_t *>(d->record()), [&](const vqxc_zt512_logger_t &l) {
                // The logger being renamed is passed over, so keeping its own name is not refused;
                // a removed logger's name is free again.
                if (l.serial == number || l.removed != 0)
                    return true;
                if (QByteArray(l.name, static_cast<int>(strnlen(l.name, sizeof l.name))) == name) {
                    taken = true;
                    return false;
                }
                return true;
            });
    device.Unlock();
    return taken;
}

CDialogZT512DevConfig::CDialogZT512DevConfig(CDeviceZT512 &device, const zt512_settings_form_t &form,
                                             QWidget *parent)
    : vqxw::property_sheet(IDD, vqxw::load_string(vqxw::IDS_ZT512_CFG_SHEET), parent),
      settings_(form.settings), common_(LoggerCommonFrom(form.settings)), logger_(form.logger)
{
    const logger_page_ids_t ids;
    const uint16_t current = form.logger.serial;
    std::vector<logger_choice_t> loggers = Zt512VisibleLoggers(device);
    // With a single logger there is nothing to choose, so the page is left out.
    if (loggers.size() > 1) {
        devices_ = new CDialogZT512DevConfigDevices(ids, std::move(loggers), current);
        AddPage(devices_);
    }
    const bool humidity = logger_.has_humidity != 0;
    const bool door = logger_.has_door != 0;
    CDeviceZT512 *panel = &device;
    AddPage(new CDialogZT512DevConfigLog(ids, &common_, humidity));
    // The callback keeps a pointer to the device, which must therefore outlive the sheet. The
    // number is captured by value.
    AddPage(new CDialogZT512DevConfigUserData(ids, &common_, [panel, current](const QByteArray &name) {
        return Zt512NameTaken(*panel, current, name);
    }));
    AddPage(new CDialogZT512DevConfigAlarm(&settings_, humidity, door));
    AddPage(new CDialogZT512DevConfigAdvanced(ids, &common_));
    SetDisplayName(device.GetLoggerName(&logger_, current));
}

CDialogZT512DevConfig::~CDialogZT512DevConfig() = default;

void CDialogZT512DevConfig::OnInitDialog()
{
    vqxw::property_sheet::OnInitDialog();
    // Every page made now, so that OK checks each of them.
    for (int i = 0; i < GetPageCount(); ++i)
        MakePage(i);
}

void CDialogZT512DevConfig::TakeResult(zt512_settings_form_t &form) const
{
    // Both parts are needed: the alarms page writes settings_, while the logging, name and
    // connection pages write common_, so neither holds all the edits alone.
    LoggerSheetResult(settings_, common_, devices_, form);
}

bool Zt512RunSettingsSheet(CDeviceGeneric &device, zt512_settings_form_t &form)
{
    return LoggerRunSheet<CDeviceZT512, CDialogZT512DevConfig>(device, form);
}
