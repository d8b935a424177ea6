// CViewZT514Status: everything the current-data record holds about each logger of a ZT514
// device, as a tree in the two-column report of CViewDeviceDataReport: one expanded top-level
// group per logger the user may see (its name, "(wybrany)" when it is the device's selected
// logger, its icon, its number as the row's data) with its measured values, supply, link and
// problem rows, its current settings and the diagnostic groups below it.
//
// The rows are made once per set of loggers and then only their values are written again, for
// the loggers whose record changed since the last refill (all of them when the device state or
// the selected logger changed). Groups are found by the logger number they carry, never by
// their place: a shown logger without its group, a group without its logger, or a logger whose
// rows would differ (its inputs, firmware class, stored quantities, rain gauge, values per set)
// makes the tree anew. Selecting a row makes its logger the device's selected logger.
//
// Secrets are never shown: the SIM PIN, the APN password and the relay password read "****"
// when set and nothing when empty.
//
// Threads: user-interface thread; the record is read under the device lock.
#pragma once

#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "device/view_device_report.h"
#include "records/zt514_record.h"

class CDeviceZT514;
namespace vqxw {
class doc_template_registry;
class image_list;
} // namespace vqxw

class CViewZT514Status : public CViewDeviceDataReport {
    Q_OBJECT
public:
    explicit CViewZT514Status(CDocDevice &document);
    ~CViewZT514Status() override;

    // The logger group of a number (null: none).
    report_tree_node *FindGroup(int serial) const;
    bool TreeBuilt() const { return built_; }
    int RedIndex() const { return red_; }
    // The first selected row's logger group's number becomes the device's selected logger.
    void OnSelectionChanged();
    // Rebuilds when needed and writes the values of the loggers that changed.
    void RefreshValues();

protected:
    bool InitView() override;
    bool UpdateView(bool device_ok) override;

private:
    CDeviceZT514 *Zt514() const;
    const vqxc_zt514_data_t *Data() const;
    void ClearTree();
    void BuildTree();
    // Makes (build) or rewrites the rows of one logger's group; values only when write.
    void FillLoggerValues(report_tree_node *group, const vqxc_zt514_logger_t &logger, bool build);

    std::unique_ptr<vqxw::image_list> icons_;
    std::vector<vqxc_zt514_logger_t> saved_;
    std::map<int, std::string> shapes_; // per logger number: what its rows depend on
    bool built_ = false;
    uint32_t counter_ = 0;
    bool have_counter_ = false;
    bool device_ok_ = false;
    int selected_ = 0;
    int red_ = -1, orange_ = -1;
    QString on_a_, off_a_, on_b_, off_b_, not_sent_, ok_;
};

// Gives the status view's template ("CViewZT514Status") its factory and the device's status
// command its opener.
void LoggersRegisterZT514StatusView(vqxw::doc_template_registry &templates);
void LoggersRegisterZT514StatusCommand();
