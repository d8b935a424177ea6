// Leak-checker settings for the desktop client's test program. The engine loaded into the
// process brings the embedded database engine, whose libraries keep process-lifetime
// allocations and leave a thread-local table pointing into a library it unloaded: the
// checker's walk of thread-local storage is left out (it would fault there). Without that walk
// the blocks that the system's libraries keep only through thread-local pointers (GLib's, under
// Qt) look lost; they are suppressed with the database engine's.
extern "C" const char *__lsan_default_suppressions() {
    return "leak:libicuuc.so\nleak:libicui18n.so\nleak:libEngine12.so\nleak:libfbclient.so\n"
           "leak:_dlerror_run\nleak:libkrb5support.so\nleak:libgssapi_krb5.so\n"
           "leak:_dl_map_object_deps\nleak:libglib-2.0.so\n";
}

extern "C" const char *__lsan_default_options() {
    return "use_tls=0";
}
