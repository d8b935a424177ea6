// CDialogSiteNoteEdit: defines one note type of a site (a new one for id 0): its name and the
// note items it holds, in their order, chosen from the site's note items; it also adds a new
// note item to the server and deletes one that no other note type uses. The note types and
// items are read from the site's server configuration ("note_record_def" entries: "name",
// "type"; "note" entries: "id", "name" and "note_record" children "name", "type", "pos").
// OK sends the note type (IDOK once the server has taken it); a configuration that cannot be
// read ends the dialog at once with IDCANCEL.
//
// The site is reached through note_def_server (the site layer gives one over its site, tests
// a fake), so this folder stays below the site.
//
// Form note_def_dialog.ui: 3666 the available items, 3667 the chosen ones, 3020 the filter,
// 1861 the note name, the buttons 3662 "->", 3663 "<-", 3664 up, 3665 down, 3479 add an item,
// 3480 delete an item.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "common/cfg.h"
#include "ui/dialog.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace Ui {
class CDialogSiteNoteEdit;
}

// What the note type dialog needs of its site. The three sends answer 0 or the failure's code
// (the calling thread's last error then set, which ShowError shows).
class note_def_server {
public:
    virtual ~note_def_server() = default;
    // The site's name (the notes' tables are named "<site>/<note>").
    virtual QString SiteName() = 0;
    // A copy of the server configuration as it is now into out (an initialised tree); false
    // when it cannot be read.
    virtual bool ReadConfig(cfg_node_t *out) = 0;
    virtual int SetNoteRecordDef(const char *text) = 0;
    virtual int DeleteNoteRecordDef(const char *name) = 0;
    virtual int SetNote(const char *text) = 0;
    virtual void ShowError() = 0;
};

// The longest note type name in characters; the notes' table name "<site>/<name>" must also
// fit the 80 bytes of a record's table field.
constexpr int kNoteNameMax = 79;
constexpr int kNoteTableNameMax = 80;

class CDialogSiteNoteEdit : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 3207;
    static constexpr unsigned IDC_AVAILABLE = 3666;
    static constexpr unsigned IDC_CHOSEN = 3667;
    static constexpr unsigned IDC_FILTER = 3020;
    static constexpr unsigned IDC_NAME = 1861;
    static constexpr unsigned IDC_ADD = 3662;
    static constexpr unsigned IDC_REMOVE = 3663;
    static constexpr unsigned IDC_UP = 3664;
    static constexpr unsigned IDC_DOWN = 3665;
    static constexpr unsigned IDC_NEW_ITEM = 3479;
    static constexpr unsigned IDC_DELETE_ITEM = 3480;

    CDialogSiteNoteEdit(note_def_server &server, uint32_t note_id, QWidget *parent = nullptr);
    ~CDialogSiteNoteEdit() override;

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;
    void OnOK() override;

private:
    // A row's data: the item's name, its type and its place in the note (-1 until saved).
    struct row_t {
        QString name;
        int type = 0;
        int place = -1;
    };
    static row_t Row(const QTreeWidgetItem *item);
    QTreeWidgetItem *AddRow(QTreeWidget *list, const row_t &row);

    bool RefreshAvailable();
    void UpdateButtons();
    void OnAdd();
    void OnRemove();
    void OnUp();
    void OnDown();
    void OnFilterChange(const QString &text);
    void OnNewItem();
    void OnDeleteItem();
    // The "note" entry of another id than this note's that fits, or null.
    const cfg_node_t *OtherNote(const std::function<bool(const cfg_node_t *note)> &fits) const;
    void Refuse(QWidget *focus, const QString &text);

    std::unique_ptr<Ui::CDialogSiteNoteEdit> form_;
    note_def_server &server_;
    uint32_t note_id_;
    cfg_node_t config_; // the configuration as last read
    QString filter_;    // upper-case
    QString m_name;
};
