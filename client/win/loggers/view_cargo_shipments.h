// CViewCargoLoggerData: the "Przesyłki" window of a CARGO-LOGGER device (command 7801, its
// default view). One row per shipment of about the last seven days: the cargo's name (its image
// telling whether the shipment follows a configuration), the sensor's serial, start and end,
// the logging period and the comments entered for the shipment's variable in that time. A name
// box filters by cargo name (read once a second, upper case, trimmed; it reaches the cache
// query as a value). The selected row is the device's selected shipment; the right button
// offers the shipment's report and its PDF.
//
// Threads: user-interface thread; the device's worker may refresh the cache meanwhile (the view
// reads what the cache holds).
#pragma once

#include <QString>

#include <cstdint>
#include <memory>

#include "device/view_device_data.h"

class CDeviceCargoLogger;
class CReportCtrl;
class QLabel;
class QLineEdit;
class QTimer;
struct cargo_shipment_t;
namespace vqxw {
class image_list;
}

// The view's commands of its popup.
enum : int {
    CARGO_VIEW_CMD_OPEN = 33062,
    CARGO_VIEW_CMD_PDF = 33063,
};
// The comments a row shows at most; " ..." says that more were left out.
constexpr int CARGO_VIEW_COMMENTS = 22;

class CViewCargoLoggerData : public CViewDeviceData {
    Q_OBJECT
public:
    explicit CViewCargoLoggerData(CDocDevice &document);
    ~CViewCargoLoggerData() override;

    CReportCtrl *List() const { return list_; }
    QLineEdit *FilterEdit() const { return filter_edit_; }
    QLabel *StatusLine() const { return status_; }
    // The filter timer's work: a changed filter text refreshes the list.
    void OnFilterTimer();
    void OnSelectionChanged();
    void OnOpenShipment();
    void OnShipmentPdf();
    // The time the window is counted from (the tests fix it; empty: the computer's).
    std::function<int64_t()> clock;

protected:
    bool InitView() override;
    bool UpdateView(bool device_ok) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    CDeviceCargoLogger *Cargo() const;
    void RefreshShipments();
    void UpdateShipmentRow(int row, const cargo_shipment_t &shipment, uint32_t selected);
    void UpdateStatusText();
    void ShowPopup();
    void Layout();
    int CommentsWidth() const;

    CReportCtrl *list_ = nullptr;
    QLabel *filter_label_ = nullptr;
    QLineEdit *filter_edit_ = nullptr;
    QLabel *status_ = nullptr;
    QTimer *timer_ = nullptr;
    std::unique_ptr<vqxw::image_list> images_;
    QString filter_, refreshed_filter_;
    uint32_t refreshed_revision_ = 0xFFFF;
    bool refreshed_ = false;
    bool many_terminals_ = false;
};

namespace vqxw {
class doc_template_registry;
}
class QMdiArea;
void LoggersRegisterCargoViews(vqxw::doc_template_registry &templates,
                               std::function<QMdiArea *()> area = {});
