// CViewZT516LRData: the data view of a long-range radio logger system (CDeviceZT516LR). One
// report row per logger, in ascending address order (the address kept as the row's data): its
// name, its route through the relaying loggers (warning colours when a relay on it does not
// answer), temperature, humidity, logging state, link quality, signal level and remarks; a line
// under the list names the selected logger, another tells when the server checks the loggers
// next (or what it is reading), and two buttons ask the server to poll the whole network or the
// selected logger at once. A click (left or right) selects the logger for the device's
// commands; a right click then opens the device's command menu. Nothing is sent on a click.
//
// Threads: user-interface thread; the record is read under the device lock.
#pragma once

#include <QPoint>
#include <QSize>
#include <QString>

#include <cstdint>

#include "device/view_device_data.h"

class CDeviceZT516LR;
class CReportCtrl;
class QLabel;
class QPushButton;
namespace vqxw {
class doc_template_registry;
}

// The columns of the report.
enum : int {
    ZT516LR_COL_NAME,
    ZT516LR_COL_ADDRESS,
    ZT516LR_COL_T,
    ZT516LR_COL_RH,
    ZT516LR_COL_LOGGING,
    ZT516LR_COL_QUALITY,
    ZT516LR_COL_SIGNAL,
    ZT516LR_COL_REMARKS,
    ZT516LR_COL_COUNT,
};

// The signal text id of the two levels (dBm) and whether it is the warning one.
unsigned Zt516LRSignalText(int16_t at_logger, int16_t at_base, bool *warning);

class CViewZT516LRData : public CViewDeviceData {
    Q_OBJECT
public:
    explicit CViewZT516LRData(CDocDevice &document);
    ~CViewZT516LRData() override;

    intptr_t on_message(unsigned msg, uintptr_t wparam, intptr_t lparam) override;
    QSize sizeHint() const override;

    CReportCtrl *Report() const { return report_; }
    QLabel *SelectionText() const { return selection_; }
    QLabel *FooterText() const { return footer_; }
    QPushButton *RefreshAllButton() const { return refresh_all_; }
    QPushButton *RefreshSelectedButton() const { return refresh_selected_; }
    // A click on an item (negative: none) and column: selects that row's logger.
    void OnItemClick(int item, int column);
    // A right click: the click, then the device's command menu at the point.
    void OnItemRightClick(int item, int column, const QPoint &global);
    void OnRefreshAll();
    void OnRefreshSelected();
    int RowsKnownInAdvance() const;
    // The address of an item's row (its data; 0: none).
    int ItemAddress(int item) const;
    // The row of an address (-1: none).
    int FindRow(int address) const;

protected:
    bool InitView() override;
    bool UpdateView(bool device_ok) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The device's command menu (a test replaces it).
    virtual void ShowContextMenu(const QPoint &global);

private:
    void DefineColumns();
    void FitRemarksColumn();
    void FillRows();
    void SyncSelection();
    void UpdateSelectionText();
    void UpdateFooter();
    void ShowProgress(const QString &text);

    CDeviceZT516LR *device_lr_ = nullptr;
    CReportCtrl *report_ = nullptr;
    QLabel *selection_ = nullptr;
    QLabel *footer_ = nullptr;
    QPushButton *refresh_all_ = nullptr;
    QPushButton *refresh_selected_ = nullptr;
    bool progress_shown_ = false;
    int remarks_margin_ = 595;
    QSize preferred_;
    int64_t saved_revision_ = -1;
    int saved_reading_ = 0;
};

// The view's factory on its template (found by its class name).
void LoggersRegisterZT516LRDataView(vqxw::doc_template_registry &templates);
