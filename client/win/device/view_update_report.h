// CViewUpdateReport: the "Wersje oprogramowania" window, a table of the software components
// and their versions of every device of one site, as the devices report them. It is a table
// view (controls/table_view.h: copy, export, printing, the frame's status line) on the document
// of the site's pseudo device (CDocDevice), whose site it lists: every device the user may see
// and that has its client-library device, in the site's order. It is filled once, when it
// opens.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>

#include <array>
#include <vector>

#include "controls/table_view.h"
#include "device/device_generic.h"

class CDocDevice;
namespace vqxw {
class doc_template_registry;
}

// One device as the table lists it.
struct update_report_device_t {
    QString name;
    QString model;
    std::vector<CDeviceComponentVersion> components;
};
// The table's rows of those devices: one row per component, the device's name and type only in
// its first; a device without components one row of its name and type.
std::vector<std::array<QString, 4>> UpdateReportRows(const std::vector<update_report_device_t> &devices);
// The type text of a model name: every "ZT" written "ZT-".
QString UpdateReportType(const QString &model);

class CViewUpdateReport : public CTableView {
    Q_OBJECT
public:
    static constexpr const char *kViewClass = "CViewUpdateReport";
    static constexpr int kNameWidth = 200;
    static constexpr int kTypeWidth = 100;
    static constexpr int kComponentWidth = 150;

    explicit CViewUpdateReport(CDocDevice &doc, QWidget *parent = nullptr);

    // The table's set-up, the title, the four columns and the rows.
    void OnInitialUpdate();
    // The rows of the document's site (none without a document device).
    void FillRows();
    // The rows of these devices.
    void ShowRows(const std::vector<update_report_device_t> &devices);
    // The devices of the document's site that the table lists.
    std::vector<update_report_device_t> SiteDevices() const;

private:
    CDocDevice &doc_;
};

// The software-versions template's factories (the document, this view, a child frame in the
// application's MDI area).
void DeviceSetUpdateReportTemplate(vqxw::doc_template_registry &templates);
