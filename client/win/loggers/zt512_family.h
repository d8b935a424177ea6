// CDeviceZt512Family: what the ZT512 panel (zt512_device.h) and the ZT527 system
// (zt527_device.h) share. Both keep their loggers in one record (records/zt512_record.h) with
// the same header counters, so the cached alarm and command tables, the alarm parameter
// lookup, the direct-link test and the selected logger live here; the logger layout, the rows
// and the names stay with each class.
//
// Threads: user-interface thread, except OnDataChanged (the poll thread: it only marks the
// alarm table stale; it is rebuilt on the next call on the user-interface thread, so a table
// handed out is never freed under its reader). Every read of the record happens under the
// device lock.
#pragma once

#include <QString>

#include <QByteArray>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "device/device_generic.h"
#include "device/device_string_ids.h"
#include "records/zt512_record.h"

struct cfg_node_t;
namespace vqxw {
class doc_template;
}

// A logger alarm asked for while its logger was not in the list.
struct zt512_absent_alarm_t {
    uint16_t id;
    int32_t logger;
    bool operator==(const zt512_absent_alarm_t &) const = default;
};

// --- helpers of both classes ---------------------------------------------------------------

// The loggers of the record in list order, as Logger; f returns false to stop.
template <class Logger, class F> void Zt512EachLogger(const vqxc_zt512_data_t *data, F &&f)
{
    if (data == nullptr)
        return;
    list_node_t *it = list_first(&data->loggers);
    for (uint32_t n = 0; n < list_count(&data->loggers) && it != nullptr; ++n) {
        const auto *logger = static_cast<const Logger *>(list_next(&data->loggers, &it));
        if (logger != nullptr && !f(*logger))
            return;
    }
}

// "%d min", "%d h" or "%d d" of a number of seconds (at least 61 for the minutes).
QString Zt512SpanText(int64_t s);
// One alarm row of a logger with its text cut to the field on a character boundary.
device_alarm_entry_t Zt512AlarmRow(uint16_t id, int32_t logger, const QString &text);
// The tail of an alarm list: drops the remembered absent alarms whose logger is back (present),
// adds one row of caption per remaining one, then the end row.
void Zt512AppendAbsentRows(std::vector<device_alarm_entry_t> &rows,
                           std::vector<zt512_absent_alarm_t> &absent, unsigned caption,
                           const std::function<bool(int32_t logger)> &present);
// The command rows: the view rows, the per-logger rows (without delete_command on a direct
// link), the module's rows on a direct link only, the end row.
std::vector<site_command_row_t> Zt512JoinCommandRows(std::span<const site_command_row_t> view,
                                                     std::span<const site_command_row_t> logger,
                                                     std::span<const site_command_row_t> module,
                                                     int delete_command, bool direct);
// The template of a view class that has its factories (null: none yet).
vqxw::doc_template *Zt512ViewTemplate(CSite *site, const char *view_class);
// The "path" of the device section named name in the server configuration ("" when none).
std::string Zt512DevicePath(const cfg_node_t *tree, const std::string &name);

class CDeviceZt512Family : public CDeviceGeneric {
public:
    CDeviceZt512Family(vqxc::device *device, CSite *site);

    const device_alarm_entry_t *GetAlarmTable() const override;
    const site_command_row_t *GetCommandTable() const override;
    void OnDataChanged() override;
    const device_alarm_entry_t *GetAlarmDescriptor(int index, int param, void *key) const override;
    bool FindAlarmParam(const char *name, int *param) override;
    // "<device>/<logger name>/...": the number of the logger of that own name.
    bool ParseAlarmParam(const char *text, int *param) override;
    bool MapAlarmParam(int kind, int value, int *param) override;
    bool HasAlarmParams() const override { return true; }

    // The first logger the user may see (0: none).
    virtual int FirstVisibleLogger() const = 0;
    // The panel is one logger on a direct link: the record says so, or the device does not
    // communicate and its path in the server configuration is "usb:" or "serial:".
    bool IsDirectConnection() const;
    int GetSelectedLogger() const { return selected_.load(); }
    void SetSelectedLogger(int number) { selected_.store(number); }
    // The state code is 0.
    bool DeviceOk() const;
    // The logging memory of the logger: size -1 for the site's cached data (the device does not
    // communicate, or the server blocks the reading). False: no logger, no communication, a
    // failed read or an empty memory (said).
    bool ReadLoggerMemory(int number, int *size, QByteArray *image);

protected:
    // The record under the lock held by the caller (null: none).
    const vqxc_zt512_data_t *Data() const;
    // The header counters under the lock (false: no record).
    bool Counters(uint32_t *revision, uint32_t *changes) const;
    // The text of a device function in the event log; last_function: that of function 23,
    // which the two classes use differently.
    void FunctionText(int code, unsigned last_function, QString &text) const;
    // A per-logger order: the logger number as the request of the function.
    bool LoggerRequest(int function, unsigned title, int number);
    // Asks whether to edit the settings the logger has (No: its pending copy); false: cancelled.
    bool AskPendingCopy(unsigned question, bool *use_pending);
    // The group write of edited settings to the form's chosen loggers (at most
    // VQXC_ZT512_GROUP_MAX) with its apply-to-others flags; the group's settings already set.
    template <class Group, class Form>
    bool WriteGroupSettings(Group &group, const Form &form, int function,
                            int (*serialize)(pbuf_t *, int, void *, int32_t, uint32_t *))
    {
        group.apply_logging = form.apply_logging ? 1 : 0;
        group.apply_alarms = form.apply_alarms ? 1 : 0;
        group.apply_connection = form.apply_connection ? 1 : 0;
        group.count =
            static_cast<uint16_t>(std::min<size_t>(form.chosen.size(), VQXC_ZT512_GROUP_MAX));
        std::copy_n(form.chosen.begin(), group.count, group.serials);
        return RequestRecords(false, vqxw::IDS_DEVICE_REQ_WRITE_SETTINGS,
                              DeviceRequestIn<Group>(function, serialize),
                              &group, sizeof group, nullptr, 0) == 1;
    }

    // The alarm rows of the record (the absent alarms remembered as for Zt512AlarmRows).
    virtual std::vector<device_alarm_entry_t>
    BuildAlarmRows(const vqxc_zt512_data_t *data, std::vector<zt512_absent_alarm_t> &absent) const = 0;
    virtual std::vector<site_command_row_t> BuildCommandRows(bool direct) const = 0;
    // Under the lock: the number of the logger whose own name (not the made-up one) is name.
    virtual bool FindNamedLogger(const std::string &name, int *param) const = 0;

    std::atomic<int> selected_{0};

private:
    mutable std::vector<device_alarm_entry_t> alarms_;
    mutable bool alarms_built_ = false;
    mutable uint32_t alarm_revision_ = 0;
    mutable std::vector<zt512_absent_alarm_t> absent_;
    mutable std::vector<site_command_row_t> commands_;
    mutable bool commands_built_ = false, commands_direct_ = false;
    mutable uint32_t command_revision_ = 0, command_changes_ = 0;
    // Set by the poll thread when counter B changed: the alarm table is built anew.
    mutable std::atomic<bool> alarms_stale_{false};
    // Counter B as the poll thread saw it last.
    std::atomic<uint32_t> seen_changes_{0};
};
