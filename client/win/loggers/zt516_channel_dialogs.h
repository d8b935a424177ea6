// The radio channels of a network. CDialogZT516InterfaceCanal ("Interfejs: Zmiana kanału") shows
// the level the interface unit measures on each channel (a noise survey), marks the channel it
// works on and moves the interface alone to another channel (its loggers then lose contact);
// CDialogZT516Noise ("Zmiana kanału rejestratorów") shows the levels at the selected logger and at
// the interface and moves the whole network: every logger in contact first, then the interface.
// The long-range twins (CDialogZT516LRInterfaceCanal, CDialogZT516LRNoise) list the six usable
// channels 0, 3, 6, 9, 12 and 15 and use that model's functions.
//
// The dialogs keep the last signal table read (after a failed read: no channel marked, no
// data); a channel change does not measure again. A site that is no longer connected closes
// the dialog. Requests go one at a time behind the wait dialog, on the user-interface thread.
#pragma once

#include <QString>
#include <Qt>

#include <memory>
#include <vector>

#include "loggers/zt516_dialog_support.h"
#include "records/radio_logger_records.h"
#include "ui/dialog.h"
#include "ui/message_box.h"

class QPushButton;
class QTreeWidget;
namespace Ui {
class CDialogZT516InterfaceCanal;
class CDialogZT516Noise;
}

enum : int {
    ZT516_FN_SIGNAL = 18,
    ZT529_FN_SIGNAL = 15,
    ZT516_FN_CHANNEL = 21,
    ZT529_FN_CHANNEL = 18,
};
constexpr int16_t kZt516NoLevel = -1000;
// The list's rows: the channel is the row's Qt::UserRole data; this role is true on the row of
// the interface's current channel (the one with the mark).
constexpr int kZt516CurrentChannelRole = Qt::UserRole + 1;

// The channels of a model's rows, in order.
std::vector<int> Zt516ChannelRows(zt516_radio_model model);
// The table of no data: channel 255 (none marked), every level -1000.
void Zt516ResetSignalTable(vqxc_radio_signal_table_t *table);
// A level of the table: at the logger (bytes 2-33) or at the interface (34-65), channel 0..15.
int16_t Zt516SignalLevel(const vqxc_radio_signal_table_t &table, bool at_interface, int channel);
// "%d", or the model's no-data text for -1000.
QString Zt516LevelText(zt516_radio_model model, int16_t level);

// What both kinds of dialog share: the table, the list and its rows, the reads and the moves.
class zt516_channel_dialog : public vqxw::dialog {
    Q_OBJECT
public:
    ~zt516_channel_dialog() override;
    const vqxc_radio_signal_table_t &Table() const { return table_; }
    QTreeWidget *List() const { return list_; }

    // Button 2341 (and the dialog's start): a new table, then the list.
    void OnRefresh();
    // Button 2342: the chosen row's channel.
    virtual void OnChangeChannel() = 0;

protected:
    zt516_channel_dialog(unsigned idd, const zt516_radio_target &target, bool logger_levels,
                         QWidget *parent);
    // The form's controls, once set up.
    void Attach(QTreeWidget *list, QPushButton *refresh, QPushButton *change);
    void OnInitDialog() override;
    void OnOK() override { EndDialog(vqxw::IDOK); }
    void FillList();
    void FitColumns();
    void showEvent(QShowEvent *event) override;
    // The channel of the selected row (-1: none).
    int SelectedChannel() const;
    // The move of one unit (address 0 with interface_itself: the interface). False when it
    // failed; the dialog has closed when the site is gone.
    bool SendChannel(int channel, uint16_t address, bool interface_itself);
    // After the interface took the channel: it is marked, the list is refreshed.
    void InterfaceMoved(int channel);
    // The site is gone: the dialog closes. True when it did.
    bool ClosedWithoutSite();

    zt516_radio_target target_;
    bool logger_levels_;
    QString caption_;
    vqxc_radio_signal_table_t table_{};
    QTreeWidget *list_ = nullptr;
    QPushButton *change_ = nullptr;
};

class CDialogZT516InterfaceCanal : public zt516_channel_dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 612;
    explicit CDialogZT516InterfaceCanal(const zt516_radio_target &target, QWidget *parent = nullptr);
    ~CDialogZT516InterfaceCanal() override;
    void OnChangeChannel() override;

protected:
    CDialogZT516InterfaceCanal(unsigned idd, const zt516_radio_target &target, QWidget *parent);
    void OnInitDialog() override;

private:
    std::unique_ptr<Ui::CDialogZT516InterfaceCanal> form_;
};

class CDialogZT516LRInterfaceCanal : public CDialogZT516InterfaceCanal {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 938;
    explicit CDialogZT516LRInterfaceCanal(const zt516_radio_target &target,
                                          QWidget *parent = nullptr)
        : CDialogZT516InterfaceCanal(IDD, target, parent)
    {
    }
};

class CDialogZT516Noise : public zt516_channel_dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 610;
    explicit CDialogZT516Noise(const zt516_radio_target &target, QWidget *parent = nullptr);
    ~CDialogZT516Noise() override;
    // Every logger in contact (state neither 0 nor 4), in the list's order, then the interface;
    // a logger's failure asks whether to go on (No: the interface stays).
    void OnChangeChannel() override;

protected:
    CDialogZT516Noise(unsigned idd, const zt516_radio_target &target, QWidget *parent);
    void OnInitDialog() override;

private:
    std::unique_ptr<Ui::CDialogZT516Noise> form_;
    uint16_t address_ = 0;
};

class CDialogZT516LRNoise : public CDialogZT516Noise {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 937;
    explicit CDialogZT516LRNoise(const zt516_radio_target &target, QWidget *parent = nullptr)
        : CDialogZT516Noise(IDD, target, parent)
    {
    }
};

// The commands for either model: the dialog's run (1), 0 without a device.
int Zt516RunInterfaceChannel(const zt516_radio_target &target);
int Zt516RunNoise(const zt516_radio_target &target);
