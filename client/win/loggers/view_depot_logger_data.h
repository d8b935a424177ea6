// CViewDepotLoggerData: the "Dane" window of a DEPOT-LOGGER device (command 7201, its default
// view). Three read-only boxes (the logger's name, the previous and next contact, the remarks)
// and below them one line per sensor with an enabled input: the sensor's name on the left and
// the readings of its enabled inputs on the right, the value cell in the alarm colours while one
// of the sensor's inputs is in alarm. Sensors without an enabled input are hidden and the
// remaining lines close up; the lines are laid out again only when the configuration revision
// changes, the values are written at every data change.
//
// Threads: user-interface thread; the record is copied under the device lock.
#pragma once

#include <QString>

#include <array>
#include <cstdint>

#include "device/view_device_data.h"

class CDeviceDepotLogger;
class CStaticTextDisplay;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

class CViewDepotLoggerData : public CViewDeviceData {
    Q_OBJECT
public:
    explicit CViewDepotLoggerData(CDocDevice &document);
    ~CViewDepotLoggerData() override;

    QLineEdit *NameEdit() const { return name_; }
    QLineEdit *ContactEdit() const { return contact_; }
    QPlainTextEdit *RemarksEdit() const { return remarks_; }
    CStaticTextDisplay *LabelCell(int sensor) const { return labels_[sensor]; }
    CStaticTextDisplay *ValueCell(int sensor) const { return values_[sensor]; }

protected:
    bool InitView() override;
    bool UpdateView(bool device_ok) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    CDeviceDepotLogger *Depot() const;
    void LayoutRows();
    void FillValues();

    QLineEdit *name_ = nullptr;
    QLineEdit *contact_ = nullptr;
    QPlainTextEdit *remarks_ = nullptr;
    std::array<QLabel *, 3> captions_{};
    std::array<CStaticTextDisplay *, 15> labels_{};
    std::array<CStaticTextDisplay *, 15> values_{};
    std::array<bool, 15> shown_{};
    QString remarks_shown_;
    uint32_t config_revision_ = 0;
    bool laid_out_ = false;
};
