// CViewDepotLoggerStatus: the "Status" window of a DEPOT-LOGGER (command 7202): everything the
// current-data record holds, as a tree in the two-column report of CViewDeviceDataReport: the
// name with the state image, each enabled input's reading (red in alarm or on a measurement
// error), the time of the last report and the remarks (red when there are any), then the
// settings (thresholds, names, connection interval) and the advanced data (the values logged
// with the last report, the inputs, the alarm switches, the logger's information).
//
// The rows are made once per configuration revision (and when the enabled inputs change
// without one) and then only their values are written, when the record's driver part changed.
//
// Threads: user-interface thread; the record is copied under the device lock.
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "device/view_device_report.h"
#include "records/depot_logger_record.h"

class CDeviceDepotLogger;
class QMdiArea;
struct status_tree_rows;
namespace vqxw {
class doc_template_registry;
class image_list;
}

// The bytes of the record the status tree shows (the driver's part).
constexpr size_t DEPOT_STATUS_SHOWN = 4520;

class CViewDepotLoggerStatus : public CViewDeviceDataReport {
    Q_OBJECT
public:
    explicit CViewDepotLoggerStatus(CDocDevice &document);
    ~CViewDepotLoggerStatus() override;

    bool TreeBuilt() const { return built_; }
    int RedIndex() const { return red_; }
    // The row of the root's captioned "uwagi" (null: none).
    report_tree_node *RemarksRow() const { return remarks_row_; }
    // Builds when needed and writes the values when the record changed.
    void Refresh();

protected:
    bool InitView() override;
    bool UpdateView(bool device_ok) override;

private:
    CDeviceDepotLogger *Depot() const;
    void ClearTree();
    // Makes (build) or rewrites the rows.
    void Fill(const vqxc_depot_data_t &r, bool build);

    std::unique_ptr<vqxw::image_list> icons_;
    std::array<uint8_t, DEPOT_STATUS_SHOWN> snapshot_{};
    std::array<bool, 90> enabled_{}; // the inputs the rows were made for
    report_tree_node *remarks_row_ = nullptr;
    bool built_ = false;
    uint32_t config_revision_ = 0;
    int red_ = -1;
    QString on_, off_;
};

// Gives the view's template ("CViewDepotLoggerStatus") its factory.
void LoggersRegisterDepotStatusView(vqxw::doc_template_registry &templates,
                                    std::function<QMdiArea *()> area = {});
