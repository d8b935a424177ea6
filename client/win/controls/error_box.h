// The client's error box: a numeric error code (and an optional message from the string table)
// turned into a message box with the error icon, and the text of a system error for the
// logged-data views.
//
// The box reads: the formatted message and an empty line (when a message is given), then
// "Kod błędu: %u\nOpis błędu: %s" with the code and its description. Descriptions of the
// codes the client knows come from the string table; any other code takes the common
// library's text of that code (sys_error_text), and "<brak>" when it has none.
//
// Code 0x20000000 (an object that is closing) builds no box here: it goes to the site's error
// box without a site, which shows the calling thread's last-error record of the client library
// when that holds an error.
//
// Runs on the user-interface thread (the message box itself may be asked from any thread).
#pragma once

#include <QString>

#include <cstdint>

#include "ui/strings.h"

class QWidget;

// The parts the box is built from; each is bounded as the box's buffers are (description 79
// characters, message 511, the whole text 512).
QString ErrorDescription(uint32_t code);
QString ErrorBoxText(uint32_t code, const QString &message);

// Shows the box with an already formatted message (empty: none). Code 0 without a message
// shows nothing.
void ShowErrorMessageText(uint32_t code, const QString &message, QWidget *parent = nullptr);

// A text of the program's own string table, never one of a language file: the box always
// speaks the program's own language.
QString ErrorBoxString(unsigned string_id);

// Shows the box for code with the string message_id (0: none) formatted with the arguments.
template <class... A> void ShowErrorMessage(uint32_t code, unsigned message_id, const A &...args) {
    ShowErrorMessageText(
        code, message_id != 0 ? vqxw::format_text(ErrorBoxString(message_id), args...) : QString(),
        nullptr);
}

// "błąd systemowy #%u: %s" with the code and the common library's text of it.
void FormatSystemError(QString &text, uint32_t code);

// The site's error box for the closing code: shows the calling thread's last-error record of
// the client library. The site object installs its own; without one the record is shown
// through this error box (its code, its text as the message) when it holds an error.
typedef void (*site_error_box_t)(QWidget *parent);
void SetSiteErrorBox(site_error_box_t box);
