/*
 * Opens a user screen from a path made of a site id and a screen name, fetches it through the
 * site's screen list and copies its fields into a document that then owns the live controls. The
 * runtime document only shows what it took over. The editor document gathers changes in its live
 * controls and flags; SaveScreen builds a new screen from them, stores it and then brings pictures
 * and a renamed screen into line. Opening resolves the site first, because SetScreen and the
 * making of controls use it.
 */
#include "screens/screen_docs.h"

#include "common/sys/file.h"

#include <QWidget>

#include <algorithm>
#include <set>

#include "client/site.h"
#include "controls/config_tree.h"
#include "screens/screen_file.h"
#include "screens/screen_list.h"
#include "screens/screen_site_ops.h"
#include "screens/screens_string_ids.h"
#include "site/site.h"
#include "site/site_config.h"
#include "site/site_documents.h"
#include "ui/message_box.h"
#include "ui/strings.h"

vqxw::slot<bool(CCollectiveControl &, QWidget *)> screen_choose_variable{"screen_choose_variable"};

CSite *ScreenDocumentSite(const QString &path, std::string *screen_name)
{
    QString rest;
    CSite *site = SiteDocumentsFindById(path, &rest);
    if (site != nullptr && screen_name != nullptr)
        *screen_name = rest.toStdString();
    return site;
}

namespace {

// The screen of that site's list (fetched when needed); false when there is none.
bool sdoc_fetch(CSite *site, const std::string &name, CCollectiveScreen &screen)
{
    if (site == nullptr)
        return false;
    CCollectiveScreenList &list = ScreenListOf(*site);
    list.SetTransfer(ScreenListSiteTransfer(site, ScreenSiteApp().parent));
    return list.GetScreen(name, screen);
}

// Whether the site's server is this client's own (its screen folder is the local one).
bool sdoc_local_server(CSite *site)
{
    return site != nullptr && site->kind() < VQXC_SITE_REMOTE;
}

} // namespace

// --- the runtime document ------------------------------------------------------------------

CDocCollective::CDocCollective() = default;
CDocCollective::~CDocCollective() = default;

bool CDocCollective::on_open_document(const QString &path)
{
    std::string name;
    site = ScreenDocumentSite(path, &name);
    CCollectiveScreen screen;
    if (!sdoc_fetch(site, name, screen))
        return false;
    SetScreen(screen);
    return true;
}

// Replaces the records but leaves the live controls alone: those made from earlier records stay
// until the document goes. The site must be set by now, because the picture's folder is looked up
// with it.
void CDocCollective::SetScreen(const CCollectiveScreen &screen)
{
    screen_name = screen.name;
    picture_file = screen.picture_file;
    color = screen.color;
    background_mode = screen.background_mode;
    width = screen.width;
    height = screen.height;
    records.clear();
    for (const CCollectiveControlType &r : screen.records)
        records.push_back(r);
    picture_path.clear();
    // A name that ScreenPictureNameUsable refuses never becomes part of a local path; picture_path
    // then stays empty while picture_file keeps the name.
    if (!picture_file.empty() && ScreenPictureNameUsable(picture_file)) {
        const std::string folder = GetCollectiveScreenPath(site, screen_name);
        if (!folder.empty())
            picture_path = folder + "/" + picture_file;
    }
}

CCollectiveControl *CDocCollective::CreateControl(QWidget *view, const CCollectiveControlType &record,
                                                  QWidget *focus_window)
{
    std::unique_ptr<CCollectiveControl> control =
        CreateCollectiveControl(site, view, record, false, false, screen_name, focus_window);
    if (!control)
        return nullptr;
    // The document owns the control and the caller borrows it. The pointer stays good when the
    // vector grows, since the unique_ptr moves and the control does not.
    controls.push_back(std::move(control));
    return controls.back().get();
}

bool CDocCollective::GetStoredControl(size_t index, CCollectiveControlType *out) const
{
    if (index >= records.size() || out == nullptr)
        return false;
    out->CopyFrom(records[index]);
    return true;
}

// --- the editor document -------------------------------------------------------------------

CDocCollectiveEditor::CDocCollectiveEditor() = default;
CDocCollectiveEditor::~CDocCollectiveEditor() = default;

bool CDocCollectiveEditor::on_open_document(const QString &path)
{
    if (path.startsWith(QLatin1String("new:")))
        is_new = 1;
    else if (path.startsWith(QLatin1String("old:")))
        is_new = 0;
    else
        return false;
    std::string name;
    // Both marks are four characters long, so "old:12:Boiler" leaves "12:Boiler" for the lookup.
    site = ScreenDocumentSite(path.mid(4), &name);
    CCollectiveScreen screen;
    if (!sdoc_fetch(site, name, screen))
        return false;
    SetScreen(screen);
    return true;
}

void CDocCollectiveEditor::SetScreen(const CCollectiveScreen &screen)
{
    // The three names can part later: screen_name is the current one, stored_name is the one last
    // stored, which is how SaveScreen notices a rename, and name_at_opening stays fixed for
    // can_close_frame.
    name_at_opening = screen_name = stored_name = screen.name;
    picture_file = old_picture_file = screen.picture_file;
    color = screen.color;
    background_mode = screen.background_mode;
    // The editor keeps edges instead of a size. With left at 0 a width of 640 gives right = 640,
    // and SaveScreen turns it back with right - left.
    right = screen.width;
    bottom = screen.height;
    users = screen.users;
    stored_records.clear();
    for (const CCollectiveControlType &r : screen.records)
        stored_records.push_back(r);
}

CCollectiveControl *CDocCollectiveEditor::AddControl(QWidget *view, const CCollectiveControlType &record,
                                                     bool new_control, QWidget *focus_window)
{
    std::unique_ptr<CCollectiveControl> control =
        CreateCollectiveControl(site, view, record, true, new_control, screen_name, focus_window);
    if (!control)
        return nullptr;
    control->SetEditMode(1);
    if (apply_background)
        apply_background(*control);
    // The choice comes before the control enters the list: on a cancel the unique_ptr destroys it
    // here and neither flag is set. A stored control is not asked about.
    if (new_control && !screen_choose_variable(*control, view))
        return nullptr;
    controls.push_back(std::move(control));
    modified = 1;
    controls_changed = 1;
    return controls.back().get();
}

int ScreenSmallestFreeId(const std::vector<int> &ids)
{
    // Duplicates fall together in the set and ids below 1 are never tried. {1, 2, 4} gives 3, an
    // empty list gives 1.
    const std::set<int> taken(ids.begin(), ids.end());
    int id = 1;
    while (taken.count(id) != 0)
        ++id;
    return id;
}

void CDocCollectiveEditor::AssignControlId(CCollectiveControlType &record) const
{
    // Only live controls count, so the id of a removed control can be given out again, and two
    // records numbered before either became a control get the same id.
    std::vector<int> ids;
    for (const auto &c : controls)
        ids.push_back(c->Record().control_id);
    record.control_id = ScreenSmallestFreeId(ids);
}

bool CDocCollectiveEditor::GetStoredControl(size_t index, CCollectiveControlType *out) const
{
    if (index >= stored_records.size() || out == nullptr)
        return false;
    out->CopyFrom(stored_records[index]);
    return true;
}

void CDocCollectiveEditor::RemoveControl(CCollectiveControl *control)
{
    // Found by address; a pointer the document does not own changes nothing and sets no flag. For
    // one it owns, the erase destroys the control and the caller's pointer is dead afterwards.
    auto it = std::find_if(controls.begin(), controls.end(), [&](const auto &c) { return c.get() == control; });
    if (it == controls.end())
        return;
    controls.erase(it);
    modified = 1;
    controls_changed = 1;
}

bool CDocCollectiveEditor::SaveScreen()
{
    const screen_site_app_t app = ScreenSiteApp();
    QWidget *parent = view_window != nullptr ? view_window : app.parent;
    CCollectiveScreen screen;
    screen.name = screen_name;
    screen.picture_file = picture_file;
    screen.color = color;
    screen.background_mode = background_mode;
    screen.width = right - left;
    screen.height = bottom - top;
    screen.users = users;
    for (const auto &c : controls) {
        CCollectiveControlType r;
        // A control that gives no record is left out of the stored screen without stopping the
        // save.
        if (c->GetRecord(&r))
            screen.records.push_back(r);
    }
    CConfigTree tree;
    if (!CCollectiveScreen::SaveConfig(screen, tree)) {
        vqxw::message_box(parent, vqxw::load_string(vqxw::IDS_SCREEN_SAVE_FAILED), QString(), vqxw::MB_OK);
        return false;
    }
    const screen_list_transfer_t transfer = ScreenListSiteTransfer(site, parent);
    if (!transfer.store)
        return false;
    auto failed = [&](bool picture) {
        transfer.show_error();
        if (picture)
            vqxw::message_box(parent, vqxw::load_string(vqxw::IDS_SCREEN_PICTURE_COPY_FAILED), QString(),
                              vqxw::MB_OK | vqxw::MB_ICONWARNING);
        return false;
    };
    // The screen is stored before its picture, and a renamed screen's old version is removed last,
    // so a failure on the way leaves the old one in place. stored_name and modified change only at
    // the end, so a new try still sees the rename.
    if (transfer.store(screen_name, users, tree.Tree()) != 0)
        return failed(false);
    // The server's version of a screen counts in seconds: a local copy fetched in the second of
    // this store would pass for the new one. It goes, so the next opening fetches the stored one.
    if (!sdoc_local_server(site)) {
        // On a local server this folder holds the stored screen itself, and the delete would lose
        // what was just saved; hence the test above.
        const std::string folder = GetCollectiveScreenPath(site, screen_name);
        if (!folder.empty()) (void)sys_file_delete((folder + "/" + kScreenConfigFileName).c_str());
    }
    const bool renamed = !stored_name.empty() && stored_name != screen_name;
    // A picture counts only under background mode 0; in other modes none is sent, even when
    // picture_file still has a name.
    const bool has_picture = background_mode == 0 && !picture_file.empty() && ScreenPictureNameUsable(picture_file);
    const bool local = sdoc_local_server(site);
    const std::string remote_picture = screen_name + "\\" + picture_file;
    // The picture of a renamed screen goes from the old screen's folder under the new name.
    if (renamed && picture_changed == 0 && has_picture) {
        // This runs for a local server too, because the new name means another folder. It has to
        // come before the removal of the old screen, whose folder is the source.
        const std::string from = GetCollectiveScreenPath(site, stored_name);
        if (from.empty() || transfer.send_file(kScreenFileKindPicture, remote_picture, from + "/" + picture_file) != 0)
            return failed(true);
    }
    if (picture_changed != 0 && has_picture && !local) {
        const std::string from = GetCollectiveScreenPath(site, screen_name);
        if (from.empty() || transfer.send_file(kScreenFileKindPicture, remote_picture, from + "/" + picture_file) != 0)
            return failed(true);
        picture_changed = 0;
    }
    // The old picture goes only after the new one was sent, and not when both have the same name,
    // as that would delete the picture in use.
    if (delete_old_picture != 0 && !old_picture_file.empty() && old_picture_file != picture_file && !local) {
        if (!ScreenPictureNameUsable(old_picture_file) ||
            transfer.delete_file(kScreenFileKindPicture, screen_name + "\\" + old_picture_file) != 0)
            return failed(false);
        old_picture_file.clear();
        delete_old_picture = 0;
    }
    if (renamed && transfer.remove(stored_name) != 0)
        return failed(false);
    // From here on the current name is the stored one, so the next save is not taken for a rename
    // and removes no screen.
    stored_name = screen_name;
    modified = 0;
    site->Config().LoadServerConfig(true);
    RebuildScreenMenu(*site);
    if (app.refresh_all)
        app.refresh_all();
    return true;
}

bool CDocCollectiveEditor::can_close_frame()
{
    if (saving != 0)
        return false;
    const screen_site_app_t app = ScreenSiteApp();
    if (modified != 0) {
        if (view_window != nullptr)
            view_window->activateWindow();
        const int answer = vqxw::message_box(view_window, vqxw::load_string(vqxw::IDS_SCREEN_SAVE_QUESTION), QString(),
                                             vqxw::MB_YESNOCANCEL | vqxw::MB_ICONQUESTION);
        if (answer == vqxw::IDCANCEL)
            return false;
        if (answer == vqxw::IDYES) {
            // The flag is up only while SaveScreen runs, so a close asked for during the save is
            // turned down at the top.
            saving = 1;
            const bool saved = SaveScreen();
            saving = 0;
            if (!saved)
                return false;
        }
    }
    // Reached after No as well, and after a good save, which leaves controls_changed set. The name
    // at opening is passed because a rename may have changed screen_name since.
    if (controls_changed != 0) {
        if (app.close_views && site != nullptr)
            app.close_views(*site, name_at_opening);
    } else if (is_new != 0 && app.refresh_all) {
        app.refresh_all();
    }
    return true;
}
