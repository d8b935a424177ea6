// CViewZT516LRStatus: everything the current-data record holds about each logger of a
// long-range radio network, as a tree in the two-column report of CViewDeviceDataReport: one
// top-level group per logger (its name, its image, its address as the row's data) with its
// route, readings, clock and remarks, its settings, and below "Zaawansowane" its logging memory
// with the recorded values, its identity and radio data, and its error flags.
//
// The rows are made once per list revision, and again when a logger of the list has no group
// of its own (paired by the address in the group's data), a group has no logger, or a logger's
// humidity flag (which decides its rows) changed; between rebuilds only the values, top-row
// texts and images are written, and only for loggers whose record changed since the last
// refill (all of them when the selected logger changed). Selecting a row makes its logger the
// device's selected logger.
//
// Threads: user-interface thread; the record is read under the device lock.
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <map>

#include "device/view_device_report.h"
#include "records/radio_logger_records.h"

class CDeviceZT516LR;
namespace vqxw {
class doc_template_registry;
}

class CViewZT516LRStatus : public CViewDeviceDataReport {
    Q_OBJECT
public:
    explicit CViewZT516LRStatus(CDocDevice &document);
    ~CViewZT516LRStatus() override;

    // The group of an address (null: none).
    report_tree_node *FindGroup(int address) const;
    bool TreeBuilt() const { return built_; }
    int AlertIndex() const { return alert_; }
    // How many times the tree was made (a test tells a rebuild from a refill).
    int Builds() const { return builds_; }
    // The first selected row's logger becomes the device's selected logger.
    void OnSelectionChanged();
    // Rebuilds when needed and writes the values of the loggers that changed.
    void Refresh();

protected:
    bool InitView() override;
    bool UpdateView(bool device_ok) override;

private:
    using block_t = std::array<uint8_t, VQXC_ZT529_LOGGER_SIZE>;
    CDeviceZT516LR *Lr() const;
    void ClearTree();
    void Build();
    // Whether the groups pair one to one with the loggers of the list, each as it was built.
    bool GroupsMatch();
    // Makes (build) or rewrites the rows of one logger's group.
    void FillLogger(report_tree_node *group, const uint8_t *logger, bool build);

    std::map<uint16_t, block_t> snapshot_;
    std::map<uint16_t, bool> built_humidity_;
    bool built_ = false;
    int builds_ = 0;
    int64_t revision_ = -1;
    int last_selected_ = -1;
    int alert_ = -1;
    QString on_, off_;
};

// Gives the status view's template ("CViewZT516LRStatus") its factory.
void LoggersRegisterZT516LRStatusView(vqxw::doc_template_registry &templates);
