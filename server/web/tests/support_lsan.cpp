// Leak-checker settings for the web tests. The main measurement database is a file of the
// embedded Firebird engine, which stays loaded for the life of the process (with its ICU copy),
// and the PostgreSQL ODBC driver keeps a few blocks of each connection to the end.
extern "C" const char *__lsan_default_suppressions() {
    return "leak:libicuuc.so\nleak:libicui18n.so\nleak:libEngine12.so\nleak:libfbclient.so\n"
           "leak:libkrb5support.so\nleak:libgssapi_krb5.so\nleak:_dl_map_object_deps\n"
           "leak:psqlodbcw.so\nleak:_dlerror_run\n";
}

// The engine's threads leave dynamic TLS blocks behind that the leak checker's thread walk at
// exit may read as garbage and crash on; thread-local roots are not scanned.
extern "C" const char *__lsan_default_options() {
    return "use_tls=0";
}
