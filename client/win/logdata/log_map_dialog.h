// CDialogLogDataMap (dialog 3162, "Konfiguracja mapy"): what a map shows: the series of the
// logged data (among them exactly one latitude and one longitude history, which make the
// route), the time range and the map profiles ("profiles/map").
//
// The caller fills the members before DoModal and reads them after IDOK. Two callers: the
// document's map opener ("Pokaż"/"Zamknij") and the map's settings command, which sets
// m_from_pane ("OK"/"Anuluj") and hands in a copy of its series list. The dialog edits
// m_series as rows move between the lists (a table of the list is added with order -1 and
// removed again); after OK it holds the chosen rows in their order (order = row index) with
// each series' newest time. The document is read through CLogDataTables (its lock, catalogue,
// rights, display names, error box and cache filler); m_series' own reads use the site and
// database handle.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "controls/map_series.h"
#include "logdata/log_vars_dialog.h"
#include "logdata/log_pickers.h"
#include "ui/dialog.h"

namespace Ui {
class CDialogLogDataMap;
}
class CClientConfig;
class CLogDataTables;
class CLogProfileChooser;
class CLogSeriesPicker;
class CSite;
struct log_profile_t;
struct vqxdb_t;

class CDialogLogDataMap : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 3162;
    static constexpr unsigned IDC_PROFILE = 3649;
    static constexpr unsigned IDC_PROFILE_SAVE = 3650;
    static constexpr unsigned IDC_PROFILE_DELETE = 3651;
    static constexpr unsigned IDC_CURRENT_VARS = 2762;
    static constexpr unsigned IDC_FILTER = 3020;
    static constexpr unsigned IDC_AVAILABLE = 3640;
    static constexpr unsigned IDC_SELECTED = 3641;
    static constexpr unsigned IDC_ADD = 3642;
    static constexpr unsigned IDC_REMOVE = 3643;
    static constexpr unsigned IDC_UP = 3644;
    static constexpr unsigned IDC_DOWN = 3645;
    static constexpr unsigned IDC_SPAN = 3652;
    static constexpr unsigned IDC_FROM_DATE = 3628;
    static constexpr unsigned IDC_FROM_TIME = 3629;
    static constexpr unsigned IDC_TO_DATE = 3630;
    static constexpr unsigned IDC_TO_TIME = 3631;

    // The span kind a new dialog takes when the range is the whole data.
    static constexpr int kDefaultSpan = 8;

    explicit CDialogLogDataMap(QWidget *parent = nullptr);
    ~CDialogLogDataMap() override;

    // In: the document's tables, its site (null for a data file) and database handle, the
    // site's name ("" for a data file: every profile listed), the client configuration of the
    // profiles (the application's when null), the table names or name prefixes ending in "/"
    // to choose at the start, whether the map's own settings command opened the dialog.
    CLogDataTables *m_tables = nullptr;
    CSite *m_site = nullptr;
    vqxdb_t *m_database = nullptr;
    std::string m_site_name;
    CClientConfig *m_config = nullptr;
    std::vector<std::string> m_preselection;
    bool m_from_pane = false;
    // In and out: the series, the span kind (-1: the dialog chooses), the requested range (-1:
    // the data's start or end), the current profile name.
    CMapSeriesList m_series;
    int m_span = -1;
    int32_t m_from = -1;
    int32_t m_to = -1;
    QString m_profile;
    // The clock of the span kinds and of the profiles' ids (the system's unless a test sets one).
    int64_t (*m_clock)() = nullptr;

    int32_t DataStart() const { return data_start_; }
    int32_t DataEnd() const { return data_end_; }
    // The instant of the "Od:" (false) or "Do:" (true) picker pair.
    int64_t Picked(bool end) const { return pickers_.Read(end); }

    void OnAdd();
    void OnRemove();
    void OnFilterChange(const QString &text);
    void OnSpanChanged(int index);
    void LoadProfile();
    void SaveProfile();
    void OnDeleteProfile();
    void ClearProfileSelection();

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    int64_t Now() const;
    bool ReadDataRange();
    void FillAvailable();
    void Preselect();
    void SelectSeriesRows();
    void ApplyTimeSpan();
    void ReadTimeControls();
    void SetPicked(bool end, int64_t t) { pickers_.Write(end, t); }
    void ShowError(unsigned message);
    bool RouteChosen() const;
    log_profile_t ProfileContent() const;

    std::unique_ptr<Ui::CDialogLogDataMap> form_;
    LogRangePickers pickers_;
    std::unique_ptr<CLogSeriesPicker> picker_;
    std::unique_ptr<CLogProfileChooser> profiles_;
    int span_ = kDefaultSpan;
    int32_t from_ = 0;
    int32_t to_ = 0;
    int32_t data_start_ = 0;
    int32_t data_end_ = 0;
};
