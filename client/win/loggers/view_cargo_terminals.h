// CViewCargoLoggerPL: the "Terminale" window of a CARGO-LOGGER device (command 7802): one row
// per terminal of the current record that is not hidden, in natural name order as they come
// (row data: the serial): the name with the terminal's state image, the age of its last
// contact and its remarks ("%d szt: ..."; white on red for unsupported software, black on
// orange for a faulty terminal, a grey contact cell without contact or link). The selected row
// is the device's selected terminal (which refreshes its shipments' commands); the status line
// below the list names it; the right button opens the device's menu.
//
// Threads: user-interface thread; the terminals are read as a snapshot under the device lock.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

#include "loggers/view_logger_list.h"

class CDeviceCargoLogger;
class QMdiArea;
namespace vqxw {
class doc_template_registry;
}

class CViewCargoLoggerPL : public CViewLoggerList {
    Q_OBJECT
public:
    explicit CViewCargoLoggerPL(CDocDevice &document);
    ~CViewCargoLoggerPL() override;

    // The first selected row's terminal (none: 0) becomes the device's selected terminal.
    void OnSelectionChanged() override;
    // The status line's text.
    QString StatusText() const;

protected:
    bool InitView() override;
    bool UpdateView(bool device_ok) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    CDeviceCargoLogger *Cargo() const;
    void RemoveVanishedRows();
    void FillTerminalRows();
    void UpdateStatusText();
    void LayOutList();
    int RemarksWidth() const;

    uint32_t seen_revision_ = 0;
    int terminals_ = 0;
};

// Gives the view's template ("CViewCargoLoggerPL") its factory.
void LoggersRegisterCargoTerminalsView(vqxw::doc_template_registry &templates,
                                       std::function<QMdiArea *()> area = {});
