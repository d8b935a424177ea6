// CCalAeroTabCtrl: the tab control of the air-flow calibration stand's view. Its four tabs are
// four modeless pages, one per calibration kind (the wizard, the one-point calibration, the
// multi-point calibration and the table), and the selected tab is also the stand's calibration
// mode (tab 0 mode 1 ... tab 3 mode 4): selecting a tab sends the mode to the stand, and a mode
// change the stand reports (with a sequence number above the last one known) selects the
// matching tab.
//
// The pages are other folders' windows, made through the page slots below when the control is
// attached; while a slot is empty its tab shows an empty page.
//
// What the control needs of the stand's device object is CCalAeroTabStation: the device (state,
// current-data record, lock), the sequence counter of the mode requests and the mode request
// itself, so that the station's class keeps one counter for the tabs and its own routine.
//
// Threads: user-interface thread.
#pragma once

#include <QWidget>

#include <array>
#include <cstdint>

#include "records/cal_aero_record.h"
#include "ui/slot.h"

class CDeviceGeneric;
class QTabBar;

// What the tabs read of the stand's current-data record.
struct cal_aero_tab_flags_t {
    bool calibration_possible = false; // a transmitter answers and its data are complete
    bool multipoint_required = false;  // its calibration factor has the extended form
    bool table_supported = false;      // it takes a calibration table
    bool inactive = true;              // no transmitter (the view's value displays are off)
    int mode = 0;                      // the transmitter's mode, 1..4
    uint32_t sequence = 0;             // the sequence number of the mode the stand reports
};
cal_aero_tab_flags_t CalAeroTabFlags(const cal_aero_data_t &record);

// The stand's side of the control.
class CCalAeroTabStation {
public:
    virtual ~CCalAeroTabStation() = default;
    virtual CDeviceGeneric &StationDevice() = 0;
    // The sequence counter of the mode requests.
    virtual uint32_t ModeCounter() const = 0;
    virtual void SetModeCounter(uint32_t counter) = 0;
    // Sends the mode (1..4) with the next sequence number; true on success.
    virtual bool SetCalibrationMode(int mode) = 0;
};

// A page of the control: a modeless child that the control shows, hides and gives the stand's
// data. The base is the empty page of a tab whose window is not there.
class CCalAeroTabPage : public QWidget {
public:
    using QWidget::QWidget;
    // The device-OK flag, the stand's current-data record and the view's third value.
    virtual void UpdateData(bool device_ok, const cal_aero_data_t &record, int value)
    {
        (void)device_ok;
        (void)record;
        (void)value;
    }
};

// The page makers (parent: the control), one per tab; null or an empty slot: the empty page.
using cal_aero_page_maker_t = CCalAeroTabPage *(QWidget *parent, CCalAeroTabStation *station);
extern vqxw::slot<cal_aero_page_maker_t> cal_aero_wizard_page;  // dialog 471
extern vqxw::slot<cal_aero_page_maker_t> cal_aero_cal_page;     // dialog 771
extern vqxw::slot<cal_aero_page_maker_t> cal_aero_matrix_page;  // dialog 830
extern vqxw::slot<cal_aero_page_maker_t> cal_aero_table_page;   // dialog 861

class CCalAeroTabCtrl : public QWidget {
public:
    static constexpr int kTabs = 4;

    explicit CCalAeroTabCtrl(QWidget *parent = nullptr);
    ~CCalAeroTabCtrl() override;

    // Selects tab 0, makes the four pages for the station (not owned; null: none) and shows
    // page 0.
    void Attach(CCalAeroTabStation *station);
    // Tab 0..3: refused with a message (the old tab kept) when the stand cannot take it, else
    // shown and its mode sent. The selected tab or one above 3: nothing.
    void SelectCalibration(int tab);
    // The stand's data to the pages, then the stand's reported mode followed.
    void OnDeviceData(bool device_ok, const cal_aero_data_t &record, int value);

    int Selected() const { return selected_; }
    QTabBar *TabBar() const { return bar_; }
    CCalAeroTabPage *Page(int tab) const { return tab >= 0 && tab < kTabs ? pages_[tab] : nullptr; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The flags of the station's current-data record, read under the device lock; false
    // without a station or a record.
    bool ReadFlags(cal_aero_tab_flags_t *flags) const;
    void Refuse(unsigned text_id);
    void LayoutPages();

    QTabBar *bar_;
    std::array<CCalAeroTabPage *, kTabs> pages_{};
    CCalAeroTabStation *station_ = nullptr;
    int selected_ = 0;
};
