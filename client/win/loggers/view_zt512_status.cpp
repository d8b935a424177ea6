// The ZT512 panel's logger status tree.
#include "loggers/view_zt512_status.h"

#include <cmath>
#include <cstring>

#include "device/device_document.h"
#include "device/view_helpers.h"
#include "loggers/loggers_string_ids.h"
#include "loggers/status_tree_rows.h"
#include "loggers/zt512_device.h"
#include "ui/doc_template.h"
#include "ui/draw_surface.h"
#include "ui/strings.h"

namespace {

using namespace vqxw;

constexpr int kZt512StatusRecValues = VQXC_ZT512_REC_VALUES;
// The firmware from which the router and server counters are success rates (1.0.2).
constexpr int kZt512StatusRateFirmware = 10001;

// The loggers of the record in list order.
template <class F> void zt512st_each(const vqxc_zt512_data_t *data, F &&f)
{
    // Without a record the walk gets a null list, so callers need no test of their own.
    status_tree_each<vqxc_zt512_logger_t>(data != nullptr ? &data->loggers : nullptr, f);
}

QString zt512st_version(const vqxc_zt512_logger_t &l)
{
    return status_tree_fw_version(l.fw_major, l.fw_minor, l.fw_build, l.fw_beta, l.fw_year,
                                  l.fw_month, l.fw_day);
}

} // namespace

CViewZT512Status::CViewZT512Status(CDocDevice &document) : CViewDeviceDataReport(document)
{
    viewParam = ZT512_CMD_STATUS;
}

CViewZT512Status::~CViewZT512Status() = default;

// Null when there is no device or it is of another class. Refresh tests this before it calls Build
// and FillGroup, which use the pointer untested.
CDeviceZT512 *CViewZT512Status::Zt512() const { return dynamic_cast<CDeviceZT512 *>(Device()); }

// The pointer leads into the device's live record, not to a copy: use it only while the device
// lock is held and fetch it again after the lock was released. A record smaller than the structure
// counts as none.
const vqxc_zt512_data_t *CViewZT512Status::Data() const
{
    CDeviceGeneric *device = Device();
    vqxc::device *d = device != nullptr ? device->LibraryDevice() : nullptr;
    if (d == nullptr || d->record() == nullptr || d->record_size() < sizeof(vqxc_zt512_data_t))
        return nullptr;
    return static_cast<const vqxc_zt512_data_t *>(d->record());
}

bool CViewZT512Status::InitView()
{
    CreateReport(false, true, 0, 0);
    ClearTree();
    // The colour is written with red in the lowest byte. AddColor's result is kept, as FillGroup
    // marks rows by that index.
    red_ = Report()->AddColor(0x000000FFu);
    // The view owns the images and the report is handed a plain pointer, so icons_ has to stay
    // alive as long as the report draws with it.
    icons_ = std::make_unique<image_list>(36, 16, "zt512-status-loggers");
    for (const QImage &icon : Zt512LoggerIcons())
        icons_->add(icon);
    Report()->SetImageList(icons_.get(), nullptr, nullptr);
    // Loaded once, since FillGroup needs these words for many rows at each refill.
    on_a_ = load_string(IDS_ZT512ST_ON_A);
    off_a_ = load_string(IDS_ZT512ST_OFF_A);
    on_e_ = load_string(IDS_ZT512ST_ON_E);
    off_e_ = load_string(IDS_ZT512ST_OFF_E);
    status_tree_on_selection(Report(), [this] { OnSelectionChanged(); });
    return false;
}

// The state passed in is not used, as Refresh asks the device itself.
bool CViewZT512Status::UpdateView(bool)
{
    CDeviceZT512 *device = Zt512();
    if (Report() == nullptr || device == nullptr)
        return false;
    // The lock covers just the copying of the revision; Refresh takes it again for its own
    // reading.
    device->Lock();
    const vqxc_zt512_data_t *data = Data();
    const uint32_t revision = data != nullptr ? data->revision : 0;
    device->Unlock();
    // The separate flag makes the first pass count as a change even when the record's revision is
    // 0, the value that also stands for no record.
    if (!have_revision_ || revision != revision_) {
        have_revision_ = true;
        revision_ = revision;
        ClearTree();
    }
    Refresh();
    return false;
}

// Resetting built_ is what makes the next Build do its work; the snapshots stay until Build
// replaces them.
void CViewZT512Status::ClearTree()
{
    if (Report() != nullptr)
        Report()->DeleteAllItems();
    built_ = false;
}

// Groups are known by the serial number that Build stores as their item data, not by name, which
// may change at a refill.
report_tree_node *CViewZT512Status::FindGroup(int serial) const
{
    return status_tree_find_group(Report(), [&](intptr_t d) { return d == serial; });
}

// Makes one group with all its rows for each logger that is not hidden. Does nothing while a tree
// stands, so Refresh can call it at every pass. Takes the device lock itself.
void CViewZT512Status::Build()
{
    if (built_)
        return;
    CDeviceZT512 *device = Zt512();
    device->Lock();
    const vqxc_zt512_data_t *data = Data();
    snapshot_.clear();
    int added = 0;
    zt512st_each(data, [&](const vqxc_zt512_logger_t &logger) {
        // One blank entry per logger, hidden ones included, so that the position in snapshot_
        // equals the position in the record. Being blank, it differs from a real logger's data,
        // and the Refresh that follows fills the group and takes true copies.
        snapshot_.push_back(vqxc_zt512_logger_t{});
        if (device->IsLoggerHidden(&logger))
            return true;
        report_tree_node *group =
            Report()->AddGroupText(device->GetLoggerName(&logger, 0), nullptr, true);
        if (group == nullptr)
            return true;
        // FindGroup looks for this number, and OnSelectionChanged hands it to the device.
        Report()->SetItemData(group->item, logger.serial);
        SetItemImage(group, device->GetLoggerIconIndex(&logger));
        FillGroup(group, logger, true);
        ++added;
        return true;
    });
    device->Unlock();
    // With no group made (no record, or all loggers hidden) built_ stays false, so each later
    // Refresh tries again until a logger can be shown.
    if (added > 0) {
        ResizeToReport();
        built_ = true;
    }
}

// Runs in three steps: build the tree if there is none, make it anew if its groups no longer match
// the shown loggers, then refill the groups whose logger changed. Rows are thus kept across
// ordinary refreshes, and only a mismatch of the groups costs a new tree.
void CViewZT512Status::Refresh()
{
    CDeviceZT512 *device = Zt512();
    if (device == nullptr || Report() == nullptr)
        return;
    const bool ok = device->DeviceOk();
    const int selected = device->GetSelectedLogger();
    Build();
    device->Lock();
    const vqxc_zt512_data_t *data = Data();
    // A shown logger without its group (a new logger, one no longer hidden) or a group left
    // without its logger (one gone or hidden now) needs the tree made anew.
    bool missing = false;
    int shown = 0;
    zt512st_each(data, [&](const vqxc_zt512_logger_t &logger) {
        if (device->IsLoggerHidden(&logger))
            return true;
        ++shown;
        // One logger without a group settles the matter, so the walk may end early. The count in
        // shown is then incomplete, which does no harm because missing is already set.
        if (FindGroup(logger.serial) == nullptr)
            missing = true;
        return !missing;
    });
    // Counts the top-level groups. Example: three shown loggers all have their group, but four
    // groups exist, so one belongs to a logger that went away or was hidden; the search by serial
    // alone would not notice it.
    int groups = 0;
    for (report_tree_node *g = Report()->GetNextTreeItem(RCTI_ROOT, 4); g != nullptr; g = g->nextSibling)
        ++groups;
    missing = missing || groups != shown;
    // If built_ is still false, Build has just run without making a group, and a second try would
    // bring nothing.
    if (missing && built_) {
        // Released because Build locks for itself. The record may be replaced in the meantime,
        // hence the new Data() call after locking again.
        device->Unlock();
        ClearTree();
        Build();
        device->Lock();
        data = Data();
    }
    bool changed = false;
    size_t index = 0;
    zt512st_each(data, [&](const vqxc_zt512_logger_t &logger) {
        if (index >= snapshot_.size())
            return false;
        // The index moves on before the test for hidden loggers; otherwise one hidden logger would
        // shift all later ones onto a neighbour's snapshot.
        const vqxc_zt512_logger_t &shot = snapshot_[index++];
        if (device->IsLoggerHidden(&logger))
            return true;
        report_tree_node *group = FindGroup(logger.serial);
        if (group == nullptr)
            return true;
        // A group is left alone only if its data, the device's state and the selected logger are
        // all as at the last pass. A change of either of the latter two refills all shown groups.
        if (std::memcmp(&shot, &logger, sizeof logger) == 0 && ok == device_ok_ &&
            selected == selected_)
            return true;
        FillGroup(group, logger, false);
        changed = true;
        return true;
    });
    // All copies are taken anew under the same lock as the comparison, so they hold exactly the
    // data just shown. Without a change the old ones still apply.
    if (changed) {
        snapshot_.clear();
        zt512st_each(data, [&](const vqxc_zt512_logger_t &logger) {
            snapshot_.push_back(logger);
            return true;
        });
    }
    device->Unlock();
    // Stored only now, as the loop above compares with the values of the previous pass.
    device_ok_ = ok;
    selected_ = selected;
}

// Serves both the making of the rows (build true) and their refill. Both passes run through the
// same calls in the same order, so a new row is added in one place for both. Humidity and door
// rows exist only for loggers that have these sensors. The caller holds the device lock, since l
// lies in the live record.
void CViewZT512Status::FillGroup(report_tree_node *group, const vqxc_zt512_logger_t &l, bool build)
{
    CDeviceZT512 *device = Zt512();
    CDataReportCtrl *rc = Report();
    const bool h = l.has_humidity != 0;
    const bool d = l.has_door != 0;
    const auto on_a = [&](uint8_t flag) { return flag != 0 ? on_a_ : off_a_; };
    const auto text = [&](report_tree_node *row, const QString &value) {
        SetValueF(row, QStringLiteral("%s"), value);
    };
    const auto red = [&](report_tree_node *row, bool on) {
        if (on)
            rc->SetItemState(row, red_, CDataReportCtrl::kValueBack);
    };
    // Status bits are shown as their plain number, unlike the settings, which read as words
    // through on_a.
    const auto flag = [&](status_tree_rows &rows, unsigned id, uint8_t value) {
        SetValueNumber(rows.item(id), value, nullptr);
    };
    const char *degrees = "\xC2\xB0"
                          "C";

    // At the build the group has just got its name and icon from Build; later both may have
    // changed.
    if (!build) {
        rc->SetName(group, device->GetLoggerName(&l, 0));
        SetItemImage(group, device->GetLoggerIconIndex(&l));
    }
    status_tree_rows top{rc, group, build};
    SetValueNumber(top.item(IDS_ZT512ST_SERIAL), l.serial, nullptr);
    report_tree_node *row = top.item(IDS_ZT512ST_TEMPERATURE);
    SetValueFormatted(row, l.temperature, 1, degrees);
    // Red for either limit and also for a failed measurement, where the value itself means
    // nothing.
    red(row, l.alarm_t_lo != 0 || l.alarm_t_hi != 0 || l.err_t_meas != 0);
    if (h) {
        row = top.item(IDS_ZT512ST_HUMIDITY);
        SetValueFormatted(row, l.humidity, 1, "%");
        red(row, l.alarm_rh_lo != 0 || l.alarm_rh_hi != 0 || l.err_rh_meas != 0);
    }
    if (d) {
        row = top.item(IDS_ZT512ST_DOOR);
        text(row, load_string(l.door_open != 0 ? IDS_ZT512_DOOR_OPEN : IDS_ZT512_DOOR_CLOSED));
        red(row, l.alarm_door != 0);
    }
    // Stored in hundredths of a volt: 365 is shown with two decimals as 3.65.
    SetValueFormatted(top.item(IDS_ZT512ST_BATTERY), l.battery_voltage, 2, "V");
    SetValueTime(top.item(IDS_ZT512ST_TIME), l.time);
    QString problems;
    // The device may report several problems; they are joined into one line because the row has a
    // single one. Any text at all turns the row red.
    device->GetLoggerProblems(&l, &problems);
    problems = status_tree_one_line(problems);
    row = top.item(IDS_ZT512ST_REMARKS);
    text(row, problems);
    red(row, !problems.isEmpty());

    report_tree_node *settings = top.group(IDS_ZT512ST_SETTINGS);
    status_tree_rows sg{rc, settings, build};
    {
        status_tree_rows rows{rc, sg.group(IDS_ZT512ST_G_REC), build};
        text(rows.item(IDS_ZT512ST_REC_ON), on_a(l.rec_on));
        SetValueFormatted(rows.item(IDS_ZT512ST_REC_PERIOD), l.rec_period, 0, "min");
        SetValueFormatted(rows.item(IDS_ZT512ST_MEAS_PERIOD), l.meas_period, 0, "min");
        if (h) {
            text(rows.item(IDS_ZT512ST_REC_DP), on_a(l.rec_dew_point));
            text(rows.item(IDS_ZT512ST_REC_WM), on_a(l.rec_moisture));
            text(rows.item(IDS_ZT512ST_REC_ENT), on_a(l.rec_enthalpy));
        }
    }
    {
        status_tree_rows rows{rc, sg.group(IDS_ZT512ST_G_ALARMS), build};
        text(rows.item(IDS_ZT512ST_T_ALARM), on_a(l.t_alarm_on));
        SetValueFormatted(rows.item(IDS_ZT512ST_T_HI), l.t_hi, 1, degrees);
        SetValueFormatted(rows.item(IDS_ZT512ST_T_LO), l.t_lo, 1, degrees);
        if (h) {
            text(rows.item(IDS_ZT512ST_RH_ALARM), on_a(l.rh_alarm_on));
            SetValueFormatted(rows.item(IDS_ZT512ST_RH_HI), l.rh_hi, 1, "%");
            SetValueFormatted(rows.item(IDS_ZT512ST_RH_LO), l.rh_lo, 1, "%");
        }
        if (d) {
            text(rows.item(IDS_ZT512ST_DOOR_ALARM), on_a(l.door_alarm_on));
            SetValueNumber(rows.item(IDS_ZT512ST_DOOR_TIME), l.door_min_time, "s");
        }
        // One delay serves both quantities, so only the caption depends on whether the logger
        // measures humidity.
        SetValueNumber(rows.item(h ? IDS_ZT512ST_DELAY_T_RH : IDS_ZT512ST_DELAY_T), l.alarm_delay,
                       "min");
        text(rows.item(IDS_ZT512ST_POWER_ALARM), on_a(l.power_alarm_on));
        SetValueNumber(rows.item(IDS_ZT512ST_POWER_DELAY), l.power_alarm_delay, "min");
    }
    {
        status_tree_rows rows{rc, sg.group(IDS_ZT512ST_G_CONNECTION), build};
        SetValueFormatted(rows.item(IDS_ZT512ST_INTERVAL), l.server_interval, 0, "s");
        // The two timeouts have different units in the record, 10 ms for the server and 100 ms for
        // the router: 50 and 5 both show 500 ms.
        SetValueFormatted(rows.item(IDS_ZT512ST_SERVER_TIMEOUT), l.server_timeout * 10, 0, "ms");
        SetValueFormatted(rows.item(IDS_ZT512ST_ROUTER_TIMEOUT), l.router_timeout * 100, 0, "ms");
        text(rows.item(IDS_ZT512ST_ENERGY), l.energy_saving != 0 ? on_e_ : off_e_);
        text(rows.item(IDS_ZT512ST_AUTH), on_a(l.authorization));
    }

    report_tree_node *advanced = top.group(IDS_ZT512ST_ADVANCED);
    status_tree_rows ag{rc, advanced, build};
    {
        status_tree_rows rows{rc, ag.group(IDS_ZT512ST_G_MEMORY), build};
        SetValueNumber(rows.item(IDS_ZT512ST_PAGE_ADDRESS), l.page_address, nullptr);
        SetValueNumber(rows.item(IDS_ZT512ST_PAGE_RECORD), l.page_record, nullptr);
        row = rows.item(IDS_ZT512ST_LAST_REC);
        // Read as signed, so zero as well as a value with its top bit set counts as no recording
        // yet and gives dashes.
        if (static_cast<int32_t>(l.last_rec_time) <= 0)
            text(row, QStringLiteral("---"));
        else
            SetValueTime(row, l.last_rec_time);
        SetValueNumber(rows.item(IDS_ZT512ST_REC_COUNT), l.rec_count, nullptr);
        const QString rec_t = load_string(IDS_ZT512ST_REC_T);
        const QString dash = QStringLiteral("---");
        // With a second quantity the recorded values lie in pairs, temperature first, so there are
        // half as many steps. Step 1 takes rec_values[2] and rec_values[3], under captions ending
        // in "-1". If a logger has both humidity and door, the second value is taken as humidity.
        if (h || d) {
            const QString second = load_string(h ? IDS_ZT512ST_REC_RH : IDS_ZT512ST_REC_DOOR);
            for (int k = 0; k < kZt512StatusRecValues / 2; ++k) {
                const QString suffix = k > 0 ? format_text(QStringLiteral("-%d"), k) : QString();
                report_tree_node *t_row = rows.item_text(rec_t + suffix);
                report_tree_node *s_row = rows.item_text(second + suffix);
                // Steps beyond the number of recordings keep their rows and show dashes, so the
                // number of rows does not depend on rec_count and a refill finds the same tree.
                if (k < l.rec_count) {
                    SetValueFormatted(t_row, l.rec_values[2 * k], 1, degrees);
                    if (h)
                        SetValueFormatted(s_row, l.rec_values[2 * k + 1], 1, "%");
                    else
                        SetValueNumber(s_row, l.rec_values[2 * k + 1], "s");
                } else {
                    text(t_row, dash);
                    text(s_row, dash);
                }
            }
        } else {
            // Temperature alone fills all places, one value per row.
            for (int j = 0; j < kZt512StatusRecValues; ++j) {
                const QString suffix = j > 0 ? format_text(QStringLiteral("-%d"), j) : QString();
                report_tree_node *r = rows.item_text(rec_t + suffix);
                if (j < l.rec_count)
                    SetValueFormatted(r, l.rec_values[j], 1, degrees);
                else
                    text(r, dash);
            }
        }
    }
    {
        status_tree_rows rows{rc, ag.group(IDS_ZT512ST_G_STATUS1), build};
        flag(rows, IDS_ZT512ST_S1_THERMO, l.st_thermohygrometer);
        flag(rows, IDS_ZT512ST_S1_BAUD, l.st_baud);
        flag(rows, IDS_ZT512ST_S1_WAKE_BUTTON, l.st_wake_button);
        flag(rows, IDS_ZT512ST_S1_WAKE_USB, l.st_wake_usb);
        flag(rows, IDS_ZT512ST_S1_WAKE_ALARM, l.st_wake_alarm);
        flag(rows, IDS_ZT512ST_S1_WAKE_POWER, l.st_wake_power);
        flag(rows, IDS_ZT512ST_S1_POWER_USB, l.st_power_usb);
        flag(rows, IDS_ZT512ST_S1_WIFI_AWAKE, l.st_wifi_awake);
        flag(rows, IDS_ZT512ST_S1_WIFI_OFF, l.st_wifi_off);
        flag(rows, IDS_ZT512ST_S1_POWER_ACCU, l.st_power_accu);
        flag(rows, IDS_ZT512ST_S1_BATTERY, l.battery_state);
        flag(rows, IDS_ZT512ST_S1_WIFI_USB, l.st_wifi_by_usb);
        flag(rows, IDS_ZT512ST_S1_EXT_RANGE, l.st_ext_range);
        flag(rows, IDS_ZT512ST_S1_DOOR, l.st_door_sensor);
    }
    {
        status_tree_rows rows{rc, ag.group(IDS_ZT512ST_G_STATUS2), build};
        flag(rows, IDS_ZT512ST_S2_START, l.start_rej);
        flag(rows, IDS_ZT512ST_S2_ERASED, l.mem_erased);
        flag(rows, IDS_ZT512ST_S2_OVERWRITE, l.overwrite);
        flag(rows, IDS_ZT512ST_S2_ERR_MIS, l.err_mis);
        flag(rows, IDS_ZT512ST_S2_ALARM_POWER, l.alarm_power);
        flag(rows, IDS_ZT512ST_S2_LATCH_POWER, l.latch_power);
        flag(rows, IDS_ZT512ST_S2_ALARM_T_LO, l.alarm_t_lo);
        flag(rows, IDS_ZT512ST_S2_ALARM_T_HI, l.alarm_t_hi);
        flag(rows, IDS_ZT512ST_S2_LATCH_T_LO, l.latch_t_lo);
        flag(rows, IDS_ZT512ST_S2_LATCH_T_HI, l.latch_t_hi);
        if (h) {
            flag(rows, IDS_ZT512ST_S2_ALARM_RH_LO, l.alarm_rh_lo);
            flag(rows, IDS_ZT512ST_S2_ALARM_RH_HI, l.alarm_rh_hi);
            flag(rows, IDS_ZT512ST_S2_LATCH_RH_LO, l.latch_rh_lo);
            flag(rows, IDS_ZT512ST_S2_LATCH_RH_HI, l.latch_rh_hi);
        }
        if (d) {
            flag(rows, IDS_ZT512ST_S2_ALARM_DOOR, l.alarm_door);
            flag(rows, IDS_ZT512ST_S2_LATCH_DOOR, l.latch_door);
        }
        flag(rows, IDS_ZT512ST_S2_DOOR_OPEN, l.door_open);
    }
    {
        status_tree_rows rows{rc, ag.group(IDS_ZT512ST_G_ERRORS), build};
        flag(rows, IDS_ZT512ST_E_FLASH0, l.err_flash0);
        flag(rows, IDS_ZT512ST_E_FLASH1, l.err_flash1);
        flag(rows, IDS_ZT512ST_E_T_MEAS, l.err_t_meas);
        flag(rows, IDS_ZT512ST_E_RH_MEAS, l.err_rh_meas);
        flag(rows, IDS_ZT512ST_E_CLOCK, l.err_clock);
        flag(rows, IDS_ZT512ST_E_IIC, l.err_iic);
        flag(rows, IDS_ZT512ST_E_LOW_WIFI, l.low_wifi_voltage);
        flag(rows, IDS_ZT512ST_E_LATCH_LOW_WIFI, l.latch_low_wifi_voltage);
        flag(rows, IDS_ZT512ST_E_LOW_REC, l.low_rec_voltage);
        flag(rows, IDS_ZT512ST_E_LATCH_LOW_REC, l.latch_low_rec_voltage);
    }
    {
        status_tree_rows rows{rc, ag.group(IDS_ZT512ST_G_DIAG), build};
        text(rows.item(IDS_ZT512ST_VERSION), zt512st_version(l));
        SetValueNumber(rows.item(IDS_ZT512ST_SERIAL), l.serial, nullptr);
        // The signal strength counts only together with the time it was measured; without a valid
        // time both rows show dashes.
        const bool rssi = static_cast<int32_t>(l.rssi_time) > 0;
        row = rows.item(IDS_ZT512ST_RSSI);
        if (rssi)
            SetValueNumber(row, l.rssi, "dBm");
        else
            text(row, QStringLiteral("---"));
        row = rows.item(IDS_ZT512ST_RSSI_TIME);
        if (rssi)
            SetValueTime(row, l.rssi_time);
        else
            text(row, QStringLiteral("---"));
        SetValueNumber(rows.item(IDS_ZT512ST_COMMANDS), static_cast<int>(l.commands_sent), nullptr);
        SetValueNumber(rows.item(IDS_ZT512ST_COMM_ERRORS), static_cast<int>(l.comm_errors), nullptr);
        // Router, server and awake times are kept in units of 10 ms: 12 is shown as 120 ms.
        SetValueFormatted(rows.item(IDS_ZT512ST_ROUTER_TIME), l.router_time * 10, 0, "ms");
        SetValueFormatted(rows.item(IDS_ZT512ST_SERVER_TIME), l.server_time * 10, 0, "ms");
        row = rows.item(IDS_ZT512ST_AWAKE_TIME);
        // No awake time for a directly connected logger, nor while st2_reserved is not zero.
        if (device->IsDirectConnection() || l.st2_reserved != 0)
            text(row, QStringLiteral("---"));
        else
            SetValueFormatted(row, l.awake_time * 10, 0, "ms");
        // The caption follows the firmware, which may change between refills.
        const bool rates = device->FirmwareAbove(&l, kZt512StatusRateFirmware);
        // First the router's row, then the server's; the flag picks the caption as well as the
        // value.
        for (const bool second : {false, true}) {
            const unsigned id = rates ? (second ? IDS_ZT512ST_SERVER_RATE : IDS_ZT512ST_ROUTER_RATE)
                                      : (second ? IDS_ZT512ST_SERVER_FAIL : IDS_ZT512ST_ROUTER_FAIL);
            row = rows.item(id);
            // A row made in this pass has its caption already; an existing one is renamed, with
            // the colon added here by hand.
            if (!build)
                rc->SetName(row, load_string(id) + QLatin1Char(':'));
            // The rate is rounded to tenths of a percent: 98.76 becomes 988 and is shown as 98.8.
            if (rates)
                SetValueFormatted(row,
                                  static_cast<int32_t>(std::lround(device->GetSuccessRate(&l, second) * 10)),
                                  1, "%");
            else
                SetValueNumber(row, second ? l.server_fail : l.router_fail, nullptr);
        }
    }
}

// A click on any row inside a group selects that group's logger: the walk goes up to the top item,
// which carries the serial number. The next Refresh sees the new selection and refills the groups.
void CViewZT512Status::OnSelectionChanged()
{
    CDeviceZT512 *device = Zt512();
    if (device == nullptr || Report() == nullptr)
        return;
    const int item = Report()->GetFirstSelectedItem();
    int serial = 0;
    if (item >= 0) {
        report_tree_node *node = Report()->GetTreeItem(item);
        report_tree_node *top = node != nullptr ? Report()->GetNextTreeItem(node, 0) : nullptr;
        if (top != nullptr)
            serial = static_cast<int>(Report()->GetItemData(top->item));
    }
    // With no row selected this passes 0, so the former logger does not stay selected.
    device->SetSelectedLogger(serial);
}

void Zt512RegisterStatusView(doc_template_registry &templates)
{
    // Without a template of this name nothing is registered and the view cannot be opened through
    // it.
    if (doc_template *tpl = templates.find_template(QStringLiteral("CViewZT512Status")))
        DeviceViewSetTemplate(*tpl, [](CDocDevice &doc) -> CViewDeviceData * {
            return new CViewZT512Status(doc);
        });
}

#include "moc_view_zt512_status.cpp"
