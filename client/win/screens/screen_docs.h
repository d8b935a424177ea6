// The documents of a user screen: CDocCollective shows a screen at run time, CDocCollectiveEditor
// edits one. Both open on a pseudo-path instead of a file, fetch the screen from the site's
// screen list and own the live controls their view makes.
//
// Paths: "<site id>:<screen name>" for the runtime document; "new:" (a screen just created) or
// "old:" before it for the editor. The site is the first of the site list whose "<id>:" begins
// the path, so site 1 never takes a path of site 12.
#pragma once

#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "screens/collective_control.h"
#include "screens/screen_model.h"
#include "ui/doc_template.h"
#include "ui/slot.h"

class CSite;
class QWidget;

class CDocCollective : public vqxw::document {
  public:
    CDocCollective();
    ~CDocCollective() override;

    bool on_open_document(const QString &path) override;
    // Takes the screen's name, picture, colour, background mode, size and records; the picture
    // path is the picture's file in the screen's local folder ("" without a picture).
    void SetScreen(const CCollectiveScreen &screen);
    // A live control of the record in view (not in edit mode), kept by the document.
    CCollectiveControl *CreateControl(QWidget *view, const CCollectiveControlType &record, QWidget *focus_window);
    bool GetStoredControl(size_t index, CCollectiveControlType *out) const;
    size_t GetControlCount() const { return records.size(); }

    CSite *GetSite() const { return site; }
    void SetSite(CSite *s) { site = s; }
    const std::vector<std::unique_ptr<CCollectiveControl>> &Controls() const { return controls; }

    int height = 400, width = 400;
    std::vector<CCollectiveControlType> records;
    std::string screen_name;
    int background_mode = 1;
    std::string picture_file;
    std::string picture_path;
    colorref_t color = kScreenButtonFace;

  private:
    std::vector<std::unique_ptr<CCollectiveControl>> controls;
    CSite *site = nullptr;
};

// The variable choice of a control just added in the editor: false when cancelled (the
// control is then dropped). Given by the editor's binding dialog; while it is missing a new
// control cannot be added.
extern vqxw::slot<bool(CCollectiveControl &control, QWidget *parent)> screen_choose_variable;

class CDocCollectiveEditor : public vqxw::document {
  public:
    CDocCollectiveEditor();
    ~CDocCollectiveEditor() override;

    bool on_open_document(const QString &path) override;
    // Asked before the editor closes: a running save ignores the close; a modified screen asks
    // to save it (Yes saves, and a failed save keeps the editor open; Cancel keeps it open).
    // Closing then closes the screen's runtime windows when controls changed, else refreshes
    // all windows for a new screen.
    bool can_close_frame() override;
    // Stores the screen on the server (command 69), sends or copies the picture (71), deletes
    // the old picture (72) and, for a renamed screen, the old screen (70); then reloads the
    // site's configuration and refreshes all windows. False at the first failed step.
    bool SaveScreen();
    void SetScreen(const CCollectiveScreen &screen);
    // A live control of the record in edit mode; a new one first gets its variable chosen
    // (cancelled: none). Sets modified and controls changed.
    CCollectiveControl *AddControl(QWidget *view, const CCollectiveControlType &record, bool new_control,
                                   QWidget *focus_window);
    // The smallest positive id no control of the document has.
    void AssignControlId(CCollectiveControlType &record) const;
    bool GetStoredControl(size_t index, CCollectiveControlType *out) const;
    size_t GetControlCount() const { return stored_records.size(); }
    void RemoveControl(CCollectiveControl *control);

    CSite *GetSite() const { return site; }
    void SetSite(CSite *s) { site = s; }
    const std::vector<std::unique_ptr<CCollectiveControl>> &Controls() const { return controls; }
    // The editor view's background for its controls (set by the view).
    std::function<void(CCollectiveControl &control)> apply_background;
    // The view whose window the close question activates (set by the view).
    QWidget *view_window = nullptr;

    std::string name_at_opening;
    int saving = 0;
    int is_new = 1;
    int modified = 0;
    int controls_changed = 0;
    int picture_changed = 0;
    int delete_old_picture = 0;
    int left = 0, top = 0, right = 300, bottom = 300;
    std::vector<CCollectiveControlType> stored_records;
    std::string screen_name;
    std::string stored_name;
    int background_mode = 1;
    std::string picture_file;
    std::string old_picture_file;
    colorref_t color = kScreenButtonFace;
    std::vector<std::string> users;

  private:
    std::vector<std::unique_ptr<CCollectiveControl>> controls;
    CSite *site = nullptr;
};

// The smallest positive number not in ids.
int ScreenSmallestFreeId(const std::vector<int> &ids);

// The site of a screen document's path and the screen name after "<id>:" (null: no site).
CSite *ScreenDocumentSite(const QString &path, std::string *screen_name);
