// The software versions window (view_update_report.h).
#include "device/view_update_report.h"

#include <QMdiArea>

#include <mutex>
#include <string>

#include "controls/child_frame.h"
#include "device/device_document.h"
#include "device/device_host.h"
#include "device/device_string_ids.h"
#include "site/site.h"
#include "site/site_config.h"
#include "site/site_menu.h"
#include "ui/doc_template.h"
#include "ui/strings.h"

QString UpdateReportType(const QString &model)
{
    QString type = model;
    type.replace(QLatin1String("ZT"), QLatin1String("ZT-"));
    return type;
}

std::vector<std::array<QString, 4>> UpdateReportRows(const std::vector<update_report_device_t> &devices)
{
    std::vector<std::array<QString, 4>> rows;
    for (const update_report_device_t &d : devices) {
        const QString type = UpdateReportType(d.model);
        if (d.components.empty()) {
            rows.push_back({d.name, type, QString(), QString()});
            continue;
        }
        bool first = true;
        for (const CDeviceComponentVersion &c : d.components) {
            rows.push_back({first ? d.name : QString(), first ? type : QString(), c.name, c.version});
            first = false;
        }
    }
    return rows;
}

CViewUpdateReport::CViewUpdateReport(CDocDevice &doc, QWidget *parent) : CTableView(parent), doc_(doc)
{
    setObjectName(QLatin1String(kViewClass));
}

void CViewUpdateReport::OnInitialUpdate()
{
    CTableView::OnInitialUpdate();
    const QString title = vqxw::load_string(vqxw::IDS_DEVICE_COMMON_VERSIONS);
    doc_.set_title(title);
    setWindowTitle(title);
    if (QWidget *frame = dynamic_cast<QWidget *>(Frame())) frame->setWindowTitle(title);
    const std::string name = vqxw::load_string(vqxw::IDS_UPDATE_REPORT_DEVICE).toStdString();
    const std::string type = vqxw::load_string(vqxw::IDS_UPDATE_REPORT_TYPE).toStdString();
    const std::string component = vqxw::load_string(vqxw::IDS_UPDATE_REPORT_COMPONENT).toStdString();
    const std::string version = vqxw::load_string(vqxw::IDS_UPDATE_REPORT_VERSION).toStdString();
    AddColumn(0, name.c_str(), 0, kNameWidth);
    AddColumn(1, type.c_str(), 0, kTypeWidth);
    AddColumn(2, component.c_str(), 0, kComponentWidth);
    AddColumn(3, version.c_str(), 0, std::max(50, GetFreeWidth()));
    FillRows();
}

std::vector<update_report_device_t> CViewUpdateReport::SiteDevices() const
{
    std::vector<update_report_device_t> out;
    CSite *site = doc_.Site();
    CSiteMenu *menu = site != nullptr ? site->Menu() : nullptr;
    if (menu == nullptr) return out;
    std::vector<CDeviceGeneric *> devices;
    {
        std::lock_guard<std::recursive_mutex> hold(menu->MenuLock());
        for (const auto &item : menu->Devices())
            if (auto *device = dynamic_cast<CDeviceGeneric *>(item->device.get())) devices.push_back(device);
    }
    for (CDeviceGeneric *device : devices) {
        if (!device->HasLibraryDevice()) continue;
        if (!site->Config().CheckDeviceRights(static_cast<uint32_t>(device->GetId()), 0, 2)) continue;
        const char *model = device->GetModel();
        out.push_back({device->GetName(), model != nullptr ? QString::fromUtf8(model) : QString(),
                       device->GetComponentVersions()});
    }
    return out;
}

void CViewUpdateReport::FillRows()
{
    if (doc_.Device() == nullptr) {
        GetReportCtrl().DeleteAllItems();
        return;
    }
    ShowRows(SiteDevices());
}

void CViewUpdateReport::ShowRows(const std::vector<update_report_device_t> &devices)
{
    CReportCtrl &report = GetReportCtrl();
    report.DeleteAllItems();
    report.setUpdatesEnabled(false);
    for (const std::array<QString, 4> &row : UpdateReportRows(devices)) {
        const std::string cells[4] = {row[0].toStdString(), row[1].toStdString(), row[2].toStdString(),
                                      row[3].toStdString()};
        AddRow({cells[0].c_str(), cells[1].c_str(), cells[2].c_str(), cells[3].c_str()});
    }
    report.setUpdatesEnabled(true);
    report.viewport()->update();
}

void DeviceSetUpdateReportTemplate(vqxw::doc_template_registry &templates)
{
    vqxw::doc_template *tpl = templates.find_template(QLatin1String(CViewUpdateReport::kViewClass));
    if (tpl == nullptr) return;
    tpl->make_document = [] { return std::make_unique<CDocDevice>(); };
    tpl->make_view = [](vqxw::document &doc) -> QWidget * {
        auto *device_doc = dynamic_cast<CDocDevice *>(&doc);
        return device_doc != nullptr ? new CViewUpdateReport(*device_doc) : nullptr;
    };
    tpl->make_frame = [](vqxw::document &, QWidget *view) -> QWidget * {
        QMdiArea *mdi = DeviceMdiArea();
        if (mdi == nullptr) return nullptr;
        auto *frame = new CChildFrame;
        if (!frame->Create(view, mdi, QRect())) {
            delete frame;
            return nullptr;
        }
        if (auto *report = qobject_cast<CViewUpdateReport *>(view)) report->OnInitialUpdate();
        return frame;
    };
}

#include "moc_view_update_report.cpp"
