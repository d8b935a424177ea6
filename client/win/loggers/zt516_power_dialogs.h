// The transmit power of a ZT516 logger (CDialogZT516Power, "Ustawienia zaawansowane") and of the
// network's interface unit (CDialogZT516PowerInterface, "Interfejs: Ustawienia"): five levels,
// each a radio button standing for the power code the server passes to the radio. The commands
// read the current code (the logger's from its list entry, the interface's with function 22),
// run the dialog and write the chosen code (functions 23 and 24).
//
// Threads: user-interface thread.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>

#include "ui/dialog.h"

class CDeviceZT516;
namespace Ui {
class CDialogZT516Power;
class CDialogZT516PowerInterface;
}

enum : int {
    ZT516_FN_LOGGER_POWER = 23,
    ZT516_FN_INTERFACE_POWER = 24,
};

// The power codes in the order of the buttons 2377, 2378, 2379, 2380, 2357.
inline constexpr unsigned kZt516PowerButtons[5] = {2377, 2378, 2379, 2380, 2357};
inline constexpr int kZt516PowerCodes[5] = {104, 96, 132, 200, 192};

// What both dialogs do with their buttons: the button of the held code ticked (a code outside
// the table ticks none); OK takes the first ticked button's code, none ticked gives message 127.
class zt516_power_choice {
public:
    explicit zt516_power_choice(vqxw::dialog &dialog) : dialog_(dialog) {}
    void Show(int code);
    // False: none ticked (the message shown, the focus on the first button).
    bool Take(int *code);

private:
    vqxw::dialog &dialog_;
};

class CDialogZT516Power : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 619;
    CDialogZT516Power(int code, uint16_t address, const QString &device_name,
                      QWidget *parent = nullptr);
    ~CDialogZT516Power() override;
    int Code() const { return code_; }

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    std::unique_ptr<Ui::CDialogZT516Power> form_;
    zt516_power_choice choice_{*this};
    int code_;
    uint16_t address_;
    QString device_name_;
    QString caption_;
};

class CDialogZT516PowerInterface : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 608;
    CDialogZT516PowerInterface(int code, const QString &device_name, QWidget *parent = nullptr);
    ~CDialogZT516PowerInterface() override;
    int Code() const { return code_; }

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    std::unique_ptr<Ui::CDialogZT516PowerInterface> form_;
    zt516_power_choice choice_{*this};
    int code_;
    QString device_name_;
    QString caption_;
};

// The commands: the write's result (1 written), 0 when anything before it ended the command
// (Cancel included).
int Zt516RunLoggerPower(CDeviceZT516 &device);
int Zt516RunInterfacePower(CDeviceZT516 &device);
