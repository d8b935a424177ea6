// CDialogZT516DataExt ("VA-516 - dodatkowe dane"): the live detail window of one ZT516 logger:
// its measured values with their alarm thresholds, clock, battery, battery-saving mode, link
// quality, the stored data range and its remarks. The ZT516 data view opens it on a double click
// (the slot zt516_ext_data_window, set by the folder's registration) and has it redrawn on every
// data change.
//
// The window is modeless on the user-interface thread. It keeps the logger's address, not a
// pointer into the network's list (which the client library rebuilds): each refresh looks the
// logger up under the device lock the caller holds, and a logger no longer in the list closes
// the window. Its closing (Zamknij, the window's close, or the logger gone) is told once
// through the view's callback; the view then destroys it.
//
// What the cells show is worked out by Zt516ExtDataView from the logger's entry alone, so that it
// can be checked without the window.
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "loggers/view_zt516_data.h"
#include "ui/dialog.h"

class CDeviceZT516;
class CStaticTextDisplay;
namespace Ui {
class CDialogZT516DataExt;
}

// The value cells in the order of zt516_ext_view::cells.
enum zt516_ext_cell_t : int {
    ZT516_EXT_ADDRESS, // 2343
    ZT516_EXT_NAME,    // 2327
    ZT516_EXT_SERIAL,  // 1815
    ZT516_EXT_VERSION, // 1814
    ZT516_EXT_T,       // 2344
    ZT516_EXT_T_LOW,   // 2345
    ZT516_EXT_T_HIGH,  // 2346
    ZT516_EXT_RH,      // 2347
    ZT516_EXT_RH_LOW,  // 2348
    ZT516_EXT_RH_HIGH, // 2349
    ZT516_EXT_DEW,     // 2350
    ZT516_EXT_MOISTURE, // 2351
    ZT516_EXT_ENTHALPY, // 2352
    ZT516_EXT_CLOCK,   // 2024
    ZT516_EXT_BATTERY, // 1824
    ZT516_EXT_WOR,     // 1825
    ZT516_EXT_LINK,    // 1785
    ZT516_EXT_FROM,    // 1672
    ZT516_EXT_TO,      // 1673
    ZT516_EXT_CELL_COUNT,
};
// The control id of each cell.
extern const unsigned kZt516ExtCellIds[ZT516_EXT_CELL_COUNT];

struct zt516_ext_cell {
    bool filled = false; // text and alarm given (else the cell keeps what it shows)
    QString text;
    bool alarm = false;
    bool enabled = false;
};

struct zt516_ext_view {
    std::array<zt516_ext_cell, ZT516_EXT_CELL_COUNT> cells;
    QString value_label;   // static 2426: "Temperatura:" or "Wejście 1:"
    QString battery_label; // static 3088 ("" : the form's own "Napięcie baterii:")
    QString name_tip;      // filled with the name
    bool remarks_enabled = false;
    bool remarks_filled = false;
    QString remarks;
};

// The cells of a logger's entry (452 bytes); ok: the data are valid (the device works). remarks:
// the logger's remarks text (CDeviceZT516::FormatLoggerRemarks).
zt516_ext_view Zt516ExtDataView(const uint8_t *logger, bool ok, const QString &remarks);

class CDialogZT516DataExt : public vqxw::dialog, public zt516_ext_window {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 617;
    CDialogZT516DataExt(CDeviceZT516 &device, uint16_t address, std::function<void()> closed,
                        QWidget *parent = nullptr);
    ~CDialogZT516DataExt() override;

    // Shows the window (not modal) with its first fill, taken under the device lock.
    void Open();
    // The device lock held by the caller. The logger gone from the list closes the window.
    void ShowLogger(bool device_ok) override;

    uint16_t Address() const { return address_; }
    CStaticTextDisplay *Cell(zt516_ext_cell_t cell) const { return cells_[cell]; }
    // How many times the remarks text was replaced.
    int RemarksWrites() const { return remarks_writes_; }
    bool IsClosed() const { return closed_told_; }

protected:
    void OnOK() override { CloseWindow(); }
    void OnCancel() override { CloseWindow(); }
    void closeEvent(QCloseEvent *event) override;

private:
    void CloseWindow();

    std::unique_ptr<Ui::CDialogZT516DataExt> form_;
    CDeviceZT516 &device_;
    uint16_t address_;
    std::function<void()> closed_;
    bool closed_told_ = false;
    bool ready_ = false;
    std::array<CStaticTextDisplay *, ZT516_EXT_CELL_COUNT> cells_{};
    QString battery_label_;
    QString last_remarks_;
    bool remarks_shown_ = false;
    int remarks_writes_ = 0;
};

// The opener the view's slot takes.
std::unique_ptr<zt516_ext_window> Zt516OpenExtDataWindow(QWidget *parent, CDeviceZT516 &device,
                                                         uint16_t address,
                                                         std::function<void()> closed);
