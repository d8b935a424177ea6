/*
 * Connects the note editor to one site: the adapter class turns the editor's requests into calls
 * on the site's configuration, device menu, logged-data cache and progress commands. Notes and
 * fields arrive from the cache as fixed-size byte records and are unpacked into the editor's
 * structs; new ones are packed before they are sent. The template function installs the factories
 * for document, view and frame, and the view factory makes a new adapter for each view. An adapter
 * keeps only a reference to the site, so the site must outlive it.
 */
#include "site/site_note_editor.h"

#include <QMdiArea>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "common/cfg.h"
#include "controls/child_frame.h"
#include "db/vqxdb.h"
#include "logdata/logdata_host.h"
#include "logdata/view_note_editor.h"
#include "site/progress_dialog.h"
#include "site/progress_logdata.h"
#include "site/progress_reports.h"
#include "site/site.h"
#include "site/site_config.h"
#include "site/site_documents.h"
#include "site/site_logdata.h"
#include "site/site_menu.h"
#include "site/site_note_types.h"
#include "ui/dialog.h"
#include "ui/doc_template.h"

namespace {

// The records of a cache answer, each of Size bytes (a shorter one padded with zeros), unpacked.
template <size_t Size, class Item, class Unpack>
void snedit_unpack(const vqxc_cache_result_t &result, std::vector<Item> *out, Unpack unpack)
{
    uint8_t record[Size];
    for (uint32_t i = 0; i < result.count; ++i) {
        // Cleared for each record, because the buffer is reused: with Size 100 and record_size 80,
        // bytes 80 to 99 would otherwise still hold what an earlier step left there.
        std::memset(record, 0, sizeof record);
        // The stride is the answer's record_size, not Size: with record_size 80, record 3 starts
        // at byte 240. A record longer than Size loses its tail. The answer must hold count *
        // record_size bytes.
        std::memcpy(record, result.records.data() + static_cast<size_t>(i) * result.record_size,
                    std::min<size_t>(result.record_size, sizeof record));
        out->push_back(unpack(record));
    }
}

class site_note_editor : public note_editor_site {
public:
    explicit site_note_editor(CSite &site) : site_(site) {}

    QString SiteName() override { return site_.GetName(); }
    bool IsConnected() override { return site_.IsConnected(); }

    bool ReadConfig(cfg_node_t *out) override
    {
        if (!site_.Config().GetServerConfig(nullptr)) return false;
        // Starts as a failure, so a callback that never runs cannot pass for a good copy.
        int rc = -1;
        // The copy is made inside the callback, so no pointer to the site's own tree is kept after
        // it returns.
        const bool cached = site_.Config().WithServerConfig([&](const cfg_node_t *config) { rc = cfg_copy(out, config); });
        return cached && rc == 0;
    }

    std::vector<device_t> Devices() override
    {
        std::vector<device_t> out;
        CSiteMenu *menu = site_.Menu();
        if (menu == nullptr) return out;
        // Held until the list is complete, since the loop reads names and numbers straight from
        // the menu's device objects.
        std::lock_guard<std::recursive_mutex> hold(menu->MenuLock());
        for (const auto &item : menu->Devices()) {
            // Empty entries, entries without a device and devices numbered 0 are not offered to
            // the editor.
            if (item == nullptr || item->device == nullptr || item->device->GetNumber() == 0) continue;
            out.push_back({item->device->GetName(), item->device->GetNumber()});
        }
        return out;
    }

    // The server's cache answers both reads (commands 15 and 62): what it holds is what the
    // engine wrote, also a moment ago.
    int ReadNotes(const std::string &table, int32_t from, int32_t to, std::vector<note_editor_note_t> *out,
                  bool *damaged) override
    {
        vqxc_cache_result_t result;
        const int rc = site_.LogData().GetCacheTableData(VQXDB_TYPE_NOTE, table.c_str(), from, to, kNoteRecordSize, &result);
        if (rc != 0) return rc;
        // Anything in values marks the answer as damaged, yet its records are still delivered. The
        // flag is only ever raised here, so the caller must set it to false before the call.
        if (!result.values.empty() && damaged != nullptr) *damaged = true;
        // Appends to out without clearing it; after an error out is left as it was.
        snedit_unpack<kNoteRecordSize>(result, out, NoteEditorUnpackNote);
        return 0;
    }

    int ReadFields(const std::string &table, uint32_t note_id, const std::string &key,
                   std::vector<note_editor_field_t> *out, bool *damaged) override
    {
        vqxc_cache_result_t result;
        bool complete = false;
        const int rc = site_.LogData().GetCacheNote(table.c_str(), note_id, key.c_str(), &complete, &result);
        if (rc != 0) return rc;
        // The same damage rule as in ReadNotes: the fields that did arrive are still appended.
        if (!result.values.empty() && damaged != nullptr) *damaged = true;
        snedit_unpack<kNoteFieldRecordSize>(result, out, NoteEditorUnpackField);
        return 0;
    }

    int AddNote(QWidget *parent, const std::string &table, const note_editor_note_t &note) override
    {
        uint8_t record[kNoteRecordSize];
        NoteEditorPackNote(note, record);
        CSiteProgress progress(&site_, parent);
        return progress.LogData().AddRecord(VQXDB_TYPE_NOTE, table.c_str(), true, false, kNoteRecordSize, record);
    }

    int AddFields(QWidget *parent, const std::string &table, const std::vector<note_editor_field_t> &fields) override
    {
        // One zeroed buffer per field, all allocated before the loop. The records vector keeps raw
        // pointers into them, so packed must not be resized or released before AddRecords returns.
        std::vector<std::vector<uint8_t>> packed(fields.size(), std::vector<uint8_t>(kNoteFieldRecordSize));
        std::vector<const void *> records;
        for (size_t i = 0; i < fields.size(); ++i) {
            NoteEditorPackField(fields[i], packed[i].data());
            records.push_back(packed[i].data());
        }
        CSiteProgress progress(&site_, parent);
        // All fields go out in one call, in the order given, and share one result code.
        return progress.LogData().AddRecords(VQXDB_TYPE_NOTE_ENTITY, table.c_str(), true, false,
                                             kNoteFieldRecordSize, records);
    }

    int DeleteNoteType(QWidget *parent, uint32_t id) override
    {
        CSiteProgress progress(&site_, parent);
        return progress.Reports().DeleteNote(id);
    }

    void ClearServerConfigRevision() override { site_.Config().ClearServerConfigRevision(); }
    void ShowError(QWidget *) override { site_.ShowError(QString()); }

    bool EditNoteType(QWidget *parent, uint32_t id) override
    {
        // Cancelling and an unreadable configuration both come back as false; only IDOK counts as
        // an edit.
        return SiteEditNoteType(site_, parent, id) == vqxw::IDOK;
    }

private:
    CSite &site_;
};

// The editor's document: before it closes, each of its editors with unsaved changes asks.
class site_note_editor_document : public CDocNoteEditor {
public:
    bool can_close_frame() override
    {
        // The first editor that refuses stops the closing and the ones after it are not asked.
        // Views of another class are skipped, and a document without editors closes at once.
        for (QWidget *view : views())
            if (auto *editor = qobject_cast<CViewNoteEditor *>(view))
                if (!editor->QueryClose()) return false;
        return true;
    }
};

} // namespace

std::shared_ptr<note_editor_site> SiteNoteEditorSite(CSite &site)
{
    return std::make_shared<site_note_editor>(site);
}

void SiteSetNoteEditorTemplate(vqxw::doc_template_registry &templates)
{
    vqxw::doc_template *tpl = templates.find_template(QLatin1String(CViewNoteEditor::kViewClass));
    // Without the template's row there is nothing to attach the factories to, so the row must be
    // registered before this runs.
    if (tpl == nullptr) return;
    tpl->make_document = [] { return std::make_unique<site_note_editor_document>(); };
    tpl->make_view = [](vqxw::document &doc) -> QWidget * {
        auto *note = dynamic_cast<CDocNoteEditor *>(&doc);
        // The adapter needs a site to refer to, so a document of another class or without a site
        // gets no view.
        if (note == nullptr || note->Site() == nullptr) return nullptr;
        return new CViewNoteEditor(SiteNoteEditorSite(*note->Site()), note->Number(), note->Text(), note->DeviceId());
    };
    tpl->make_frame = [](vqxw::document &, QWidget *view) -> QWidget * {
        CChildFrame *frame = LogDataChildFrame(view);
        if (frame == nullptr) return nullptr;
        frame->SetRestoreOnActivate(true);
        // The editor's first update waits until its frame exists; when no frame could be made it
        // is not run.
        if (auto *editor = qobject_cast<CViewNoteEditor *>(view)) editor->OnInitialUpdate();
        return frame;
    };
}
