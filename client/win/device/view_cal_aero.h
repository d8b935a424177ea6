// CViewCalAero: the operator's screen of the air-flow calibration station (dialog 770, view
// command 5601). It shows the station's current-data record: the calibrated transmitter, its
// temperature, the atmospheric pressure, the fan, and per reference element (Pitot tube,
// throttle, nozzle, manual) its pressures and flow; its buttons command the station through
// CDeviceCalAero, and its lower half is the calibration tab control CCalAeroTabCtrl.
//
// The one value the view computes is the differential pressure of each reference element: the
// element's pressure variable minus its zero reference, both taken from the snapshots of the
// site variables the record carries, converted by their info strings.
//
// A selection of the reference element made here raises the station's flow-mode counter; until
// the station reports that sequence the selection is pending: the element's buttons are
// disabled and the radios keep the user's choice. Afterwards they follow the record again.
//
// CalAeroRegisterView gives the view's template of a registry its factories.
//
// Threads: user-interface thread; UpdateView runs under the device lock (the base takes it),
// the handlers' routines take it themselves.
#pragma once

#include <QString>

#include <functional>
#include <memory>

#include "device/view_device_data.h"
#include "records/cal_aero_record.h"

class CCalAeroTabCtrl;
class CDeviceCalAero;
class CStaticTextDisplay;
class QAbstractButton;
class QMdiArea;
namespace Ui {
class CViewCalAeroForm;
}
namespace vqxw {
class doc_template_registry;
}

// The text of a pressure cell: the variable minus its reference (the reference left out when it
// is not valid or cannot be read) in the unit of the info string parsed last, " %.01f %s" with
// the client's decimal separator; empty when the variable is not valid or cannot be read (its
// info string refused, its value no finite number).
// *alarm: the unit is not "Pa" or the value is negative.
QString CalAeroPressureText(const cal_aero_var_t &input, const cal_aero_var_t *reference,
                            bool *alarm);
// The calibrated transmitter's text of cell 2019 ("?" for a kind the view does not know).
QString CalAeroDeviceText(const cal_aero_data_t &record);

class CViewCalAero : public CViewDeviceData {
    Q_OBJECT
public:
    explicit CViewCalAero(CDocDevice &document);
    ~CViewCalAero() override;

    // The cells, buttons and radios by control id (null: none).
    CStaticTextDisplay *Cell(int id) const;
    QAbstractButton *Button(int id) const;
    CCalAeroTabCtrl *TabCtrl() const;

    // A button's or radio's click (as BN_CLICKED); nothing without a station.
    void OnClicked(int id);
    // The controls from a copy of the station's record (valid: the device works and the
    // record is there), the tab control given the record last.
    void Refresh(bool valid, const cal_aero_data_t &record);

protected:
    bool InitView() override;
    bool UpdateView(bool device_ok) override;
    // The station's device object (the document's device; null: none).
    virtual CDeviceCalAero *Station() const;

private:
    void Show(bool valid, const cal_aero_data_t &record, bool pending);

    std::unique_ptr<Ui::CViewCalAeroForm> form_;
    std::unique_ptr<cal_aero_data_t> record_; // the refresh's copy of the record
};

void CalAeroRegisterView(vqxw::doc_template_registry &templates,
                         std::function<QMdiArea *()> area = {});
