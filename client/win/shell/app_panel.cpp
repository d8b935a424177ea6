// The application's side of the navigation panel: the sites of the site list, the warnings,
// the view profiles of "vqxc.cfg", the main frame's popups and the windows the items open.
#include "shell/app.h"

#include "controls/app_warning.h"
#include "controls/client_config.h"
#include "controls/profile_view.h"
#include "screens/screen_list.h"
#include "shell/main_frame.h"
#include "shell/panel_tree.h"
#include "site/site.h"
#include "site/site_list.h"
#include "site/site_menu.h"

#include <QMenu>

namespace {

class app_panel_host : public CPanelHost {
  public:
    std::vector<CSite *> Sites() override {
        CSiteList *list = GetSiteList();
        return list != nullptr ? list->Sites() : std::vector<CSite *>{};
    }
    CAppWarning *Warnings() override { return GetAppWarning(); }
    std::vector<panel_profile_t> Profiles() override {
        std::vector<panel_profile_t> out;
        const CClientConfig *config = GetClientConfig();
        if (config == nullptr) return out;
        for (const auto &profile : config->m_profiles)
            out.push_back({QString::fromStdString(profile->m_name),
                           !config->m_defaultProfile.empty() &&
                               profile->m_name == config->m_defaultProfile});
        return out;
    }
    // The user screens of the site's list that the logged user may open, renewed with the
    // server configuration's revision.
    std::vector<QString> ScreenNames(CSite &site) override {
        CCollectiveScreenList &list = ScreenListOf(site);
        std::vector<std::string> names;
        list.GetNames(names);
        std::vector<QString> out;
        for (const std::string &name : names)
            if (list.IsScreenAllowed(name)) out.push_back(QString::fromStdString(name));
        return out;
    }
    uint32_t ScreenRevision(CSite &site) override { return site.Config().CachedRevision(); }
    bool RunCommand(int id) override {
        CSiteList *list = GetSiteList();
        return list != nullptr && list->OnCommand(id);
    }
    void TrackPopup(QMenu &menu, const QPoint &global) override {
        if (GetApp() != nullptr && GetApp()->MainFrame() != nullptr)
            GetApp()->MainFrame()->TrackPopupMenu(menu, global);
    }
    bool OnSystemReport() override {
        if (GetApp() == nullptr) return false;
        GetApp()->OnSystemReport();
        return true;
    }
    bool ApplyProfile(const QString &name) override {
        if (GetApp() == nullptr) return false;
        GetApp()->ApplyProfile(name);
        return true;
    }
    bool OpenLogData(CSite &site) override {
        return site.LogData().OpenLogData(nullptr, true) != nullptr;
    }
    bool OpenActiveAlarms(CSite &site) override {
        return site.Alarms().OpenActiveAlarms() != nullptr;
    }
    bool EditReportTemplates(CSite &site) override { return site.Reports().EditReportTemplates(); }
    bool OpenVariableList(CSite &site, const QString &caption) override {
        return GetApp() != nullptr && GetApp()->OpenVariableList(&site, caption);
    }
    bool OpenScreen(CSite &site, const QString &name) override {
        return GetApp() != nullptr && GetApp()->OpenScreen(&site, name);
    }
    bool MakeSheetReport(CSite &site, int number) override {
        site.Reports().MakeSheetReport(static_cast<uint32_t>(number));
        return true;
    }
};

} // namespace

CPanel *CApp::CreatePanel(QWidget *parent) {
    static app_panel_host host;
    return new CPanelTree(host, parent);
}
