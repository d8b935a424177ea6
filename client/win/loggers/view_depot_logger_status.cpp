// The DEPOT-LOGGER's status tree.
#include "loggers/view_depot_logger_status.h"

#include <cstring>

#include "device/device_document.h"
#include "device/view_helpers.h"
#include "loggers/depot_logger_device.h"
#include "loggers/loggers_string_ids.h"
#include "loggers/status_tree_rows.h"
#include "loggers/view_receiver_units.h"
#include "ui/doc_template.h"
#include "ui/draw_surface.h"
#include "ui/strings.h"

namespace {

// An input of this kind gets a single alarm row, fed from the low threshold and the low alarm,
// where other inputs get a high and a low row.
constexpr uint8_t kDepotStatusDoor = 10;

// Reads a little-endian number byte by byte, so neither the host's byte order nor the alignment of
// the offset matters: 10 27 00 00 (hex) gives 10000. The caller must keep at + 3 inside the block.
uint32_t dst_u32(const vqxc_depot_data_t &r, int at)
{
    const uint8_t *p = r.block + at;
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint16_t dst_u16(const vqxc_depot_data_t &r, int at)
{
    return uint16_t(r.block[at] | (r.block[at + 1] << 8));
}
// Stops at the first zero byte or after size bytes, so a completely filled field needs no
// terminator. The size counts UTF-8 bytes, not characters.
QString dst_text(const vqxc_depot_data_t &r, int at, int size)
{
    int n = 0;
    while (n < size && r.block[at + n] != 0)
        ++n;
    return QString::fromUtf8(reinterpret_cast<const char *>(r.block + at), n);
}
bool dst_has_comm_time(const vqxc_depot_data_t &r)
{
    return r.block[VQXC_DEPOT_REPORT + VQXC_DEPOT_R_VALID] != 0;
}
bool dst_names_valid(const vqxc_depot_data_t &r) { return r.block[VQXC_DEPOT_NAMES_READ] != 0; }

// The input's name with its logger, long and lowered.
QString dst_name(const vqxc_depot_data_t &r, int input)
{
    return DepotInputName(r, input, true, false, true);
}
// The two-argument form of arg() fills both places in one pass, so a "%2" inside an input's name
// is kept as text and not replaced.
QString dst_name_with(const vqxc_depot_data_t &r, int input, unsigned id)
{
    return QStringLiteral("%1: %2").arg(dst_name(r, input), vqxw::load_string(id));
}

// Bytes 0 to 3 are the version and build, 4 and 5 the year with the low byte first, 6 and 7 the
// month and day. A build of 0 drops the "-b" part: 2, 1, 0, 5 starts with "2.1.0-b5" and 2, 1, 0,
// 0 with "2.1.0". The longest text with a four-digit year and two-digit month and day is exactly
// 29 characters, so the cut touches only larger field values.
QString dst_version(const vqxc_depot_data_t &r)
{
    const uint8_t *v = r.block + VQXC_DEPOT_FIRMWARE;
    const unsigned year = unsigned(v[4] | (v[5] << 8));
    const QString text =
        v[3] != 0 ? QString::asprintf("%u.%u.%u-b%u / %04u-%02u-%02u", unsigned(v[0]),
                                      unsigned(v[1]), unsigned(v[2]), unsigned(v[3]), year,
                                      unsigned(v[6]), unsigned(v[7]))
                  : QString::asprintf("%u.%u.%u / %04u-%02u-%02u", unsigned(v[0]), unsigned(v[1]),
                                      unsigned(v[2]), year, unsigned(v[6]), unsigned(v[7]));
    // The version text's buffer holds 30 bytes with the terminator.
    return text.left(29);
}

} // namespace

CViewDepotLoggerStatus::CViewDepotLoggerStatus(CDocDevice &document)
    : CViewDeviceDataReport(document)
{
    viewParam = DEPOT_CMD_STATUS;
}

CViewDepotLoggerStatus::~CViewDepotLoggerStatus() = default;

CDeviceDepotLogger *CViewDepotLoggerStatus::Depot() const
{
    return dynamic_cast<CDeviceDepotLogger *>(Device());
}

bool CViewDepotLoggerStatus::InitView()
{
    // The report has to exist first, as the colour and the image list below are given to it.
    CreateReport(false, true, 0, 0);
    ClearTree();
    red_ = Report()->AddColor(0x000000FFu);
    icons_ = std::make_unique<vqxw::image_list>(16, 16, "depot-status");
    ReceiverAddUnitImages(*icons_);
    // The report receives a plain pointer, while icons_ keeps the ownership. The list must
    // therefore stay alive as long as the report may draw with it.
    Report()->SetImageList(icons_.get(), nullptr, nullptr);
    on_ = vqxw::load_string(vqxw::IDS_DEPOTST_ON);
    off_ = vqxw::load_string(vqxw::IDS_DEPOTST_OFF);
    return false;
}

bool CViewDepotLoggerStatus::UpdateView(bool)
{
    CDeviceDepotLogger *device = Depot();
    if (Report() == nullptr || device == nullptr)
        return false;
    vqxc_depot_data_t r;
    // A failed copy counts as revision 0, so a tree built for another revision is cleared and not
    // left showing old values.
    const uint32_t revision = device->CopyRecord(&r) ? DepotConfigRevision(r) : 0;
    if (revision != config_revision_) {
        config_revision_ = revision;
        ClearTree();
    }
    Refresh();
    return false;
}

// Deleting the items makes the stored row pointer invalid, so it is dropped together with them.
// With built_ false, the next Refresh that has a usable record makes the rows again.
void CViewDepotLoggerStatus::ClearTree()
{
    if (Report() != nullptr)
        Report()->DeleteAllItems();
    remarks_row_ = nullptr;
    built_ = false;
    snapshot_.fill(0);
}

// Works in two stages: it builds the rows if there are none, then writes the values if the shown
// bytes differ from the snapshot. Without a usable record it builds and writes nothing.
void CViewDepotLoggerStatus::Refresh()
{
    CDeviceDepotLogger *device = Depot();
    if (device == nullptr || Report() == nullptr)
        return;
    vqxc_depot_data_t r;
    const bool have = device->CopyRecord(&r) && DepotSerial(r) != 0;
    // The rows follow the enabled inputs: a change of them without a new configuration revision
    // makes the tree anew too, so that no row shows another input's value.
    if (built_ && have) {
        for (int i = 0; i < VQXC_DEPOT_INPUTS; ++i)
            if (DepotInputEnabled(&r, i) != enabled_[size_t(i)]) {
                ClearTree();
                break;
            }
    }
    if (!built_) {
        // A zeroed snapshot differs from a record with any nonzero byte in the compared range, so
        // the values are written in the same call that builds the rows.
        snapshot_.fill(0);
        if (!have)
            return;
        // Fill chooses its rows from enabled_ and not from the record, so this copy must be
        // complete before the build. Later refills use the same copy and thus meet the same rows.
        for (int i = 0; i < VQXC_DEPOT_INPUTS; ++i)
            enabled_[size_t(i)] = DepotInputEnabled(&r, i);
        Fill(r, true);
        ResizeToReport();
        built_ = true;
    }
    if (!have || std::memcmp(snapshot_.data(), r.block, DEPOT_STATUS_SHOWN) == 0)
        return;
    CDeviceDepotLogger &d = *device;
    // The first top-level row is the name row, the first one Fill adds. It carries the device's
    // state image, which is updated even when the values are not.
    report_tree_node *first = Report()->GetNextTreeItem(RCTI_ROOT, 4);
    SetItemImage(first, d.GetStateImage(&r));
    // An unsupported device gets only its remarks written, on a red background. The other rows are
    // not touched here.
    if (d.IsUnsupported(&r)) {
        QString remarks;
        d.GetDepotRemarks(&r, &remarks, false);
        SetValueF(remarks_row_, QStringLiteral("%s"), status_tree_one_line(remarks));
        Report()->SetItemState(remarks_row_, red_, CDataReportCtrl::kValueBack);
    } else if (dst_has_comm_time(r)) {
        Fill(r, false);
    }
    // The snapshot is taken even if neither branch above ran, so the same bytes are not handled
    // again until one of them changes.
    std::memcpy(snapshot_.data(), r.block, DEPOT_STATUS_SHOWN);
}

// Runs the same sequence of row calls in both modes: with build set they add the rows, otherwise
// they step through the existing ones. A row that is added, left out or moved must be so in both
// modes, or the values after it land in the wrong rows. Conditions that choose rows may therefore
// rest only on enabled_ and on data that stays the same until the next rebuild.
void CViewDepotLoggerStatus::Fill(const vqxc_depot_data_t &r, bool build)
{
    // Relies on Refresh having checked that both the device and the report exist.
    CDeviceDepotLogger &d = *Depot();
    CDataReportCtrl *rc = Report();
    // The build makes the rows only; their values come with the first refill.
    const auto text = [&](report_tree_node *row, const QString &value) {
        if (!build)
            SetValueF(row, QStringLiteral("%s"), value);
    };
    const auto num = [&](report_tree_node *row, int value, const char *unit) {
        if (!build)
            SetValueNumber(row, value, unit);
    };
    const auto fmt = [&](report_tree_node *row, int32_t value, int decimals, const char *unit) {
        if (!build)
            SetValueFormatted(row, value, decimals, unit);
    };
    const auto tim = [&](report_tree_node *row, uint32_t time) {
        if (!build)
            SetValueTime(row, time);
    };
    const auto red = [&](report_tree_node *row, bool on) {
        if (on && !build)
            rc->SetItemState(row, red_, CDataReportCtrl::kValueBack);
    };
    const auto on_off = [&](bool flag) { return flag ? on_ : off_; };
    const auto is_door = [&](int i) { return DepotInputKind(r, i) == kDepotStatusDoor; };
    // The thresholds are 16-bit values in input order, so input 3 is found 6 bytes after the start
    // of its table.
    const auto threshold = [&](int i, int at) {
        return DepotFormatValue(r, i, dst_u16(r, at + 2 * i), true);
    };
    const bool names = dst_names_valid(r);

    // The top level has no parent row: its rows are walked from the root's first child.
    report_tree_node *row = nullptr;
    // row keeps the position between calls and is shared with top_group, so rows and groups form
    // one chain of siblings. With two enabled inputs the chain is name, two inputs, time, remarks,
    // settings, advanced: seven steps. Rows inside a group lie one level down and do not move it.
    const auto top_row = [&](unsigned id, const QString *caption) -> report_tree_node * {
        if (build)
            return row = caption != nullptr ? rc->AddItemText(*caption, nullptr, false)
                                            : rc->AddItem(id, nullptr, false);
        return row = row == nullptr ? rc->GetNextTreeItem(RCTI_ROOT, 4) : row->nextSibling;
    };
    const auto top_group = [&](unsigned id) -> report_tree_node * {
        if (build)
            return row = rc->AddGroup(id, nullptr, false);
        return row = row == nullptr ? rc->GetNextTreeItem(RCTI_ROOT, 4) : row->nextSibling;
    };

    report_tree_node *name_row = top_row(vqxw::IDS_DEPOTST_NAME, nullptr);
    const QString name = dst_text(r, VQXC_DEPOT_NAME, VQXC_DEPOT_NAME_SIZE);
    if (!build)
        text(name_row, dst_has_comm_time(r) ? name : QString());
    for (int i = 0; i < VQXC_DEPOT_INPUTS; ++i) {
        if (!enabled_[size_t(i)])
            continue;
        // The caption is used only while building. A refill changes the value and leaves the
        // caption as it was made.
        const QString caption = dst_name(r, i);
        report_tree_node *input = top_row(0, &caption);
        if (build)
            continue;
        text(input, DepotMeasureError(r, i) ? QStringLiteral("-")
                                            : DepotFormatValue(r, i, DepotRawValue(r, i), false));
        red(input, DepotAlarmLow(r, i) || DepotAlarmHigh(r, i) || DepotMeasureError(r, i));
    }
    report_tree_node *time_row = top_row(vqxw::IDS_DEPOTST_TIME, nullptr);
    // Stored in a member because Refresh writes to this row directly when the device is
    // unsupported.
    remarks_row_ = top_row(vqxw::IDS_DEPOTST_REMARKS, nullptr);
    if (!build) {
        tim(time_row, dst_u32(r, VQXC_DEPOT_REPORT + VQXC_DEPOT_R_TIME));
        QString remarks;
        d.GetDepotRemarks(&r, &remarks, true);
        remarks = status_tree_one_line(remarks);
        text(remarks_row_, remarks);
        red(remarks_row_, !remarks.isEmpty());
    }

    report_tree_node *settings = top_group(vqxw::IDS_DEPOTST_SETTINGS);
    status_tree_rows sg{rc, settings, build};
    {
        status_tree_rows rows{rc, sg.group(vqxw::IDS_DEPOTST_ALARMS), build};
        for (int i = 0; i < VQXC_DEPOT_INPUTS; ++i) {
            if (!enabled_[size_t(i)])
                continue;
            // The number of rows depends on the input's kind: one door and two other inputs make 1
            // + 2 * 2 = 5 rows. The alarm states group below follows the same pattern.
            if (is_door(i)) {
                text(rows.item_text(dst_name_with(r, i, vqxw::IDS_DEPOTST_ALARM)),
                     threshold(i, VQXC_DEPOT_THRESHOLD_LOW));
                continue;
            }
            text(rows.item_text(dst_name_with(r, i, vqxw::IDS_DEPOTST_HIGH)),
                 threshold(i, VQXC_DEPOT_THRESHOLD_HIGH));
            text(rows.item_text(dst_name_with(r, i, vqxw::IDS_DEPOTST_LOW)),
                 threshold(i, VQXC_DEPOT_THRESHOLD_LOW));
        }
    }
    {
        status_tree_rows rows{rc, sg.group(vqxw::IDS_DEPOTST_NAMES), build};
        text(rows.item(vqxw::IDS_DEPOTST_NAME), names ? name : QString());
        for (int s = 0; s < VQXC_DEPOT_SENSORS; ++s) {
            bool any = false;
            // Each sensor owns six consecutive inputs, so s = 2 covers inputs 12 to 17. A sensor
            // with none of them enabled gets no row.
            for (int i = 6 * s; i < 6 * s + 6; ++i)
                any = any || enabled_[size_t(i)];
            if (!any)
                continue;
            report_tree_node *logger = rows.item_text(
                QStringLiteral("%1 %2").arg(vqxw::load_string(vqxw::IDS_DEPOTST_LOGGER)).arg(s + 1));
            text(logger, names ? DepotSensorName(r, s) : QString());
        }
    }
    {
        status_tree_rows rows{rc, sg.group(vqxw::IDS_DEPOTST_CONNECTION), build};
        fmt(rows.item(vqxw::IDS_DEPOTST_INTERVAL),
                          dst_u16(r, VQXC_DEPOT_REPORT + VQXC_DEPOT_R_INTERVAL), 0, "s");
    }

    report_tree_node *advanced = top_group(vqxw::IDS_DEPOTST_ADVANCED);
    status_tree_rows ag{rc, advanced, build};
    {
        status_tree_rows rows{rc, ag.group(vqxw::IDS_DEPOTST_LOGGED), build};
        const int count = r.block[VQXC_DEPOT_REPORT + VQXC_DEPOT_R_LOGGED_COUNT];
        num(rows.item(vqxw::IDS_DEPOTST_LOGGED_COUNT), count, nullptr);
        const QString dash = QStringLiteral("---");
        // A pair of rows is made for each possible entry and not just for the count in the record,
        // as that count can change from report to report without a rebuild.
        for (int k = 0; k < VQXC_DEPOT_INPUTS; ++k) {
            report_tree_node *when = rows.item(vqxw::IDS_DEPOTST_LOGGED_TIME);
            report_tree_node *what = rows.item_text(dash);
            if (build) {
                SetNameF(what, dash);
                continue;
            }
            // Pairs past the count are reset to dashes, caption included, since an earlier report
            // may have filled them.
            if (k >= count) {
                text(when, dash);
                text(what, dash);
                SetNameF(what, dash);
                continue;
            }
            // The entry's parts lie in three parallel tables with steps of 4, 1 and 2 bytes: for k
            // = 2 the time is at offset 8, the input number at 2 and the value at 4 of their
            // tables.
            tim(when, dst_u32(r, VQXC_DEPOT_REPORT + VQXC_DEPOT_R_LOGGED_TIME + 4 * k));
            const int input = r.block[VQXC_DEPOT_REPORT + VQXC_DEPOT_R_LOGGED_INPUT + k];
            // The input number comes from the record and is used as an index below, so one out of
            // range gets a dash as its name and an empty value. Its time has already been written.
            if (input >= VQXC_DEPOT_INPUTS) {
                SetNameF(what, dash);
                text(what, QString());
                continue;
            }
            SetNameF(what, dst_name(r, input) + QLatin1Char(':'));
            text(what, DepotFormatValue(
                           r, input, dst_u16(r, VQXC_DEPOT_REPORT + VQXC_DEPOT_R_LOGGED_VALUE + 2 * k),
                           false));
        }
    }
    {
        status_tree_rows rows{rc, ag.group(vqxw::IDS_DEPOTST_HARDWARE), build};
        for (int i = 0; i < VQXC_DEPOT_INPUTS; ++i) {
            if (!enabled_[size_t(i)])
                continue;
            text(rows.item_text(QStringLiteral("%1 %2").arg(vqxw::load_string(vqxw::IDS_DEPOTST_INPUT)).arg(i + 1)), dst_name(r, i));
        }
    }
    {
        status_tree_rows rows{rc, ag.group(vqxw::IDS_DEPOTST_ALARM_STATES), build};
        for (int i = 0; i < VQXC_DEPOT_INPUTS; ++i) {
            if (!enabled_[size_t(i)])
                continue;
            if (is_door(i)) {
                text(rows.item_text(dst_name_with(r, i, vqxw::IDS_DEPOTST_ALARM)),
                     on_off(DepotAlarmLow(r, i)));
                continue;
            }
            text(rows.item_text(dst_name_with(r, i, vqxw::IDS_DEPOTST_HIGH)),
                 on_off(DepotAlarmHigh(r, i)));
            text(rows.item_text(dst_name_with(r, i, vqxw::IDS_DEPOTST_LOW)),
                 on_off(DepotAlarmLow(r, i)));
        }
    }
    {
        status_tree_rows rows{rc, ag.group(vqxw::IDS_DEPOTST_INFO), build};
        text(rows.item(vqxw::IDS_DEPOTST_VERSION), dst_version(r));
        text(rows.item(vqxw::IDS_DEPOTST_SERIAL), QString::asprintf("%lu", (unsigned long)DepotSerial(r)));
        num(rows.item(vqxw::IDS_DEPOTST_COMMANDS), int(dst_u32(r, VQXC_DEPOT_COMMANDS_SENT)),
                       nullptr);
        num(rows.item(vqxw::IDS_DEPOTST_ERRORS), int(dst_u32(r, VQXC_DEPOT_COMM_ERRORS)),
                       nullptr);
        num(rows.item(vqxw::IDS_DEPOTST_CONFIG_ID),
                       int(dst_u16(r, VQXC_DEPOT_REPORT + VQXC_DEPOT_R_CONFIG_ID)), nullptr);
    }
}

void LoggersRegisterDepotStatusView(vqxw::doc_template_registry &templates,
                                    std::function<QMdiArea *()> area)
{
    // If no template has this name, nothing is registered and area is not used.
    if (vqxw::doc_template *tpl = templates.find_template(QStringLiteral("CViewDepotLoggerStatus")))
        DeviceViewSetTemplate(
            *tpl,
            [](CDocDevice &doc) -> CViewDeviceData * { return new CViewDepotLoggerStatus(doc); },
            std::move(area));
}

#include "moc_view_depot_logger_status.cpp"
