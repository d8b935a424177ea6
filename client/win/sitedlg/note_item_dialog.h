// CDialogNotesRecordAdd: asks for the name and type of a new note item (a field that note
// types may choose). The caller gives the server configuration, against whose "note_record_def"
// entries the name must be new (exact comparison); after IDOK Name() is the trimmed name and
// Type() 1 (text) or 2 (number). The dialog only collects; the caller sends the item.
//
// Form note_item_dialog.ui: 1861 the name, 3749 "Tekst", 3750 "Liczba".
#pragma once

#include <QString>
#include <memory>

#include "ui/dialog.h"

struct cfg_node_t;

namespace Ui {
class CDialogNotesRecordAdd;
}

// The longest note item name, in characters.
constexpr int kNoteItemNameMax = 127;

// Whether the configuration has a "note_record_def" entry named name (exact, UTF-8).
bool NoteItemExists(const cfg_node_t *config, const QString &name);

class CDialogNotesRecordAdd : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 4592;
    static constexpr unsigned IDC_NAME = 1861;
    static constexpr unsigned IDC_TEXT = 3749;
    static constexpr unsigned IDC_NUMBER = 3750;

    // config: read for the uniqueness check only; may be null (no item exists).
    explicit CDialogNotesRecordAdd(const cfg_node_t *config, QWidget *parent = nullptr);
    ~CDialogNotesRecordAdd() override;

    const QString &Name() const { return m_name; }
    int Type() const { return m_type; }

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;
    void OnOK() override;

private:
    std::unique_ptr<Ui::CDialogNotesRecordAdd> form_;
    const cfg_node_t *config_;
    QString m_name;
    int m_type = 0; // 0 none chosen, 1 text, 2 number
};
