// Leak-checker suppressions for every core test program: engines opened by the tests attach
// the main measurement database through the embedded Firebird engine, whose libraries keep
// process-lifetime allocations that they never free.
extern "C" const char *__lsan_default_suppressions() {
    return "leak:libicuuc.so\nleak:libicui18n.so\nleak:libEngine12.so\nleak:libfbclient.so\n";
}
