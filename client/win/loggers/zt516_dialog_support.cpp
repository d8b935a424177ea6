// What the radio network's dialogs share (zt516_dialog_support.h).
#include "loggers/zt516_dialog_support.h"

#include <QtEndian>

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "common/list.h"
#include "controls/format.h"
#include "loggers/loggers_string_ids.h"
#include "loggers/zt516_device.h"
#include "client/device.h"
#include "site/site.h"
#include "ui/strings.h"

bool zt516_radio_target::IsConnected() const
{
    if (connected)
        return connected();
    return device != nullptr && device->Site() != nullptr && device->Site()->IsConnected();
}

QString zt516_radio_target::DeviceName() const
{
    return device != nullptr ? QString::fromUtf8(device->GetDeviceName()) : QString();
}

zt516_radio_target Zt516RadioTarget(CDeviceZT516 &device)
{
    zt516_radio_target t;
    t.device = &device;
    t.model = zt516_radio_model::zt516;
    t.selected_address = [&device] { return device.GetSelectedAddress(); };
    t.refresh_list = [&device] { return device.RefreshLoggerList(); };
    t.selected_entry = [&device] {
        std::vector<uint8_t> entry;
        device.Lock();
        if (const uint8_t *l = device.FindSelectedLogger())
            entry.assign(l, l + VQXC_ZT516_LOGGER_SIZE);
        device.Unlock();
        return entry;
    };
    t.loggers = [&device] {
        std::vector<std::pair<uint16_t, int16_t>> out;
        device.Lock();
        if (const vqxc_zt516_data_t *data = device.Record())
            for (list_node_t *n = list_first(&data->loggers); n != nullptr;
                 n = list_node_next(&data->loggers, n)) {
                const uint8_t *l =
                    static_cast<const vqxc_zt516_logger_t *>(list_node_data(&data->loggers, n))->bytes;
                out.emplace_back(Zt516U16(l, ZT516_L_ADDRESS), Zt516I16(l, ZT516_L_STATE));
            }
        device.Unlock();
        return out;
    };
    return t;
}

zt516_radio_target Zt516LongRangeTarget(CDeviceGeneric &device, std::function<uint16_t()> selected,
                                        std::function<bool()> refresh)
{
    zt516_radio_target t;
    t.device = &device;
    t.model = zt516_radio_model::long_range;
    t.selected_address = std::move(selected);
    t.refresh_list = std::move(refresh);
    // Each logger of the record in order, under the device lock.
    const auto each = [&device](const std::function<void(const uint8_t *)> &f) {
        device.Lock();
        vqxc::device *library = device.LibraryDevice();
        if (library != nullptr && library->record() != nullptr &&
            library->record_size() == sizeof(vqxc_zt529_data_t)) {
            const auto *data = static_cast<const vqxc_zt529_data_t *>(library->record());
            for (list_node_t *n = list_first(&data->loggers); n != nullptr;
                 n = list_node_next(&data->loggers, n))
                f(static_cast<const vqxc_zt529_logger_t *>(list_node_data(&data->loggers, n))->bytes);
        }
        device.Unlock();
    };
    t.selected_entry = [each, selected = t.selected_address] {
        std::vector<uint8_t> entry;
        const uint16_t address = selected ? selected() : 0;
        if (address == 0)
            return entry;
        each([&](const uint8_t *l) {
            if (entry.empty() && qFromLittleEndian<uint16_t>(l + ZT529_L_ADDRESS) == address)
                entry.assign(l, l + VQXC_ZT529_LOGGER_SIZE);
        });
        return entry;
    };
    t.loggers = [each] {
        std::vector<std::pair<uint16_t, int16_t>> out;
        each([&](const uint8_t *l) {
            out.emplace_back(qFromLittleEndian<uint16_t>(l + ZT529_L_ADDRESS),
                             qFromLittleEndian<int16_t>(l + ZT529_L_STATE));
        });
        return out;
    };
    return t;
}

QString Zt516AddressTitle(zt516_radio_model model, const QString &device_name, uint16_t address,
                          const QString &caption)
{
    const unsigned id = model == zt516_radio_model::zt516 ? vqxw::IDS_ZT516_ADDRESS_TITLE
                                                          : vqxw::IDS_ZT516LR_ADDRESS_TITLE;
    return device_name + QLatin1Char(' ') + vqxw::format_string(id, int(address)) +
           QStringLiteral(" - ") + caption;
}

QString Zt516DeviceTitle(const QString &device_name, const QString &caption)
{
    return device_name + QStringLiteral(" - ") + caption;
}

bool Zt516ReadScaled(const QString &text, int scale, int64_t *value)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    const QByteArray bytes = t.toLatin1();
    char *end = nullptr;
    const double v = std::strtod(bytes.constData(), &end);
    // What follows the number must be blanks only; a text that is no number is refused rather
    // than read as 0.
    if (end == bytes.constData())
        return false;
    for (const char *c = end; *c != 0; ++c)
        if (*c != ' ' && *c != '\t')
            return false;
    const double scaled = v * scale;
    if (!std::isfinite(scaled) || std::fabs(scaled) > 9.0e15)
        return false;
    *value = static_cast<int64_t>(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
    return true;
}

namespace {

QString zt516_fixed(int64_t value, int decimals)
{
    const bool negative = value < 0;
    const uint64_t magnitude = negative ? uint64_t(0) - uint64_t(value) : uint64_t(value);
    const uint64_t scale = decimals == 1 ? 10 : 100;
    return (negative ? QStringLiteral("-") : QString()) + QString::number(magnitude / scale) +
           QLatin1Char(FormatDecimalSeparator()) +
           QString::number(magnitude % scale).rightJustified(decimals, QLatin1Char('0')) +
           QLatin1Char(' ');
}

} // namespace

QString Zt516Tenths(int64_t value) { return zt516_fixed(value, 1); }
QString Zt516Hundredths(int64_t value) { return zt516_fixed(value, 2); }

QString Zt516VersionText(uint16_t version)
{
    return QStringLiteral("%1.%2.%3").arg(version / 10000).arg((version % 10000) / 100).arg(version % 100);
}

int32_t Zt516ScaleInputValue(const uint8_t *settings, int32_t raw)
{
    if (settings[30] == 0 || settings[21] == 0)
        return raw;
    const double lo = qFromLittleEndian<int32_t>(settings + 12);
    const double hi = qFromLittleEndian<int32_t>(settings + 16);
    const double x = (hi - lo) * (raw / 1000.0) + lo;
    const double rounded = x < 0 ? std::ceil(x - 0.5) : std::floor(x + 0.5);
    if (rounded > 2147483647.0 || rounded < -2147483648.0)
        return rounded > 0 ? INT32_MAX : INT32_MIN;
    return static_cast<int32_t>(rounded);
}
