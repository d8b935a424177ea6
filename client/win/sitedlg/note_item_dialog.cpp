/*
 * Collects a new note item's name and type and refuses them until they can be used. DoDataExchange
 * moves the values between controls and members, and OnOK checks them in turn, using
 * NoteItemExists for the name, before it ends the dialog.
 */
#include "sitedlg/note_item_dialog.h"

#include <QLineEdit>
#include <QRadioButton>

#include "common/cfg.h"
#include "sitedlg/sitedlg_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_note_item_dialog.h"

// Compares UTF-8 bytes, so "Weight" and "weight" are different names; entries without a name are
// passed over.
bool NoteItemExists(const cfg_node_t *config, const QString &name)
{
    if (config == nullptr)
        return false;
    const QByteArray wanted = name.toUtf8();
    cfg_iter_t iter;
    cfg_children_begin(config, "note_record_def", &iter);
    while (auto *item = static_cast<const cfg_node_t *>(cfg_iter_next_item(&iter))) {
        const char *have = cfg_get_value(config, item, "name");
        if (have != nullptr && wanted == have)
            return true;
    }
    return false;
}

CDialogNotesRecordAdd::CDialogNotesRecordAdd(const cfg_node_t *config, QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogNotesRecordAdd), config_(config)
{
    form_->setupUi(this);
    ConnectButtons();
}

// Defined here, where the form's type is complete, as the unique_ptr needs to delete it.
CDialogNotesRecordAdd::~CDialogNotesRecordAdd() = default;

void CDialogNotesRecordAdd::DoDataExchange(vqxw::data_exchange &dx)
{
    dx.text(form_->id1861, m_name);
    bool text = m_type == 1;
    bool number = m_type == 2;
    dx.check(form_->id3749, text);
    dx.check(form_->id3750, number);
    // Turns the two boxes back into one number when saving: only "number" checked gives 2, neither
    // gives 0, which OnOK refuses.
    if (dx.saving())
        m_type = text ? 1 : number ? 2 : 0;
}

void CDialogNotesRecordAdd::OnInitDialog()
{
    m_name.clear();
    m_type = 0;
    vqxw::dialog::OnInitDialog();
    form_->id1861->setFocus();
}

void CDialogNotesRecordAdd::OnOK()
{
    if (!UpdateData(true))
        return;
    // Trimmed in the member itself, so the checks and Name() see the same text.
    m_name = m_name.trimmed();
    auto refuse = [this](QWidget *focus, const QString &text, unsigned icon) {
        vqxw::message_box(this, text, QString(), vqxw::MB_OK | icon);
        focus->setFocus();
    };
    if (m_name.isEmpty())
        return refuse(form_->id1861, vqxw::load_string(vqxw::IDS_NOTE_ITEM_NAME_EMPTY), 0);
    // Counts code points: 127 pass, 128 are refused.
    if (m_name.toUcs4().size() > kNoteItemNameMax)
        return refuse(form_->id1861,
                      vqxw::format_string(vqxw::IDS_NOTE_ITEM_NAME_TOO_LONG, kNoteItemNameMax),
                      vqxw::MB_ICONERROR);
    if (NoteItemExists(config_, m_name))
        return refuse(form_->id1861, vqxw::load_string(vqxw::IDS_NOTE_ITEM_NAME_TAKEN), 0);
    if (m_type != 1 && m_type != 2)
        return refuse(form_->id3749, vqxw::load_string(vqxw::IDS_NOTE_ITEM_TYPE_NONE), 0);
    EndDialog(vqxw::IDOK);
}

#include "moc_note_item_dialog.cpp"
