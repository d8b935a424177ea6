// The watering schedule entry dialog (form col_water_dialog.ui, dialog 4628, "Podlewanie").
//
// CDialogColWaterAddSet plans waterings of the central watering group: the operator chooses
// sections of the ZT622M controllers, a start, an optional repetition and the ending (an amount
// of water or a duration); OK sends the entries with command 68 (operation 1 add, in change mode
// 2 change) and closes with IDOK once the server took them. In change mode the opener passes the
// entries to change as pre-chosen items with their start, ending kind and amount; only the
// ending can then be changed.
//
// The dialog reaches the site through CColWaterHost: the controllers with their section bytes
// (read under each device's lock), the schedule (copied under its lock), table 30's rows and the
// sender. ColWaterSiteHost is the host over a site of the program; the schedule view opens the
// dialog through RunColWaterAddSet.
//
// Threads: user-interface thread.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "climate/col_water_plan.h"
#include "ui/dialog.h"

namespace Ui {
class CDialogColWaterAddSet;
}

class CSite;

class CColWaterHost {
public:
    virtual ~CColWaterHost() = default;
    // The site's controllers in the site's order.
    virtual std::vector<col_water_controller> Controllers() = 0;
    // The planned and running entries of the site's watering schedule.
    virtual std::vector<vqx_water_plan_entry_t> Schedule() = 0;
    // Table 30's rows of [from, to]: 0, or the error of the read.
    virtual int ReadDoneRows(int32_t from, int32_t to, std::vector<std::vector<uint8_t>> *rows) = 0;
    // Command 68 with the entries in a progress dialog over parent: 0 or the error.
    virtual int Send(QWidget *parent, uint8_t operation,
                     const std::vector<vqx_water_plan_entry_t> &entries) = 0;
};

class CDialogColWaterAddSet : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 4628;
    static constexpr unsigned IDC_AVAILABLE = 3839, IDC_FILTER = 3020, IDC_CHOSEN = 3840,
                              IDC_RIGHT = 1702, IDC_LEFT = 1769, IDC_UP = 3841, IDC_DOWN = 3842,
                              IDC_TODAY = 3831, IDC_TOMORROW = 3832, IDC_TIME = 3743,
                              IDC_COUNT = 3023, IDC_PERIOD = 3024, IDC_BY_AMOUNT = 3829,
                              IDC_AMOUNT = 3021, IDC_BY_DURATION = 3830, IDC_DURATION = 3022,
                              IDC_WARNING = 1876;

    explicit CDialogColWaterAddSet(QWidget *parent = nullptr);
    ~CDialogColWaterAddSet() override;

    CColWaterHost *m_host = nullptr;
    bool m_change = false;
    uint8_t m_end_kind = 1;
    uint16_t m_amount = 0;
    int64_t m_start = 0;
    std::vector<water_section_item> m_items;
    // The clock (seconds); the system's by default.
    std::function<int64_t()> m_clock;

    // What the lists hold.
    const std::vector<water_section_item> &Available() const { return available_; }
    const std::vector<water_section_item> &Chosen() const { return chosen_; }

    void OnRight();
    void OnLeft();
    void OnUp();
    void OnDown();
    void UpdateButtons();

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    int64_t Now() const;
    std::vector<col_water_controller> Controllers() const;
    void FillAvailable();
    void ShowChosen(const std::vector<bool> &selected);
    std::vector<bool> ChosenSelection() const;
    void OnEnding();
    void OnFilter(const QString &text);
    bool Refuse(unsigned message);

    std::unique_ptr<Ui::CDialogColWaterAddSet> form_;
    std::vector<water_section_item> available_, chosen_;
    std::map<QString, col_water_last> last_;
    QString filter_;
};

// The host over a site of the program.
std::unique_ptr<CColWaterHost> ColWaterSiteHost(CSite &site);
// The site's finished-watering records (table 30) between from and to, whole (each
// kColWaterDoneRecord bytes) in the table's order, appended to rows: the table reader's code.
int ColWaterReadDoneRecords(CSite &site, int32_t from, int32_t to,
                            std::vector<std::vector<uint8_t>> *rows);

// The dialog over host in new mode (items empty) or change mode: IDOK when entries were sent.
int RunColWaterAddSet(QWidget *parent, CColWaterHost &host, bool change = false,
                      const std::vector<water_section_item> &items = {}, int64_t start = 0,
                      uint8_t end_kind = 1, uint16_t amount = 0);
