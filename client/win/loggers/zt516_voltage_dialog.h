// CDialogZT516VoltageSettings ("Skalowanie napięcia"): the linear scaling of a ZT516 logger's
// 0-10 V input: the values that stand for 0 V and for 10 V (hundredths of the unit), the unit
// and whether scaling is on. It edits bytes 12-31 of the logger's settings block; the command
// reads the block (function 1), runs the dialog and writes the block back with bytes 0-11 as
// read (function 2).
//
// Threads: user-interface thread.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

#include "records/radio_logger_records.h"
#include "ui/dialog.h"
#include "ui/slot.h"

class CDeviceZT516;
namespace Ui {
class CDialogZT516VoltageSettings;
}

enum : int {
    ZT516_FN_SETTINGS_READ = 1,
    ZT516_FN_SETTINGS_WRITE = 2,
};

// Whether the unit names take the degree sign (not in the Chinese user interface); unset: they
// do. The application sets it.
extern vqxw::slot<bool()> zt516_units_with_degree;

class CDialogZT516VoltageSettings : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 3160;
    // scaling: bytes 12-31 of the settings block.
    CDialogZT516VoltageSettings(const uint8_t *scaling, uint16_t address,
                                const QString &device_name, QWidget *parent = nullptr);
    ~CDialogZT516VoltageSettings() override;
    // Bytes 12-31 after OK.
    const uint8_t *Scaling() const { return scaling_; }

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    std::unique_ptr<Ui::CDialogZT516VoltageSettings> form_;
    uint8_t scaling_[20];
    uint16_t address_;
    QString device_name_;
    QString caption_;
};

// The command: the write's result (1 written), 0 when anything before it ended it.
int Zt516RunVoltageSettings(CDeviceZT516 &device);
