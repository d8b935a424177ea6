// What the radio network's dialogs share: the model they serve (the ZT516 system or its
// long-range twin, whose functions, channel rows and texts differ), the device side a dialog
// talks to, the address title, and the numbers the user types and reads.
//
// A dialog that serves both models takes a zt516_radio_target: the device object through which
// its requests go (CDeviceGeneric::Request), the selected logger's address and the refresh of the
// logger list of that model's class, and whether the site is connected.
//
// Threads: user-interface thread.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class CDeviceGeneric;
class CDeviceZT516;
class QWidget;

enum class zt516_radio_model { zt516, long_range };

struct zt516_radio_target {
    CDeviceGeneric *device = nullptr;
    zt516_radio_model model = zt516_radio_model::zt516;
    std::function<uint16_t()> selected_address;
    std::function<bool()> refresh_list;
    // Null: the device's site decides (CSite::IsConnected).
    std::function<bool()> connected;
    // The selected logger's list entry copied under the device lock (empty: none in the list).
    std::function<std::vector<uint8_t>()> selected_entry;
    // The loggers of the list in its order, each its address and state (bytes 2-3 and 0-1 of
    // its entry), taken under the device lock.
    std::function<std::vector<std::pair<uint16_t, int16_t>>()> loggers;

    bool IsConnected() const;
    uint16_t SelectedAddress() const { return selected_address ? selected_address() : 0; }
    bool RefreshList() const { return refresh_list ? refresh_list() : false; }
    QString DeviceName() const;
    std::vector<uint8_t> SelectedEntry() const
    {
        return selected_entry ? selected_entry() : std::vector<uint8_t>();
    }
};
// The target of a ZT516 network.
zt516_radio_target Zt516RadioTarget(CDeviceZT516 &device);
// The target of a long-range network: a device whose current-data record is the ZT529 model's
// (its loggers' entries are read from it under the device lock); the selected logger and the
// refresh of the list are its class's own.
zt516_radio_target Zt516LongRangeTarget(CDeviceGeneric &device, std::function<uint16_t()> selected,
                                        std::function<bool()> refresh);

// "<device> adres <n> - <caption>" (string 652; the long-range model's 3639).
QString Zt516AddressTitle(zt516_radio_model model, const QString &device_name, uint16_t address,
                          const QString &caption);
// "<device> - <caption>".
QString Zt516DeviceTitle(const QString &device_name, const QString &caption);

// A number typed by the user: a comma read as a point, the value times scale, rounded half
// away from zero. False for an empty field or one that is no number. The value is kept in 64
// bits, so that range checks see what was typed.
bool Zt516ReadScaled(const QString &text, int scale, int64_t *value);
// Tenths ("-1,5 ") and hundredths ("-0,05 ") with the client's decimal separator and the
// trailing blank.
QString Zt516Tenths(int64_t value);
QString Zt516Hundredths(int64_t value);

// A version word as "major.minor.build" (10203 -> "1.2.3").
QString Zt516VersionText(uint16_t version);

// The 0-10 V input of a logger turned into its physical value by the settings block (32 bytes):
// unchanged unless scaling is on and valid, else lo + (hi - lo) * raw / 1000 rounded half away
// from zero.
int32_t Zt516ScaleInputValue(const uint8_t *settings, int32_t raw);

// The ZT516 network's commands of these dialogs (interface information and channel, minute
// counter, network channel change, transmit powers, voltage scaling, simulator) and its data
// view's extended-data window, set for the folder's start-up registration. The other dialog
// commands of the network keep what was set for them.
void LoggersRegisterZT516Dialogs();
