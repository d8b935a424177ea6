// CViewZT514Data: the "Dane" window of a ZT514 device (command 6701, its default view). One row
// per logger that is not hidden, sorted by name as the rows come: name with the logger's icon,
// type and number, the measured values, the logging state, the last and next contact and the
// problems and notes, coloured white on red for problems, black on orange for notes and light
// grey for a logger without contact. A filter below the list keeps the loggers whose name holds
// its text (any case). The selected row is the device's selected logger, on which the device's
// per-logger commands act; the right button opens the device's menu.
//
// Threads: user-interface thread; UpdateView runs under the device lock (the base takes it).
#pragma once

#include <QString>

#include <cstdint>
#include <memory>

#include "device/view_device_data.h"

class CDeviceZT514;
class CReportCtrl;
class CStaticTextDisplay;
class QLabel;
class QLineEdit;
namespace vqxw {
class image_list;
}

// The list's colour indexes.
enum : int {
    ZT514_LIST_RED = 0,
    ZT514_LIST_WHITE = 1,
    ZT514_LIST_ORANGE = 2,
    ZT514_LIST_BLACK = 3,
    ZT514_LIST_GREY = 4,
};

class CViewZT514Data : public CViewDeviceData {
    Q_OBJECT
public:
    explicit CViewZT514Data(CDocDevice &document);
    ~CViewZT514Data() override;

    CReportCtrl *List() const { return list_; }
    CStaticTextDisplay *SelectedDisplay() const { return selected_; }
    CStaticTextDisplay *ConnectedDisplay() const { return connected_; }
    QLineEdit *FilterEdit() const { return filter_edit_; }

    // The filter's text changed (upper case, trimmed); the next refresh builds the list anew.
    void OnFilterChange();
    // The selected row's logger becomes the device's selected logger.
    void OnSelectionChanged();

    intptr_t on_message(unsigned msg, uintptr_t wparam, intptr_t lparam) override;

protected:
    bool InitView() override;
    bool UpdateView(bool device_ok) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    CDeviceZT514 *Zt514() const;
    void RebuildColumns(int loggers);
    void UpdateRows(bool device_ok);
    void UpdateSelectedLogger();
    void UpdateConnectedCount();
    void Layout();
    int NotesWidth() const;

    CReportCtrl *list_ = nullptr;
    CStaticTextDisplay *selected_ = nullptr;
    CStaticTextDisplay *connected_ = nullptr;
    QLabel *filter_label_ = nullptr;
    QLineEdit *filter_edit_ = nullptr;
    std::unique_ptr<vqxw::image_list> images_;
    QString filter_, built_filter_;
    uint32_t built_counter_ = 0;
    int notes_less_ = 700;
    bool built_ = false;
    bool layout_ready_ = false;
};

// The list view's template factory (in the registry's template of "CViewZT514Data").
namespace vqxw {
class doc_template_registry;
}
