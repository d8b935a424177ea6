// CDialogLogDataTimeRange (dialog 414, "Przedział czasu"): a time range for one table, one table
// type or all tables of type 25 (the event reports), chosen by preset (1051) or with the two
// picker pairs (start 1050/1053, end 1052/1054: each instant the date of its date picker and the time of day
// of its time picker). The available span is
// shown in 1055 and 1056. On OK the range's records of the tables concerned are brought into
// the local cache; the caller reads the start, end and preset.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ui/dialog.h"

namespace Ui {
class CDialogLogDataTimeRange;
}
class CLogDataTables;
class QDateTimeEdit;

class CDialogLogDataTimeRange : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 414;
    static constexpr unsigned IDC_START_DATE = 1050;
    static constexpr unsigned IDC_PRESET = 1051;
    static constexpr unsigned IDC_END_DATE = 1052;
    static constexpr unsigned IDC_START_TIME = 1053;
    static constexpr unsigned IDC_END_TIME = 1054;
    static constexpr unsigned IDC_EARLIEST = 1055;
    static constexpr unsigned IDC_LATEST = 1056;

    explicit CDialogLogDataTimeRange(QWidget *parent = nullptr);
    ~CDialogLogDataTimeRange() override;

    // Set before DoModal; start, end and preset -1 when not given; read after IDOK.
    CLogDataTables *m_tables = nullptr;
    int32_t m_type = 0;
    std::string m_table;
    int64_t m_start = -1;
    int64_t m_end = -1;
    int m_preset = -1;
    // The clock of the presets (the system's unless a test sets one).
    int64_t (*m_clock)() = nullptr;

    int64_t Earliest() const { return earliest_; }
    int64_t Latest() const { return latest_; }
    void ApplyTimeRangePreset();
    void OnTimeRangeChanged(int index);
    // The instant of the start (false) or end (true) pair: the date picker's date and the time
    // picker's time.
    int64_t Picked(bool end) const;
    void SetPicked(bool end, int64_t t);

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    int64_t Now() const;
    bool FindRange();
    void ShowRange();

    std::unique_ptr<Ui::CDialogLogDataTimeRange> form_;
    int64_t earliest_ = 0;
    int64_t latest_ = 0;
};
