// Leak-checker settings for the alarm test programs. The alarm database records are written
// through the embedded Firebird engine, whose libraries keep process-lifetime allocations they
// never free, and after whose shutdown the checker's walk of thread-local storage fails (see
// the device framework's tests for the whole story).
extern "C" const char *__lsan_default_suppressions() {
    return "leak:libicuuc.so\nleak:libicui18n.so\nleak:libEngine12.so\nleak:libfbclient.so\n"
           "leak:_dlerror_run\n";
}

extern "C" const char *__lsan_default_options() {
    return "use_tls=0";
}
