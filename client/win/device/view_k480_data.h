// The data views of the K480 transmitter family: one window per device showing its one
// reading (the current-data record is a k480_data_t of the model's sensor kind).
//
// CViewK480Reading is their common refresh: under the device lock it takes the record when it
// is a reading of the view's kind and the device works, and hands it to Show (null: the data
// are not valid, every cell is disabled and keeps its text).
//
// CViewZT652Data (ZT652, kind 6) and CViewZT652AData (ZT652A, kind 24, temperature in
// hundredths) share a form: serial number, relative humidity and temperature from the reading,
// dew point, mixing ratio and enthalpy computed here from them; the temperature labels name
// the user's temperature unit.
//
// CViewZT412DData (kind 2: distance, its unit and decimals from the reading),
// CViewZT414K480Data (kind 3: one temperature) and CViewZT418K480Data (kind 4: two
// temperatures) show the serial number, the values in the user's units and the unit names; a
// calibration error colours the serial cell, a measurement error its value cell.
//
// K480RegisterViews gives the family's view templates of a registry their factories.
//
// Threads: user-interface thread; UpdateView runs under the device lock (the base takes it).
#pragma once

#include <QString>

#include <functional>
#include <memory>

#include "device/view_device_data.h"
#include "k480/k480_frame.h"

class CStaticTextDisplay;
class QLabel;
class QMdiArea;
namespace Ui {
class CViewZT652Form;
class CViewZT412DForm;
class CViewZT414K480Form;
class CViewZT418K480Form;
} // namespace Ui
namespace vqxw {
class doc_template_registry;
}

class CViewK480Reading : public CViewDeviceData {
    Q_OBJECT
public:
    CViewK480Reading(CDocDevice &document, unsigned dialog_id, uint32_t kind);

    // The reading's kind the view shows.
    uint32_t Kind() const { return kind_; }
    // Writes the cells from a reading of the view's kind; null disables them.
    virtual void Show(const k480_data_t *reading) = 0;
    // The cell or unit label of a control id (null: none).
    virtual CStaticTextDisplay *Cell(int id) const = 0;

protected:
    bool UpdateView(bool device_ok) override;

private:
    uint32_t kind_;
};

class CViewZT652Data : public CViewK480Reading {
    Q_OBJECT
public:
    explicit CViewZT652Data(CDocDevice &document);
    ~CViewZT652Data() override;

    void Show(const k480_data_t *reading) override;
    // 1640 serial ... 1645 enthalpy.
    CStaticTextDisplay *Cell(int id) const override;
    // The unit labels 2303-2307 (null for other ids).
    QLabel *UnitLabel(int id) const;

protected:
    // The reading's kind and the temperature's decimals.
    CViewZT652Data(CDocDevice &document, uint32_t kind, int decimals);
    bool InitView() override;

private:
    std::unique_ptr<Ui::CViewZT652Form> form_;
    int decimals_;
};

class CViewZT652AData : public CViewZT652Data {
    Q_OBJECT
public:
    explicit CViewZT652AData(CDocDevice &document);
};

class CViewZT412DData : public CViewK480Reading {
    Q_OBJECT
public:
    explicit CViewZT412DData(CDocDevice &document);
    ~CViewZT412DData() override;
    void Show(const k480_data_t *reading) override;
    // 2257 serial, 2256 distance, 2255 unit.
    CStaticTextDisplay *Cell(int id) const override;

protected:
    bool InitView() override;

private:
    std::unique_ptr<Ui::CViewZT412DForm> form_;
};

class CViewZT414K480Data : public CViewK480Reading {
    Q_OBJECT
public:
    explicit CViewZT414K480Data(CDocDevice &document);
    ~CViewZT414K480Data() override;
    void Show(const k480_data_t *reading) override;
    // 3013 serial, 3012 temperature, 3014 unit.
    CStaticTextDisplay *Cell(int id) const override;

protected:
    bool InitView() override;

private:
    std::unique_ptr<Ui::CViewZT414K480Form> form_;
};

class CViewZT418K480Data : public CViewK480Reading {
    Q_OBJECT
public:
    explicit CViewZT418K480Data(CDocDevice &document);
    ~CViewZT418K480Data() override;
    void Show(const k480_data_t *reading) override;
    // 3019 serial, 3017 temperature 1, 3015 temperature 2, 3018 and 3016 their units.
    CStaticTextDisplay *Cell(int id) const override;

protected:
    bool InitView() override;

private:
    std::unique_ptr<Ui::CViewZT418K480Form> form_;
};

// The factories of the family's views on their templates in templates (found by view class);
// area: the MDI area of their frames (empty: the main frame's).
void K480RegisterViews(vqxw::doc_template_registry &templates,
                       std::function<QMdiArea *()> area = {});
