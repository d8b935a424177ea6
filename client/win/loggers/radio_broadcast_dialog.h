// CDialogZT516Broadcast: the broadcast search of a radio network (form 683; the long-range
// system's CDialogZT516LRBroadcast, form 941, differs in the form and the function numbers,
// radio_search_model_t). "Odśwież" ends any search still open in the devices, then asks the
// server for the answering loggers one by one, each request behind the wait dialog with its
// Cancel, until the server answers address 0, a request fails or is cancelled, or
// kRadioSearchMaxAnswers answers came (the search is then ended in the devices). The rows stay
// in ascending address order (a repeated address after the rows of the same address), each
// with "<level at the logger>/<level at the base>". Closing ends the search in the devices
// first; a site that is no longer connected closes the dialog without a request.
//
// connected: whether the site is connected (CSite::IsConnected in the program).
//
// User-interface thread.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "loggers/radio_dialog_support.h"
#include "ui/dialog.h"

class CDeviceGeneric;
class QTableWidget;

namespace Ui {
class CDialogZT516Broadcast;
}

class CDialogZT516Broadcast : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDC_REFRESH = 2341;
    static constexpr unsigned IDC_LIST = 2807;

    CDialogZT516Broadcast(CDeviceGeneric &device, std::function<bool()> connected,
                          const radio_search_model_t &model = kZt516SearchModel,
                          QWidget *parent = nullptr);
    ~CDialogZT516Broadcast() override;

    QTableWidget *List() const;
    // The search (button 2341).
    void OnRefresh();
    // Ends the search in the devices while the site is connected.
    void CancelSearch();

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void showEvent(QShowEvent *event) override;

private:
    void SizeColumns();
    // A row for an answer at its place in address order.
    void InsertAnswer(int address, int logger_level, int base_level);
    void Close(int result);

    CDeviceGeneric &device_;
    std::function<bool()> connected_;
    const radio_search_model_t &model_;
    std::unique_ptr<Ui::CDialogZT516Broadcast> form_;
};

class CDialogZT516LRBroadcast : public CDialogZT516Broadcast {
    Q_OBJECT
public:
    CDialogZT516LRBroadcast(CDeviceGeneric &device, std::function<bool()> connected,
                            QWidget *parent = nullptr)
        : CDialogZT516Broadcast(device, std::move(connected), kZt529SearchModel, parent)
    {
    }
};

// Where an answer's row goes among rows of these addresses (in ascending order): before the
// first greater address, so that a repeated address follows its equals.
int RadioSearchRowFor(const std::vector<int> &addresses, int address);

// The broadcast-search command of a radio network: the dialog run modally; always 1.
int RadioRunBroadcast(CDeviceGeneric &device, const radio_search_model_t &model);
