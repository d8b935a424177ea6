// Leak-checker settings for the web server's test programs. Engines opened by the tests attach
// the main measurement database through the embedded Firebird engine:
// - its libraries keep process-lifetime allocations that they never free;
// - after its shutdown the main thread's dynamic thread-local table still lists a block of a
//   library the engine unloaded, and the checker's walk of thread-local storage fails on it
//   at exit. Without that walk the check only gets stricter (memory held by thread-local
//   storage alone would be reported as leaked); the one such holder the tests meet is the C
//   library's per-thread message of a failed symbol look-up (dlerror), suppressed here.
extern "C" const char *__lsan_default_suppressions() {
    return "leak:libicuuc.so\nleak:libicui18n.so\nleak:libEngine12.so\nleak:libfbclient.so\n"
           "leak:_dlerror_run\nleak:libkrb5support.so\nleak:libgssapi_krb5.so\n"
           "leak:_dl_map_object_deps\n";
}

extern "C" const char *__lsan_default_options() {
    return "use_tls=0";
}
