// CViewZT512Status: everything the current-data record holds about each logger of a ZT512
// panel, as a tree in the two-column report of CViewDeviceDataReport: one expanded top-level
// group per logger the user may see (its name, its icon, its serial number as the row's data)
// with the readings, the settings (recording, alarms, connection), the recording memory, the
// status and error flags and the communication diagnostics below it.
//
// The rows are made once (after a new list revision, or when a shown logger has no group) and
// then only their values are written again, and only for loggers whose record changed since
// the last refill (or all of them when the device state or the selected logger changed).
// Selecting a row makes its logger the device's selected logger.
//
// Threads: user-interface thread; the record is read under the device lock.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

#include "device/view_device_report.h"
#include "records/zt512_record.h"

class CDeviceZT512;
namespace vqxw {
class doc_template_registry;
class image_list;
}

class CViewZT512Status : public CViewDeviceDataReport {
    Q_OBJECT
public:
    explicit CViewZT512Status(CDocDevice &document);
    ~CViewZT512Status() override;

    // The logger group of a serial number (null: none).
    report_tree_node *FindGroup(int serial) const;
    bool TreeBuilt() const { return built_; }
    int RedIndex() const { return red_; }
    // The first selected row's logger group's serial becomes the device's selected logger.
    void OnSelectionChanged();
    // Rebuilds when needed and writes the values of the loggers that changed.
    void Refresh();

protected:
    bool InitView() override;
    bool UpdateView(bool device_ok) override;

private:
    CDeviceZT512 *Zt512() const;
    const vqxc_zt512_data_t *Data() const;
    void ClearTree();
    void Build();
    // Makes (build) or rewrites the rows of one logger's group.
    void FillGroup(report_tree_node *group, const vqxc_zt512_logger_t &logger, bool build);

    std::unique_ptr<vqxw::image_list> icons_;
    std::vector<vqxc_zt512_logger_t> snapshot_;
    bool built_ = false;
    uint32_t revision_ = 0;
    bool have_revision_ = false;
    bool device_ok_ = false;
    int selected_ = 0;
    int red_ = -1;
    QString on_a_, off_a_, on_e_, off_e_;
};

// Gives the status view's template ("CViewZT512Status") its factory.
void Zt512RegisterStatusView(vqxw::doc_template_registry &templates);
