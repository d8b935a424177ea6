// The application's side of the view profiles: capturing the open windows into a profile,
// applying a profile (every window closed, the saved ones opened again in their places), and
// the commands that add, replace, rename, delete and mark profiles, each behind the
// administrator check.
//
// A window is opened by its record's kind: the site-wide windows through the site's own open
// operations, the others through their document templates. A window whose template has no
// factories yet (its view is not built), whose site or device is gone, or whose kind opens
// nothing here is passed over with a log line; the other windows still open.
#include <QMdiSubWindow>
#include <QPointer>

#include <algorithm>

#include "common/log.h"
#include "controls/client_config.h"
#include "device/device_factory.h"
#include "device/device_generic.h"
#include "shell/app.h"
#include "controls/child_frame.h"
#include "shell/profile_dialogs.h"
#include "shell/shell_string_ids.h"
#include "site/site.h"
#include "site/site_list.h"
#include "ui/doc_template.h"
#include "ui/message.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

const char kProfileLog[] = "profile";

using ProfileRec = CProfileView::ProfileWnd;

// The kinds opened through a document template (a row of CApp::Template): a site's
// logged-data windows by the site's pseudo-path, the variable windows by the record's name.
struct app_profile_template_t {
    int32_t kind;
    int row;
    bool by_site;
};
constexpr app_profile_template_t app_profile_templates[] = {
    {CProfileView::kGraph, 3, true},      {CProfileView::kReportVar, 4, true},
    {CProfileView::kReportEvent, 5, true}, {CProfileView::kHistogram, 8, true},
    {CProfileView::kMap, 9, true},        {CProfileView::kInfoPack, 10, true},
    {CProfileView::kNotes, 11, true},     {CProfileView::kVariable, 12, false},
    {CProfileView::kVariableList, 13, false},
};
// The system report's row.
constexpr int kProfileSystemReportRow = 17;

// A record's show command that makes its frame the one placed last (a maximised window would
// otherwise be covered, or make the windows placed after it maximised too).
bool app_profile_placed_last(int show_command) {
    return show_command == CMainFrame::kShowMaximized || show_command == 11;
}

QRect app_profile_rect(const ProfileRec &r) {
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

QStringList app_profile_names() {
    QStringList names;
    for (const auto &p : GetClientConfig()->m_profiles)
        names << QString::fromStdString(p->m_name);
    return names;
}

// The first profile of that name (exact), or the end of the list.
std::vector<std::unique_ptr<CProfileView>>::iterator app_profile_find(const QString &name) {
    auto &profiles = GetClientConfig()->m_profiles;
    const std::string key = name.toStdString();
    return std::find_if(profiles.begin(), profiles.end(),
                        [&key](const std::unique_ptr<CProfileView> &p) { return p->m_name == key; });
}

QWidget *app_profile_last_view(vqxw::document *doc) {
    if (doc == nullptr)
        return nullptr;
    const std::vector<QWidget *> views = doc->views();
    return views.empty() ? nullptr : views.back();
}

} // namespace

const CProfileView::ProfileWnd *CApp::ApplyRecord() const {
    return applying_profile_ ? apply_record_.get() : nullptr;
}

bool CApp::IsApplyingProfile() {
    return applying_profile_;
}

QStringList CApp::ProfileNames() {
    return app_profile_names();
}

std::unique_ptr<CProfileView> CApp::CaptureProfile(const std::string &name) {
    auto profile = std::make_unique<CProfileView>();
    profile->m_name = name;
    templates_.for_each_view([&profile](vqxw::document &doc, QWidget *view) {
        ProfileRec record;
        vqxw::send_message(view, vqxw::WM_SAVE_VIEW_STATE, 0, reinterpret_cast<intptr_t>(&record));
        QWidget *frame = doc.frame_of(view);
        if (record.keep == 0 || frame == nullptr)
            return;
        const QRect normal = main_frame_normal_rect(frame);
        record.showCmd = main_frame_show_command(frame);
        record.left = normal.x();
        record.top = normal.y();
        record.right = normal.x() + normal.width();
        record.bottom = normal.y() + normal.height();
        profile->m_windows.push_back(record);
    });
    return profile;
}

QWidget *CApp::OpenProfileWindow(const ProfileRec &record) {
    const QString site_name = QString::fromStdString(record.site);
    CSite *site = nullptr;
    const auto need_site = [&]() {
        site = GetSiteList() != nullptr ? GetSiteList()->FindByName(site_name) : nullptr;
        return site != nullptr;
    };
    for (const app_profile_template_t &t : app_profile_templates) {
        if (t.kind != record.kind)
            continue;
        if (t.by_site && !need_site())
            return nullptr;
        const QString path = t.by_site ? QStringLiteral("%1:").arg(site->GetId())
                                       : QString::fromStdString(record.name);
        return app_profile_last_view(templates_.open_document(Template(t.row), path));
    }
    switch (record.kind) {
    case CProfileView::kDeviceData:
    case CProfileView::kSiteOverview: {
        if (!need_site())
            return nullptr;
        CDeviceGeneric *device = FindDeviceByName(*site, record.device.c_str());
        if (device == nullptr)
            return nullptr;
        device->ExecuteCommand(record.command, 0, 0);
        QWidget *view = current_view_;
        if (view != nullptr && record.kind == CProfileView::kDeviceData)
            vqxw::send_message(view, vqxw::WM_SET_VIEW_PARAM, record.param1);
        return view;
    }
    case CProfileView::kActiveAlarms:
        return need_site() ? app_profile_last_view(site->Alarms().OpenActiveAlarms()) : nullptr;
    case CProfileView::kLogData:
        return need_site() ? app_profile_last_view(site->LogData().OpenLogData(nullptr, false))
                           : nullptr;
    case CProfileView::kCameraImages:
        return need_site() ? app_profile_last_view(site->LogData().OpenCameraImages(false))
                           : nullptr;
    case CProfileView::kAlarmEvents:
        return need_site() ? app_profile_last_view(site->LogData().OpenAlarmEventLog(false))
                           : nullptr;
    case CProfileView::kSystemReport: {
        OnSystemReport();
        if (current_view_ != nullptr)
            return current_view_;
        const vqxw::doc_template *tpl = Template(kProfileSystemReportRow);
        return tpl != nullptr && !tpl->documents().empty()
                   ? app_profile_last_view(tpl->documents().back())
                   : nullptr;
    }
    case CProfileView::kScreen: {
        if (!need_site() || !OpenScreen(site, QString::fromStdString(record.name)))
            return nullptr;
        if (current_view_ != nullptr)
            return current_view_;
        return app_profile_last_view(templates_.find_document(
            QStringLiteral("%1:%2").arg(site->GetId()).arg(QString::fromStdString(record.name))));
    }
    default:
        return nullptr;
    }
}

void CApp::PlaceProfileFrame(QWidget *frame, const ProfileRec &record) {
    const QRect wanted = app_profile_rect(record);
    const bool move = main_frame_normal_rect(frame) != wanted;
    const int shown = main_frame_show_command(frame);
    if (!move && shown == record.showCmd)
        return;
    auto *sub = qobject_cast<QMdiSubWindow *>(frame);
    frame->hide();
    if (move) {
        // A maximised or minimised frame takes its normal state first, so that the
        // rectangle set is its normal one.
        if (shown != CMainFrame::kShowNormal && sub != nullptr) {
            sub->showNormal();
            sub->hide();
        }
        frame->setGeometry(wanted);
    }
    switch (record.showCmd) {
    case CMainFrame::kShowMaximized:
        frame->showMaximized();
        break;
    case CMainFrame::kShowMinimized:
    case 6:  // minimise
    case 7:  // minimised, not active
    case 11: // minimise, forced
        frame->showMinimized();
        break;
    default:
        frame->showNormal();
        break;
    }
}

void CApp::ApplyProfile(const QString &name) {
    if (applying_profile_)
        return;
    auto found = app_profile_find(name);
    if (found == GetClientConfig()->m_profiles.end() || main_frame_ == nullptr)
        return;
    applying_profile_ = true;
    // The records are copied: a window opened meanwhile may change the list.
    const CProfileView profile = **found;
    CChildFrame::SetStoredRectSource([this]() -> std::optional<QRect> {
        if (const ProfileRec *r = ApplyRecord())
            return app_profile_rect(*r);
        return std::nullopt;
    });

    CloseAllDocuments();
    QPointer<QWidget> last_frame;
    QPointer<QWidget> last_view;
    ProfileRec last_record;
    for (size_t i = 0; i < profile.m_windows.size(); ++i) {
        const ProfileRec &record = profile.m_windows[i];
        if (!main_frame_->IsPlacementVisible(record.left, record.top, record.right, record.bottom)) {
            sys_log_print(nullptr, SYS_LOG_INFO, kProfileLog,
                          "view profile %s: window %zu lies outside the main window", profile.m_name.c_str(),
                          i + 1);
            continue;
        }
        current_view_ = nullptr;
        apply_record_ = std::make_unique<ProfileRec>(record);
        QWidget *view = OpenProfileWindow(record);
        QWidget *frame = view != nullptr ? main_frame_->ChildFrameOf(view) : nullptr;
        if (frame == nullptr) {
            sys_log_print(nullptr, SYS_LOG_NOTICE, kProfileLog,
                          "view profile %s: window %zu (kind %d) not opened", profile.m_name.c_str(),
                          i + 1, static_cast<int>(record.kind));
            continue;
        }
        if (app_profile_placed_last(record.showCmd)) {
            last_frame = frame;
            last_view = view;
            last_record = record;
        } else {
            PlaceProfileFrame(frame, record);
        }
        // The view reads the record's column widths (the flag and the text).
        if (record.hasColumnWidths != 0)
            vqxw::send_message(view, vqxw::WM_RESTORE_VIEW_STATE, 0,
                               reinterpret_cast<intptr_t>(&profile.m_windows[i]));
    }
    if (last_frame != nullptr)
        PlaceProfileFrame(last_frame, last_record);

    current_view_ = nullptr;
    apply_record_.reset();
    CChildFrame::SetStoredRectSource({});
    applying_profile_ = false;
}

void CApp::SaveProfilesAndRefresh() {
    GetClientConfig()->Save(false);
    RefreshAll();
}

void CApp::AddProfile() {
    if (!CheckAdministrator())
        return;
    CDialogProfileViewName dialog(app_profile_names(), main_frame_);
    if (dialog.DoModal() != vqxw::IDOK)
        return;
    std::unique_ptr<CProfileView> profile = CaptureProfile(dialog.m_name.toStdString());
    if (profile->m_windows.empty())
        return;
    CClientConfig *config = GetClientConfig();
    if (dialog.m_default != 0)
        config->m_defaultProfile = profile->m_name;
    config->m_profiles.push_back(std::move(profile));
    SaveProfilesAndRefresh();
}

void CApp::ReplaceProfile(const QString &name) {
    if (!CheckAdministrator())
        return;
    std::unique_ptr<CProfileView> profile = CaptureProfile(std::string());
    if (profile->m_windows.empty())
        return;
    QString target = name;
    if (target.isEmpty()) {
        CDialogProfileViewReplace dialog(app_profile_names(), main_frame_);
        if (dialog.DoModal() != vqxw::IDOK)
            return;
        target = dialog.m_name;
    }
    if (vqxw::message_box(main_frame_, vqxw::format_string(vqxw::IDS_PROFILE_VIEW_REPLACE_ASK, target),
                          QString(), vqxw::MB_YESNO | vqxw::MB_ICONQUESTION) != vqxw::IDYES)
        return;
    auto &profiles = GetClientConfig()->m_profiles;
    const std::string key = target.toStdString();
    profiles.erase(std::remove_if(profiles.begin(), profiles.end(),
                                  [&key](const std::unique_ptr<CProfileView> &p) { return p->m_name == key; }),
                   profiles.end());
    profile->m_name = key;
    profiles.push_back(std::move(profile));
    SaveProfilesAndRefresh();
}

void CApp::RenameProfile(const QString &name) {
    if (!CheckAdministrator())
        return;
    auto found = app_profile_find(name);
    CClientConfig *config = GetClientConfig();
    if (found == config->m_profiles.end())
        return;
    CProfileView &profile = **found;
    const bool was_default = config->m_defaultProfile == profile.m_name;
    CDialogProfileViewName dialog(app_profile_names(), main_frame_);
    dialog.m_name = QString::fromStdString(profile.m_name);
    dialog.m_default = was_default ? 1 : 0;
    if (dialog.DoModal() != vqxw::IDOK)
        return;
    profile.m_name = dialog.m_name.toStdString();
    if (dialog.m_default != 0)
        config->m_defaultProfile = profile.m_name;
    else if (was_default)
        config->m_defaultProfile.clear();
    SaveProfilesAndRefresh();
}

void CApp::DeleteProfile(const QString &name) {
    if (!CheckAdministrator())
        return;
    auto found = app_profile_find(name);
    if (found == GetClientConfig()->m_profiles.end())
        return;
    const QString question =
        vqxw::format_text(QStringLiteral("%s %s?"), vqxw::load_string(vqxw::IDS_PROFILE_VIEW_DELETE_ASK), name);
    if (vqxw::message_box(main_frame_, question, QString(), vqxw::MB_YESNO | vqxw::MB_ICONQUESTION) != vqxw::IDYES)
        return;
    // The file keeps the profile until the configuration is saved next.
    std::unique_ptr<CProfileView> gone = std::move(*found);
    GetClientConfig()->m_profiles.erase(found);
    RefreshAll();
}

void CApp::SetDefaultProfile(const QString &name) {
    if (!CheckAdministrator())
        return;
    GetClientConfig()->m_defaultProfile = name.toStdString();
    SaveProfilesAndRefresh();
}

void CApp::ClearDefaultProfile() {
    if (!CheckAdministrator())
        return;
    GetClientConfig()->m_defaultProfile.clear();
    SaveProfilesAndRefresh();
}
