// CViewZT505Data: the "Dane" window of a ZT505 radio logger (command 8401 of CDeviceZT505): the
// last reading the server holds (the 64-byte record of records/zt505_record.h) in a column of
// value cells: identifier, MAC address, firmware, battery, signal, temperature, humidity and the
// time since the reading arrived.
//
// The texts come from Zt505ViewOf, a function of the record and the computer's time without a
// widget; the view only puts them into its cells and enables them.
//
// Threads: user-interface thread; UpdateView runs under the device lock taken by the base.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>

#include "device/view_device_data.h"

class CStaticTextDisplay;
class QLabel;
class QMdiArea;
namespace vqxw {
class doc_template_registry;
}

// What the cells show of one reading.
struct zt505_view_t {
    bool temperature_present = false; // flag bit 0
    bool humidity_present = false;    // flag bit 1
    bool battery_alarm = false;       // flag bit 2
    bool temperature_alarm = false;   // no value, or flag bit 3
    bool humidity_alarm = false;      // no value
    QString id, mac, firmware, battery, signal, temperature, humidity, elapsed;
};

// The cells' texts of a record (size bytes; fewer than 64 give nothing) at the computer's UTC
// time now_s.now_us. A reading that arrived after now (the clocks apart) counts as 0:00.
bool Zt505ViewOf(const uint8_t *record, size_t size, uint32_t now_s, uint32_t now_us,
                 zt505_view_t *out);

class CViewZT505Data : public CViewDeviceData {
    Q_OBJECT
public:
    // The cells from the top, by their control ids.
    enum cell_t { kId, kMac, kFirmware, kBattery, kSignal, kTemperature, kHumidity, kElapsed, kCells };

    explicit CViewZT505Data(CDocDevice &document);
    ~CViewZT505Data() override;

    CStaticTextDisplay *Cell(int cell) const { return cell >= 0 && cell < kCells ? cells_[cell] : nullptr; }
    // The computer's time (seconds, microseconds) the elapsed time is counted to; the tests fix it.
    std::function<void(uint32_t *sec, uint32_t *usec)> clock;

protected:
    bool InitView() override;
    bool UpdateView(bool device_ok) override;

private:
    CStaticTextDisplay *cells_[kCells] = {};
    QLabel *labels_[kCells] = {};
    QLabel *units_[kCells] = {};
};

// Gives the view's template ("CViewZT505Data") its factory.
void LoggersRegisterZT505View(vqxw::doc_template_registry &templates,
                              std::function<QMdiArea *()> area = {});
