// The ZT514 device's logger status tree.
#include "loggers/view_zt514_status.h"

#include <cstring>

#include "controls/value_cell.h"
#include "device/device_document.h"
#include "device/view_helpers.h"
#include "device/zt416_device.h"
#include "loggers/loggers_string_ids.h"
#include "loggers/status_tree_rows.h"
#include "loggers/zt512_device.h"
#include "loggers/zt514_device.h"
#include "loggers/zt514_settings.h"
#include "ui/doc_template.h"
#include "ui/draw_surface.h"
#include "ui/strings.h"

namespace {

using namespace vqxw;

// Firmware limits of the rows: up to 1.0.1 the older status bytes; up to 1.0.4 no test SMS,
// operator codes nor SMS numbers 3 and 4.
constexpr uint32_t kZt514StOldStatus = 10001;
// The last values of the logging block as the logger keeps them: the time of its last logging
// (u32 at 2), the sets stored (at 6) and up to 24 values (i16 from 8).
constexpr int kZt514StLastTime = 2;
constexpr int kZt514StSets = 6;
constexpr int kZt514StValues = 8;
// 24 values of two bytes fill bytes 8 to 55 of the block, so the block must be at least 56 bytes
// long.
constexpr int kZt514StMaxValues = 24;

// How a type's value is shown: decimals, quantity group and unit of FormatValue.
struct zt514st_type_t {
    int decimals, group, unit;
};
// The type number is the index into the table. Entry 0 only keeps the numbering straight and is
// never returned, as types outside 1 to 11 give null. A new type needs its entry at its own index
// and a higher upper bound here.
const zt514st_type_t *zt514st_type(uint8_t type)
{
    static const zt514st_type_t types[12] = {
        {0, 6, 35}, {1, 0, 1}, {1, 0, 1},  {1, 2, 4},  {1, 1, 6},  {1, 1, 5},
        {3, 6, 33}, {1, 6, 21}, {1, 6, 21}, {1, 3, 18}, {1, 5, 24}, {0, 6, 26},
    };
    return type >= 1 && type <= 11 ? &types[type] : nullptr;
}

// Turns a raw 16-bit value into text with its unit; an unknown type gives an empty text. Values
// are taken as signed except for types 6 and 9, whose raw word is unsigned: a raw -1 is passed on
// as 65535. Type 6 is decoded to a wider number and capped at INT32_MAX so that it can't turn
// negative, and type 9 needs the logger record for its conversion.
QString zt514st_typed(const vqxc_zt514_logger_t &r, uint8_t type, int16_t raw)
{
    const zt514st_type_t *t = zt514st_type(type);
    if (t == nullptr)
        return {};
    int32_t value = raw;
    if (type == 6)
        value = static_cast<int32_t>(
            std::min<uint32_t>(Zt514DecodeIlluminance(static_cast<uint16_t>(raw)), INT32_MAX));
    else if (type == 9)
        value = Zt514RainCountToTenths(r, static_cast<uint16_t>(raw));
    std::string shown;
    CStaticTextDisplayState::FormatValue(shown, value, static_cast<uint8_t>(t->decimals), t->group,
                                         t->unit, true);
    return QString::fromUtf8(shown).trimmed();
}

// An input gets rows only when it is enabled and has a kind. A kind without an entry in the type
// table is still listed, but with empty values.
bool zt514st_listed(const vqxc_zt514_logger_t &r, int i)
{
    return Zt514InputEnabled(r, i) && r.kinds[i] != 0;
}

// The fields have a fixed size and may be filled to the last byte without a terminating zero, so
// the length is bounded by the size.
QString zt514st_field(const char *text, size_t size)
{
    return QString::fromUtf8(text, static_cast<qsizetype>(strnlen(text, size)));
}

// A secret as the tree shows it: "****" when set, nothing when empty.
QString zt514st_secret(const char *text, size_t size)
{
    // The stored characters are only measured, not copied, and the placeholder is the same for any
    // length.
    return strnlen(text, size) != 0 ? QString::fromLatin1(kZt514SecretPlaceholder) : QString();
}

// Assembles a little-endian number byte by byte, which works at offsets that are not aligned, such
// as 2 in the logging block. Bytes 10 27 00 00 (hex) give 10000. The casts keep a top byte of 0x80
// or more from being shifted into the sign of an int.
uint32_t zt514st_le32(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

QString zt514st_version(const vqxc_zt514_logger_t &l)
{
    return status_tree_fw_version(l.fw_major, l.fw_minor, l.fw_build, l.fw_beta, l.fw_year,
                                  l.fw_month, l.fw_day);
}

// The loggers of the record in list order.
template <class F> void zt514st_each(const vqxc_zt514_data_t *data, F &&f)
{
    status_tree_each<vqxc_zt514_logger_t>(data != nullptr ? &data->loggers : nullptr, f);
}

} // namespace

CViewZT514Status::CViewZT514Status(CDocDevice &document) : CViewDeviceDataReport(document)
{
    viewParam = ZT514_CMD_STATUS;
}

CViewZT514Status::~CViewZT514Status() = default;

CDeviceZT514 *CViewZT514Status::Zt514() const { return dynamic_cast<CDeviceZT514 *>(Device()); }

// Hands out a pointer straight into the device's record, not a copy. Take it and use it under the
// device lock, and fetch it again after the lock was released. It is null without a device,
// without a record, or when the record is too small to hold the structure.
const vqxc_zt514_data_t *CViewZT514Status::Data() const
{
    CDeviceGeneric *device = Device();
    vqxc::device *d = device != nullptr ? device->LibraryDevice() : nullptr;
    if (d == nullptr || d->record() == nullptr || d->record_size() < sizeof(vqxc_zt514_data_t))
        return nullptr;
    return static_cast<const vqxc_zt514_data_t *>(d->record());
}

// Makes the empty report and loads what the later refills reuse. The report gets the icon list as
// a plain pointer while the view owns it, so icons_ must stay alive as long as the report draws
// from it. No groups are made here; they come with the first UpdateView.
bool CViewZT514Status::InitView()
{
    CreateReport(false, true, 0, 0);
    ClearTree();
    red_ = Report()->AddColor(0x000000FFu);
    orange_ = Report()->AddColor(0x0000A5FFu);
    icons_ = std::make_unique<image_list>(36, 16, "zt514-status-loggers");
    Zt514AddLoggerIcons(*icons_);
    Report()->SetImageList(icons_.get(), nullptr, nullptr);
    on_a_ = load_string(IDS_ZT514ST_ON_A);
    off_a_ = load_string(IDS_ZT514ST_OFF_A);
    on_b_ = load_string(IDS_ZT514ST_ON_B);
    off_b_ = load_string(IDS_ZT514ST_OFF_B);
    not_sent_ = load_string(IDS_ZT514ST_NOT_SENT);
    ok_ = load_string(IDS_ZT514ST_OK);
    status_tree_on_selection(Report(), [this] { OnSelectionChanged(); });
    return false;
}

namespace {

// What a logger's rows depend on: a change makes its group anew.
std::string zt514st_shape(const CDeviceZT514 &device, const vqxc_zt514_logger_t &l)
{
    // Eight characters for the inputs come first, then four for firmware and features, and the
    // number of values per set last, the only part of varying length. Kind 1 on the first input
    // and kind 3 on the second, newer firmware, no derived values, no rain gauge and two values
    // per set give "bd------00--2".
    std::string s;
    for (int i = 0; i < 8; ++i)
        s += zt514st_listed(l, i) ? char('a' + l.kinds[i]) : '-';
    s += device.IsFirmwareAtMost(&l, kZt514StOldStatus) ? '1' : '0';
    s += device.IsFirmwareAtMost(&l, ZT514_FW_SMS_TEST) ? '1' : '0';
    s += l.derived_values != 0 ? 'd' : '-';
    s += Zt514HasRainGauge(l) ? 'r' : '-';
    s += std::to_string(l.valid != 0 && l.values_per_set != 0 ? l.values_per_set : 1);
    return s;
}

} // namespace

// Drops the tree when the record's revision changed, then leaves all building and writing to
// RefreshValues. The argument is not used, because RefreshValues reads the device state itself.
bool CViewZT514Status::UpdateView(bool)
{
    CDeviceZT514 *device = Zt514();
    if (Report() == nullptr || device == nullptr)
        return false;
    bool rebuild = false;
    device->Lock();
    const vqxc_zt514_data_t *data = Data();
    const uint32_t counter = data != nullptr ? data->revision : 0;
    // have_counter_ makes the first call count as a change even when the revision is 0, which is
    // also the number used when there is no record.
    if (!have_counter_ || counter != counter_) {
        have_counter_ = true;
        counter_ = counter;
        rebuild = true;
    }
    device->Unlock();
    if (rebuild)
        ClearTree();
    RefreshValues();
    return false;
}

// Rows, shapes and the built flag have to go together: a flag left set would stop BuildTree from
// making the groups again. saved_ may stay, since BuildTree starts it afresh.
void CViewZT514Status::ClearTree()
{
    if (Report() != nullptr)
        Report()->DeleteAllItems();
    shapes_.clear();
    built_ = false;
}

report_tree_node *CViewZT514Status::FindGroup(int serial) const
{
    return status_tree_find_group(Report(), [&](intptr_t d) { return d == serial; });
}

// Makes one group for each logger that is not hidden and fills it with rows. It takes the lock
// itself and uses the device and the report unchecked, so RefreshValues tests both before calling
// it.
void CViewZT514Status::BuildTree()
{
    if (built_)
        return;
    CDeviceZT514 *device = Zt514();
    device->Lock();
    const vqxc_zt514_data_t *data = Data();
    // Zeroed copies: every logger counts as changed at the first refill.
    saved_.clear();
    int added = 0;
    zt514st_each(data, [&](const vqxc_zt514_logger_t &logger) {
        // Added before the hidden test, so that saved_ keeps one entry per logger of the record
        // and RefreshValues can match the two by position.
        saved_.push_back(vqxc_zt514_logger_t{});
        if (logger.hidden != 0)
            return true;
        report_tree_node *group = Report()->AddGroupText(Zt514LoggerTypeText(logger), nullptr, true);
        if (group == nullptr)
            return true;
        // The serial number in the group's row is what FindGroup searches for and what
        // OnSelectionChanged passes to the device.
        Report()->SetItemData(group->item, logger.serial);
        shapes_[logger.serial] = zt514st_shape(*device, logger);
        FillLoggerValues(group, logger, true);
        ++added;
        return true;
    });
    device->Unlock();
    // With no group made, built_ stays false and the next refill tries again, so loggers that turn
    // up later still get their rows.
    if (added > 0) {
        ResizeToReport();
        built_ = true;
    }
}

// Runs in three steps: build the tree if there is none, compare its groups with the record and
// rebuild on a difference, then write the values of the changed loggers. The comparison is needed
// because enabling an input or changing its kind, for instance, alters the rows a group must have.
void CViewZT514Status::RefreshValues()
{
    CDeviceZT514 *device = Zt514();
    if (device == nullptr || Report() == nullptr)
        return;
    const bool ok = device->GetState().code == DEVICE_STATE_OK;
    const int selected = device->GetSelectedLogger();
    BuildTree();
    device->Lock();
    const vqxc_zt514_data_t *data = Data();
    // Each shown logger must have its own group, of its own shape, and no group may be left
    // without its logger.
    bool mismatch = false;
    int shown = 0;
    zt514st_each(data, [&](const vqxc_zt514_logger_t &logger) {
        if (logger.hidden != 0)
            return true;
        ++shown;
        const auto shape = shapes_.find(logger.serial);
        // The result is assigned anew for each logger, so the walk has to end at the first
        // mismatch; returning false asks for that. Otherwise a later logger that matches would
        // hide the earlier one.
        mismatch = FindGroup(logger.serial) == nullptr || shape == shapes_.end() ||
                   shape->second != zt514st_shape(*device, logger);
        return !mismatch;
    });
    // The walk above finds loggers without a group; comparing the counts finds the opposite, a
    // group whose logger is gone or now hidden.
    int groups = 0;
    for (report_tree_node *g = Report()->GetNextTreeItem(RCTI_ROOT, 4); g != nullptr;
         g = g->nextSibling)
        ++groups;
    mismatch = mismatch || groups != shown;
    // Only a tree that exists is rebuilt. BuildTree takes the lock itself, so it is released
    // around the call, and the record pointer has to be fetched again because the record may have
    // changed in between.
    if (mismatch && built_) {
        device->Unlock();
        ClearTree();
        BuildTree();
        device->Lock();
        data = Data();
    }
    bool changed = false;
    size_t index = 0;
    zt514st_each(data, [&](const vqxc_zt514_logger_t &logger) {
        const vqxc_zt514_logger_t *shot = index < saved_.size() ? &saved_[index] : nullptr;
        // Counted before the hidden test, for the same reason that hidden loggers have entries in
        // saved_: skipping one would compare the following loggers with the wrong copies.
        ++index;
        if (logger.hidden != 0)
            return true;
        report_tree_node *group = FindGroup(logger.serial);
        if (group == nullptr)
            return true;
        // A group is left alone only when its record is byte for byte the same and neither the
        // device state nor the selected logger changed. After a rebuild in this call the copies
        // are zeroed, so the new groups are written again.
        if (shot != nullptr && std::memcmp(shot, &logger, sizeof logger) == 0 &&
            ok == device_ok_ && selected == selected_)
            return true;
        FillLoggerValues(group, logger, false);
        changed = true;
        return true;
    });
    if (changed) {
        // All loggers are copied again in record order, hidden ones included, so the positions
        // keep matching even if the number of loggers changed.
        saved_.clear();
        zt514st_each(data, [&](const vqxc_zt514_logger_t &logger) {
            saved_.push_back(logger);
            return true;
        });
    }
    device->Unlock();
    device_ok_ = ok;
    selected_ = selected;
}

// Serves both passes: with build it makes the rows, without it the existing rows get new values.
// Both must go through the same rows, so a condition that adds or drops a row has to be part of
// zt514st_shape as well; otherwise a group with the old set of rows would be refilled as if it had
// the new one.
void CViewZT514Status::FillLoggerValues(report_tree_node *group, const vqxc_zt514_logger_t &l,
                                        bool build)
{
    CDeviceZT514 *device = Zt514();
    CDataReportCtrl *rc = Report();
    const bool unsupported = device->IsLoggerUnsupported(&l);
    // Values only from a record whose data are valid; an unsupported logger only says so.
    const bool write = !unsupported && l.valid != 0;
    // The row is an argument, so the call that makes or finds it runs even when write is false;
    // the test holds back only the value. Moving the test around the whole call would leave rows
    // out. The "%s" format keeps a percent sign in a name from being read as a format.
    const auto text = [&](report_tree_node *row, const QString &value) {
        if (write)
            SetValueF(row, QStringLiteral("%s"), value);
    };
    const auto number = [&](report_tree_node *row, int value, const char *unit = nullptr) {
        if (write)
            SetValueNumber(row, value, unit);
    };
    const auto fixed = [&](report_tree_node *row, int32_t value, int decimals, const char *unit) {
        if (write)
            SetValueFormatted(row, value, decimals, unit);
    };
    const auto when = [&](report_tree_node *row, uint32_t time) {
        if (write)
            SetValueTime(row, time);
    };
    // Also works for an unsupported logger, whose remarks are shown although its other values are
    // not.
    const auto red = [&](report_tree_node *row, bool on) {
        if (on && (write || unsupported))
            rc->SetItemState(row, red_, CDataReportCtrl::kValueBack);
    };
    const auto on_a = [&](uint8_t flag) { return flag != 0 ? on_a_ : off_a_; };
    const auto on_b = [&](uint8_t flag) { return flag != 0 ? on_b_ : off_b_; };
    const auto flag = [&](status_tree_rows &rows, unsigned id, uint8_t value) {
        number(rows.item(id), value);
    };
    const bool sms_old = device->IsFirmwareAtMost(&l, ZT514_FW_SMS_TEST);
    const bool status_old = device->IsFirmwareAtMost(&l, kZt514StOldStatus);
    // Holds the input positions, not a running count: with inputs 0 and 2 in use it is {0, 2}, and
    // these numbers index the record's arrays in the loops below.
    std::vector<int> listed;
    for (int i = 0; i < 8; ++i)
        if (zt514st_listed(l, i))
            listed.push_back(i);
    const auto input_name = [&](int i) { return Zt514InputName(l, i, false, true); };
    const auto input_caption = [&](int i, unsigned id) {
        return format_text(QStringLiteral("%s - %s"), input_name(i), load_string(id));
    };

    SetItemImage(group, device->GetLoggerIconIndex(&l));
    if (write) {
        // A logger without a name keeps its "ZT-514 nr" caption.
        if (strnlen(l.name, sizeof l.name) != 0) {
            QString caption = zt514st_field(l.name, sizeof l.name);
            // The mark sits in the caption of the group, which is why RefreshValues rewrites all
            // groups when the selection moves: the old one must lose it and the new one gain it.
            if (l.serial == device->GetSelectedLogger())
                caption += QLatin1Char(' ') + load_string(IDS_ZT514ST_SELECTED);
            rc->SetName(group, caption);
        }
    }

    status_tree_rows top{rc, group, build};
    number(top.item(IDS_ZT514ST_SERIAL), l.serial);
    for (int i : listed) {
        report_tree_node *row = top.item_text(input_name(i));
        text(row, zt514st_typed(l, l.kinds[i], l.values[i]));
        // One colour covers a low alarm, a high alarm and a measurement error; the rows further
        // down tell them apart.
        red(row, l.alarm_lo[i] != 0 || l.alarm_hi[i] != 0 || l.err_meas[i] != 0);
    }
    // Battery voltages are kept in tenths of a volt: 36 is shown with one decimal as 3.6 V.
    fixed(top.item(IDS_ZT514ST_BATTERY_MAIN), l.battery_main, 1, "V");
    fixed(top.item(IDS_ZT514ST_BATTERY_INT), l.battery_internal, 1, "V");
    // The level is stored without its sign, so 71 becomes -71 dBm. The cast comes first so that
    // the negation is done on a signed number.
    number(top.item(IDS_ZT514ST_SIGNAL), -int(l.link_level), "dBm");
    when(top.item(IDS_ZT514ST_TIME), l.last_rec_time);
    {
        QString problems;
        device->GetLoggerProblems(&l, &problems);
        problems = status_tree_one_line(problems);
        report_tree_node *row = top.item(IDS_ZT514ST_REMARKS);
        // Doesn't go through the text helper, which would drop the remarks of an unsupported
        // logger, the one value such a logger does show.
        if (write || unsupported) {
            SetValueF(row, QStringLiteral("%s"), problems);
            red(row, !problems.isEmpty());
        }
    }
    {
        QString notes;
        device->GetLoggerNotes(&l, &notes);
        text(top.item(IDS_ZT514ST_NOTES), status_tree_one_line(notes));
    }
    // When building, an unsupported logger still gets all its rows, left without values. The shape
    // doesn't record support, so a logger that becomes supported can be refilled without a rebuild
    // only because the rows are already there.
    if (unsupported && !build)
        return;

    status_tree_rows sg{rc, top.group(IDS_ZT514ST_SETTINGS), build};
    {
        status_tree_rows rows{rc, sg.group(IDS_ZT514ST_G_LOGGING), build};
        // switches1 is spread over several groups: 0 to 7 signalling of the inputs, 8 the power
        // signal, 9 to 12 the SMS numbers, 13 logging, 14 authorisation and 15 the energy setting.
        // Of switches2, 0 to 2 choose the derived values to store, while 3 is the rain factor, a
        // number and not a switch.
        text(rows.item(IDS_ZT514ST_LOGGING), on_a(l.switches1[13]));
        fixed(rows.item(IDS_ZT514ST_LOG_PERIOD), l.logging[0], 0, "min");
        fixed(rows.item(IDS_ZT514ST_MEAS_PERIOD), l.logging[1], 0, "min");
        if (l.derived_values != 0) {
            text(rows.item(IDS_ZT514ST_STORE_DP), on_a(l.switches2[0]));
            text(rows.item(IDS_ZT514ST_STORE_WM), on_a(l.switches2[1]));
            text(rows.item(IDS_ZT514ST_STORE_ENT), on_a(l.switches2[2]));
        }
    }
    {
        status_tree_rows rows{rc, sg.group(IDS_ZT514ST_G_ALARMS), build};
        for (int i : listed)
            text(rows.item_text(input_caption(i, IDS_ZT514ST_SIGNALLING)), on_a(l.switches1[i]));
        // The limits are raw values of the input's own kind, so they take the same conversion as
        // the reading and can be compared with it directly.
        for (int i : listed) {
            text(rows.item_text(input_caption(i, IDS_ZT514ST_HIGH)),
                 zt514st_typed(l, l.kinds[i], l.high[i]));
            text(rows.item_text(input_caption(i, IDS_ZT514ST_LOW)),
                 zt514st_typed(l, l.kinds[i], l.low[i]));
        }
        number(rows.item(IDS_ZT514ST_INPUT_DELAY), l.alarm_delay);
        text(rows.item(IDS_ZT514ST_POWER_SIGNAL), on_a(l.switches1[8]));
        number(rows.item(IDS_ZT514ST_POWER_DELAY), l.power_alarm_delay);
        text(rows.item(IDS_ZT514ST_SMS1), on_b(l.switches1[9]));
        text(rows.item(IDS_ZT514ST_SMS2), on_b(l.switches1[10]));
        if (!sms_old) {
            text(rows.item(IDS_ZT514ST_SMS3), on_b(l.switches1[11]));
            text(rows.item(IDS_ZT514ST_SMS4), on_b(l.switches1[12]));
        }
    }
    if (Zt514HasRainGauge(l)) {
        status_tree_rows rows{rc, sg.group(IDS_ZT514ST_G_RAIN), build};
        number(rows.item(IDS_ZT514ST_RAIN_FACTOR), l.switches2[3]);
    }
    {
        status_tree_rows rows{rc, sg.group(IDS_ZT514ST_G_GSM), build};
        text(rows.item(IDS_ZT514ST_PHONE),
             l.phone_valid != 0 ? zt514st_field(l.phone, sizeof l.phone) : QString());
        text(rows.item(IDS_ZT514ST_PIN), zt514st_secret(l.pin, sizeof l.pin));
        text(rows.item(IDS_ZT514ST_APN), zt514st_field(l.texts[0], sizeof l.texts[0]));
        text(rows.item(IDS_ZT514ST_LOGIN), zt514st_field(l.texts[1], sizeof l.texts[1]));
        text(rows.item(IDS_ZT514ST_PASSWORD), zt514st_secret(l.texts[2], sizeof l.texts[2]));
        const unsigned ids[] = {IDS_ZT514ST_SMSC, IDS_ZT514ST_NUM1, IDS_ZT514ST_NUM2,
                                IDS_ZT514ST_NUM3, IDS_ZT514ST_NUM4};
        // The first number belongs to the SMSC row, so older firmware shows three entries: that
        // one and SMS numbers 1 and 2. The order of ids has to follow the order of l.numbers.
        for (int k = 0; k < (sms_old ? 3 : 5); ++k)
            text(rows.item(ids[k]), zt514st_field(l.numbers[k], sizeof l.numbers[k]));
    }
    {
        status_tree_rows rows{rc, sg.group(IDS_ZT514ST_G_SERVER), build};
        text(rows.item(IDS_ZT514ST_ADDRESS), zt514st_field(l.texts[3], sizeof l.texts[3]));
        text(rows.item(IDS_ZT514ST_PORT), zt514st_field(l.texts[4], sizeof l.texts[4]));
        text(rows.item(IDS_ZT514ST_AUTH), on_a(l.switches1[14]));
        // Without a proxy both rows are still made and stay empty, so the set of rows doesn't
        // depend on this flag.
        const bool present = l.proxy_present != 0;
        text(rows.item(IDS_ZT514ST_ACCOUNT),
             present ? zt514st_field(l.proxy_account, sizeof l.proxy_account) : QString());
        text(rows.item(IDS_ZT514ST_PROXY_PASSWORD),
             present ? zt514st_secret(l.proxy_password, sizeof l.proxy_password) : QString());
    }
    {
        status_tree_rows rows{rc, sg.group(IDS_ZT514ST_G_CONNECTION), build};
        // The interval is kept in seconds and cut to whole minutes: 150 is shown as 2 min.
        fixed(rows.item(IDS_ZT514ST_INTERVAL), l.interval / 60, 0, "min");
        text(rows.item(IDS_ZT514ST_ENERGY), on_b(l.switches1[15]));
    }

    status_tree_rows ag{rc, top.group(IDS_ZT514ST_ADVANCED), build};
    {
        status_tree_rows rows{rc, ag.group(IDS_ZT514ST_G_MEMORY), build};
        number(rows.item(IDS_ZT514ST_PAGE_ADDRESS), l.page_address);
        number(rows.item(IDS_ZT514ST_PAGE_RECORD), l.page_record);
        const uint32_t last = zt514st_le32(l.logging + kZt514StLastTime);
        report_tree_node *row = rows.item(IDS_ZT514ST_LAST_REC);
        // Zero means that no time is stored, so dashes are shown instead of a date made from 0.
        if (last == 0)
            text(row, QStringLiteral("---"));
        else
            when(row, last);
        const int sets = l.logging[kZt514StSets];
        number(rows.item(IDS_ZT514ST_REC_COUNT), sets);
        // Set by set while the values fit the 24 of the block.
        const int n = l.valid != 0 && l.values_per_set != 0 ? l.values_per_set : 1;
        // made counts rows and stored counts values read from the block. With three inputs, three
        // values per set and two sets stored, rows are made up to 24, as eight sets of three. The
        // first six show values and the other 18 show dashes. With seven per set and seven inputs
        // the loop stops at 21, as another seven would pass 24.
        int made = 0, stored = 0;
        for (int set = 0; n + made <= kZt514StMaxValues && made < kZt514StMaxValues; ++set) {
            const bool have = made < n * sets;
            // With no input listed there is no name or kind to show, so each pass makes a single
            // "?" row. It also has to raise made, or the loop would not end.
            if (listed.empty()) {
                report_tree_node *r = rows.item_text(QStringLiteral("?"));
                text(r, have ? QString() : QStringLiteral("---"));
                ++made;
                continue;
            }
            for (int i : listed) {
                // The first set carries the plain input name and later ones a number: the second
                // set is marked " - 1", the third " - 2".
                const QString caption =
                    set == 0 ? input_name(i)
                             : format_text(QStringLiteral("%s - %d"), input_name(i), set);
                report_tree_node *r = rows.item_text(caption);
                if (have && stored < kZt514StMaxValues) {
                    // Values lie one after another as little-endian words, so the fifth (stored =
                    // 4) starts at byte 8 + 2 * 4 = 16. The cast back to 16 bits restores the
                    // sign: bytes F6 FF (hex) are -10, not 65526. The test of stored keeps the
                    // read inside the 24 values.
                    const uint8_t *p = l.logging + kZt514StValues + 2 * stored++;
                    text(r, zt514st_typed(l, l.kinds[i], static_cast<int16_t>(p[0] | p[1] << 8)));
                } else {
                    text(r, QStringLiteral("---"));
                }
                ++made;
            }
        }
    }
    {
        status_tree_rows rows{rc, ag.group(IDS_ZT514ST_G_HARDWARE), build};
        // The label counts from 1 by position on the logger, so inputs 0 and 2 appear as 1 and 3.
        for (int i : listed)
            text(rows.item_text(format_text(QStringLiteral("%s %d"), load_string(IDS_ZT514ST_INPUT),
                                            i + 1)),
                 input_name(i));
    }
    if (!sms_old) {
        status_tree_rows rows{rc, ag.group(IDS_ZT514ST_G_SMS_TEST), build};
        // Layout of the nine bytes: the time in 0 to 3, one result for each of the four numbers in
        // 4 to 7, and in 8 whether a test was stored at all. Without it the rows show "-", so that
        // a missing test isn't taken for messages not sent.
        const bool valid = l.sms_test[8] != 0;
        report_tree_node *row = rows.item(IDS_ZT514ST_TEST_TIME);
        if (valid)
            when(row, zt514st_le32(l.sms_test));
        else
            text(row, QStringLiteral("-"));
        for (int k = 0; k < 4; ++k)
            text(rows.item_text(format_text(QStringLiteral("%s %d"),
                                            load_string(IDS_ZT514ST_TEST_SMS), k + 1)),
                 !valid ? QStringLiteral("-") : l.sms_test[4 + k] != 0 ? ok_ : not_sent_);
    }
    if (!sms_old) {
        status_tree_rows rows{rc, ag.group(IDS_ZT514ST_G_CODES), build};
        // Layout of the block: the time at 0, the code sent in 32 bytes from 4, the answer in 128
        // bytes from 36, and at 164 a four-byte mark that is non-zero when the rest is valid.
        const bool valid = zt514st_le32(l.operator_ + 164) != 0;
        report_tree_node *row = rows.item(IDS_ZT514ST_CODE_TIME);
        if (valid)
            when(row, zt514st_le32(l.operator_));
        else
            text(row, QStringLiteral("-"));
        text(rows.item(IDS_ZT514ST_CODE_SENT),
             valid ? zt514st_field(reinterpret_cast<const char *>(l.operator_ + 4), 32)
                   : QStringLiteral("-"));
        text(rows.item(IDS_ZT514ST_CODE_ANSWER),
             valid ? zt514st_field(reinterpret_cast<const char *>(l.operator_ + 36), 128)
                   : QStringLiteral("-"));
    }
    {
        status_tree_rows rows{rc, ag.group(IDS_ZT514ST_G_ALARM_STATES), build};
        // Shows the present alarm next to its latched state, which is kept in bytes of its own, so
        // the two can differ.
        for (int i : listed) {
            text(rows.item_text(input_caption(i, IDS_ZT514ST_HIGH)), on_b(l.alarm_hi[i]));
            text(rows.item_text(input_caption(i, IDS_ZT514ST_LOW)), on_b(l.alarm_lo[i]));
            text(rows.item_text(input_caption(i, IDS_ZT514ST_LATCH_HIGH)), on_b(l.latch_hi[i]));
            text(rows.item_text(input_caption(i, IDS_ZT514ST_LATCH_LOW)), on_b(l.latch_lo[i]));
        }
    }
    {
        status_tree_rows rows{rc, ag.group(IDS_ZT514ST_G_STATUS1), build};
        flag(rows, IDS_ZT514ST_S_EXT_SUPPLY, l.status[0]);
        flag(rows, IDS_ZT514ST_S_USB, l.status[1]);
        // Bytes 2 and 4 mean something else in older firmware, so only the caption depends on the
        // version. The captions are part of the row, which is one reason the shape holds the
        // firmware test.
        flag(rows, status_old ? IDS_ZT514ST_S_CHARGING : IDS_ZT514ST_S_SIM_OK, l.status[2]);
        flag(rows, IDS_ZT514ST_S_GSM_ON, l.status[3]);
        flag(rows, status_old ? IDS_ZT514ST_S_GSM_POWERED : IDS_ZT514ST_S_GSM_SERVER, l.status[4]);
        flag(rows, IDS_ZT514ST_S_GSM_BY_VQX, l.status[5]);
        flag(rows, IDS_ZT514ST_S_SUPPLY_ALARM, l.status[6]);
        flag(rows, IDS_ZT514ST_S_SUPPLY_LATCH, l.status[7]);
        flag(rows, IDS_ZT514ST_S_ACCUS, l.status[8]);
        flag(rows, IDS_ZT514ST_S_BATTERY, l.battery_state);
        flag(rows, IDS_ZT514ST_S_USB_COMM, l.activity[0]);
        flag(rows, IDS_ZT514ST_S_LOGGING, l.activity[1]);
        flag(rows, IDS_ZT514ST_S_ERASED, l.activity[2]);
        flag(rows, IDS_ZT514ST_S_OVERWRITE, l.activity[3]);
    }
    {
        status_tree_rows rows{rc, ag.group(IDS_ZT514ST_G_STATUS2), build};
        for (int i : listed)
            number(rows.item_text(input_caption(i, IDS_ZT514ST_MEAS_ERROR)), l.err_meas[i]);
        flag(rows, IDS_ZT514ST_W_BUTTON, l.wake[0]);
        flag(rows, IDS_ZT514ST_W_USB, l.wake[1]);
        flag(rows, IDS_ZT514ST_W_ALARM, l.wake[2]);
        flag(rows, IDS_ZT514ST_W_POWER, l.wake[3]);
        flag(rows, status_old ? IDS_ZT514ST_W_GSM_SENDING : IDS_ZT514ST_W_GSM_READY, l.wake[4]);
        flag(rows, IDS_ZT514ST_W_SMS, l.wake[5]);
        // Older firmware gets no rows for the last two bytes, while byte 4 above keeps its row
        // under another caption.
        if (!status_old) {
            flag(rows, IDS_ZT514ST_W_GSM_OK, l.wake[6]);
            flag(rows, IDS_ZT514ST_W_GPRS_OK, l.wake[7]);
        }
    }
    {
        // The record's error bytes: flash 0 and 1, logging ended, clock, IIC, GSM voltage and
        // latched, logging voltage and latched, internal battery, flash 2 and 3, latched
        // internal battery, SIM PIN.
        status_tree_rows rows{rc, ag.group(IDS_ZT514ST_G_ERRORS), build};
        // The rows don't follow the order of the bytes: flash 2 and 3 are bytes 10 and 11 but
        // stand next to flash 0 and 1. Check the index as well as the caption when moving a line.
        flag(rows, IDS_ZT514ST_E_PIN, l.errors[13]);
        flag(rows, IDS_ZT514ST_E_FLASH0, l.errors[0]);
        flag(rows, IDS_ZT514ST_E_FLASH1, l.errors[1]);
        flag(rows, IDS_ZT514ST_E_FLASH2, l.errors[10]);
        flag(rows, IDS_ZT514ST_E_FLASH3, l.errors[11]);
        flag(rows, IDS_ZT514ST_E_LOGGING, l.errors[2]);
        flag(rows, IDS_ZT514ST_E_CLOCK, l.errors[3]);
        flag(rows, IDS_ZT514ST_E_IIC, l.errors[4]);
        flag(rows, IDS_ZT514ST_E_GSM_V, l.errors[5]);
        flag(rows, IDS_ZT514ST_E_GSM_V_LATCH, l.errors[6]);
        flag(rows, IDS_ZT514ST_E_LOG_V, l.errors[7]);
        flag(rows, IDS_ZT514ST_E_LOG_V_LATCH, l.errors[8]);
        flag(rows, IDS_ZT514ST_E_BACKUP, l.errors[9]);
        flag(rows, IDS_ZT514ST_E_BACKUP_PAST, l.errors[12]);
    }
    {
        status_tree_rows rows{rc, ag.group(IDS_ZT514ST_G_DIAG), build};
        text(rows.item(IDS_ZT514ST_VERSION), zt514st_version(l));
        number(rows.item(IDS_ZT514ST_SERIAL), l.serial);
        number(rows.item(IDS_ZT514ST_COMMANDS), static_cast<int>(l.commands_sent));
        number(rows.item(IDS_ZT514ST_COMM_ERRORS), static_cast<int>(l.comm_errors));
        fixed(rows.item(IDS_ZT514ST_GSM_TIME), l.gsm_time, 0, "s");
        fixed(rows.item(IDS_ZT514ST_GPRS_TIME), l.gprs_time, 0, "s");
        fixed(rows.item(IDS_ZT514ST_SERVER_TIME), l.server_time, 0, "s");
        report_tree_node *row = rows.item(IDS_ZT514ST_MODULE_TIME);
        // The module time is replaced by dashes on a direct link, and also while the logger
        // reports USB communication in activity[0].
        if (device->IsDirectConnection() || l.activity[0] != 0)
            text(row, QStringLiteral("---"));
        else
            fixed(row, l.module_time, 0, "s");
        number(rows.item(IDS_ZT514ST_FAILED_GSM), l.failed_gsm);
        number(rows.item(IDS_ZT514ST_FAILED_GPRS), l.failed_gprs);
        number(rows.item(IDS_ZT514ST_FAILED_SERVER), l.failed_server);
        number(rows.item(IDS_ZT514ST_FAILED_SMS), l.failed_sms);
        number(rows.item(IDS_ZT514ST_CONFIG_VERSION), l.config_version);
    }
}

// Any row of a group selects its logger, whether it is the group itself or a value deep inside.
// The next RefreshValues sees the changed number and moves the mark in the captions.
void CViewZT514Status::OnSelectionChanged()
{
    CDeviceZT514 *device = Zt514();
    if (device == nullptr || Report() == nullptr)
        return;
    const int item = Report()->GetFirstSelectedItem();
    // Nothing selected leaves the device's choice as it was, so clearing the tree for a rebuild
    // doesn't lose the selected logger.
    if (item < 0)
        return;
    report_tree_node *node = Report()->GetTreeItem(item);
    report_tree_node *top = node != nullptr ? Report()->GetNextTreeItem(node, 0) : nullptr;
    // Each group carries its logger's number: a selection here selects that logger.
    device->SetSelectedLogger(
        top != nullptr ? static_cast<uint16_t>(Report()->GetItemData(top->item)) : 0);
}

// Does nothing when the registry has no template of this name. The same name is used to open the
// window below, so the two must stay equal.
void LoggersRegisterZT514StatusView(doc_template_registry &templates)
{
    if (doc_template *tpl = templates.find_template(QStringLiteral("CViewZT514Status")))
        DeviceViewSetTemplate(*tpl, [](CDocDevice &doc) -> CViewDeviceData * {
            return new CViewZT514Status(doc);
        });
}

// Installs the function that opens the status window for a device, passing the command number that
// the view's constructor also stores in viewParam.
void LoggersRegisterZT514StatusCommand()
{
    zt514_status_window.set([](CDeviceZT514 &device) {
        return ZtPanelOpenView(device, ZT514_CMD_STATUS, "CViewZT514Status");
    });
}

#include "moc_view_zt514_status.cpp"
