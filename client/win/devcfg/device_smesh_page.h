// The radio receiver pages of the device sheet: one interface (receiver) of a radio logger
// system with the battery-powered loggers it serves. "ZT516" has CDialogConfigDeviceZT516
// (form 606), "ZT529" CDialogConfigDeviceZT516LR (form 931): one design, differing in the model
// keyword, the texts and the relay column (the relay's number, or the whole relay chain).
//
// The page chooses which of the site's radio loggers of its model this receiver serves (a
// logger another receiver of the same model serves is shown in use and cannot be chosen),
// which logger each chosen one sends through (its relay; 0 = the interface), the loggers'
// communication period and whether loggers without external power may relay. It keeps the
// choices in smesh_form_t (no widgets: the tests drive it directly) and writes the device key
// set on Apply: "smesh_interval", "smesh_ext_power_deny", and the pairs "address<k>" /
// "prev<k>" numbered again from 0 in list order.
//
// Two things come from outside the folder, each through a hook set at start-up:
//   - the site's radio loggers of a model (DeviceSetRadioLoggerSource); without a source the
//     candidates are the loggers the configuration's receivers of the model already name;
//   - the relay dialog (DeviceSetRelayDialog); without one, "Edytuj" is disabled.
// The relay walks (the check of Apply and the chain text) stop after as many steps as there
// are loggers, so a ring of relays that does not pass through the starting logger ends; the
// check then refuses the configuration with its relay message.
//
// The user-interface thread only.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "devcfg/device_page.h"

class CConfigTree;
class CSite;
class CSiteConfig;
class CReportCtrl;

// One candidate logger of the page.
struct smesh_logger_t {
    int serial = 0;
    int relay = 0; // the logger it sends through; 0 = the interface
    bool in_use_elsewhere = false;
    bool selected = false;
    std::optional<std::string> other_receiver; // the receiver that serves it, when named
};

// What differs between the two pages.
struct smesh_variant_t {
    const char *model;
    unsigned form;
    unsigned column_address, column_info;
    unsigned logger_text;    // "... nr %d"
    unsigned in_use_named;   // "W użyciu (%s)"
    unsigned in_use;         // "W użyciu"
    unsigned relay_text;     // "rejestrator poprzedzający: nr %d"; 0: the relay chain
    unsigned none_ticked, relay_loop, relay_inactive, interval_range, interval_short, ext_power;
};
const smesh_variant_t &SmeshVariant(bool long_range);

// The stored pairs of a key set: every key "address<suffix>" whose integer is not 0, with the
// integer of "prev<suffix>" (0 when missing), in the key set's order.
std::vector<std::pair<int, int>> SmeshStoredPairs(const CConfigTree &keys);

// A refusal of the page: the message and its number argument (0: none).
struct smesh_check_t {
    unsigned message = 0;
    int serial = 0;
    bool ok() const { return message == 0; }
};

struct smesh_form_t {
    explicit smesh_form_t(const smesh_variant_t &v) : variant(&v) {}
    const smesh_variant_t *variant;
    std::vector<smesh_logger_t> loggers;
    QString interval;
    bool ext_power_deny = true;

    // The records of the candidates: in use elsewhere when another receiver of the model (not
    // the section own_section, nor one of the same name) names the serial; then the stored
    // pairs of the key set select their records. Reads the interval and the flag.
    void Load(const std::vector<int> &candidates, const CSiteConfig *config, const std::string &own_section,
              const CConfigTree &keys);
    // A new receiver (no logger in use elsewhere, none selected): every logger selected.
    void SelectAllWhenNew();
    bool Tickable(size_t i) const { return !loggers[i].in_use_elsewhere; }
    // The first record of the serial, or null.
    const smesh_logger_t *Find(int serial) const;
    // The relay column's text of a selected record (empty without a relay).
    QString RelayText(const smesh_logger_t &logger) const;
    // The ticks and the relays: a logger ticked, relays not in a loop and served here.
    smesh_check_t CheckRelays() const;
    // The interval's range; *short_period when it is below 300 s.
    smesh_check_t CheckInterval(bool *short_period) const;
    // Writes "smesh_interval" (the interval checked before).
    bool ApplyInterval(CConfigTree &keys) const;
    // Writes "smesh_ext_power_deny" and the numbered pairs, the old ones deleted.
    bool ApplyLoggers(CConfigTree &keys) const;
};

// The hooks (start-up, user-interface thread); an empty function removes one.
using smesh_logger_source_t = std::function<std::vector<int>(CSite &site, const char *model)>;
void DeviceSetRadioLoggerSource(smesh_logger_source_t source);
// The relay dialog: the logger, its relay and the candidates; true with *relay the choice
// (0 = the interface) on OK.
using smesh_relay_dialog_t =
    std::function<bool(QWidget *parent, int serial, int *relay, const std::vector<smesh_logger_t> &loggers)>;
void DeviceSetRelayDialog(smesh_relay_dialog_t dialog);

void DeviceRegisterSmeshPages();

namespace Ui {
class CDialogConfigDeviceZT516;
}
class CDialogConfigDeviceZT516 : public CDialogConfigDeviceCommon {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 606;
    static constexpr unsigned IDC_LIST = 1320;
    CDialogConfigDeviceZT516(CDialogConfigDevice &sheet, bool long_range = false);
    ~CDialogConfigDeviceZT516() override;
    bool Apply() override;
    smesh_form_t m_form;
    CReportCtrl *List() const { return m_list; }

    // Rebuilds every row from the records.
    void FillLoggerList();
    // A click on a row's check box flips a tickable row.
    void OnLoggerClick(int item, bool on_check);
    // "Edytuj" and a double click: the relay dialog for the first selected, ticked row.
    void OnEditRelay();

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;

private:
    std::unique_ptr<Ui::CDialogConfigDeviceZT516> form_;
    CReportCtrl *m_list = nullptr;
    bool RowTicked(int item) const;
    // Takes the rows' ticks into the records.
    void TakeTicks();
};

class CDialogConfigDeviceZT516LR : public CDialogConfigDeviceZT516 {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 931;
    explicit CDialogConfigDeviceZT516LR(CDialogConfigDevice &sheet) : CDialogConfigDeviceZT516(sheet, true) {}
    // The relay column: the chain "<7<9".
    static QString FormatRelayChain(const smesh_form_t &form, const smesh_logger_t &logger);
};
