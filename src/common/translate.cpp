#include "common/translate.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <libintl.h>

#include "common/log.h"
#include "common/sys/error.h"

void gettext_translator_init(gettext_translator_t *t) {
    if (t == nullptr) return;
    t->mode = GETTEXT_MODE_NONE;
    t->domain = nullptr;
}

int gettext_translator_open(gettext_translator_t *t, int mode, const char *directory,
                            const char *domain) {
    if (t == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    gettext_translator_init(t);
    t->mode = mode;
    if (mode == GETTEXT_MODE_NONE) return 0;
    if (directory == nullptr || domain == nullptr || domain[0] == '\0')
        return SYS_ERROR_INVALID_PARAMETER;
    // The engine's texts are UTF-8 whatever the thread's locale says about its code set.
    if (bindtextdomain(domain, directory) == nullptr ||
        bind_textdomain_codeset(domain, "UTF-8") == nullptr) {
        int r = errno == ENOMEM ? SYS_ERROR_NOT_ENOUGH_MEMORY : sys_errno_to_code(errno);
        if (r == 0) r = SYS_E_SYSTEM;
        sys_log_with_error(nullptr, SYS_LOG_ERROR, SYS_ERROR_KIND_SYSTEM, r, "gettext",
                           "unable to bind text domain %s", domain);
        return r;
    }
    t->domain = strdup(domain);
    if (t->domain == nullptr) return SYS_ERROR_NOT_ENOUGH_MEMORY;
    return 0;
}

const char *gettext_translate(const gettext_translator_t *t, const char *text) {
    // The empty text is gettext's key of the catalogue header, never a message.
    if (t == nullptr || text == nullptr || text[0] == '\0' || t->mode == GETTEXT_MODE_NONE ||
        t->domain == nullptr)
        return text;
    // dgettext rather than gettext: the process's default domain stays the host's.
    return dgettext(t->domain, text);
}

void gettext_translator_close(gettext_translator_t *t) {
    if (t == nullptr) return;
    free(t->domain);
    gettext_translator_init(t);
}
