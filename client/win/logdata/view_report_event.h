// CViewLogDataReportEvent: the event report of one event table of a logged-data document (SMS
// and e-mails sent, logins, user and site events, calibration certificates, incoming SMS,
// device serial numbers, planned and finished watering) as a read-only table (CTableView):
// the columns and rows of its table type (event_report.h), limited to a time range, to the
// keys the key filter shows and by an optional text. Tool bar 221 of its frame: "Zakres czasu",
// "Filtr danych", export, copy, print and the table's filter box. A saved window profile keeps
// it as kind 8.
//
// The opener (CDocLogData::OpenEventReport) asks the time range first, then sets the table
// name, type, range, range choice and text filter before the initial update.
//
// Threads: the user-interface thread; the database is read under the document's lock.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "controls/profile_view.h"
#include "controls/table_view.h"
#include "logdata/log_document.h"
#include "ui/message.h"

struct vqxdb_table_t;
namespace vqxw {
class doc_template_registry;
}

class CViewLogDataReportEvent : public vqxw::window<CTableView>, public CLogDataView {
    Q_OBJECT
public:
    static constexpr const char *kViewClass = "CViewLogDataReportEvent";
    static constexpr unsigned kToolBar = 221;
    // The narrowest the last column is made (its width is what the others leave).
    static constexpr int kMinFreeWidth = 200;

    explicit CViewLogDataReportEvent(CDocLogData &doc, QWidget *parent = nullptr);
    ~CViewLogDataReportEvent() override;

    // Set by the opener (or a restored profile) before the initial update.
    std::string m_table;
    int32_t m_type = 0;
    int32_t m_from = 0;
    int32_t m_to = 0;
    int m_range = 1;
    QString m_filter; // empty: none
    // Per key: 1 shown, 0 hidden; kept for the view's life.
    std::map<QString, int> m_keys;

    // The table view's set-up, the tool bar and its commands, a profile being restored, and the
    // columns and first fill when a table is given (once per view).
    void OnInitialUpdate();
    // The title, the columns of the type and the first fill.
    void InitColumns();
    // Takes a kind-8 record: type, table, range resolved by its choice, the cache filled.
    void ApplyViewState(const CProfileView::ProfileWnd &record);
    // The kind-8 record of WM_SAVE_VIEW_STATE (not valid, kind -1, without a site).
    void CaptureViewState(CProfileView::ProfileWnd &record) const;
    // Reads the rows again (first: the first fill, which sets up the key map).
    void Reload(bool first);

    // The commands: true when their dialog was confirmed and the rows read again.
    bool OnTimeRange();
    bool OnKeyFilter();

    // The rows the text filter lets through.
    int ShownRowCount() const;
    bool IsDataIntact() const { return intact_; }
    uint32_t RecordCount() const { return records_; }
    bool ColumnsSet() const { return columns_set_; }
    const QString &Status() const { return status_; }
    CDocLogData &Document() const { return doc_; }

    const char *LogViewClass() const override { return kViewClass; }
    bool GetInfoPackKey(log_info_pack_key_t *) const override { return false; }
    intptr_t on_message(unsigned msg, uintptr_t wparam, intptr_t lparam) override;
    // A new frame's size in the MDI area (its report control alone would ask for almost none).
    QSize sizeHint() const override { return QSize(kDefaultWidth, kDefaultHeight); }
    static constexpr int kDefaultWidth = 800;
    static constexpr int kDefaultHeight = 400;

    // The clock of a restored range (tests give their own).
    std::function<int64_t()> clock;

private:
    // The rows of one table; false after a failed read (its box shown).
    bool FillRows(vqxdb_table_t *table, bool first);
    QString TableDisplayName(const std::string &name) const;

    CDocLogData &doc_;
    bool intact_ = true;
    bool columns_set_ = false;
    uint32_t records_ = 0;
    QString status_;
};

// The event report template's factories and the document's opener of the report (the time
// range dialog, then the new view).
void LogDataSetReportEventTemplate(vqxw::doc_template_registry &templates);
