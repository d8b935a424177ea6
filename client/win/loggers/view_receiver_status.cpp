// The receivers' status trees.
#include "loggers/view_receiver_status.h"

#include <algorithm>
#include <cstring>

#include "controls/format.h"
#include "device/device_document.h"
#include "device/view_helpers.h"
#include "loggers/loggers_string_ids.h"
#include "loggers/receiver_device.h"
#include "loggers/status_tree_rows.h"
#include "loggers/view_receiver_units.h"
#include "ui/doc_template.h"
#include "ui/draw_surface.h"
#include "ui/strings.h"

// The string ids of one model's tree. kRstVqa and kRstVgb fill it by position, so a field added,
// removed or moved here needs the same change at the same place in both tables; otherwise the
// captions after it take their neighbours' texts.
struct receiver_status_texts_t {
    unsigned time, remarks, latitude, longitude, distance;
    unsigned measurements; // the VOYAGE-LOGGER-B's group of values (0: the values at the top)
    unsigned settings, alarms, high, low, door, names, name, car, route, ssid, logger;
    unsigned connection, interval, advanced, logged, report_id, read_report_id, history_count;
    unsigned input, hardware, hardware_input, type_serial, alarm_states, info, version, serial;
    unsigned commands, errors, config, on, off, selected;
};

namespace {

// Channel kinds that FillUnitGroup treats apart. A door channel gets one threshold row in place of
// a high and a low one.
constexpr uint8_t kRstDoor = 10;
// A history entry of this kind holds a whole position, so its row shows longitude and latitude
// together under the name GPS.
constexpr uint8_t kRstLatitude = 11;
// Like the latitude, a kind whose hardware row carries the channel's name alone, without a logger
// type and serial.
constexpr uint8_t kRstLongitude = 12;
// The unit's record without its final contact time.
constexpr size_t kRstContactSize = 4;

// The measurements id is 0 because FillUnitGroup reads it only for a model with cmd_single set;
// this model's values stand at the top of the group.
const receiver_status_texts_t kRstVqa = {
    vqxw::IDS_VQAST_TIME, vqxw::IDS_VQAST_REMARKS, vqxw::IDS_VQAST_LATITUDE, vqxw::IDS_VQAST_LONGITUDE, vqxw::IDS_VQAST_DISTANCE,
    0, vqxw::IDS_VQAST_SETTINGS, vqxw::IDS_VQAST_ALARMS, vqxw::IDS_VQAST_HIGH, vqxw::IDS_VQAST_LOW, vqxw::IDS_VQAST_DOOR,
    vqxw::IDS_VQAST_NAMES, vqxw::IDS_VQAST_NAME, vqxw::IDS_VQAST_CAR, vqxw::IDS_VQAST_ROUTE, vqxw::IDS_VQAST_SSID,
    vqxw::IDS_VQAST_LOGGER, vqxw::IDS_VQAST_CONNECTION, vqxw::IDS_VQAST_INTERVAL, vqxw::IDS_VQAST_ADVANCED,
    vqxw::IDS_VQAST_LOGGED, vqxw::IDS_VQAST_REPORT_ID, vqxw::IDS_VQAST_READ_REPORT_ID, vqxw::IDS_VQAST_HISTORY_COUNT,
    vqxw::IDS_VQA_INPUT, vqxw::IDS_VQAST_HARDWARE, vqxw::IDS_VQAST_HARDWARE_INPUT, vqxw::IDS_RCVST_TYPE_SERIAL,
    vqxw::IDS_VQAST_ALARM_STATES, vqxw::IDS_VQAST_INFO, vqxw::IDS_VQAST_VERSION, vqxw::IDS_VQAST_SERIAL,
    vqxw::IDS_VQAST_COMMANDS, vqxw::IDS_VQAST_ERRORS, vqxw::IDS_VQAST_CONFIG, vqxw::IDS_VQAST_ON, vqxw::IDS_VQAST_OFF,
    vqxw::IDS_VQAST_SELECTED,
};
// This model's own ids, except for the type and serial text, which both tables share.
const receiver_status_texts_t kRstVgb = {
    vqxw::IDS_VGBST_TIME, vqxw::IDS_VGBST_REMARKS, vqxw::IDS_VGBST_LATITUDE, vqxw::IDS_VGBST_LONGITUDE, vqxw::IDS_VGBST_DISTANCE,
    vqxw::IDS_VGBST_MEASUREMENTS, vqxw::IDS_VGBST_SETTINGS, vqxw::IDS_VGBST_ALARMS, vqxw::IDS_VGBST_HIGH, vqxw::IDS_VGBST_LOW,
    vqxw::IDS_VGBST_DOOR, vqxw::IDS_VGBST_NAMES, vqxw::IDS_VGBST_NAME, vqxw::IDS_VGBST_CAR, vqxw::IDS_VGBST_ROUTE,
    vqxw::IDS_VGBST_SSID, vqxw::IDS_VGBST_LOGGER, vqxw::IDS_VGBST_CONNECTION, vqxw::IDS_VGBST_INTERVAL,
    vqxw::IDS_VGBST_ADVANCED, vqxw::IDS_VGBST_LOGGED, vqxw::IDS_VGBST_REPORT_ID, vqxw::IDS_VGBST_READ_REPORT_ID,
    vqxw::IDS_VGBST_HISTORY_COUNT, vqxw::IDS_VGB_INPUT, vqxw::IDS_VGBST_HARDWARE, vqxw::IDS_VGBST_HARDWARE_INPUT,
    vqxw::IDS_RCVST_TYPE_SERIAL, vqxw::IDS_VGBST_ALARM_STATES, vqxw::IDS_VGBST_INFO, vqxw::IDS_VGBST_VERSION,
    vqxw::IDS_VGBST_SERIAL, vqxw::IDS_VGBST_COMMANDS, vqxw::IDS_VGBST_ERRORS, vqxw::IDS_VGBST_CONFIG, vqxw::IDS_VGBST_ON,
    vqxw::IDS_VGBST_OFF, vqxw::IDS_VGBST_SELECTED,
};

// The two models are told apart by cmd_single alone: a model with a single-unit command counts as
// the VOYAGE-LOGGER-B.
bool rst_vgb(const receiver_model_t &m) { return m.cmd_single != 0; }

// The channels a unit's rows are made for: the VQA's with their enabled byte, the VOYAGE-
// LOGGER-B's with a kind, of a valid configuration.
bool rst_channel(const receiver_unit &u, int c)
{
    return u.valid() && u.kind(c) != 0 && u.present(c);
}

// The VQA's attached-logger slots and the VOYAGE-LOGGER-B's probe slots that have a name row.
bool rst_slot(const receiver_unit &u, int k)
{
    // Slot k covers the channels 2k and 2k + 1, so slot 3 has channels 6 and 7. For this model one
    // channel with a kind is enough, whatever the unit's logger type or presence bytes say.
    if (rst_vgb(u.model()))
        return u.kind(2 * k) != 0 || u.kind(2 * k + 1) != 0;
    // For the VQA the logger type decides first: 0 and values above 6 give no row, and neither
    // does an invalid configuration.
    const uint8_t type = u.logger_type(k);
    if (!u.valid() || type < 1 || type > 6)
        return false;
    // Types 4 to 6 get a single name row, at slot 0, whatever their channels hold.
    if (type >= 4)
        return k == 0;
    // Types 1 to 3 need a kind on one of the slot's two channels and presence on one of them, not
    // necessarily the same one.
    return (u.kind(2 * k) != 0 || u.kind(2 * k + 1) != 0) &&
           (u.present(2 * k) || u.present(2 * k + 1));
}
// The bound of the slot loops. ShapeOf and FillUnitGroup both use it, so that the shape covers the
// same slots as the name rows.
int rst_slots(const receiver_unit &u)
{
    return rst_vgb(u.model()) ? 30 : 4;
}

// The type comes from the unit's record, so it is checked against the table's length before it
// serves as an index: 6 is the last entry of the VQA's table but gives "?" for the
// VOYAGE-LOGGER-B, whose table ends at 5.
QString rst_model_text(const receiver_unit &u, int k)
{
    static const char *const vqa[7] = {"?", "ZT-512", "ZT-512T", "ZT-512TD",
                                       "ZT-527", "ZT-527T", "ZT-527TD"};
    static const char *const vgb[6] = {"?", "ZT-512", "ZT-512T", "ZT-512TD", "VA-505", "VA-505"};
    const uint8_t type = u.logger_type(k);
    if (rst_vgb(u.model()))
        return QString::fromLatin1(type <= 5 ? vgb[type] : "?");
    return QString::fromLatin1(type <= 6 ? vqa[type] : "?");
}

// A channel's name: long, first letter lowered (the VOYAGE-LOGGER-B's with the probe first).
QString rst_name(const receiver_unit &u, int c)
{
    return ReceiverChannelName(u, c, false, true, u.model().probe_prefix);
}
QString rst_short(const receiver_unit &u, int c)
{
    return ReceiverChannelName(u, c, true, false, u.model().probe_prefix);
}

// The fourth byte becomes a suffix only when it is not 0: the bytes 2, 1, 0, 7 give "2.1.0-b7",
// and 2, 1, 0, 0 give "2.1.0".
QString rst_version(const receiver_unit &u)
{
    const uint8_t *v = u.fw_version();
    return v[3] != 0 ? QString::asprintf("%u.%u.%u-b%u", unsigned(v[0]), unsigned(v[1]),
                                         unsigned(v[2]), unsigned(v[3]))
                     : QString::asprintf("%u.%u.%u", unsigned(v[0]), unsigned(v[1]), unsigned(v[2]));
}

} // namespace

QString ReceiverDistanceText(uint32_t metres)
{
    if (metres == 0)
        return {};
    // The remainder is padded to three digits: 1005 metres split into 1 and 5, and without the
    // padding the result would read as one and a half kilometres.
    return QString::asprintf("%u%c%03u km", unsigned(metres / 1000), FormatDecimalSeparator(),
                             unsigned(metres % 1000));
}

CViewReceiverStatus::CViewReceiverStatus(CDocDevice &document, int command)
    : CViewDeviceDataReport(document)
{
    viewParam = command;
}

CViewReceiverStatus::~CViewReceiverStatus() = default;

CViewVQAStatus::CViewVQAStatus(CDocDevice &document) : CViewReceiverStatus(document, VQA_CMD_STATUS) {}
CViewVGBStatus::CViewVGBStatus(CDocDevice &document) : CViewReceiverStatus(document, VGB_CMD_STATUS) {}

// Null when the view's device is absent or of another type; UpdateView, RefreshReport and
// OnReportSelection return early on it.
CDeviceReceiver *CViewReceiverStatus::Receiver() const
{
    return dynamic_cast<CDeviceReceiver *>(Device());
}

// Falls back to the VQA's texts without a receiver, so that there is a table to refer to in either
// case.
const receiver_status_texts_t &CViewReceiverStatus::Texts() const
{
    CDeviceReceiver *d = Receiver();
    return d != nullptr && rst_vgb(d->Model()) ? kRstVgb : kRstVqa;
}

// Prepares the colours, icons and texts of a tree that is still empty; the groups come with the
// first refresh.
bool CViewReceiverStatus::InitView()
{
    CreateReport(false, true, 0, 0);
    ClearTree();
    // Colour values hold red in the lowest byte: 0x0000A5FF is red 255, green 165, blue 0. The
    // returned indexes are what FillUnitGroup passes to SetItemState.
    red_ = Report()->AddColor(0x000000FFu);
    orange_ = Report()->AddColor(0x0000A5FFu);
    // The report gets a plain pointer, so icons_ has to keep the list alive while the report uses
    // it.
    icons_ = std::make_unique<vqxw::image_list>(16, 16, "receiver-status");
    ReceiverAddUnitImages(*icons_);
    Report()->SetImageList(icons_.get(), nullptr, nullptr);
    on_ = vqxw::load_string(Texts().on);
    off_ = vqxw::load_string(Texts().off);
    status_tree_on_selection(Report(), [this] { OnReportSelection(); });
    return false;
}

// A new list revision drops the whole tree, and the refresh then builds it from the current units.
// With the revision unchanged the rows stay, unless RefreshReport finds them out of step with the
// units.
bool CViewReceiverStatus::UpdateView(bool)
{
    CDeviceReceiver *device = Receiver();
    if (Report() == nullptr || device == nullptr)
        return false;
    CDeviceReceiver::snapshot_t snap;
    device->Snapshot(&snap);
    // have_revision_ makes the first update count as a change even if the device's revision equals
    // the initial 0.
    if (!have_revision_ || snap.list_revision != revision_) {
        have_revision_ = true;
        revision_ = snap.list_revision;
        ClearTree();
    }
    RefreshReport();
    return false;
}

// The rows, the record copies, the shapes and built_ describe one tree and are reset together.
// With built_ left set, BuildGroups would return without making a row.
void CViewReceiverStatus::ClearTree()
{
    if (Report() != nullptr)
        Report()->DeleteAllItems();
    copies_.clear();
    shapes_.clear();
    built_ = false;
}

// The serial is stored as int item data. One of 0x80000000 or more becomes negative there, and the
// cast to uint32_t restores it for the comparison.
report_tree_node *CViewReceiverStatus::FindGroup(uint32_t serial) const
{
    return status_tree_find_group(Report(), [&](intptr_t d) { return uint32_t(d) == serial; });
}

// One byte for the distance row, one per alarm channel and one per logger slot: 8 alarm channels
// and 4 slots would give 1 + 8 + 4 = 13 bytes. A condition that decides in FillUnitGroup whether a
// row exists must show up here too, since RefreshReport rebuilds the tree when this differs from
// the stored shape.
std::vector<uint8_t> CViewReceiverStatus::ShapeOf(const receiver_unit &u) const
{
    const receiver_model_t &m = u.model();
    std::vector<uint8_t> shape;
    shape.push_back(ReceiverHasDistance(u) ? 1 : 0);
    // The kind itself is kept, not just a flag: a channel that turns from a door into another kind
    // needs two threshold rows in place of one.
    for (int c = 0; c < m.channels_alarm; ++c)
        shape.push_back(rst_channel(u, c) ? u.kind(c) : 0);
    for (int k = 0; k < rst_slots(u); ++k)
        shape.push_back(rst_slot(u, k) ? 1 : 0);
    return shape;
}

// Does nothing once built_ is set. The device is used without a null test, so the caller must have
// made it, as RefreshReport does. Only rows and captions are made here; RefreshReport writes the
// values afterwards.
void CViewReceiverStatus::BuildGroups()
{
    if (built_)
        return;
    CDeviceReceiver *device = Receiver();
    CDeviceReceiver::snapshot_t snap;
    device->Snapshot(&snap);
    copies_.clear();
    shapes_.clear();
    int added = 0;
    for (const std::vector<uint8_t> &b : snap.units) {
        const receiver_unit u(device->Model(), b.data());
        if (u.hidden())
            continue;
        report_tree_node *group = Report()->AddGroupText(ReceiverUnitName(u), nullptr, true);
        if (group == nullptr)
            continue;
        // The serial ties the group to its unit: RefreshReport checks it and OnReportSelection
        // reads it back.
        Report()->SetItemData(group->item, int(u.serial()));
        // A zeroed copy differs from a record with a non-zero byte before its contact time, so the
        // refresh that follows the build fills the new group.
        copies_.push_back(std::vector<uint8_t>(b.size(), 0));
        // Stored before FillUnitGroup runs, which reads the shape to decide on the distance row.
        shapes_[u.serial()] = ShapeOf(u);
        FillUnitGroup(group, u, true, false, snap.state_ok);
        ++added;
    }
    // With no visible unit built_ stays false, so the next refresh tries again.
    if (added > 0) {
        ResizeToReport();
        built_ = true;
    }
}

// Groups and units are paired by position, so their order is checked first and a tree out of step
// is rebuilt before a value is written. After that only the groups with something new are filled.
void CViewReceiverStatus::RefreshReport()
{
    CDeviceReceiver *device = Receiver();
    if (device == nullptr || Report() == nullptr)
        return;
    const uint32_t selected = device->GetSelectedUnit();
    BuildGroups();
    CDeviceReceiver::snapshot_t snap;
    device->Snapshot(&snap);
    const bool ok = snap.state_ok;
    // Each group belongs to the unit whose serial it holds: the groups must be the visible
    // units', in their order, with the rows made for what the units have now.
    if (built_) {
        // Units and groups are walked side by side. A unit without a group, with another serial or
        // with another shape ends the walk, and a group left over after the last unit forces the
        // rebuild as well.
        bool mismatch = false;
        report_tree_node *g = Report()->GetNextTreeItem(RCTI_ROOT, 4);
        for (const std::vector<uint8_t> &b : snap.units) {
            const receiver_unit u(device->Model(), b.data());
            if (u.hidden())
                continue;
            auto shape = shapes_.find(u.serial());
            if (g == nullptr || uint32_t(Report()->GetItemData(g->item)) != u.serial() ||
                shape == shapes_.end() || shape->second != ShapeOf(u)) {
                mismatch = true;
                break;
            }
            g = g->nextSibling;
        }
        if (mismatch || g != nullptr) {
            ClearTree();
            BuildGroups();
        }
    }
    // The check above leaves the groups in the visible units' order: the n-th group is the
    // n-th visible unit's (serials the list might repeat each keep a group of their own).
    int filled = 0;
    // The selection enters the captions, and the device state the images and remarks, so a change
    // of either refills the groups even where the records are the same.
    const bool same_view = selected == last_selected_ && ok == last_state_;
    std::vector<std::vector<uint8_t>> shown;
    report_tree_node *group = Report()->GetNextTreeItem(RCTI_ROOT, 4);
    for (const std::vector<uint8_t> &b : snap.units) {
        const receiver_unit u(device->Model(), b.data());
        if (u.hidden())
            continue;
        if (group == nullptr)
            break;
        // Counts visible units only, which is the order in which BuildGroups filled copies_.
        const size_t at = shown.size();
        shown.push_back(b);
        // The contact time at the end is left out so that a mere contact does not rewrite the
        // group: of a 100-byte record 96 bytes are compared. The size test keeps the unsigned
        // subtraction from wrapping for a record shorter than 4 bytes.
        const size_t compared = b.size() > kRstContactSize ? b.size() - kRstContactSize : 0;
        const bool same = same_view && at < copies_.size() && copies_[at].size() == b.size() &&
                          std::memcmp(copies_[at].data(), b.data(), compared) == 0;
        if (!same) {
            FillUnitGroup(group, u, false, u.serial() == selected, ok);
            ++filled;
        }
        group = group->nextSibling;
    }
    // When nothing was filled, the old copies still equal the records in the compared bytes and
    // can stay.
    if (filled > 0)
        copies_ = std::move(shown);
    last_filled_ = filled;
    last_selected_ = selected;
    last_state_ = ok;
}

// One sequence of calls serves two passes: with build set the row helpers make the rows, without
// it they step through the existing ones. Each item, item_text and group call must therefore run
// in the same order and under the same conditions in both passes, or a value lands in a
// neighbour's row. For a unit without data the rows are stepped through but not written; only its
// image is updated.
void CViewReceiverStatus::FillUnitGroup(report_tree_node *group, const receiver_unit &u,
                                        bool build, bool selected, bool state_ok)
{
    const receiver_status_texts_t &T = Texts();
    const receiver_model_t &m = u.model();
    const bool vgb = rst_vgb(m);
    CDataReportCtrl *rc = Report();
    SetItemImage(group, ReceiverUnitImage(u, state_ok));

    QString remarks;
    bool alarm = false, warning = false;
    ReceiverUnitRemarks(u, state_ok, &remarks, &alarm, &warning);
    remarks = status_tree_one_line(remarks);
    const bool unsupported = ReceiverUnsupportedFirmware(u, state_ok);
    // The build makes the rows; the values follow only with data (an unsupported firmware
    // gets its remark alone).
    const bool write = !build && !unsupported && u.has_data();
    // Here the remarks row is looked up by its caption, colon included, and the return leaves the
    // group's caption and its other rows as they were.
    if (!build && unsupported) {
        status_tree_rows top{rc, group, false};
        for (report_tree_node *row = top.advance(); row != nullptr; row = top.advance())
            if (rc->Name(row) == vqxw::load_string(T.remarks) + QLatin1Char(':')) {
                SetValueF(row, QStringLiteral("%s"), remarks);
                rc->SetItemState(row, orange_, CDataReportCtrl::kValueBack);
                break;
            }
        return;
    }
    // The caption is written whole at each fill, so the mark disappears from the unit that was
    // selected before.
    if (write) {
        QString caption = ReceiverUnitName(u);
        if (selected)
            caption += QLatin1Char(' ') + vqxw::load_string(T.selected);
        rc->SetName(group, caption);
    }
    // Lets the calls below run unchanged in the build and for units without data, where no value
    // may be written.
    const auto text = [&](report_tree_node *row, const QString &value) {
        if (write)
            SetValueF(row, QStringLiteral("%s"), value);
    };
    const auto colour = [&](report_tree_node *row, int index) {
        if (write && index >= 0)
            rc->SetItemState(row, index, CDataReportCtrl::kValueBack);
    };
    // A channel in error is coloured like one beyond a limit.
    const auto in_alarm = [&](int c) { return u.low_alarm(c) || u.high_alarm(c) || u.error(c); };
    const auto with = [&](const QString &name, unsigned id) {
        return QStringLiteral("%1: %2").arg(name, vqxw::load_string(id));
    };

    status_tree_rows top{rc, group, build};
    // The values: the VQA's at the top, the VOYAGE-LOGGER-B's in a group after the position.
    const auto values = [&](status_tree_rows &rows) {
        // ShapeOf uses the same channel test, so a channel that appears or disappears leads to a
        // rebuild and not to shifted rows.
        for (int c = 0; c < m.channels_alarm; ++c) {
            if (!rst_channel(u, c))
                continue;
            report_tree_node *row = rows.item_text(rst_name(u, c));
            if (vgb)
                text(row, u.error(c) ? QStringLiteral("-") : ReceiverKindValue(u.kind(c), u.value(c)));
            else
                text(row, ReceiverChannelValue(u, c));
            colour(row, in_alarm(c) ? red_ : -1);
        }
    };
    if (!vgb)
        values(top);
    report_tree_node *row = top.item(T.time);
    if (write)
        SetValueTime(row, u.time());
    row = top.item(T.remarks);
    text(row, remarks);
    colour(row, warning ? orange_ : alarm ? red_ : -1);
    // Without a valid position the two rows stay and their values become empty, so the position
    // need not be part of the shape.
    text(top.item(T.latitude), u.gps_valid() ? QString::asprintf("%.04f", u.latitude()) : QString());
    text(top.item(T.longitude), u.gps_valid() ? QString::asprintf("%.04f", u.longitude()) : QString());
    // The distance row is the shape's first byte: made when the unit had it at the build.
    if (shapes_[u.serial()].empty() ? ReceiverHasDistance(u) : shapes_[u.serial()][0] != 0) {
        row = top.item(T.distance);
        if (ReceiverHasDistance(u))
            text(row, ReceiverDistanceText(u.distance()));
    }
    if (vgb) {
        status_tree_rows rows{rc, top.group(T.measurements), build};
        values(rows);
    }

    status_tree_rows settings{rc, top.group(T.settings), build};
    {
        status_tree_rows rows{rc, settings.group(T.alarms), build};
        for (int c = 0; c < m.channels_alarm; ++c) {
            if (!rst_channel(u, c))
                continue;
            // The pair holds the low limit first and the high one second, while the rows show high
            // before low. A door channel uses the first value alone.
            const auto thresholds = ReceiverChannelThresholds(u, c);
            if (u.kind(c) == kRstDoor) {
                text(rows.item_text(with(rst_short(u, c), T.door)), thresholds.first);
                continue;
            }
            text(rows.item_text(with(rst_short(u, c), T.high)), thresholds.second);
            text(rows.item_text(with(rst_short(u, c), T.low)), thresholds.first);
        }
    }
    {
        status_tree_rows rows{rc, settings.group(T.names), build};
        // Invalid names empty the values but keep the rows.
        const bool names = u.names_valid();
        text(rows.item(T.name), names ? u.own_name() : QString());
        text(rows.item(T.car), names ? u.car() : QString());
        text(rows.item(T.route), names ? u.route() : QString());
        text(rows.item(T.ssid), names ? u.ssid() : QString());
        for (int k = 0; k < rst_slots(u); ++k) {
            if (!rst_slot(u, k))
                continue;
            // Slots count from 0 and captions from 1: slot 2 is shown as number 3.
            text(rows.item_text(QStringLiteral("%1 %2").arg(vqxw::load_string(T.logger)).arg(k + 1)),
                 names ? u.probe_name(k) : QString());
        }
    }
    {
        status_tree_rows rows{rc, settings.group(T.connection), build};
        row = rows.item(T.interval);
        if (write)
            SetValueNumber(row, int(u.interval()), "s");
    }

    status_tree_rows advanced{rc, top.group(T.advanced), build};
    {
        status_tree_rows rows{rc, advanced.group(T.logged), build};
        text(rows.item(T.report_id), QString::number(u.report_id()));
        text(rows.item(T.read_report_id), QString::number(u.read_report_id()));
        text(rows.item(T.history_count), QString::number(u.history_count()));
        const QString input = vqxw::load_string(T.input);
        // All events_max rows are made, however short the history is, so a growing history changes
        // captions and values but not the number of rows.
        const int entries = int(m.wire->events_max);
        for (int i = 0; i < entries; ++i) {
            // Entry 0 has the plain caption; entry 3 gets "(-3)" after it.
            const QString plain = i == 0 ? input : QStringLiteral("%1 (-%2)").arg(input).arg(i);
            row = rows.item_text(plain);
            if (!write)
                continue;
            // An unused row gets its plain caption back, since it may still carry the time and
            // channel of an earlier entry.
            if (i >= u.history_count()) {
                rc->SetName(row, plain + QLatin1Char(':'));
                text(row, QStringLiteral("---"));
                continue;
            }
            const int c = u.history_channel(i);
            // Tested before the kind is read, so that a channel number beyond the named ones does
            // not serve as an index: with 8 named channels, 8 and above leave the value empty.
            if (c > m.channels_named - 1) {
                rc->SetName(row, plain + QLatin1Char(':'));
                text(row, QString());
                continue;
            }
            const uint8_t kind = u.kind(c);
            QString value;
            // The kind decides how the value is formatted; without a valid configuration the row
            // shows its time and name with an empty value.
            if (u.valid()) {
                if (kind == kRstLatitude)
                    value = QString::asprintf("LON: %.07f LAT: %.07f", u.history_lon(i),
                                              u.history_lat(i));
                else
                    value = ReceiverKindValue(kind, u.history_value(i));
            }
            std::string when;
            FormatDateTime(when, u.history_time(i));
            const QString what = kind == kRstLatitude ? QStringLiteral("GPS") : rst_name(u, c);
            rc->SetName(row, QStringLiteral("%1, %2:").arg(QString::fromStdString(when), what));
            text(row, value);
        }
    }
    {
        status_tree_rows rows{rc, advanced.group(T.hardware), build};
        for (int c = 0; c < m.channels_alarm; ++c) {
            if (!rst_channel(u, c))
                continue;
            row = rows.item_text(QStringLiteral("%1 %2").arg(vqxw::load_string(T.hardware_input)).arg(c + 1));
            const uint8_t kind = u.kind(c);
            if (kind == kRstLatitude || kind == kRstLongitude) {
                text(row, ReceiverChannelName(u, c, false, false, m.probe_prefix));
                continue;
            }
            // Two channels share a logger, so c / 2 is its slot: channels 4 and 5 both show the
            // type and serial of slot 2.
            const QString type = vqxw::format_string(T.type_serial, rst_model_text(u, c / 2),
                                               QString::asprintf("%lu", (unsigned long)u.logger_serial(c / 2)));
            text(row, QStringLiteral("%1, %2").arg(rst_name(u, c), type));
        }
    }
    {
        status_tree_rows rows{rc, advanced.group(T.alarm_states), build};
        for (int c = 0; c < m.channels_alarm; ++c) {
            if (!rst_channel(u, c))
                continue;
            const QString name = rst_name(u, c);
            // Unlike the thresholds, both rows are made for a door channel too.
            text(rows.item_text(QStringLiteral("%1 - %2").arg(name, vqxw::load_string(T.high))),
                 u.high_alarm(c) ? on_ : off_);
            text(rows.item_text(QStringLiteral("%1 - %2").arg(name, vqxw::load_string(T.low))),
                 u.low_alarm(c) ? on_ : off_);
        }
    }
    {
        status_tree_rows rows{rc, advanced.group(T.info), build};
        text(rows.item(T.version), rst_version(u));
        text(rows.item(T.serial), QString::asprintf("%lu", (unsigned long)u.serial()));
        text(rows.item(T.commands), QString::number(u.commands_sent()));
        text(rows.item(T.errors), QString::number(u.comm_errors()));
        text(rows.item(T.config), QString::number(u.config_version()));
    }
}

// The selected row may lie deep inside a group, so its top-level group is looked up first: that is
// where BuildGroups stored the serial.
void CViewReceiverStatus::OnReportSelection()
{
    CDeviceReceiver *device = Receiver();
    if (device == nullptr || Report() == nullptr)
        return;
    const int item = Report()->GetFirstSelectedItem();
    if (item < 0)
        return;
    report_tree_node *node = Report()->GetTreeItem(item);
    report_tree_node *top = node != nullptr ? Report()->GetNextTreeItem(node, 0) : nullptr;
    if (top == nullptr)
        return;
    const uint32_t serial = uint32_t(Report()->GetItemData(top->item));
    // A serial of 0 or the unit already selected changes nothing. Otherwise the refresh moves the
    // mark at once, without waiting for the next update.
    if (serial != 0 && serial != device->GetSelectedUnit()) {
        device->SelectUnit(serial, true);
        RefreshReport();
    }
}

void LoggersRegisterReceiverStatusViews(vqxw::doc_template_registry &templates,
                                        std::function<QMdiArea *()> area)
{
    // A template the registry does not hold is passed over, and the other one is still set.
    if (vqxw::doc_template *tpl = templates.find_template(QStringLiteral("CViewVQAStatus")))
        DeviceViewSetTemplate(
            *tpl, [](CDocDevice &doc) -> CViewDeviceData * { return new CViewVQAStatus(doc); }, area);
    // The last use of area, so it can be moved; the template above took a copy.
    if (vqxw::doc_template *tpl = templates.find_template(QStringLiteral("CViewVGBStatus")))
        DeviceViewSetTemplate(
            *tpl, [](CDocDevice &doc) -> CViewDeviceData * { return new CViewVGBStatus(doc); },
            std::move(area));
}

#include "moc_view_receiver_status.cpp"
