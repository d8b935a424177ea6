// CDialogZT516Finder: the channel finder of the selected radio logger (form 614; the long-range
// system's CDialogZT516LRFinder, form 939, differs in the form, the function numbers and the
// titles, radio_finder_model_t). It shows the interface's channel and the logger's: a logger
// that answered in the last poll works on the interface's channel; otherwise the server
// searches the channel the logger answers on, behind the wait dialog with its Cancel ("?" and
// message 2558 when none is found or the search was cancelled). "Zmień kanał
// rejestratora" moves a logger found elsewhere to the interface's channel, then the server
// polls the network at once (function 1003). The first refresh runs as the dialog opens; a
// site that is no longer connected closes the dialog.
//
// connected: whether the site is connected; logger_state: the state word of the selected
// logger's entry (nullopt: no entry), read under the device lock.
//
// User-interface thread.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "loggers/radio_dialog_support.h"
#include "records/radio_logger_records.h"
#include "ui/dialog.h"

class CDeviceGeneric;

namespace Ui {
class CDialogZT516Finder;
}

class CDialogZT516Finder : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDC_CHANGE = 2342;
    static constexpr unsigned IDC_REFRESH = 2341;
    static constexpr unsigned IDC_LOGGER_CHANNEL = 2355;
    static constexpr unsigned IDC_INTERFACE_CHANNEL = 2356;

    CDialogZT516Finder(CDeviceGeneric &device, uint16_t address, std::function<bool()> connected,
                       std::function<std::optional<int>()> logger_state,
                       const radio_finder_model_t &model = kZt516FinderModel,
                       QWidget *parent = nullptr);
    ~CDialogZT516Finder() override;

    void OnRefresh();
    void OnChangeChannel();
    bool Found() const { return found_; }

protected:
    void OnInitDialog() override;

private:
    bool ReadInterface(vqxc_radio_interface_settings_t *settings, QWidget *parent);

    CDeviceGeneric &device_;
    uint16_t address_;
    std::function<bool()> connected_;
    std::function<std::optional<int>()> logger_state_;
    const radio_finder_model_t &model_;
    uint8_t logger_channel_ = 0;
    bool found_ = false;
    std::unique_ptr<Ui::CDialogZT516Finder> form_;
};

class CDialogZT516LRFinder : public CDialogZT516Finder {
    Q_OBJECT
public:
    CDialogZT516LRFinder(CDeviceGeneric &device, uint16_t address, std::function<bool()> connected,
                         std::function<std::optional<int>()> logger_state, QWidget *parent = nullptr)
        : CDialogZT516Finder(device, address, std::move(connected), std::move(logger_state),
                             kZt529FinderModel, parent)
    {
    }
};

// The finder command of a radio network for the logger of that address: the dialog run
// modally; always 1.
int RadioRunFinder(CDeviceGeneric &device, uint16_t address,
                   std::function<std::optional<int>()> logger_state,
                   const radio_finder_model_t &model);
