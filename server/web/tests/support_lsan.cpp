// Leak-checker settings for the web test program. The PostgreSQL ODBC driver keeps a few
// blocks of each connection to the end. Engines opened by the tests attach the
// main measurement database through the embedded Firebird engine:
// - its libraries keep process-lifetime allocations that they never free;
// - after its shutdown the main thread's dynamic thread-local table still lists a block of a
//   library the engine unloaded, and the checker's walk of thread-local storage fails on it
//   at exit. Without that walk the check only gets stricter (memory held by thread-local
//   storage alone would be reported as leaked); the one such holder the tests meet is the C
//   library's per-thread message of a failed symbol look-up (dlerror), suppressed here.
// The web server's TLS shim and OpenSSL stay loaded for the life of the process (civetweb keeps
// their functions): the loader's records of them (the global scope, the name civetweb loads
// the shim by) are never freed.
extern "C" const char *__lsan_default_suppressions() {
    return "leak:libicuuc.so\nleak:libicui18n.so\nleak:libEngine12.so\nleak:libfbclient.so\n"
           "leak:_dlerror_run\nleak:libkrb5support.so\nleak:libgssapi_krb5.so\n"
           "leak:_dl_map_object_deps\nleak:add_to_global_resize\nleak:add_name_to_object\n"
           "leak:psqlodbcw.so\n";
}

extern "C" const char *__lsan_default_options() {
    return "use_tls=0";
}
