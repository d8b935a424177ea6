#include "controls/error_box.h"

#include <algorithm>
#include <atomic>

#include "client/last_error.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "controls/controls_string_ids.h"
#include "ui/message_box.h"

namespace {

// The box's buffers, in characters.
constexpr qsizetype error_box_description_max = 79;
constexpr qsizetype error_box_message_max = 511;
constexpr qsizetype error_box_text_max = 512;

struct error_box_known_code {
    uint32_t code;
    unsigned string_id;
};

// Codes whose description the client words itself; first row of a code wins.
const error_box_known_code error_box_known_codes[] = {
    {SYS_ERROR_NOT_ENOUGH_MEMORY, vqxw::IDS_ERR_NO_MEMORY},
    {SYS_ERROR_TIMEOUT, vqxw::IDS_ERR_NO_COMMUNICATION},
    {SYS_E_RESOURCES, vqxw::IDS_ERR_NO_RESOURCES},
    {SYS_E_SYSTEM, vqxw::IDS_ERR_SYSTEM},
    {SYS_E_UNKNOWN, vqxw::IDS_ERR_UNKNOWN},
    {86, vqxw::IDS_ERR_BAD_PASSWORD},
};

void error_box_show_record(QWidget *parent) {
    int code = 0;
    const char *text = nullptr;
    vqxc_error_get(&code, nullptr, &text);
    if (code == 0 || static_cast<uint32_t>(code) == SYS_E_CLOSING) return;
    ShowErrorMessageText(static_cast<uint32_t>(code), QString::fromUtf8(text ? text : ""), parent);
}

std::atomic<site_error_box_t> error_box_site_box{&error_box_show_record};

} // namespace

QString ErrorBoxString(unsigned string_id) {
    for (const vqxw::string_row &row : vqxw::string_table())
        if (row.id == string_id) return QString::fromUtf8(row.text);
    sys_log_print(nullptr, SYS_LOG_WARNING, "error box", "no string %u", string_id);
    return QString();
}

void SetSiteErrorBox(site_error_box_t box) {
    error_box_site_box.store(box ? box : &error_box_show_record);
}

QString ErrorDescription(uint32_t code) {
    if (code == 0) return QString();
    QString text;
    for (const auto &row : error_box_known_codes) {
        if (row.code != code) continue;
        text = row.code == SYS_E_UNKNOWN ? vqxw::format_text(ErrorBoxString(row.string_id), code)
                                         : ErrorBoxString(row.string_id);
        break;
    }
    if (text.isEmpty()) {
        char system_text[error_box_description_max + 1];
        sys_error_text(SYS_ERROR_KIND_SYSTEM, static_cast<int>(code), system_text,
                       sizeof system_text);
        text = QString::fromUtf8(system_text);
    }
    if (text.isEmpty()) text = ErrorBoxString(vqxw::IDS_ERR_NONE);
    return text.left(error_box_description_max);
}

QString ErrorBoxText(uint32_t code, const QString &message) {
    const QString code_line =
        vqxw::format_text(ErrorBoxString(vqxw::IDS_ERR_CODE_LINE), code, ErrorDescription(code));
    if (message.isEmpty()) return code_line.left(error_box_text_max);
    // A long message is cut, never the code line, so the code always shows.
    const QString gap = QStringLiteral("\r\n\r\n");
    const qsizetype room =
        std::max<qsizetype>(0, error_box_text_max - code_line.size() - gap.size());
    return message.left(std::min(room, error_box_message_max)) + gap +
           code_line.left(error_box_text_max);
}

void ShowErrorMessageText(uint32_t code, const QString &message, QWidget *parent) {
    if (code == SYS_E_CLOSING) {
        error_box_site_box.load()(parent);
        return;
    }
    if (code == 0 && message.isEmpty()) return;
    const QString text = ErrorBoxText(code, message);
    sys_log_print(nullptr, SYS_LOG_INFO, "error box", "code %u: %s", code,
                  text.toUtf8().constData());
    vqxw::message_box(parent, text, QString(), vqxw::MB_OK | vqxw::MB_ICONERROR);
}

void FormatSystemError(QString &text, uint32_t code) {
    char system_text[error_box_description_max + 1];
    sys_error_text(SYS_ERROR_KIND_SYSTEM, static_cast<int>(code), system_text, sizeof system_text);
    text = vqxw::format_string(vqxw::IDS_SYSTEM_ERROR, code, QString::fromUtf8(system_text));
}
