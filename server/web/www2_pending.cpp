// Stand-ins for the handlers of the web server that other modules bring: the user screens. A
// module that brings a handler removes its stand-in from this file.
#include "web/www2.h"
#include "web/www2_internal.h"

// User screens: none is loaded, so a Referer's "page" names no folder.
const char *vqxs_www2_user_screen_dir(vqxs_www2_t *, const char *) { return nullptr; }
