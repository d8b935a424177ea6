// Message translation of the engine's user texts through GNU gettext (part of glibc).
//
// A translator binds one text domain to a locale directory ("<directory>/<lang>/
// LC_MESSAGES/<domain>.mo"). Which catalogue is used depends on the calling thread's locale
// (sys_thread_set_language): a thread in the Polish locale gets the Polish text, one in the
// English locale the original. The record is owned by its creator (the server keeps one
// from its open to its close); it is read-only after open and may be used from any thread.
// No lock is taken. Note: glibc lets the LANGUAGE environment variable override the locale.
#pragma once

#include <cstdint>

// Language setting of the server: this mode leaves every text untranslated.
#define GETTEXT_MODE_NONE 2

typedef struct gettext_translator_t {
    int mode;
    char *domain; // owned; NULL when nothing is bound
} gettext_translator_t;

void gettext_translator_init(gettext_translator_t *t);
// Mode GETTEXT_MODE_NONE binds nothing. Otherwise binds domain to directory with UTF-8
// output; 87 for a NULL domain or directory, 8 when memory runs out.
int gettext_translator_open(gettext_translator_t *t, int mode, const char *directory,
                            const char *domain);
// The translation for the calling thread's language, or text itself (the very pointer) when
// there is none, the translator is not open or its mode is GETTEXT_MODE_NONE.
const char *gettext_translate(const gettext_translator_t *t, const char *text);
void gettext_translator_close(gettext_translator_t *t);
