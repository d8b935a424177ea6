// CViewZT522Data: the main window of a ZT522 logger (command 6201): from the current-data
// record its identity, power and clock, the current or last logging, the four temperature
// channels with their thresholds and the four digital inputs with their state texts; its fault
// notices and the progress of the server's memory reading go into the frame's status line.
//
// The cells are CStaticTextDisplay widgets named "id<control id>" (the labels and group boxes
// too), made in code on a grid.
//
// Threads: user-interface thread; UpdateView runs under the device lock (the base takes it).
#pragma once

#include <QString>

#include <map>

#include "device/view_device_data.h"

class CStaticTextDisplay;
class QGroupBox;
class QLabel;

class CViewZT522Data : public CViewDeviceData {
    Q_OBJECT
public:
    explicit CViewZT522Data(CDocDevice &document);
    ~CViewZT522Data() override;

    // The cell of a control id (null: none).
    CStaticTextDisplay *Cell(int id) const;
    QLabel *Label(int id) const;
    QGroupBox *Group(int id) const;
    // The status line the last update wrote itself ("" when it left it to the base).
    const QString &StatusText() const { return status_; }
    bool StatusIsError() const { return status_error_; }

protected:
    bool InitView() override;
    bool UpdateView(bool device_ok) override;

private:
    std::map<int, CStaticTextDisplay *> cells_;
    std::map<int, QLabel *> labels_;
    std::map<int, QGroupBox *> groups_;
    bool reading_seen_ = false;
    QString status_;
    bool status_error_ = false;
};
