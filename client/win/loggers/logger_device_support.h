#pragma once

// Small pieces the logger device classes share: the device lock held for a scope, the current
// record of the library device, alarm entries with a name, and the alarms asked about that the
// table does not hold (remembered until their logger or unit is back).

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

#include "device/device_generic.h"

// The device lock held for a scope.
class logger_device_locked {
public:
    explicit logger_device_locked(const CDeviceGeneric &device)
        : device_(const_cast<CDeviceGeneric &>(device))
    {
        device_.Lock();
    }
    ~logger_device_locked() { device_.Unlock(); }
    logger_device_locked(const logger_device_locked &) = delete;
    logger_device_locked &operator=(const logger_device_locked &) = delete;

private:
    CDeviceGeneric &device_;
};

// The library device's current record as a T; null without a device, without a record or with
// a record shorter than T.
template <class T> const T *LoggerRecordOf(vqxc::device *d)
{
    if (d == nullptr || d->record() == nullptr || d->record_size() < sizeof(T))
        return nullptr;
    return static_cast<const T *>(d->record());
}

// An alarm entry; the name is cut on a character boundary to fit the entry's text field.
device_alarm_entry_t LoggerAlarmEntry(uint16_t id, int32_t caption, int32_t param,
                                      int32_t argument, const QString &name);

// An alarm asked about that the table does not hold: its id and its parameter.
using logger_absent_alarm_t = std::pair<uint16_t, int32_t>;

// The entry of alarm_id and param in an alarm table ended by DEVICE_ALARM_END; without one the
// pair is remembered in absent (once) and null comes back, with *added true when the pair is new
// there. The caller holds the lock of absent.
const device_alarm_entry_t *LoggerFindAlarmOrRemember(const device_alarm_entry_t *table,
                                                      int alarm_id, int32_t param,
                                                      std::vector<logger_absent_alarm_t> &absent,
                                                      bool *added = nullptr);

// OpenData of a logger that reads its logging memory itself: a group header (argument -1) does
// nothing; otherwise the image that read(&size, &image) gives is opened as data of that kind
// (false when the read fails).
template <class Read>
bool LoggerOpenLogImage(CDeviceGeneric &device, int kind, int argument, Read &&read)
{
    if (argument == -1)
        return true;
    int size = -1;
    QByteArray image;
    if (!read(&size, &image))
        return false;
    return device.OpenLogData(size, size > 0 ? image.constData() : nullptr, kind, nullptr, 7);
}
