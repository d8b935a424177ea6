// The long-range radio network's own dialogs: CDialogZT516LRSettings, a logger's name (form
// 935), and CDialogZT516LRLogSettings, its logging, measurement period and what the server
// stores of it (form 933); with the commands that run them around their requests. The network's
// class gives them its device, selected logger, list and clock setting as a zt529_network_t, so
// that they do not depend on the class itself.
//
// The name: at most 20 characters, and as the 22-byte name block holds it at most 21 bytes of
// its UTF-8 form (a longer name is refused with the same message, never cut); none of : ; / \ `
// ' " |; not another logger's name (the logger's own current name may stay).
//
// User-interface thread.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "records/radio_logger_records.h"
#include "ui/dialog.h"

class CDeviceGeneric;

// What the dialogs need of a long-range network.
struct zt529_network_t {
    CDeviceGeneric *device = nullptr;
    std::function<uint16_t()> selected;
    // The list's entries in order (208-byte blocks); called with the device lock held.
    std::function<std::vector<const uint8_t *>()> loggers;
    // The selected logger's clock set to the server's time, without a question.
    std::function<bool()> set_clock;
};

// The message refusing a typed name (already trimmed), 0 when it passes; used: another logger
// of the network has that name.
unsigned Zt529NameRefusal(const QString &name, bool used);
// A log-settings block as the dialog stores it: the periods' texts, logging on and the three
// options (cleared without humidity); the message refusing it, 0 when it passes (*settings
// changes only then).
unsigned Zt529StoreLogSettings(const QString &period, const QString &measurement, bool on,
                               bool has_humidity, const bool options[3],
                               vqxc_zt529_log_settings_t *settings);

namespace Ui {
class CDialogZT516LRSettings;
class CDialogZT516LRLogSettings;
}

class CDialogZT516LRSettings : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 935;
    static constexpr unsigned IDC_NAME = 1861;
    static constexpr int kNameCharacters = 20;

    explicit CDialogZT516LRSettings(QWidget *parent = nullptr);
    ~CDialogZT516LRSettings() override;

    uint16_t m_address = 0;
    QString m_deviceName;
    vqxc_zt529_name_block_t m_name{};
    bool m_changed = false;
    // Whether another logger of the network has that name (null: none has).
    std::function<bool(const QString &)> m_nameUsed;

    bool IsNameUsed(const QString &name) const { return m_nameUsed && m_nameUsed(name); }

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    std::unique_ptr<Ui::CDialogZT516LRSettings> form_;
};

class CDialogZT516LRLogSettings : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 933;
    static constexpr unsigned IDC_LOGGING = 3276;
    static constexpr unsigned IDC_PERIOD = 3275;
    static constexpr unsigned IDC_MEASUREMENT = 3269;
    static constexpr unsigned IDC_STORE_GROUP = 3489;
    static constexpr unsigned IDC_STORE_DP = 3308;
    static constexpr unsigned IDC_STORE_WM = 3309;
    static constexpr unsigned IDC_STORE_ENT = 3310;

    explicit CDialogZT516LRLogSettings(QWidget *parent = nullptr);
    ~CDialogZT516LRLogSettings() override;

    bool m_hasHumidity = false;
    QString m_deviceName;
    vqxc_zt529_log_settings_t m_settings{};

    void OnLoggingCheck();

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    std::unique_ptr<Ui::CDialogZT516LRLogSettings> form_;
};

// The name command of the selected logger: function 13 read, the dialog, function 14 written;
// the write's result (0 when ended before, cancelled or failed).
int Zt529RunName(const zt529_network_t &network);
// The log-settings command of the selected logger: its clock read (function 2) and, beyond the
// clock window of the ZT516 commands, its setting offered; function 33 read, the dialog,
// function 4 written. now: the computer's time (null: the system's).
int Zt529RunLogSettings(const zt529_network_t &network, int64_t (*now)() = nullptr);
