// CViewVQAStatus and CViewVGBStatus: the "Status" windows of the two receivers (commands 6902
// and 7502): everything a unit's record holds, as a tree in the two-column report of
// CViewDeviceDataReport: one expanded group per unit that is not hidden (its name, its state
// image, its serial as the group's data) with its values, time, remarks (orange for a warning,
// red for an alarm), position and distance, and collapsed groups below with its alarm
// thresholds, names, connection interval, the values of its last data, its hardware, alarm
// states and diagnostic counters. Selecting a row makes its unit the device's selected unit,
// marked "(wybrany)" in its group's caption.
//
// The groups are made once and then only their values are written, for the units whose record
// changed (or all when the selected unit or the device state changed). Each group is found by
// its unit's serial; a unit without its group, a group without its unit, another order, or a
// unit whose rows would differ (channels, logger slots, the distance row) makes the tree anew.
//
// Threads: user-interface thread; the units are read as a snapshot under the device lock.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "device/view_device_report.h"

class CDeviceReceiver;
class QMdiArea;
class receiver_unit;
struct receiver_model_t;
struct status_tree_rows;
namespace vqxw {
class doc_template_registry;
class image_list;
}

// The texts of one model's tree.
struct receiver_status_texts_t;

class CViewReceiverStatus : public CViewDeviceDataReport {
    Q_OBJECT
public:
    CViewReceiverStatus(CDocDevice &document, int command);
    ~CViewReceiverStatus() override;

    // The group of a unit (null: none).
    report_tree_node *FindGroup(uint32_t serial) const;
    bool TreeBuilt() const { return built_; }
    int RedIndex() const { return red_; }
    int OrangeIndex() const { return orange_; }
    // Groups filled at the last refresh (for the tests).
    int LastFilled() const { return last_filled_; }
    // The selected row's unit becomes the device's selected unit.
    void OnReportSelection();
    void RefreshReport();

protected:
    bool InitView() override;
    bool UpdateView(bool device_ok) override;

private:
    CDeviceReceiver *Receiver() const;
    const receiver_status_texts_t &Texts() const;
    void ClearTree();
    void BuildGroups();
    // The rows a unit's group holds depend on these bytes.
    std::vector<uint8_t> ShapeOf(const receiver_unit &u) const;
    // Makes (build) or rewrites the rows of a unit's group.
    void FillUnitGroup(report_tree_node *group, const receiver_unit &u, bool build, bool selected,
                       bool state_ok);

    std::unique_ptr<vqxw::image_list> icons_;
    // The visible units' records at the last fill, in their order (zeroed after a build).
    std::vector<std::vector<uint8_t>> copies_;
    std::map<uint32_t, std::vector<uint8_t>> shapes_;
    bool built_ = false;
    bool have_revision_ = false;
    uint32_t revision_ = 0;
    uint32_t last_selected_ = 0;
    bool last_state_ = false;
    int red_ = -1, orange_ = -1;
    int last_filled_ = 0;
    QString on_, off_;
};

class CViewVQAStatus : public CViewReceiverStatus {
    Q_OBJECT
public:
    explicit CViewVQAStatus(CDocDevice &document);
};

class CViewVGBStatus : public CViewReceiverStatus {
    Q_OBJECT
public:
    explicit CViewVGBStatus(CDocDevice &document);
};

// The distance in kilometres with three decimals ("1,005 km"); "" for 0.
QString ReceiverDistanceText(uint32_t metres);

// Gives the views' templates ("CViewVQAStatus", "CViewVGBStatus") their factories.
void LoggersRegisterReceiverStatusViews(vqxw::doc_template_registry &templates,
                                        std::function<QMdiArea *()> area = {});
