// The note editor over a site: what the editor (logdata/view_note_editor.h) needs of the site
// (its configuration, devices, the server's notes and note fields of the cache, commands 44 and
// 59, the note type dialog), and the template of the editor's window: the document opened by
// "<site id>:" for a new note or "<site id>:0:<note id>:<notes table>" to edit one, which asks
// its views before it closes.
#pragma once

#include <memory>

class CSite;
class note_editor_site;
namespace vqxw {
class doc_template_registry;
}

std::shared_ptr<note_editor_site> SiteNoteEditorSite(CSite &site);

// The factories of the note editor's template (row "CDocNoteEditor", "CViewNoteEditor").
void SiteSetNoteEditorTemplate(vqxw::doc_template_registry &templates);
