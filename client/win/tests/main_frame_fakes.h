// A scripted application for the main frame: what tests (and the picture test) need to open
// a CMainFrame without the application object. It notes every call the frame makes into
// `log`, in order; sites, views, profiles and warnings are what the test puts in.
#pragma once

#include "shell/main_frame.h"
#include "shell/panel.h"
#include "site/site.h"
#include "site/site_list.h"
#include "ui/message.h"

#include <QAction>
#include <QMdiSubWindow>
#include <QRect>
#include <memory>
#include <string>
#include <vector>

namespace mainfrm_fakes {

using mainfrm_log = std::vector<std::string>;

// The connected and in-process answers are fixed at construction. Disconnect only writes a log
// entry, so IsConnected goes on answering true afterwards for a site made connected.
class mainfrm_fake_site : public CSite {
public:
    // The log is borrowed, not copied, so it must outlive the site. Passing the host's own log
    // puts the site's entries in one sequence with those of the frame's other calls.
    mainfrm_fake_site(mainfrm_log *log, std::string name, bool connected, bool in_process = false)
        : log_(log), name_(std::move(name)), connected_(connected), in_process_(in_process)
    {
    }
    bool IsConnected() const override { return connected_; }
    bool IsInProcess() const override { return in_process_; }
    void Disconnect(bool refresh) override { note(refresh ? "disconnect+refresh" : "disconnect"); }
    void ShowError(const QString &extra) override { note("error:" + extra.toStdString()); }
    void CheckInactivity() override { note("inactivity"); }
    void NoteUserActivity() override { note("activity"); }
    void ShowActiveAlarms() override { note("alarms"); }
    void OfferDisconnect() override { note("offer-disconnect"); }

private:
    // The site's name goes first, so that entries of several sites can be told apart: for a site
    // named "A", Disconnect(true) adds "A disconnect+refresh" and Disconnect(false) adds "A
    // disconnect".
    void note(const std::string &what) { log_->push_back(name_ + " " + what); }
    mainfrm_log *log_;
    std::string name_;
    bool connected_;
    bool in_process_;
};

class mainfrm_fake_site_list : public CSiteList {
public:
    explicit mainfrm_fake_site_list(mainfrm_log *log) : log_(log) {}
    // The list keeps ownership. The returned pointers follow the order of `sites` and are valid
    // only while those elements stay in it.
    std::vector<CSite *> Sites() const override
    {
        std::vector<CSite *> out;
        for (const auto &s : sites) out.push_back(s.get());
        return out;
    }
    // Reports every id as handled, whatever it is; the log entry is the only effect.
    bool OnCommand(int id) override
    {
        log_->push_back("site-command " + std::to_string(id));
        return true;
    }
    // Leaves the action as it is and logs nothing, so menu updates add no entries between the
    // commands a test compares.
    void OnUpdateCommand(int, QAction *) override {}
    void BuildMenus(QMenu *, QMenu *, QMenu *) override { log_->push_back("build-menus"); }
    // Only notes the call: `sites` keeps its elements, and Sites() returns them as before.
    void RemoveAll() override { log_->push_back("remove-all"); }

    std::vector<std::unique_ptr<mainfrm_fake_site>> sites;

private:
    mainfrm_log *log_;
};

// The selected profile is whatever the test last put in `selected`, an empty string until then.
class mainfrm_fake_panel : public CPanel {
public:
    mainfrm_fake_panel(QWidget *parent, mainfrm_log *log) : CPanel(parent), log_(log) {}
    QString GetSelectedProfile() const override { return selected; }
    void Refresh() override { log_->push_back("panel-refresh"); }
    QString selected;

private:
    mainfrm_log *log_;
};

// A view that notes the data-change messages it receives.
class mainfrm_view : public vqxw::window<QWidget> {
public:
    mainfrm_view(mainfrm_log *log, std::string name) : log_(log), name_(std::move(name)) {}
    intptr_t on_message(unsigned msg, uintptr_t, intptr_t) override
    {
        // Other messages are swallowed without an entry; the result is 0 in either case.
        if (msg == vqxw::WM_DATA_CHANGED)
            log_->push_back(name_ + " data-changed");
        return 0;
    }

private:
    mainfrm_log *log_;
    std::string name_;
};

// The host, its site list and the panel it creates write to the same log, so the order of calls
// across them can be checked in one place. Queries that only return a scripted value leave no
// entry.
class mainfrm_fake_host : public CMainFrameHost {
public:
    // `folder` is the data directory; the settings file "vqxcwin.ini" and the help file are
    // looked for there.
    explicit mainfrm_fake_host(const std::string &folder) : sites(&log), folder_(QString::fromStdString(folder)) {}

    QString BuildTitle() override { return QStringLiteral("VQX test"); }
    CSiteList *GetSiteList() override { return &sites; }
    CPanel *CreatePanel(QWidget *parent) override
    {
        // Only a plain pointer to the latest panel is kept, for the test to reach it. The host
        // never deletes it, and a second call overwrites it.
        panel = new mainfrm_fake_panel(parent, &log);
        return panel;
    }
    bool OnAppCommand(int id) override
    {
        log.push_back("app-command " + std::to_string(id));
        return true;
    }
    void OnUpdateAppCommand(vqxw::command_ui &ui) override
    {
        // Can only disable: with the flag off, the command's state is left untouched. OnAppCommand
        // ignores the flag and still logs and accepts the command.
        if (app_commands_disabled)
            ui.enable(false);
    }
    void ApplyProfile(const QString &name) override { log.push_back("apply " + name.toStdString()); }
    void AddProfile() override { log.push_back("add-profile"); }
    void DeleteProfile(const QString &name) override { log.push_back("delete " + name.toStdString()); }
    void ReplaceProfile(const QString &name) override { log.push_back("replace " + name.toStdString()); }
    void SetDefaultProfile(const QString &name) override { log.push_back("default " + name.toStdString()); }
    void ClearDefaultProfile() override { log.push_back("clear-default"); }
    void RenameProfile(const QString &name) override { log.push_back("rename " + name.toStdString()); }
    // Stays false even while ApplyProfile is being called.
    bool IsApplyingProfile() override { return false; }
    void OnSystemReport() override { log.push_back("system-report"); }
    void OnAdminPassword() override { log.push_back("admin-password"); }
    void OnSites() override { log.push_back("sites"); }
    void UpdateWarningLevel(bool force) override { log.push_back(force ? "warning-level force" : "warning-level"); }
    void OpenFileArgument(const QString &path) override { log.push_back("open " + path.toStdString()); }
    void RefreshAll() override { log.push_back("refresh-all"); }
    void ShowSplash() override {}
    QList<QWidget *> AllViews() override { return views; }
    bool CloseScreenEditors() override
    {
        // Logged before the answer, so a refused close (`editors_close` false) leaves its entry
        // too.
        log.push_back("close-editors");
        return editors_close;
    }
    void CloseAllDocuments() override { log.push_back("close-documents"); }
    // Only the name reaches the log; the first argument is dropped.
    void ImportScreenPackage(const QString &, const QString &name) override
    {
        log.push_back("import " + name.toStdString());
    }
    QString DataDirectory() override { return folder_; }
    QString HelpFilePath() override { return folder_ + QStringLiteral("/vqx_pl.chm"); }
    QString SettingsFilePath() override { return folder_ + QStringLiteral("/vqxcwin.ini"); }
    QStringList ProfileNames() override { return profiles; }
    int ProfileViewInterval() override { return interval; }
    bool HasDefaultProfile() override { return has_default; }
    void SaveClientConfig() override { log.push_back("save-config"); }
    unsigned WarningRevision() override { return revision; }
    int CountErrors() override
    {
        // Counted here instead of logged, so repeated polling does not fill the log.
        ++count_calls;
        return errors;
    }
    bool FindWarning(unsigned id, main_frame_warning_t *out) override
    {
        // Knows a single warning. With `warning_id` 7, a query for 7 copies `warning` and returns
        // true, while a query for 8 returns false and leaves *out unchanged.
        if (id != warning_id)
            return false;
        *out = warning;
        return true;
    }

    // Declared before `sites`, which holds its address: members are destroyed in reverse order, so
    // the log outlives the list.
    mainfrm_log log;
    mainfrm_fake_site_list sites;
    mainfrm_fake_panel *panel = nullptr;
    // Filled by the test alone; mainfrm_open_frame does not add its child frames here.
    QList<QWidget *> views;
    bool editors_close = true;
    // As the application does it: the commands it does not handle shown disabled.
    bool app_commands_disabled = false;
    bool has_default = false;
    QStringList profiles;
    int interval = 10;
    // Nothing here raises it when `warning` or `errors` changes; a test that wants a new revision
    // reported sets it itself.
    unsigned revision = 0;
    int errors = 0;
    int count_calls = 0;
    unsigned warning_id = 0;
    main_frame_warning_t warning;

private:
    QString folder_;
};

// Opens a main frame on `host` with one child frame per rectangle (each a plain view, or the
// frames given); null when the frame cannot be made. The frame is not shown.
inline std::unique_ptr<CMainFrame> mainfrm_open_frame(CMainFrameHost *host, const QList<QRect> &rects,
                                                      const QList<QWidget *> &frames = {})
{
    // The frame receives a plain pointer, so the host has to stay alive as long as the frame.
    auto frame = std::make_unique<CMainFrame>(host);
    // On failure the frame is deleted on return, and the widgets in `frames` have not been
    // touched.
    if (!frame->Create())
        return nullptr;
    for (qsizetype i = 0; i < rects.size(); ++i) {
        // The rectangles set the count: three rectangles with one given frame make that frame and
        // two plain widgets. Given frames beyond the last rectangle are not used and stay with the
        // caller.
        QWidget *child = i < frames.size() ? frames[i] : new QWidget;
        frame->AddChildFrame(child, rects[i]);
    }
    return frame;
}

} // namespace mainfrm_fakes
