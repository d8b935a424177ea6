// The ZT527 system's logger status tree.
#include "loggers/view_zt527_status.h"

#include <cmath>
#include <cstring>
#include <map>

#include "device/device_document.h"
#include "device/view_helpers.h"
#include "loggers/loggers_string_ids.h"
#include "loggers/status_tree_rows.h"
#include "loggers/view_wifi_logger_list.h"
#include "loggers/zt512_device.h"
#include "loggers/zt527_device.h"
#include "ui/doc_template.h"
#include "ui/draw_surface.h"
#include "ui/strings.h"

namespace {

using namespace vqxw;

// Counted in two-byte values: 24 of them from offset 186 end at 234, where the next field starts.
constexpr int kZt527StatusRecValues = 24;

// The block's fields the tree shows (offsets of the 636-byte block).
enum : int {
    // zt527st_version reads eight bytes from here: major, minor, build, beta, a two-byte year,
    // month and day.
    ZT527ST_FW = 2,
    ZT527ST_RSSI = 16,
    ZT527ST_RSSI_TIME = 20,
    ZT527ST_ST2_RESERVED = 38,
    ZT527ST_REC_CHANNELS = 72,
    // One byte per input from here, while the fields for current values and limits take two bytes
    // per input and are read at offset + 2 * i.
    ZT527ST_CH_ALARM_ON = 106,
    ZT527ST_SERVER_TIMEOUT = 124,
    ZT527ST_ROUTER_TIMEOUT = 126,
    ZT527ST_REPORT_1MIN = 127,
    ZT527ST_VALUE = 128,
    ZT527ST_BATTERY_VOLTAGE = 158,
    ZT527ST_TIME = 160,
    ZT527ST_PAGE_ADDRESS = 164,
    ZT527ST_PAGE_RECORD = 166,
    ZT527ST_ROUTER_TIME = 168,
    ZT527ST_SERVER_TIME = 170,
    ZT527ST_AWAKE_TIME = 172,
    ZT527ST_REC_PERIOD = 176,
    ZT527ST_MEAS_PERIOD = 177,
    ZT527ST_LAST_REC = 180,
    ZT527ST_REC_COUNT = 184,
    ZT527ST_REC_VALUES = 186,
    ZT527ST_REC_DP = 234,
    ZT527ST_REC_WM = 235,
    ZT527ST_REC_ENT = 236,
    ZT527ST_CH_LO = 240,
    ZT527ST_CH_HI = 256,
    ZT527ST_ALARM_DELAY = 272,
    ZT527ST_POWER_DELAY = 273,
    ZT527ST_POWER_ALARM_ON = 274,
    ZT527ST_REC_ON = 276,
    ZT527ST_AUTH = 277,
    ZT527ST_COMMANDS = 444,
    ZT527ST_COMM_ERRORS = 448,
    ZT527ST_HAS_HUMIDITY = 466,
};

uint8_t zt527st_b(const vqxc_zt527_logger_t &l, int at) { return l.block[at]; }
uint16_t zt527st_w(const vqxc_zt527_logger_t &l, int at) { return Zt527Word(l, at); }
uint32_t zt527st_u32(const vqxc_zt527_logger_t &l, int at)
{
    // Low byte first. Each byte is widened before its shift, since a plain byte would be promoted
    // to int and 0x80 or more shifted by 24 would not fit. Bytes 10 27 00 00 (hex) give 10000.
    return uint32_t{l.block[at]} | uint32_t{l.block[at + 1]} << 8 | uint32_t{l.block[at + 2]} << 16 |
           uint32_t{l.block[at + 3]} << 24;
}

QString zt527st_version(const vqxc_zt527_logger_t &l)
{
    const unsigned major = l.block[ZT527ST_FW], minor = l.block[ZT527ST_FW + 1],
                   build = l.block[ZT527ST_FW + 2], beta = l.block[ZT527ST_FW + 3],
                   year = zt527st_w(l, ZT527ST_FW + 4), month = l.block[ZT527ST_FW + 6],
                   day = l.block[ZT527ST_FW + 7];
    return status_tree_fw_version(major, minor, build, beta, year, month, day);
}

// The inputs that have rows: enabled and of a kind.
std::vector<int> zt527st_present(const vqxc_zt527_logger_t &l)
{
    // Indices come out in ascending order, and that order is the order of the channel rows
    // wherever this list is walked.
    std::vector<int> out;
    for (int i = 0; i < ZT527_INPUTS; ++i)
        if (Zt527InputUsed(l, i))
            out.push_back(i);
    return out;
}

// The number of recorded values per set (the logger's recorded channels, at least 1).
int zt527st_rec_channels(const vqxc_zt527_logger_t &l)
{
    const int c = zt527st_b(l, ZT527ST_REC_CHANNELS);
    // The count from the block is used only while the block is marked valid. The fallback of 1
    // also covers a stored count of zero.
    return l.block[ZT527_B_LOST_VALID] != 0 && c != 0 ? c : 1;
}

// What decides the rows of a logger's group: its present inputs, the kinds of its inputs, the
// humidity rows and the number of sets of recorded values. A change makes the tree anew (a
// refill walks the rows in the order they were made).
struct zt527st_shape_t {
    // 0 for an input without a kind, 1 for one that has a kind but isn't used, the kind itself for
    // a used one. An unused input matters only by having a hardware row, so a change between two
    // nonzero kinds there needs no new tree.
    uint8_t kinds[ZT527_INPUTS];
    // One bit per input, which tells a used input of kind 1 from an unused one marked 1. Eight
    // bits hold inputs 0 to 7.
    uint8_t present;
    uint8_t humidity;
    int sets;
    bool operator==(const zt527st_shape_t &o) const
    {
        return std::memcmp(kinds, o.kinds, sizeof kinds) == 0 && present == o.present &&
               humidity == o.humidity && sets == o.sets;
    }
};

// Counts the sets that FillGroup lays out, and zt527st_shape uses the same count, so the two can't
// disagree. With 4 present inputs and 4 recorded channels, sets start at 0, 4, 8, 12, 16 and 20,
// which gives 6.
int zt527st_sets(const vqxc_zt527_logger_t &l)
{
    // At least 1, or the loop below would never end for a logger without present inputs.
    const int per_set = std::max<int>(1, static_cast<int>(zt527st_present(l).size()));
    const int c = zt527st_rec_channels(l);
    int sets = 0;
    while (sets * per_set + c <= kZt527StatusRecValues)
        ++sets;
    return sets;
}

// Every condition in FillGroup that adds or drops a row has to show in this result. If one
// doesn't, a refill would walk rows that no longer match and put values beside the wrong captions.
zt527st_shape_t zt527st_shape(const vqxc_zt527_logger_t &l)
{
    zt527st_shape_t s{};
    for (int i = 0; i < ZT527_INPUTS; ++i) {
        s.kinds[i] = l.block[ZT527_B_KIND + i] != 0 ? 1 : 0;
        if (Zt527InputUsed(l, i)) {
            s.kinds[i] = l.block[ZT527_B_KIND + i];
            s.present = static_cast<uint8_t>(s.present | (1u << i));
        }
    }
    s.humidity = l.block[ZT527ST_HAS_HUMIDITY] != 0 ? 1 : 0;
    s.sets = zt527st_sets(l);
    return s;
}

} // namespace

CViewZT527Status::CViewZT527Status(CDocDevice &document) : CViewDeviceDataReport(document)
{
    viewParam = ZT527_CMD_STATUS;
}

CViewZT527Status::~CViewZT527Status() = default;

// Null when the device is missing or of another class. UpdateView, Refresh and OnSelectionChanged
// test for it; Build and FillGroup rely on their callers having done so.
CDeviceZT527 *CViewZT527Status::Zt527() const { return dynamic_cast<CDeviceZT527 *>(Device()); }

// The result points into the device's own record, so callers take the device lock first and stop
// using the pointer when they release it.
const vqxc_zt512_data_t *CViewZT527Status::Data() const
{
    CDeviceGeneric *device = Device();
    vqxc::device *d = device != nullptr ? device->LibraryDevice() : nullptr;
    // A record shorter than the structure gives null, the same as no record, so a reader never
    // runs past its end.
    if (d == nullptr || d->record() == nullptr || d->record_size() < sizeof(vqxc_zt512_data_t))
        return nullptr;
    return static_cast<const vqxc_zt512_data_t *>(d->record());
}

bool CViewZT527Status::InitView()
{
    CreateReport(false, true, 0, 0);
    ClearTree();
    red_ = Report()->AddColor(0x000000FFu);
    // Both icon lists are made once and stay owned by the view; the report gets plain pointers to
    // them. Build picks the wide list when a shown logger has external power and the narrow one
    // otherwise.
    icons_long_ = std::make_unique<image_list>(54, 16, "zt527-status-loggers");
    for (const QImage &icon : Zt527LoggerIcons(true))
        icons_long_->add(icon);
    icons_short_ = std::make_unique<image_list>(36, 16, "zt527-status-loggers-short");
    for (const QImage &icon : Zt527LoggerIcons(false))
        icons_short_->add(icon);
    Report()->SetImageList(icons_short_.get(), nullptr, nullptr);
    // Two pairs of on and off texts are loaded once here, because the fill takes them for many
    // rows at each update.
    on_a_ = load_string(IDS_ZT527ST_ON_A);
    off_a_ = load_string(IDS_ZT527ST_OFF_A);
    on_e_ = load_string(IDS_ZT527ST_ON_E);
    off_e_ = load_string(IDS_ZT527ST_OFF_E);
    status_tree_on_selection(Report(), [this] { OnSelectionChanged(); });
    return false;
}

// Decides whether the tree must be dropped, then leaves the filling to Refresh. The argument is
// ignored: Refresh asks the device for its state itself.
bool CViewZT527Status::UpdateView(bool)
{
    CDeviceZT527 *device = Zt527();
    if (Report() == nullptr || device == nullptr)
        return false;
    device->Lock();
    const vqxc_zt512_data_t *data = Data();
    const uint32_t revision = data != nullptr ? data->revision : 0;
    bool ext_power = false;
    // Hidden loggers don't count, so the icon width follows only the loggers on show. One match
    // settles the answer, and the callback then returns false.
    Zt512EachLogger<vqxc_zt527_logger_t>(data, [&](const vqxc_zt527_logger_t &l) {
        if (!device->IsLoggerHidden(&l) && l.block[ZT527_B_EXT_POWER] != 0)
            ext_power = true;
        return !ext_power;
    });
    device->Unlock();
    bool clear = false;
    // The first update has nothing to compare with, so the separate flag forces a clear even when
    // the revision is 0, which is also the value used without a record.
    if (!have_revision_ || revision != revision_) {
        have_revision_ = true;
        revision_ = revision;
        clear = true;
    }
    // The icon list is chosen in Build, so a change of width has to go through a new tree.
    if (!have_ext_power_ || ext_power != ext_power_) {
        have_ext_power_ = true;
        ext_power_ = ext_power;
        clear = true;
    }
    if (clear)
        ClearTree();
    Refresh();
    return false;
}

// The items, the built_ flag and the snapshot go together. With the flag down the next Build makes
// groups again, and with the snapshot empty the next pass refills each of them.
void CViewZT527Status::ClearTree()
{
    if (Report() != nullptr)
        Report()->DeleteAllItems();
    built_ = false;
    snapshot_.clear();
}

// Groups are found by the serial number that Build stored as their item data, not by their
// caption, which changes with the name and the selection.
report_tree_node *CViewZT527Status::FindGroup(int serial) const
{
    return status_tree_find_group(Report(), [&](intptr_t d) { return d == serial; });
}

// Makes one group with its rows per shown logger, or does nothing while the tree stands. It takes
// the device lock itself, so Refresh releases its own before calling it again.
void CViewZT527Status::Build()
{
    if (built_)
        return;
    CDeviceZT527 *device = Zt527();
    Report()->SetImageList(ext_power_ ? icons_long_.get() : icons_short_.get(), nullptr, nullptr);
    device->Lock();
    const vqxc_zt512_data_t *data = Data();
    const bool ok = device->DeviceOk();
    snapshot_.clear();
    int added = 0;
    Zt512EachLogger<vqxc_zt527_logger_t>(data, [&](const vqxc_zt527_logger_t &logger) {
        if (device->IsLoggerHidden(&logger))
            return true;
        report_tree_node *group =
            Report()->AddGroupText(device->GetLoggerName(&logger, 0), nullptr, true);
        if (group == nullptr)
            return true;
        // This serial is the link back from the tree to the logger: FindGroup searches for it and
        // OnSelectionChanged reads it.
        Report()->SetItemData(group->item, Zt527Serial(logger));
        SetItemImage(group, Zt527LoggerIconIndex(&logger, ok));
        FillGroup(group, logger, true);
        ++added;
        return true;
    });
    device->Unlock();
    // Without a single group the tree stays marked as not built, so each later Refresh tries again
    // until a logger can be shown.
    if (added > 0) {
        ResizeToReport();
        built_ = true;
    }
}

// Brings the tree in line with the record in three steps: build it if needed, rebuild it if its
// groups or rows no longer fit, then refill only the groups whose logger changed. The snapshot
// holds the loggers as last shown and is what both checks compare against.
void CViewZT527Status::Refresh()
{
    CDeviceZT527 *device = Zt527();
    if (device == nullptr || Report() == nullptr)
        return;
    const bool ok = device->DeviceOk();
    const int selected = device->GetSelectedLogger();
    Build();
    device->Lock();
    const vqxc_zt512_data_t *data = Data();
    std::map<int, const vqxc_zt527_logger_t *> shot;
    // The map points into snapshot_, so it is good only until that vector is cleared. Right after
    // a build it is empty, and so each group gets a refill; that refill is what puts the selection
    // mark into the name.
    for (const vqxc_zt527_logger_t &l : snapshot_)
        shot.emplace(Zt527Serial(l), &l);
    // A shown logger without its group, a group left without its logger, or a logger whose
    // rows would differ from those its group was made with, needs the tree made anew.
    const auto needs_rebuild = [&] {
        bool rebuild = false;
        int shown = 0;
        Zt512EachLogger<vqxc_zt527_logger_t>(data, [&](const vqxc_zt527_logger_t &l) {
            if (device->IsLoggerHidden(&l))
                return true;
            ++shown;
            if (FindGroup(Zt527Serial(l)) == nullptr)
                rebuild = true;
            // Only a logger with an old copy can be compared by shape; one without a copy has rows
            // just made by Build.
            const auto it = shot.find(Zt527Serial(l));
            if (it != shot.end() && !(zt527st_shape(*it->second) == zt527st_shape(l)))
                rebuild = true;
            return !rebuild;
        });
        // Counting the groups finds one whose logger is gone or now hidden: three groups against
        // two shown loggers force a new tree. When the walk above stopped early, shown is
        // incomplete, but rebuild is already set and decides alone.
        int groups = 0;
        for (report_tree_node *g = Report()->GetNextTreeItem(RCTI_ROOT, 4); g != nullptr;
             g = g->nextSibling)
            ++groups;
        return rebuild || groups != shown;
    };
    if (built_ && needs_rebuild()) {
        // Released because Build takes the lock itself. The record may change in the meantime, so
        // the data pointer is fetched again after locking.
        device->Unlock();
        ClearTree();
        Build();
        // ClearTree has emptied the snapshot, so the pointers in the map no longer lead anywhere.
        // Emptying the map also makes the loop below refill each new group.
        shot.clear();
        device->Lock();
        data = Data();
    }
    bool changed = false;
    Zt512EachLogger<vqxc_zt527_logger_t>(data, [&](const vqxc_zt527_logger_t &logger) {
        if (device->IsLoggerHidden(&logger))
            return true;
        report_tree_node *group = FindGroup(Zt527Serial(logger));
        if (group == nullptr)
            return true;
        const auto it = shot.find(Zt527Serial(logger));
        // The bytes alone don't settle it: the icon and the problem texts depend on the device
        // state, and the name on the selection, so a change in either refills the groups too.
        if (it != shot.end() && std::memcmp(it->second, &logger, sizeof logger) == 0 &&
            ok == device_ok_ && selected == selected_)
            return true;
        FillGroup(group, logger, false);
        changed = true;
        return true;
    });
    // The snapshot is taken again as a whole, hidden loggers included, and under the same lock as
    // the fill, so it matches what the rows now show.
    if (changed || snapshot_.empty()) {
        snapshot_.clear();
        Zt512EachLogger<vqxc_zt527_logger_t>(data, [&](const vqxc_zt527_logger_t &logger) {
            snapshot_.push_back(logger);
            return true;
        });
    }
    device->Unlock();
    device_ok_ = ok;
    selected_ = selected;
}

// Runs twice over the same rows: with build set it makes them, without it it steps through them in
// that order. A row must therefore be requested even when it gets no value, and new conditions on
// rows belong in zt527st_shape as well. The logger lies in the device's record, so both callers
// hold the lock.
void CViewZT527Status::FillGroup(report_tree_node *group, const vqxc_zt527_logger_t &l, bool build)
{
    CDeviceZT527 *device = Zt527();
    CDataReportCtrl *rc = Report();
    const bool ok = device->DeviceOk();
    const bool unsupported = Zt527LoggerUnsupported(&l, ok);
    // The values are written for a logger with valid data in a firmware the client knows;
    // another has only its rows (and its problems in the first one).
    const bool write = !unsupported && l.block[ZT527_B_LOST_VALID] != 0;
    const std::vector<int> present = zt527st_present(l);
    const bool humidity = l.block[ZT527ST_HAS_HUMIDITY] != 0;
    const auto b = [&](int at) { return zt527st_b(l, at); };
    const auto w = [&](int at) { return zt527st_w(l, at); };
    const auto on_a = [&](int at) { return b(at) != 0 ? on_a_ : off_a_; };
    // This and the next helpers take the row as an argument, so the row is made or stepped over
    // before write is tested; only the value is left out. The text is passed as an argument and
    // not as the format, so a percent sign in it stays plain.
    const auto text = [&](report_tree_node *row, const QString &value) {
        if (write)
            SetValueF(row, QStringLiteral("%s"), value);
    };
    const auto number = [&](report_tree_node *row, int value) {
        if (write)
            SetValueNumber(row, value, nullptr);
    };
    // The value is a whole number scaled by the decimals: a battery word of 360 with 2 decimals
    // stands for 3.60 V.
    const auto fixed = [&](report_tree_node *row, int32_t value, int decimals, const char *unit) {
        if (write)
            SetValueFormatted(row, value, decimals, unit);
    };
    const auto time = [&](report_tree_node *row, uint32_t t) {
        if (write)
            SetValueTime(row, t);
    };
    const auto red = [&](report_tree_node *row, bool on) {
        if (write && on)
            rc->SetItemState(row, red_, CDataReportCtrl::kValueBack);
    };
    const auto flag = [&](status_tree_rows &rows, unsigned id, int at) {
        number(rows.item(id), b(at));
    };
    const auto label = [&](int i) { return Zt527ChannelName(l, i, false, false); };
    const auto value = [&](int i, uint16_t raw, bool recorded) {
        return Zt527ChannelValueText(l, l.block[ZT527_B_KIND + i], raw, recorded);
    };
    const auto pair = [&](int i, unsigned id) {
        return format_text(QStringLiteral("%s - %s"), label(i), load_string(id));
    };

    SetItemImage(group, Zt527LoggerIconIndex(&l, ok));
    status_tree_rows top{rc, group, build};
    report_tree_node *row = top.item(IDS_ZT527ST_SERIAL);
    number(row, Zt527Serial(l));
    // The text helper writes nothing for an unsupported logger, so the problems are set directly,
    // in the serial number's row.
    if (unsupported) {
        QString problems;
        Zt527LoggerProblems(&l, ok, &problems);
        SetValueF(row, QStringLiteral("%s"), status_tree_one_line(problems));
        rc->SetItemState(row, red_, CDataReportCtrl::kValueBack);
    }
    if (write && !build) {
        // The length is bounded by the field size, because a name that fills the field has no
        // ending zero to stop at.
        const std::string name(reinterpret_cast<const char *>(l.block + ZT527_B_NAME),
                               strnlen(reinterpret_cast<const char *>(l.block + ZT527_B_NAME),
                                       ZT527_B_NAME_SIZE));
        // An empty name leaves the caption that Build took from GetLoggerName.
        if (!name.empty()) {
            QString shown = QString::fromStdString(name);
            if (device->GetSelectedLogger() == Zt527Serial(l))
                shown += QLatin1Char(' ') + load_string(IDS_ZT527ST_SELECTED);
            rc->SetName(group, shown);
        }
    }
    for (int i : present) {
        row = top.item_text(label(i));
        text(row, value(i, w(ZT527ST_VALUE + 2 * i), false));
        // Low limit, high limit or measurement error: any one of the three marks the channel's
        // value.
        red(row, b(ZT527_B_CH_LO + i) != 0 || b(ZT527_B_CH_HI + i) != 0 || b(ZT527_B_CH_ERR + i) != 0);
    }
    fixed(top.item(IDS_ZT527ST_BATTERY), w(ZT527ST_BATTERY_VOLTAGE), 2, "V");
    time(top.item(IDS_ZT527ST_TIME), zt527st_u32(l, ZT527ST_TIME));
    QString problems, notices;
    Zt527LoggerProblems(&l, ok, &problems);
    problems = status_tree_one_line(problems);
    row = top.item(IDS_ZT527ST_REMARKS);
    text(row, problems);
    red(row, !problems.isEmpty());
    Zt527LoggerActivity(&l, ok, device->IsDirectConnection(), &notices);
    text(top.item(IDS_ZT527ST_NOTICES), status_tree_one_line(notices));

    status_tree_rows sg{rc, top.group(IDS_ZT527ST_SETTINGS), build};
    {
        status_tree_rows rows{rc, sg.group(IDS_ZT527ST_G_REC), build};
        text(rows.item(IDS_ZT527ST_REC_ON), on_a(ZT527ST_REC_ON));
        fixed(rows.item(IDS_ZT527ST_REC_PERIOD), b(ZT527ST_REC_PERIOD), 0, "min");
        fixed(rows.item(IDS_ZT527ST_MEAS_PERIOD), b(ZT527ST_MEAS_PERIOD), 0, "min");
        // These three rows exist only with humidity, which is why the shape carries that flag.
        if (humidity) {
            text(rows.item(IDS_ZT527ST_REC_DP), on_a(ZT527ST_REC_DP));
            text(rows.item(IDS_ZT527ST_REC_WM), on_a(ZT527ST_REC_WM));
            text(rows.item(IDS_ZT527ST_REC_ENT), on_a(ZT527ST_REC_ENT));
        }
    }
    {
        status_tree_rows rows{rc, sg.group(IDS_ZT527ST_G_ALARMS), build};
        // Two passes on purpose of order: first the alarm switches of the present inputs together,
        // then the high and low limit of each input in turn.
        for (int i : present)
            text(rows.item_text(pair(i, IDS_ZT527ST_ALARM_ON)), on_a(ZT527ST_CH_ALARM_ON + i));
        for (int i : present) {
            text(rows.item_text(pair(i, IDS_ZT527ST_HI)), value(i, w(ZT527ST_CH_HI + 2 * i), false));
            text(rows.item_text(pair(i, IDS_ZT527ST_LO)), value(i, w(ZT527ST_CH_LO + 2 * i), false));
        }
        number(rows.item(IDS_ZT527ST_DELAY), b(ZT527ST_ALARM_DELAY));
        text(rows.item(IDS_ZT527ST_POWER_ALARM), on_a(ZT527ST_POWER_ALARM_ON));
        number(rows.item(IDS_ZT527ST_POWER_DELAY), b(ZT527ST_POWER_DELAY));
    }
    if (Zt527HasRainChannel(l)) {
        status_tree_rows rows{rc, sg.group(IDS_ZT527ST_G_RAIN), build};
        number(rows.item(IDS_ZT527ST_RAIN_DOUBLE), b(ZT527_B_RAIN_DOUBLE));
    }
    {
        status_tree_rows rows{rc, sg.group(IDS_ZT527ST_G_CONNECTION), build};
        fixed(rows.item(IDS_ZT527ST_INTERVAL), w(ZT527_B_INTERVAL), 0, "s");
        // The server timeout is stored in steps of 10 ms and the router timeout below in steps of
        // 100 ms: 150 shows as 1500 ms, and 5 as 500 ms.
        fixed(rows.item(IDS_ZT527ST_SERVER_TIMEOUT), w(ZT527ST_SERVER_TIMEOUT) * 10, 0, "ms");
        fixed(rows.item(IDS_ZT527ST_ROUTER_TIMEOUT), b(ZT527ST_ROUTER_TIMEOUT) * 100, 0, "ms");
        text(rows.item(IDS_ZT527ST_REPORT_1MIN), b(ZT527ST_REPORT_1MIN) != 0 ? on_e_ : off_e_);
        text(rows.item(IDS_ZT527ST_AUTH), on_a(ZT527ST_AUTH));
    }

    status_tree_rows ag{rc, top.group(IDS_ZT527ST_ADVANCED), build};
    {
        status_tree_rows rows{rc, ag.group(IDS_ZT527ST_G_MEMORY), build};
        number(rows.item(IDS_ZT527ST_PAGE_ADDRESS), w(ZT527ST_PAGE_ADDRESS));
        number(rows.item(IDS_ZT527ST_PAGE_RECORD), w(ZT527ST_PAGE_RECORD));
        row = rows.item(IDS_ZT527ST_LAST_REC);
        const uint32_t last = zt527st_u32(l, ZT527ST_LAST_REC);
        // Read as signed, so zero and values from 0x80000000 up count as no recording and show
        // dashes.
        if (static_cast<int32_t>(last) <= 0)
            text(row, QStringLiteral("---"));
        else
            time(row, last);
        const int count = b(ZT527ST_REC_COUNT);
        number(rows.item(IDS_ZT527ST_REC_COUNT), count);
        // Sets of one row per present input (one "?" row without any), as many as fit the
        // recorded values; a set holds values while its first row lies within the valid ones.
        const int c = zt527st_rec_channels(l);
        const int per_set = std::max<int>(1, static_cast<int>(present.size()));
        const int sets = zt527st_sets(l);
        for (int s = 0; s < sets; ++s) {
            const int first = s * per_set;
            // With 4 channels and a count of 2 there are 8 valid values: with 4 rows per set, the
            // sets starting at 0 and 4 show values and the one starting at 8 shows dashes.
            const bool valid = first < c * count;
            for (int j = 0; j < per_set; ++j) {
                QString caption;
                // The first set carries the bare channel name and later ones a number, starting
                // with "- 1" for the second set.
                if (present.empty())
                    caption = QStringLiteral("?");
                else if (s == 0)
                    caption = label(present[j]);
                else
                    caption = format_text(QStringLiteral("%s - %d"), label(present[j]), s);
                report_tree_node *r = rows.item_text(caption);
                const int n = first + j;
                // The last set can reach past the values when there are more present inputs than
                // recorded channels. With 5 inputs and 4 channels the fifth set covers 20 to 24,
                // and index 24 would read offset 234, which is already another field.
                if (!valid || n >= kZt527StatusRecValues)
                    text(r, QStringLiteral("---"));
                else if (present.empty())
                    text(r, QString());
                else
                    text(r, value(present[j], w(ZT527ST_REC_VALUES + 2 * n), true));
            }
        }
    }
    {
        status_tree_rows rows{rc, ag.group(IDS_ZT527ST_G_HARDWARE), build};
        // Walks the inputs that have a kind, enabled or not, so an input missing from the channel
        // rows above can still be seen here as switched off.
        for (int i = 0; i < ZT527_INPUTS; ++i) {
            if (l.block[ZT527_B_KIND + i] == 0)
                continue;
            row = rows.item_text(format_text(QStringLiteral("%s %d"), load_string(IDS_ZT527ST_INPUT), i + 1));
            text(row, format_text(QStringLiteral("%s (%s)"), label(i),
                                  b(ZT527_B_CH_ON + i) != 0 ? on_e_ : off_e_));
        }
    }
    {
        status_tree_rows rows{rc, ag.group(IDS_ZT527ST_G_STATUS1), build};
        // The last argument is the flag's byte offset in the block, not a value. Rows follow the
        // order of these calls, so moving one moves its row.
        flag(rows, IDS_ZT527ST_S1_BAUD, 25);
        flag(rows, IDS_ZT527ST_S1_WAKE_BUTTON, 26);
        flag(rows, IDS_ZT527ST_S1_WAKE_USB, 27);
        flag(rows, IDS_ZT527ST_S1_WAKE_ALARM, 28);
        flag(rows, IDS_ZT527ST_S1_WAKE_POWER, 29);
        flag(rows, IDS_ZT527ST_S1_EXT_POWER, ZT527_B_EXT_POWER);
        flag(rows, IDS_ZT527ST_S1_POWER_USB, 30);
        flag(rows, IDS_ZT527ST_S1_WIFI_AWAKE, 31);
        flag(rows, IDS_ZT527ST_S1_WIFI_OFF, 32);
        flag(rows, IDS_ZT527ST_S1_POWER_ACCU, 34);
        flag(rows, IDS_ZT527ST_S1_BATTERY, ZT527_B_BATTERY);
        flag(rows, IDS_ZT527ST_S1_WIFI_USB, 35);
        flag(rows, IDS_ZT527ST_S1_BIN1, 36);
        flag(rows, IDS_ZT527ST_S1_BIN2, 37);
    }
    {
        status_tree_rows rows{rc, ag.group(IDS_ZT527ST_G_STATUS2), build};
        flag(rows, IDS_ZT527ST_S2_START, 39);
        flag(rows, IDS_ZT527ST_S2_ERASED, ZT527_B_MEM_ERASED);
        flag(rows, IDS_ZT527ST_S2_OVERWRITE, 41);
        flag(rows, IDS_ZT527ST_S2_ERR_MIS, ZT527_B_ERR_MIS);
        flag(rows, IDS_ZT527ST_S2_ALARM_POWER, ZT527_B_ALARM_POWER);
        flag(rows, IDS_ZT527ST_S2_LATCH_POWER, ZT527_B_LATCH_POWER);
        // One row per present input, so the length of this group varies between loggers.
        for (int i : present)
            number(rows.item_text(pair(i, IDS_ZT527ST_S2_MEAS_ERROR)), b(ZT527_B_CH_ERR + i));
    }
    {
        status_tree_rows rows{rc, ag.group(IDS_ZT527ST_G_ERRORS), build};
        flag(rows, IDS_ZT527ST_E_FLASH0, 53);
        flag(rows, IDS_ZT527ST_E_FLASH1, 54);
        flag(rows, IDS_ZT527ST_E_FLASH2, 55);
        flag(rows, IDS_ZT527ST_E_FLASH3, 56);
        flag(rows, IDS_ZT527ST_E_CLOCK, 57);
        flag(rows, IDS_ZT527ST_E_IIC, 58);
        flag(rows, IDS_ZT527ST_E_LOW_WIFI, 59);
        flag(rows, IDS_ZT527ST_E_LATCH_LOW_WIFI, 60);
        flag(rows, IDS_ZT527ST_E_LOW_REC, 61);
        flag(rows, IDS_ZT527ST_E_LATCH_LOW_REC, 62);
    }
    {
        status_tree_rows rows{rc, ag.group(IDS_ZT527ST_G_DIAG), build};
        text(rows.item(IDS_ZT527ST_VERSION), zt527st_version(l));
        number(rows.item(IDS_ZT527ST_SERIAL), Zt527Serial(l));
        // A signal level counts only with a positive time of measurement; otherwise both the level
        // and its time show dashes.
        const bool rssi = static_cast<int32_t>(zt527st_u32(l, ZT527ST_RSSI_TIME)) > 0;
        row = rows.item(IDS_ZT527ST_RSSI);
        if (rssi) {
            // The word is turned into a signed number first: 65466 shows as -70 dBm. The call
            // bypasses the number helper to pass a unit, so it tests write itself.
            if (write)
                SetValueNumber(row, static_cast<int16_t>(w(ZT527ST_RSSI)), "dBm");
        } else {
            text(row, QStringLiteral("---"));
        }
        row = rows.item(IDS_ZT527ST_RSSI_TIME);
        if (rssi)
            time(row, zt527st_u32(l, ZT527ST_RSSI_TIME));
        else
            text(row, QStringLiteral("---"));
        number(rows.item(IDS_ZT527ST_COMMANDS), static_cast<int>(zt527st_u32(l, ZT527ST_COMMANDS)));
        number(rows.item(IDS_ZT527ST_COMM_ERRORS), static_cast<int>(zt527st_u32(l, ZT527ST_COMM_ERRORS)));
        fixed(rows.item(IDS_ZT527ST_ROUTER_TIME), w(ZT527ST_ROUTER_TIME) * 10, 0, "ms");
        fixed(rows.item(IDS_ZT527ST_SERVER_TIME), w(ZT527ST_SERVER_TIME) * 10, 0, "ms");
        row = rows.item(IDS_ZT527ST_AWAKE_TIME);
        // Over a direct connection, or while the byte at offset 38 is set, the stored time is not
        // shown. Otherwise it is in steps of 10 ms, like the two times above.
        if (device->IsDirectConnection() || b(ZT527ST_ST2_RESERVED) != 0)
            text(row, QStringLiteral("---"));
        else
            fixed(row, w(ZT527ST_AWAKE_TIME) * 10, 0, "ms");
        for (const auto &[id, at] : {std::pair{IDS_ZT527ST_ROUTER_RATE, int{ZT527_B_ROUTER_FAIL}},
                                     std::pair{IDS_ZT527ST_SERVER_RATE, int{ZT527_B_SERVER_FAIL}}}) {
            // Maps a signed byte from -120..120 to 0..100 percent: -120 gives 0, 0 gives 50 and 60
            // gives 75. While the device isn't in order the rate is 0.
            const double rate = ok ? (static_cast<int8_t>(b(at)) + 120) / 2.4 : 0.0;
            // The rate goes in as rounded tenths with one decimal: 75 percent is passed as 750.
            fixed(rows.item(id), static_cast<int32_t>(std::lround(rate * 10)), 1, "%");
        }
    }
}

// Passes the selection on to the device as a serial number. The next Refresh sees that it differs
// from selected_ and refills the groups, which moves the mark in the names.
void CViewZT527Status::OnSelectionChanged()
{
    CDeviceZT527 *device = Zt527();
    if (device == nullptr || Report() == nullptr)
        return;
    const int item = Report()->GetFirstSelectedItem();
    // Zero stands for no logger and is what the device gets when nothing is selected or the item
    // has no group.
    int serial = 0;
    if (item >= 0) {
        report_tree_node *node = Report()->GetTreeItem(item);
        // A selected row may lie deep inside a group, and only the group's item carries the
        // serial, so the code goes to that node first.
        report_tree_node *top = node != nullptr ? Report()->GetNextTreeItem(node, 0) : nullptr;
        if (top != nullptr)
            serial = static_cast<int>(Report()->GetItemData(top->item));
    }
    device->SetSelectedLogger(serial);
}

void Zt527RegisterStatusView(doc_template_registry &templates)
{
    // Without a template of this name nothing is registered. The factory makes a new view per call
    // and hands it to the caller.
    if (doc_template *tpl = templates.find_template(QStringLiteral("CViewZT527Status")))
        DeviceViewSetTemplate(*tpl, [](CDocDevice &doc) -> CViewDeviceData * {
            return new CViewZT527Status(doc);
        });
}

#include "moc_view_zt527_status.cpp"
