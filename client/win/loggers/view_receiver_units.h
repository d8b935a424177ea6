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
#include <memory>

#include "device/view_device_data.h"

class CDeviceReceiver;
class CReportCtrl;
class CStaticTextDisplay;
class QLabel;
class QLineEdit;
namespace vqxw {
class image_list;
class doc_template_registry;
} // namespace vqxw

// The list's colour indexes.
enum : int {
    RECEIVER_LIST_RED = 0,
    RECEIVER_LIST_WHITE = 1,
    RECEIVER_LIST_ORANGE = 2,
    RECEIVER_LIST_BLACK = 3,
    RECEIVER_LIST_GREY = 4,
};

class CViewReceiverUnits : public CViewDeviceData {
    Q_OBJECT
public:
    CViewReceiverUnits(CDocDevice &document, int command);
    ~CViewReceiverUnits() override;

    CReportCtrl *List() const { return list_; }
    CStaticTextDisplay *SelectedDisplay() const { return selected_; }
    QLineEdit *FilterEdit() const { return filter_edit_; }

    void OnFilterChange();
    void OnSelectionChanged();

    intptr_t on_message(unsigned msg, uintptr_t wparam, intptr_t lparam) override;

protected:
    bool InitView() override;
    bool UpdateView(bool device_ok) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    CDeviceReceiver *Receiver() const;
    void PruneRows();
    void UpdateRows();
    void UpdateSelectedText();
    void Layout();
    int RemarksWidth() const;

    CReportCtrl *list_ = nullptr;
    CStaticTextDisplay *selected_ = nullptr;
    QLabel *filter_label_ = nullptr;
    QLineEdit *filter_edit_ = nullptr;
    std::unique_ptr<vqxw::image_list> images_;
    QString filter_, applied_filter_;
    uint32_t seen_revision_ = 0;
    bool pruned_once_ = false;
    bool layout_ready_ = false;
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

// The three state images of a unit (not connected, connected, connected with problems).
void ReceiverAddUnitImages(vqxw::image_list &images);

// The list views' template factories (the templates of "CViewVQAData" and "CViewVGBData").
void LoggersRegisterReceiverViews(vqxw::doc_template_registry &templates,
                                  std::function<QMdiArea *()> area = {});
