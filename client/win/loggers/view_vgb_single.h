// CViewVGBSingleData: the "Dane szczegółowe" window of one VOYAGE-LOGGER-B unit (command 7506 of
// the VOYAGE-LOGGER-B receiver): its name, vehicle, route, contact times, time of the last data,
// serial, distance and remarks in fixed cells, and a table of its probes (temperature and, when
// a probe has one, humidity, each with its alarm thresholds, a threshold white on red while its
// alarm is on). Several can be open, one per unit; the unit is the device's selected one when
// the window opens, kept with the saved window state and given back when it is restored.
//
// Threads: user-interface thread; the unit is copied under the device lock and the view works
// on the copy.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

#include "device/view_device_data.h"

class CDeviceReceiver;
class CReportCtrl;
class CStaticTextDisplay;
class QLabel;
class QMdiArea;
class QPlainTextEdit;
namespace vqxw {
class doc_template_registry;
}

// The width of the name column of the probe table: the table's client width less the scroll
// bar and the value columns (399), 212 wider without the humidity columns; 100 when that is
// below 100 or above 2000.
int VgbSingleNameWidth(int client_width, int scroll_bar_width, bool humidity);

class CViewVGBSingleData : public CViewDeviceData {
    Q_OBJECT
public:
    // The cells by their place in the form.
    enum cell_t { kName, kCar, kRoute, kContact, kTime, kSerial, kDistance, kCells };

    explicit CViewVGBSingleData(CDocDevice &document);
    ~CViewVGBSingleData() override;

    uint32_t Unit() const { return unit_; }
    bool HumidityColumns() const { return humidity_; }
    CStaticTextDisplay *Cell(int cell) const { return cell >= 0 && cell < kCells ? cells_[cell] : nullptr; }
    QPlainTextEdit *RemarksEdit() const { return remarks_; }
    CReportCtrl *Table() const { return table_; }

    intptr_t on_message(unsigned msg, uintptr_t wparam, intptr_t lparam) override;

protected:
    bool InitView() override;
    bool UpdateView(bool device_ok) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    CDeviceReceiver *Receiver() const;
    void DefineColumns();
    void FillRows(const uint8_t *unit, bool ok);
    void LayOut();

    uint32_t unit_ = 0;
    int16_t seen_config_ = 0;
    bool humidity_ = true;
    QString shown_remarks_;
    CStaticTextDisplay *cells_[kCells] = {};
    QLabel *labels_[kCells + 1] = {};
    QPlainTextEdit *remarks_ = nullptr;
    CReportCtrl *table_ = nullptr;
    bool laid_out_ = false;
};

// Gives the view's template ("CViewVGBSingleData") its factory.
void LoggersRegisterVgbSingleView(vqxw::doc_template_registry &templates,
                                  std::function<QMdiArea *()> area = {});
