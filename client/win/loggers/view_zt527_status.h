// CViewZT527Status: everything the current-data record holds about each logger of a ZT527
// system, as a tree in the two-column report of CViewDeviceDataReport: one expanded top-level
// group per logger the user may see (its name, its icon, its serial number as the row's data)
// with its inputs' readings, the settings (recording, alarms, rain gauge, connection), the
// recording memory, the hardware configuration, the status and error flags and the
// communication diagnostics below it. The rows follow the logger's inputs: one per input of a
// kind that is enabled (a present input).
//
// As the ZT512's status tree (view_zt512_status.h): rows made once, values written again only
// for loggers whose 636-byte block changed; each group is found by the serial in its data, and
// a shown logger without its group makes the tree anew. The tree is made anew too when the
// list revision changes, when some shown logger goes on or off external power (the icons then
// have the mains plug or not) and when a shown logger's first input is switched on or off.
//
// Threads: user-interface thread; the record is read under the device lock.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

#include "device/view_device_report.h"
#include "records/zt512_record.h"

class CDeviceZT527;
namespace vqxw {
class doc_template_registry;
class image_list;
}

class CViewZT527Status : public CViewDeviceDataReport {
    Q_OBJECT
public:
    explicit CViewZT527Status(CDocDevice &document);
    ~CViewZT527Status() override;

    // The logger group of a serial number (null: none).
    report_tree_node *FindGroup(int serial) const;
    bool TreeBuilt() const { return built_; }
    int RedIndex() const { return red_; }
    // The icons in use have the mains plug (some shown logger was on external power).
    bool LongIcons() const { return ext_power_; }
    void OnSelectionChanged();
    // Rebuilds when needed and writes the values of the loggers that changed.
    void Refresh();

protected:
    bool InitView() override;
    bool UpdateView(bool device_ok) override;

private:
    CDeviceZT527 *Zt527() const;
    const vqxc_zt512_data_t *Data() const;
    void ClearTree();
    void Build();
    void FillGroup(report_tree_node *group, const vqxc_zt527_logger_t &logger, bool build);

    std::unique_ptr<vqxw::image_list> icons_long_, icons_short_;
    std::vector<vqxc_zt527_logger_t> snapshot_;
    bool built_ = false;
    uint32_t revision_ = 0;
    bool have_revision_ = false;
    bool ext_power_ = false;
    bool have_ext_power_ = false;
    bool device_ok_ = false;
    int selected_ = 0;
    int red_ = -1;
    QString on_a_, off_a_, on_e_, off_e_;
};

// Gives the status view's template ("CViewZT527Status") its factory.
void Zt527RegisterStatusView(vqxw::doc_template_registry &templates);
