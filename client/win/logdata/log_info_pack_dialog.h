// CDialogLogDataInfoPackSettings (dialog 914, "Wybór zestawu"): the info packs of one info-pack
// table whose time span meets a chosen range (a preset of 1051 or the picker pairs 1050/1053 and
// 1052/1054), optionally only those whose entities pass up to three filters (a kind of 1057,
// 1058, 1059 and a value of 3520, 3518, 3519), listed with their start, end and description in
// the report control 1700 that stands in place of 2685; 3479 fills the list again. The caller
// sets the members before DoModal and reads the chosen pack after IDOK.
//
// The dialog cancels itself before it shows when the database cannot be locked or the table is
// missing or empty. A site's cache is brought up to date for the packs and their entities
// before they are read.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "logdata/info_pack_report.h"
#include "logdata/log_time_range.h"
#include "ui/dialog.h"

namespace Ui {
class CDialogLogDataInfoPackSettings;
}
class CReportCtrl;
class CSite;
class QComboBox;
class QLineEdit;
struct vqxdb_t;

// The filter kinds of the three filter lists, in list order: the entity key and its text.
struct info_pack_filter_kind_t {
    const char *key;
    unsigned text;
};
extern const info_pack_filter_kind_t kInfoPackFilterKinds[6];

// The range of a preset of the selection dialog: 0 and any value above 13 the table's span, 1
// the chosen range, 2 from the oldest, 3 to the newest, 4-8 and 10 from 1 h, 6 h, 12 h, 24 h,
// 7 days, 28 days before now to the newest, 9, 11, 12, 13 the calendar ranges (the previous
// week, the previous month, today, yesterday).
time_range_t InfoPackPresetRange(int preset, int64_t oldest, int64_t newest, int64_t from, int64_t to,
                                 int64_t now);

class CDialogLogDataInfoPackSettings : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 914;
    static constexpr unsigned IDC_FROM_DATE = 1050;
    static constexpr unsigned IDC_PRESET = 1051;
    static constexpr unsigned IDC_TO_DATE = 1052;
    static constexpr unsigned IDC_FROM_TIME = 1053;
    static constexpr unsigned IDC_TO_TIME = 1054;
    static constexpr unsigned IDC_OLDEST = 1055;
    static constexpr unsigned IDC_NEWEST = 1056;
    static constexpr unsigned IDC_FILL = 3479;
    static constexpr unsigned IDC_LIMITED = 1876;
    static constexpr unsigned IDC_LIST = 1700;
    static constexpr unsigned kFilterRows = 3;
    static constexpr unsigned kFilterKind[kFilterRows] = {1057, 1058, 1059};
    static constexpr unsigned kFilterValue[kFilterRows] = {3520, 3518, 3519};

    explicit CDialogLogDataInfoPackSettings(QWidget *parent = nullptr);
    ~CDialogLogDataInfoPackSettings() override;

    // In: the document's site (null: a data file) and database, the info-pack table, the pack
    // to preselect, the range and preset (-1: not given). Out: the chosen pack and range.
    CSite *m_site = nullptr;
    vqxdb_t *m_database = nullptr;
    std::string m_table;
    uint32_t m_pack = 0;
    int64_t m_from = -1;
    int64_t m_to = -1;
    int m_preset = -1;
    // The clock of the presets (the system's unless a test sets one).
    int64_t (*m_clock)() = nullptr;

    int64_t Oldest() const { return oldest_; }
    int64_t Newest() const { return newest_; }
    CReportCtrl &List() const { return *list_; }
    bool Limited() const { return limited_; }

    void ApplyPreset();
    void OnPresetChanged(int index);
    // Fills the pack list: the filters, the cache, the packs and their descriptions.
    void FillList();
    // The filter records of the rows that have a kind and a value.
    std::vector<vqxdb_info_pack_filter_t> Filters() const;

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    int64_t Now() const;
    bool LoadRange();
    void ShowRange();
    void ShowReadError();
    QComboBox *KindBox(unsigned row) const;
    QLineEdit *ValueEdit(unsigned row) const;

    std::unique_ptr<Ui::CDialogLogDataInfoPackSettings> form_;
    CReportCtrl *list_;
    int64_t oldest_ = 0;
    int64_t newest_ = 0;
    bool limited_ = false;
};
