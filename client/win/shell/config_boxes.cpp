// The boxes of the configuration file on the windows' side: the over-long key or value warning
// through the layer's message box, and the read and write errors as the client's error box
// shows them.
#include <QString>

#include "common/sys/error.h"
#include "shell/config_tree.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

// The error box's text: the message, an empty line, the code and its description. The client's
// error box (shell/error_box.h, ShowErrorMessage) takes this place once it is in this tree.
void config_boxes_error(unsigned code, const QString &message) {
    char description[128] = "";
    sys_error_text(SYS_ERROR_KIND_SYSTEM, static_cast<int>(code), description,
                   sizeof description);
    QString text = message + QStringLiteral("\n\n") +
                   vqxw::format_text(QString::fromUtf8(u8"Kod błędu: %u\nOpis błędu: %s"), code,
                                     description[0] ? description : "<brak>");
    vqxw::message_box(nullptr, text, QString(), vqxw::MB_OK | vqxw::MB_ICONERROR);
}

} // namespace

void ConfigShowWarningBox(unsigned string_id, const char *argument) {
    vqxw::message_box(nullptr, vqxw::format_string(string_id, argument), QString(),
                      vqxw::MB_OK | vqxw::MB_ICONWARNING);
}

void ConfigShowErrorBox(unsigned code, unsigned string_id, const char *argument) {
    config_boxes_error(code, vqxw::format_string(string_id, argument));
}
