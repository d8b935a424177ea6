// CViewVQAData and CViewVGBData: the "Dane" windows of the two receivers (commands 6901 and
// 7501, their default views). One row per unit that is not hidden, in natural name order as
// the rows come: name with the unit's state image, the current channel values, the last and
// next contact and the remarks ("%d szt: ..."), white on red for alarms, black on orange for
// warnings and light grey for a unit without contact. A filter below the list keeps the units
// whose name holds its text (any case); a change of the unit list or of the filter drops the
// rows of units that left or no longer match. The selected row is the device's selected unit,
// which drives the device's command table (its reports in the menus); the right button opens
// the device's menu.
//
// Threads: user-interface thread; the units are read as a snapshot under the device lock.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "loggers/view_logger_list.h"

class CDeviceReceiver;
class CReportCtrl;
namespace vqxw {
class image_list;
class doc_template_registry;
} // namespace vqxw

// The list's colour indexes.
enum : int {
    RECEIVER_LIST_RED = LOGGER_LIST_RED,
    RECEIVER_LIST_WHITE = LOGGER_LIST_WHITE,
    RECEIVER_LIST_ORANGE = LOGGER_LIST_ORANGE,
    RECEIVER_LIST_BLACK = LOGGER_LIST_BLACK,
    RECEIVER_LIST_GREY = LOGGER_LIST_GREY,
};

class CViewReceiverUnits : public CViewLoggerList {
    Q_OBJECT
public:
    CViewReceiverUnits(CDocDevice &document, int command);
    ~CViewReceiverUnits() override;

    void OnSelectionChanged() override;

protected:
    bool InitView() override;
    bool UpdateView(bool device_ok) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    CDeviceReceiver *Receiver() const;
    void PruneRows();
    void UpdateRows();
    void UpdateSelectedText();
    int RemarksWidth() const;

    QString applied_filter_;
    uint32_t seen_revision_ = 0;
    bool pruned_once_ = false;
    int units_ = 0;
};

class CViewVQAData : public CViewReceiverUnits {
    Q_OBJECT
public:
    explicit CViewVQAData(CDocDevice &document);
};

class CViewVGBData : public CViewReceiverUnits {
    Q_OBJECT
public:
    explicit CViewVGBData(CDocDevice &document);
};

// What the unit lists share with the other lists of one row per serial (the CARGO-LOGGER's
// terminals): the rows whose serial keep refuses deleted, dropped(serial) told after each;
void LoggerListDropRows(CReportCtrl *list, const std::function<bool(uint32_t serial)> &keep,
                        const std::function<void(uint32_t serial)> &dropped);
// and the row of a serial (item; -1: none yet) given its name and image, a new one put before
// the first row whose name comes later in natural order; the row.
int LoggerListShowRow(CReportCtrl *list, int item, uint32_t serial, const std::string &name,
                      int image);

// The three state images of a unit (not connected, connected, connected with problems).
void ReceiverAddUnitImages(vqxw::image_list &images);

// The list views' template factories (the templates of "CViewVQAData" and "CViewVGBData").
void LoggersRegisterReceiverViews(vqxw::doc_template_registry &templates,
                                  std::function<QMdiArea *()> area = {});
