// CDialogLogDataHistogram (dialog 434 "Konfiguracja histogramu"): the time range, the class range
// and the class width of a histogram of one history table, and the named schemes of time ranges
// under "profiles/histogram" (the common profile store, log_profiles.h; a scheme keeps "name",
// "timespan", "from" and "to", not the classes). The available span of the type-2 tables is
// shown in 2185 and 2186; "Pokaż" brings the table's records of the range into the cache.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <string>

#include "logdata/log_pickers.h"
#include "ui/dialog.h"

namespace Ui {
class CDialogLogDataHistogram;
}
class CClientConfig;
class CLogDataTables;
class CLogProfileChooser;

class CDialogLogDataHistogram : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 434;

    explicit CDialogLogDataHistogram(QWidget *parent = nullptr);
    ~CDialogLogDataHistogram() override;

    // Set before DoModal: the document's tables, the table, its display name and unit, the
    // decimals of its values, the class range and width in stored units, and from, to and kind
    // (-1: not given). After IDOK: from, to, kind and the classes.
    CLogDataTables *m_tables = nullptr;
    CClientConfig *m_config = nullptr; // null: the client's configuration
    std::string m_table;
    QString m_display;
    QString m_unit;
    int m_decimals = 0;
    int32_t m_class_min = 0, m_class_max = 1000, m_class_width = 10;
    int64_t m_from = -1, m_to = -1;
    int m_kind = -1;
    // The clock of the presets and of the scheme ids (the system's unless a test sets one).
    int64_t (*m_clock)() = nullptr;

    int64_t Oldest() const { return oldest_; }
    int64_t Newest() const { return newest_; }
    void ApplyKind();
    void OnKindChanged(int index);
    void OnSchemeSelected(int index);
    void OnSaveScheme();
    void OnDeleteScheme();
    int64_t Picked(bool end) const { return pickers_.Read(end); }
    void SetPicked(bool end, int64_t t) { pickers_.Write(end, t); }
    // The number of an edit (1629, 1630, 1631) in stored units, truncated toward zero.
    static int64_t ParseValue(const QString &text, int decimals);

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    int64_t Now() const;
    int DefaultKind() const;

    std::unique_ptr<Ui::CDialogLogDataHistogram> form_;
    LogRangePickers pickers_;
    std::unique_ptr<CLogProfileChooser> schemes_;
    int64_t oldest_ = 0;
    int64_t newest_ = 0;
};
