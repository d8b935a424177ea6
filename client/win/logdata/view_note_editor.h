// CViewNoteEditor: the form in which an operator writes a new note of a site or changes one
// (its type, description, period, device and one value per field of the type), sends it to the
// server (command 44: the note to its notes table, type 27; the field values to the note fields
// table of the same name, type 28), and adds, edits and deletes note types.
//
// The notes table of a type is "<site>/<type name>"; a note's fields are the type's
// "note_record" sections in the order of their "pos". The grid has one row per field: its name
// (read-only) and its value, typed by the field: 1 text (a combo cell offering the values
// stored before, at most 511 characters), 2 number (normalised when committed: "12,50" gives
// "12.5"), 0 a stored field the type no longer defines.
//
// A new note's id is drawn from std::random_device and drawn again while a note of that table
// in the cache has it (two notes made within one second must not share an id).
//
// The view reaches its site only through note_editor_site (the site layer gives one over its
// site, tests a fake), so this folder stays below the site.
//
// Threads: user-interface thread; the server operations run behind the site's wait dialog.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/cfg.h"
#include "logdata/log_notes.h"
#include "ui/message.h"

class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QPushButton;
class QStandardItem;
class QStandardItemModel;
class QTableView;

namespace Ui {
class CViewNoteEditor;
}

// One note as the notes table keeps it (160 bytes packed).
struct note_editor_note_t {
    uint32_t id = 0;
    std::string name; // the description (at most 63 bytes)
    uint32_t t = 0;   // the time of the last change
    uint32_t time_from = 0;
    uint32_t time_to = 0;
    std::string device; // at most 79 bytes
};

// One field value of a note (644 bytes packed); a record replaces the one with the same
// note_id and key.
struct note_editor_field_t {
    uint32_t note_id = 0;
    std::string key;   // the field's name (at most 127 bytes)
    std::string value; // at most 511 bytes
};

constexpr int kNoteTextValueMax = 511;

// The packed records, each text cut on a character boundary to its field and terminated.
void NoteEditorPackNote(const note_editor_note_t &note, uint8_t out[kNoteRecordSize]);
note_editor_note_t NoteEditorUnpackNote(const uint8_t *record);
void NoteEditorPackField(const note_editor_field_t &field, uint8_t out[kNoteFieldRecordSize]);
note_editor_field_t NoteEditorUnpackField(const uint8_t *record);

// A number cell's text as it is stored: "," read as ".", trimmed; empty stays empty, anything
// else is read as a number (no digits: 0) and written without trailing zeros ("12.5", "3").
QString NoteEditorNormalizeNumber(const QString &text);
// The first 511 characters of a text value.
QString NoteEditorCutText(const QString &text);
// A new note id: draws until one is neither 0 nor taken, at most 64 draws; 0 when every draw
// clashed.
uint32_t NoteEditorDrawId(const std::function<uint32_t()> &draw, const std::set<uint32_t> &taken);

// What the note editor needs of its site.
class note_editor_site {
public:
    struct device_t {
        QString name;
        int id = 0;
    };

    virtual ~note_editor_site() = default;
    virtual QString SiteName() = 0;
    virtual bool IsConnected() = 0;
    // A copy of the cached server configuration into out (an initialised tree); false without.
    virtual bool ReadConfig(cfg_node_t *out) = 0;
    // The site's devices (the site's own pseudo device not among them).
    virtual std::vector<device_t> Devices() = 0;
    // The notes of a notes table whose time lies in [from, to], the cache first brought up to
    // date; *damaged set when days of the read failed their checksum. 0 or a code.
    virtual int ReadNotes(const std::string &table, int32_t from, int32_t to,
                          std::vector<note_editor_note_t> *out, bool *damaged) = 0;
    // The stored field values of a note fields table: of one note (0: all) and one field name
    // (empty: all). A missing table answers 0 with nothing. 0 or a code.
    virtual int ReadFields(const std::string &table, uint32_t note_id, const std::string &key,
                           std::vector<note_editor_field_t> *out, bool *damaged) = 0;
    // Command 44: the note (type 27) and the fields (type 28), appended with replace. 0 or a code.
    virtual int AddNote(QWidget *parent, const std::string &table, const note_editor_note_t &note) = 0;
    virtual int AddFields(QWidget *parent, const std::string &table,
                          const std::vector<note_editor_field_t> &fields) = 0;
    // Command 59: the note type of that id. 0 or a code (the last error set for ShowError).
    virtual int DeleteNoteType(QWidget *parent, uint32_t id) = 0;
    virtual void ClearServerConfigRevision() = 0;
    virtual void ShowError(QWidget *parent) = 0;
    // The note type dialog for that type (0: a new one); true on OK.
    virtual bool EditNoteType(QWidget *parent, uint32_t id) = 0;
};

class CViewNoteEditor : public vqxw::window<QWidget> {
    Q_OBJECT
public:
    static constexpr const char *kViewClass = "CViewNoteEditor";
    static constexpr unsigned IDD = 3208;
    static constexpr unsigned IDC_GRID = 1700;
    static constexpr unsigned IDC_TYPE = 1865;
    static constexpr unsigned IDC_ADD_TYPE = 2436;
    static constexpr unsigned IDC_EDIT_TYPE = 3752;
    static constexpr unsigned IDC_DELETE_TYPE = 3753;
    static constexpr unsigned IDC_DESCRIPTION = 3616;
    static constexpr unsigned IDC_DEVICE = 2804;
    static constexpr unsigned IDC_FROM_DATE = 3745;
    static constexpr unsigned IDC_FROM_TIME = 3743;
    static constexpr unsigned IDC_TO_DATE = 3744;
    static constexpr unsigned IDC_TO_TIME = 3746;
    static constexpr unsigned IDC_CLEAR = 2435;
    static constexpr unsigned IDC_SAVE_NEW = 1875;
    static constexpr unsigned IDC_SAVE_OVER = 1877;
    static constexpr unsigned IDC_CLOSE = 1876;

    // The grid's value cells carry their field type in this role, a text cell's offered values
    // in the next.
    static constexpr int kTypeRole = 0x0100 + 1;
    static constexpr int kOptionsRole = 0x0100 + 2;

    // site: borrowed, outlives the view. note_id and table: the note to edit (0 and empty for a
    // new note); device_id: the device chosen at first (0: none).
    CViewNoteEditor(std::shared_ptr<note_editor_site> site, uint32_t note_id, const QString &table,
                    int device_id, QWidget *parent = nullptr);
    ~CViewNoteEditor() override;

    void OnInitialUpdate();
    // The check the document makes before it closes: an existing note with changes of its
    // record or fields, a new note with any value.
    bool HasUnsavedChanges();
    // Asks 4614 when there are unsaved changes: true when the view may close.
    bool QueryClose();

    // State, for the document and tests.
    uint32_t NoteId() const { return note_id_; }
    uint32_t NoteTime() const { return note_time_; }
    uint32_t NoteTypeId() const { return type_id_; }
    const QString &TableName() const { return table_; }
    bool IsNoteLoaded() const { return loaded_.t != 0; }
    QTableView *Grid() const { return grid_; }
    QStandardItemModel *GridModel() const { return model_; }
    // How a new id is drawn (tests give a sequence).
    void SetIdSource(std::function<uint32_t()> draw) { draw_ = std::move(draw); }

    // The handlers of the form (public for tests and the frame's commands).
    void OnTypeChoice();
    void EditType(uint32_t id);
    void OnDeleteType();
    void OnClearData();
    void OnSaveNew();
    void OnSaveOver();
    bool SaveNote();
    void OnGridItemChanged(QStandardItem *item);

    bool HasNoteChanges();
    bool HasFieldChanges();
    bool AreValuesEmpty() const;

    intptr_t on_message(unsigned msg, uintptr_t wparam, intptr_t lparam) override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FillTypeCombo();
    // No type chosen: the types listed again and the grid built empty.
    void RefillTypes();
    void FillDeviceCombo();
    void LoadNote();
    void BuildGrid();
    void LoadValues();
    bool SendNote();
    bool SendFields(const std::vector<note_editor_field_t> &fields);
    void UpdateSaveOver();
    void Layout();
    void ShowDamaged();
    int AddRow(const QString &name, int type, const QString &value, const QStringList &options);
    // The note type section whose "<site>/<name>" is the table name, in config.
    const cfg_node_t *FindNoteType(const cfg_node_t *config) const;
    QString QualifiedName(const QString &type_name) const;
    void SetPickers(uint32_t from, uint32_t to);
    uint32_t PickerTime(QDateTimeEdit *edit) const;

    std::shared_ptr<note_editor_site> site_;
    std::unique_ptr<Ui::CViewNoteEditor> form_;
    QTableView *grid_ = nullptr;
    QStandardItemModel *model_ = nullptr;
    QString table_;
    uint32_t note_id_ = 0;
    uint32_t note_time_ = 0;
    uint32_t type_id_ = 0;
    int device_id_ = 0;
    note_editor_note_t loaded_;
    int w_ = 0, h_ = 0, m_ = 0;
    bool initialised_ = false;
    bool normalising_ = false;
    std::function<uint32_t()> draw_;
};
