// The two read-only dialogs of a radio network's commands, each shown after one read: the
// interface unit's identity (CDialogZT516Interface, its long-range twin CDialogZT516LRInterface:
// channel, address, firmware and protocol versions, serial number) and the minutes since the
// selected logger's clock was last set (CDialogZT516ClockCounter, CDialogZT516LRClockCounter).
//
// Zt516RunInterfaceInfo and Zt516RunClockCounter are the whole commands (the read, then the
// dialog) for either model; the ZT516 network's commands are set to them by the folder's
// registration. Threads: user-interface thread.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>

#include "loggers/zt516_dialog_support.h"
#include "records/radio_logger_records.h"
#include "ui/dialog.h"

namespace Ui {
class CDialogZT516Interface;
class CDialogZT516ClockCounter;
}

// The functions of the commands, by model.
enum : int {
    ZT516_FN_INTERFACE_INFO = 25,
    ZT529_FN_INTERFACE_INFO = 20,
    ZT516_FN_CLOCK_READ = 4,
    ZT529_FN_CLOCK_READ = 2,
};

class CDialogZT516Interface : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 613;
    CDialogZT516Interface(const vqxc_radio_interface_info_t &info, const QString &device_name,
                          QWidget *parent = nullptr);
    ~CDialogZT516Interface() override;

protected:
    CDialogZT516Interface(unsigned idd, const vqxc_radio_interface_info_t &info,
                          const QString &device_name, QWidget *parent);
    void OnInitDialog() override;

private:
    std::unique_ptr<Ui::CDialogZT516Interface> form_;
    vqxc_radio_interface_info_t info_;
    QString device_name_;
    QString caption_;
};

class CDialogZT516LRInterface : public CDialogZT516Interface {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 942;
    CDialogZT516LRInterface(const vqxc_radio_interface_info_t &info, const QString &device_name,
                            QWidget *parent = nullptr)
        : CDialogZT516Interface(IDD, info, device_name, parent)
    {
    }
};

class CDialogZT516ClockCounter : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 616;
    CDialogZT516ClockCounter(int counter, uint16_t address, const QString &device_name,
                             QWidget *parent = nullptr);
    ~CDialogZT516ClockCounter() override;

protected:
    CDialogZT516ClockCounter(unsigned idd, zt516_radio_model model, int counter, uint16_t address,
                             const QString &device_name, QWidget *parent);
    void OnInitDialog() override;

private:
    std::unique_ptr<Ui::CDialogZT516ClockCounter> form_;
    zt516_radio_model model_;
    int counter_;
    uint16_t address_;
    QString device_name_;
    QString caption_;
};

class CDialogZT516LRClockCounter : public CDialogZT516ClockCounter {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 940;
    CDialogZT516LRClockCounter(int counter, uint16_t address, const QString &device_name,
                               QWidget *parent = nullptr)
        : CDialogZT516ClockCounter(IDD, zt516_radio_model::long_range, counter, address,
                                   device_name, parent)
    {
    }
};

// The commands: 1 once the dialog has run, 0 when the read (or the communication check of the
// minute counter) ended it.
int Zt516RunInterfaceInfo(const zt516_radio_target &target);
int Zt516RunClockCounter(const zt516_radio_target &target);
