// Leak-checker settings of the client tests. The in-process engine is the whole engine in the
// test program: the libraries it attaches (the embedded database engine, ICU, Kerberos) keep
// process-lifetime allocations they never free, and after the database engine's shutdown the
// checker's walk of thread-local storage fails on a block of a library it unloaded. Without
// that walk the check only gets stricter; the one thread-local holder met (the C library's
// message of a failed symbol look-up) is suppressed.
extern "C" const char *__lsan_default_suppressions() {
    return "leak:libicuuc.so\nleak:libicui18n.so\nleak:libEngine12.so\nleak:libfbclient.so\n"
           "leak:_dlerror_run\nleak:libkrb5support.so\nleak:libgssapi_krb5.so\n"
           "leak:_dl_map_object_deps\n";
}

extern "C" const char *__lsan_default_options() {
    return "use_tls=0";
}
