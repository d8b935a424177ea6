// The data views of the K480 transmitter family: one window per device showing its one
// reading (the current-data record is a k480_data_t of the model's sensor kind).
//
// CViewZT652Data (ZT652, kind 6) and CViewZT652AData (ZT652A, kind 24, temperature in
// hundredths) share the form: serial number, relative humidity and temperature from the
// reading, dew point, mixing ratio and enthalpy computed here from them; the temperature
// labels name the user's temperature unit.
//
// K480RegisterViews gives the family's view templates of a registry their factories.
//
// Threads: user-interface thread; UpdateView runs under the device lock (the base takes it).
#pragma once

#include <QString>

#include <functional>
#include <memory>

#include "device/view_device_data.h"

class CStaticTextDisplay;
class QLabel;
class QMdiArea;
namespace Ui {
class CViewZT652Form;
}
namespace vqxw {
class doc_template_registry;
}

class CViewZT652Data : public CViewDeviceData {
    Q_OBJECT
public:
    explicit CViewZT652Data(CDocDevice &document);
    ~CViewZT652Data() override;

    // The cells by control id (1640 serial ... 1645 enthalpy) and the unit labels (2303-2307);
    // null for other ids.
    CStaticTextDisplay *Cell(int id) const;
    QLabel *UnitLabel(int id) const;

protected:
    // The reading's kind and the temperature's decimals.
    CViewZT652Data(CDocDevice &document, uint32_t kind, int decimals);
    bool InitView() override;
    bool UpdateView(bool device_ok) override;

private:
    std::unique_ptr<Ui::CViewZT652Form> form_;
    uint32_t kind_;
    int decimals_;
};

class CViewZT652AData : public CViewZT652Data {
    Q_OBJECT
public:
    explicit CViewZT652AData(CDocDevice &document);
};

// The factories of the family's views on their templates in templates (found by view class);
// area: the MDI area of their frames (empty: the main frame's).
void K480RegisterViews(vqxw::doc_template_registry &templates,
                       std::function<QMdiArea *()> area = {});
