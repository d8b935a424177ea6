// Leak-checker settings for the client library's test programs. The cache database of a site is
// a file of the embedded Firebird engine, whose libraries keep process-lifetime allocations that
// they never free; after its shutdown the main thread's thread-local table still lists a block
// of a library the engine unloaded, so the checker's walk of thread-local storage is left out
// (the one holder met there, the C library's message of a failed symbol look-up, is suppressed).
extern "C" const char *__lsan_default_suppressions() {
    return "leak:libicuuc.so\nleak:libicui18n.so\nleak:libEngine12.so\nleak:libfbclient.so\n"
           "leak:_dlerror_run\nleak:libkrb5support.so\nleak:libgssapi_krb5.so\n"
           "leak:_dl_map_object_deps\n";
}

extern "C" const char *__lsan_default_options() {
    return "use_tls=0";
}
