// What the radio dialogs share (radio_dialog_support.h).
#include "loggers/radio_dialog_support.h"

#include <cmath>

#include "controls/format.h"
#include "loggers/loggers_string_ids.h"
#include "loggers/radio_broadcast_dialog.h"
#include "loggers/radio_finder_dialog.h"
#include "loggers/zt516_device.h"
#include "loggers/zt516_log_settings_dialog.h"
#include "loggers/zt516_settings_dialog.h"
#include "loggers/zt516lr_device.h"
#include "loggers/zt529_dialogs.h"
#include "records/radio_logger_records.h"
#include "ui/ddx.h"
#include "ui/strings.h"

// Builds title and number texts for the radio dialogs, describes the two radio models as constant
// tables and installs the openers that run the dialogs. The broadcast search and the finder take
// their form and function numbers from such a table, so one dialog class serves both networks.
// Registration puts lambdas for settings, log settings, broadcast search and finder into the
// openers of both device classes; when a command runs, its lambda hands the device on to the modal
// dialog. The finder also gets a callback that reads a logger's state under the device lock.
QString RadioAddressTitle(const QString &device_name, unsigned address_format, int address,
                          const QString &caption)
{
    return device_name + QLatin1Char(' ') + vqxw::format_string(address_format, address) +
           QStringLiteral(" - ") + caption;
}

// Works through a double: "12,5" with scale 10 is parsed as 12.5 and returned as 125.
std::optional<int64_t> RadioReadScaled(const QString &text, int scale)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    const std::optional<double> v = vqxw::ddx_parse_double(t);
    // NaN has to be stopped here: it would pass both range comparisons below, and casting it to an
    // integer is undefined.
    if (!v || !std::isfinite(*v))
        return std::nullopt;
    const double x = *v * scale;
    if (x > 1e9 || x < -1e9)
        return std::nullopt;
    // The cast cuts towards zero, so half a unit is first added away from zero: "-0,25" with scale
    // 10 gives -2.5, then -3.0 and -3, while "0,24" gives 2.4, then 2.9 and 2.
    return static_cast<int64_t>(x < 0 ? x - 0.5 : x + 0.5);
}

// The sign is kept apart from the digits because the integer part alone can lose it: -5 with scale
// 10 has the whole part 0 and must still show as -0,5.
QString RadioFormatScaled(int64_t value, int scale)
{
    const uint64_t a = value < 0 ? uint64_t(-value) : uint64_t(value);
    const QChar sep = QLatin1Char(FormatDecimalSeparator());
    const QString sign = value < 0 ? QStringLiteral("-") : QString();
    const uint64_t whole = a / uint64_t(scale), part = a % uint64_t(scale);
    // Hundredths are padded to two digits: 1205 with scale 100 splits into 12 and 5 and shows
    // 12,05; unpadded it would read as 12,5.
    return sign + QString::number(whole) + sep +
           (scale == 100 ? QStringLiteral("%1").arg(part, 2, 10, QLatin1Char('0'))
                         : QString::number(part)) +
           QLatin1Char(' ');
}

namespace {

template <class T> constexpr uint32_t radio_size() { return sizeof(T); }

} // namespace

// The dialogs keep a reference to their model, not a copy, so a table passed to them must outlive
// the dialog.
const radio_search_model_t kZt516SearchModel{683, 33, 34};
const radio_search_model_t kZt529SearchModel{941, 28, 29};

// A size of 0 with a null codec marks a side of the exchange that carries no record: the interface
// row has no request, the change row no reply.
const radio_finder_model_t kZt516FinderModel{
    614,
    vqxw::IDS_RADIO_ADDRESS_TITLE,
    {22, 0, nullptr, radio_size<vqxc_radio_interface_settings_t>(),
     vqxc_zt516_interface_settings_serialize},
    {20, radio_size<vqxc_radio_address_t>(), vqxc_radio_address_serialize,
     radio_size<vqxc_radio_channel_found_t>(), vqxc_radio_channel_found_serialize},
    vqxw::IDS_ZT516_REQ_FIND_CHANNEL,
    {21, radio_size<vqxc_radio_channel_request_t>(), vqxc_radio_channel_request_serialize, 0,
     nullptr},
    vqxw::IDS_ZT516_REQ_CHANGE_CHANNEL,
};
const radio_finder_model_t kZt529FinderModel{
    939,
    vqxw::IDS_ZT529_ADDRESS_TITLE,
    {19, 0, nullptr, radio_size<vqxc_radio_interface_settings_t>(),
     vqxc_zt529_interface_settings_serialize},
    {17, radio_size<vqxc_radio_address_t>(), vqxc_radio_address_serialize,
     radio_size<vqxc_radio_channel_found_t>(), vqxc_radio_channel_found_serialize},
    vqxw::IDS_ZT529_REQ_FIND_CHANNEL,
    {18, radio_size<vqxc_radio_channel_request_t>(), vqxc_radio_channel_request_serialize, 0,
     nullptr},
    vqxw::IDS_ZT529_REQ_CHANGE_CHANNEL,
};

void LoggersRegisterRadioSearchDialogs()
{
    // The current table is copied, changed and set back whole, so members not assigned here keep
    // their values.
    zt516_dialogs_t dialogs = Zt516Dialogs();
    dialogs.settings = [](CDeviceZT516 &device) { return Zt516RunSettings(device); };
    dialogs.log_settings = [](CDeviceZT516 &device) { return Zt516RunLogSettings(device); };
    dialogs.broadcast = [](CDeviceZT516 &device) {
        return RadioRunBroadcast(device, kZt516SearchModel);
    };
    dialogs.finder = [](CDeviceZT516 &device) {
        return RadioRunFinder(
            device, device.GetSelectedAddress(),
            [&device]() -> std::optional<int> {
                // The lock covers both the lookup and the read, because the pointer leads into the
                // device's data; only the copied number leaves the locked part.
                device.Lock();
                const uint8_t *l = device.FindSelectedLogger();
                const std::optional<int> state =
                    l != nullptr ? std::optional<int>(Zt516I16(l, ZT516_L_STATE)) : std::nullopt;
                device.Unlock();
                return state;
            },
            kZt516FinderModel);
    };
    Zt516SetDialogs(std::move(dialogs));
    // The long-range network's name and log settings of the selected logger, its broadcast
    // search and its finder.
    const auto network = [](CDeviceZT516LR &device) {
        zt529_network_t n;
        n.device = &device;
        n.selected = [&device] { return device.GetSelectedAddress(); };
        n.loggers = [&device] {
            // The list holds pointers to the entries' own bytes, not copies, so they are good only
            // while the record keeps those entries.
            std::vector<const uint8_t *> out;
            if (vqxc_zt529_data_t *record = device.Record())
                for (list_node_t *node = list_first(&record->loggers); node != nullptr;
                     node = list_node_next(&record->loggers, node))
                    out.push_back(static_cast<const vqxc_zt529_logger_t *>(list_node_data(&record->loggers, node))->bytes);
            return out;
        };
        n.set_clock = [&device] { return device.SetLoggerClock(false); };
        return n;
    };
    zt516lr_dialogs_t lr = Zt516LRDialogs();
    // The adapter is captured by value because the openers live on after this function returns.
    lr.settings = [network](CDeviceZT516LR &device) { return Zt529RunName(network(device)); };
    lr.log_settings = [network](CDeviceZT516LR &device) { return Zt529RunLogSettings(network(device)); };
    lr.broadcast = [](CDeviceZT516LR &device) { return RadioRunBroadcast(device, kZt529SearchModel); };
    lr.finder = [](CDeviceZT516LR &device) {
        return RadioRunFinder(
            device, device.GetSelectedAddress(),
            [&device]() -> std::optional<int> {
                device.Lock();
                const uint8_t *l = device.FindLogger(0);
                const std::optional<int> state =
                    l != nullptr ? std::optional<int>(Zt516LRI16(l, ZT529_L_STATE)) : std::nullopt;
                device.Unlock();
                return state;
            },
            kZt529FinderModel);
    };
    Zt516LRSetDialogs(std::move(lr));
}

void LoggersUnregisterRadioSearchDialogs()
{
    zt516_dialogs_t dialogs = Zt516Dialogs();
    dialogs.settings = nullptr;
    dialogs.log_settings = nullptr;
    dialogs.broadcast = nullptr;
    dialogs.finder = nullptr;
    Zt516SetDialogs(std::move(dialogs));
}
