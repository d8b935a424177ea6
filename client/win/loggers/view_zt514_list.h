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

#include "loggers/view_logger_list.h"

class CDeviceZT514;

// The list's colour indexes.
enum : int {
    ZT514_LIST_RED = LOGGER_LIST_RED,
    ZT514_LIST_WHITE = LOGGER_LIST_WHITE,
    ZT514_LIST_ORANGE = LOGGER_LIST_ORANGE,
    ZT514_LIST_BLACK = LOGGER_LIST_BLACK,
    ZT514_LIST_GREY = LOGGER_LIST_GREY,
};

class CViewZT514Data : public CViewLoggerList {
    Q_OBJECT
public:
    explicit CViewZT514Data(CDocDevice &document);
    ~CViewZT514Data() override;

    CStaticTextDisplay *ConnectedDisplay() const { return connected_; }

    // The selected row's logger becomes the device's selected logger.
    void OnSelectionChanged() override;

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
    int NotesWidth() const;

    CStaticTextDisplay *connected_ = nullptr;
    QString built_filter_;
    uint32_t built_counter_ = 0;
    int notes_less_ = 700;
    bool built_ = false;
};

// The list view's template factory (in the registry's template of "CViewZT514Data").
namespace vqxw {
class doc_template_registry;
}
