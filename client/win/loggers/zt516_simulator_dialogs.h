// The value simulator of a radio logger ("Symulator wartości"): the logger is told to report
// fixed values instead of its measurements for a number of seconds. CDialogZT516Simulator (a
// ZT516 logger: a temperature or, with its voltage input scaled, a voltage, and humidity) and
// CDialogZT516LRSimulator (a long-range logger: temperature and humidity) only compose the order;
// with "Wysyłaj ustalone wartości" cleared the order carries zeros and the address, which ends a
// running simulation.
//
// Threads: user-interface thread.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>

#include "loggers/zt516_dialog_support.h"
#include "ui/dialog.h"

namespace Ui {
class CDialogZT516Simulator;
}

enum : int {
    ZT516_FN_SIMULATOR = 37,
    ZT529_FN_SIMULATOR = 31,
};

// What the dialog edits: the values in the records' units (tenths of °C, hundredths of V, tenths
// of %, seconds).
struct zt516_simulation_t {
    bool send = false;
    bool voltage_mode = false;
    bool has_humidity = false;
    int16_t temperature = 0;
    uint16_t voltage = 0;
    uint16_t humidity = 0;
    uint16_t seconds = 0;
};

// The dialog's start from a logger's list entry of the model (its size the model's).
zt516_simulation_t Zt516SimulationFromEntry(zt516_radio_model model, const uint8_t *entry);
// The order's raw block (12 bytes ZT516, 8 long-range): zeros but the address when not sent.
std::vector<uint8_t> Zt516SimulatorBlock(zt516_radio_model model, const zt516_simulation_t &s,
                                         uint16_t address);

class CDialogZT516Simulator : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 917;
    CDialogZT516Simulator(const zt516_simulation_t &start, uint16_t address,
                          const QString &device_name, QWidget *parent = nullptr);
    ~CDialogZT516Simulator() override;
    const zt516_simulation_t &Simulation() const { return sim_; }

protected:
    CDialogZT516Simulator(unsigned idd, zt516_radio_model model, const zt516_simulation_t &start,
                          uint16_t address, const QString &device_name, QWidget *parent);
    void OnInitDialog() override;
    void OnOK() override;
    // Check box 2403: the edits follow it (humidity only for a logger that has it).
    void OnSendCheck();

private:
    std::unique_ptr<Ui::CDialogZT516Simulator> form_;
    zt516_radio_model model_;
    zt516_simulation_t sim_;
    uint16_t address_;
    QString device_name_;
    QString caption_;
};

class CDialogZT516LRSimulator : public CDialogZT516Simulator {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 934;
    CDialogZT516LRSimulator(const zt516_simulation_t &start, uint16_t address,
                            const QString &device_name, QWidget *parent = nullptr)
        : CDialogZT516Simulator(IDD, zt516_radio_model::long_range, start, address, device_name,
                                parent)
    {
    }
};

// The command for either model: the write's result (1 written), 0 when anything before it
// ended it.
int Zt516RunSimulator(const zt516_radio_target &target);
