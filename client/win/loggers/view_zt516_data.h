// CViewZT516Data: the data view of a radio logger system (CDeviceZT516). One report row per
// logger, in ascending address order: its address (with the relaying logger), readings,
// logging state, mode, link quality and signal level, remarks count and name, coloured by
// alarms and link; a line under the list names the selected logger, another tells when the
// server checks the loggers next (or what it is reading), and two buttons ask the server to
// poll the whole network or the selected logger at once. A click selects the logger for the
// device's commands; a double click also tells the server the current logger (function 1002)
// and opens the logger's extended-data window, which the view keeps fed with fresh data until
// it closes (then the server is told 0 again).
//
// The extended-data window belongs to another folder: it comes through the typed opener
// zt516_ext_data_window; while it is unset a double click only selects. The window is modeless
// on the user-interface thread and looks its logger up by address on every refresh. Its
// refreshes are driven by a worker of the view: a data change wakes it (its event), and it
// posts the refresh to the view, which fills the window under the device lock; the worker's
// stop flag is polled every 50 ms, and the worker is joined before the view goes.
//
// Threads: user-interface thread, except the refresh worker, which only waits and posts.
#pragma once

#include <QSize>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "common/sys/sync.h"
#include "device/view_device_data.h"
#include "ui/slot.h"

class CDeviceZT516;
class CReportCtrl;
class QLabel;
class QPushButton;
namespace vqxw {
class doc_template_registry;
class image_list;
}

// The extended-data window of one logger (the folder that builds it implements it).
class zt516_ext_window {
public:
    virtual ~zt516_ext_window() = default;
    // Fills the window from the logger's entry (found by its address); the device lock held.
    virtual void ShowLogger(bool device_ok) = 0;
};
// Opens the window of the logger at address for the device (modeless); closed() is called once
// when the user closes it. Null: nothing opened.
extern vqxw::slot<std::unique_ptr<zt516_ext_window>(QWidget *parent, CDeviceZT516 &device,
                                                    uint16_t address,
                                                    std::function<void()> closed)>
    zt516_ext_data_window;

// The messages of the view: the extended-data window has closed, and its refresh is due.
constexpr unsigned WM_ZT516_EXT_CLOSED = 1425;
constexpr unsigned WM_ZT516_EXT_REFRESH = 1426;

// The column definitions of the report (each shown or not, by the network's loggers).
enum : int {
    ZT516_COL_ADDRESS,
    ZT516_COL_T,
    ZT516_COL_INPUT,
    ZT516_COL_RH,
    ZT516_COL_DEW,
    ZT516_COL_LOGGING,
    ZT516_COL_MODE,
    ZT516_COL_QUALITY,
    ZT516_COL_SIGNAL,
    ZT516_COL_REMARKS,
    ZT516_COL_NAME,
    ZT516_COL_COUNT,
};
// The report's colours, by index.
enum : int {
    ZT516_COLOUR_RED,
    ZT516_COLOUR_WHITE,
    ZT516_COLOUR_BLUE,
    ZT516_COLOUR_YELLOW,
    ZT516_COLOUR_ORANGE,
    ZT516_COLOUR_BLACK,
};

// A decimal text of tenths ("-1,5"), hundredths ("-0,05") by the decimals given.
QString Zt516Decimal(int64_t value, int decimals, char separator);
// The signal text id of the two levels (dBm) and whether it is the warning one.
unsigned Zt516SignalText(int16_t at_logger, int16_t at_base, bool *warning);

// Wakes on its event in steps and posts a message to its receiver each time it is woken; the
// stop flag ends it within one step.
class zt516_refresh_worker {
public:
    zt516_refresh_worker(QObject *receiver, unsigned message);
    ~zt516_refresh_worker();
    zt516_refresh_worker(const zt516_refresh_worker &) = delete;
    zt516_refresh_worker &operator=(const zt516_refresh_worker &) = delete;
    void Wake();
    // Posts made so far.
    int Posted() const { return posted_.load(); }

private:
    void Run();
    QObject *receiver_;
    unsigned message_;
    sys_event_t event_;
    std::atomic<bool> stop_{false};
    std::atomic<int> posted_{0};
    std::thread thread_;
};

class CViewZT516Data : public CViewDeviceData {
    Q_OBJECT
public:
    explicit CViewZT516Data(CDocDevice &document);
    ~CViewZT516Data() override;

    intptr_t on_message(unsigned msg, uintptr_t wparam, intptr_t lparam) override;
    // Room for the rows known in advance and three more (18 rows for a larger network).
    QSize sizeHint() const override;

    CReportCtrl *Report() const { return report_; }
    QLabel *SelectionText() const { return selection_; }
    QLabel *FooterText() const { return footer_; }
    QPushButton *RefreshAllButton() const { return refresh_all_; }
    QPushButton *RefreshSelectedButton() const { return refresh_selected_; }
    // A click (double: also the server told and the extended-data window opened) on an item.
    void OnItemClick(int item, bool double_click);
    void OnRefreshAll();
    void OnRefreshSelected();
    bool ExtWindowOpen() const { return ext_ != nullptr; }
    // The rows the view sizes itself for: the loggers, or the configured ones while none.
    int RowsKnownInAdvance() const;
    // The address of an item's row (0: none).
    int ItemAddress(int item) const;

protected:
    bool InitView() override;
    bool UpdateView(bool device_ok) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void DefineColumns();
    // The name column takes the room the others leave (at least 60 pixels).
    void FitNameColumn();
    void ColumnFlags(bool *t, bool *rh, bool *input) const;
    void FillRows(bool device_ok);
    void SyncSelection();
    void UpdateSelectionText();
    void UpdateFooter();
    void OnDataExtClosed();
    void ShowProgress(const QString &text);

    CDeviceZT516 *zt516_ = nullptr;
    CReportCtrl *report_ = nullptr;
    QLabel *selection_ = nullptr;
    QLabel *footer_ = nullptr;
    QPushButton *refresh_all_ = nullptr;
    QPushButton *refresh_selected_ = nullptr;
    QString measure_error_;
    bool show_t_ = false, show_rh_ = false, show_input_ = false;
    bool progress_shown_ = false;
    int name_margin_ = 45;
    QSize preferred_;
    int64_t saved_revision_ = -1;
    int saved_reading_ = 0;
    bool device_ok_ = false;
    std::unique_ptr<zt516_ext_window> ext_;
    uintptr_t ext_generation_ = 0;
    std::unique_ptr<zt516_refresh_worker> refresher_;
};

// The images of the rows (16 x 16): item images 0 answering, 1 no communication, 2 bad
// firmware, 3 not heard yet, 4 being read, 5 relay without power; and those of a selected row.
const vqxw::image_list &Zt516RowImages(bool selected);

// The view's factory on its template (found by its class name).
void LoggersRegisterZT516View(vqxw::doc_template_registry &templates);
