// The note types of a site: the definition dialog (sitedlg/note_def_dialog.h) run over the
// site, its server configuration and its commands. The note editor opens it.
#pragma once

#include <cstdint>

class CSite;
class QWidget;

// Defines the note type of note_id on site (0: a new one): IDOK once the server has taken it,
// IDCANCEL when the user cancelled or the server configuration could not be read.
int SiteEditNoteType(CSite &site, QWidget *parent, uint32_t note_id);
