// Pieces shared by the radio logger networks' device classes (zt516_device, zt516lr_device)
// and their data views: the readers of a logger's block, the configured loggers of the server
// configuration, the route text of a relayed logger, a request record coded for the engine and
// the data views' selection and footer lines.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "common/cfg.h"
#include "common/list.h"
#include "common/pbuf.h"
#include "device/device_generic.h"
#include "device/device_request.h"
#include "records/radio_logger_records.h"

class CSite;
class CSiteConfig;
class QWidget;

// Readers of a logger block's fields (little-endian).
int16_t RadioLoggerI16(const uint8_t *logger, int offset);
uint16_t RadioLoggerU16(const uint8_t *logger, int offset);
int32_t RadioLoggerI32(const uint8_t *logger, int offset);
// The text of a name field of size bytes at offset, ended inside the field.
QString RadioLoggerName(const uint8_t *logger, int offset, int size);

// The device section of that name in a configuration tree (null: none).
const cfg_node_t *RadioDeviceNode(const cfg_node_t *tree, const char *name);
// The loggers configured in the named device's section: for each key beginning with "address"
// whose value accept takes, that address and the value of the matching "prev" key (its route
// parent, 0 without one), in the section's order.
std::vector<std::pair<int, int>> RadioConfiguredLoggers(const cfg_node_t *tree, const char *name,
                                                        bool (*accept)(int address));
// The same from the site's cached server configuration (none: empty).
std::vector<std::pair<int, int>> RadioConfiguredLoggers(CSite &site, const char *name,
                                                        bool (*accept)(int address));
// The number of sensors count finds for the named device in the site's cached server
// configuration (0 without one).
int RadioCountConfigured(CSite &site, const char *name,
                         int (CSiteConfig::*count)(const char *receiver) const);
// The loggers as "configured, not heard" entries (state 2) of entry_size zeroed bytes at the end
// of a list, which owns them from then on; the first failed allocation ends the appending.
void RadioAppendConfiguredLoggers(list_t *list, size_t entry_size,
                                  const std::vector<std::pair<int, int>> &loggers,
                                  int state_offset, int address_offset, int parent_offset);

// "12<7<3": the logger's address, then each relaying logger that find (uint16_t address ->
// const uint8_t *, null: not listed) finds, at most steps of them; "???" without an entry.
template <class Find>
QString RadioFormatRoute(const uint8_t *logger, int address_offset, int parent_offset, int steps,
                         Find find)
{
    if (logger == nullptr)
        return QStringLiteral("???");
    QString route = QString::number(RadioLoggerU16(logger, address_offset));
    const uint8_t *current = logger;
    for (int step = 0; step < steps; ++step) {
        const uint16_t parent = RadioLoggerU16(current, parent_offset);
        const uint8_t *next = parent != 0 ? find(parent) : nullptr;
        if (next == nullptr)
            break;
        route += QLatin1Char('<') + QString::number(parent);
        current = next;
    }
    return route;
}

// A record coded by its codec as the engine reads it: its total length, then its fields (empty
// when the coding fails).
template <class T> QByteArray RadioCodedRecord(CDeviceCodec codec, T record)
{
    pbuf_t pb;
    pbuf_init(&pb);
    uint32_t total = 4;
    QByteArray out;
    if (codec(nullptr, PBUF_MODE_SIZE, &record, 1, &total) == 0 && pbuf_put_u32(&pb, total) == 0 &&
        codec(&pb, PBUF_MODE_ENCODE, &record, 1, nullptr) == 0)
        out = QByteArray(reinterpret_cast<const char *>(pb.data), static_cast<qsizetype>(pb.length));
    pbuf_free(&pb);
    return out;
}

// The signal text id of the two levels (dBm) and whether it is the warning one: very weak
// when either is below weak_below, enough within 10 dB above that, good within 20 dB, else
// very good.
unsigned RadioSignalText(int16_t at_logger, int16_t at_base, int weak_below, bool *warning);

// The status line of the server's automatic read: while one runs (progress in tenths of %,
// VQXC_RADIO_PROGRESS_NONE: none) its percentage, after its end once the 100 %; true with *text
// when there is a line to show. shown: whether the last call showed a running read.
bool RadioProgressLine(uint16_t progress, bool *shown, QString *text);

// A network's current-data record of type T held by the device (null: none or another size).
template <class T> T *RadioRecord(vqxc::device *device)
{
    if (device == nullptr || device->record() == nullptr || device->record_size() != sizeof(T))
        return nullptr;
    return static_cast<T *>(device->record());
}

// The blocks of a record's logger list (items of type Logger) in order, while f answers true.
template <class Logger, class Data, class F> void RadioEachLogger(const Data *data, F f)
{
    if (data == nullptr)
        return;
    for (list_node_t *n = list_first(&data->loggers); n != nullptr;
         n = list_node_next(&data->loggers, n))
        if (!f(static_cast<const Logger *>(list_node_data(&data->loggers, n))->bytes))
            return;
}

// The entry of an alarm table (ended by DEVICE_ALARM_END) with that id and parameter (null:
// none).
const device_alarm_entry_t *RadioFindAlarm(const device_alarm_entry_t *table, int id, int param);

// Device requests of a network, each true when the request succeeded.
// A function whose request is one radio address.
bool RadioSendAddress(CDeviceGeneric &device, int function, unsigned title, uint16_t address);
// The question (with the address) first; no: false, nothing sent.
bool RadioAskAndSendAddress(CDeviceGeneric &device, unsigned question, int function,
                            unsigned title, uint16_t address);
// The interface's settings, read by the function and its codec.
bool RadioReadInterfaceSettings(CDeviceGeneric &device, int function, CDeviceCodec codec,
                                vqxc_radio_interface_settings_t *settings, QWidget *parent);
// A function with no request nor reply (the server polls the network at once).
bool RadioPollNow(CDeviceGeneric &device, int function);
// The server's time as the logger's clock (function, set-time record for the address). A logger
// clock ahead of the server's with data in its memory (memory_empty: false) is refused with the
// message clock_back; ask: the question ask_id first.
bool RadioSetClock(CDeviceGeneric &device, int function, uint16_t address, int32_t logger_clock,
                   const std::function<bool()> &memory_empty, bool ask, unsigned clock_back,
                   unsigned ask_id);

// The selection line of a network's data view for a selected address (not 0): the text of
// selected_id with the address, and the remark of the logger's state (3 unsupported firmware,
// 4 relay without power).
QString RadioSelectionText(unsigned selected_id, int address, int state);

// The footer line of a network's data view and whether "refresh all" may be pressed, from the
// device's state and the record's polling fields; awaited: the device the server waits for
// (0 none), named when it is another one of the site than self.
struct radio_footer_t {
    QString text;
    bool refresh_all = false;
};
radio_footer_t RadioFooter(const CDeviceState &state, int next_check_s, uint32_t check_period_s,
                           int reading_address, int awaited_id, CSite *site,
                           const CDeviceGeneric *self);
