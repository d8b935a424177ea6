#pragma once

// The leak checker's suppressions (builds with the sanitizers) of every program that loads the
// embedded database engine. A program returns them from __lsan_default_suppressions, with
// those of its own libraries after them.
//
// They name libraries only, never functions: a library is matched from the address alone,
// where a function's name needs the stack symbolized, and the first symbolization of a
// process reads the debugging information of every library it has loaded (a good part of a
// second when the C library's is installed). The test command runs the tests without
// symbolization and runs the failed ones again with it for their reports.
// - The embedded database engine stays loaded until the process ends (it cannot be unloaded
//   safely) and keeps what it, its ICU copy and the Kerberos libraries it loads allocated.
// - The dynamic loader never frees its records of the libraries a program loaded (object
//   lists, the global scope, the names they were loaded by), nor the message of a failed
//   symbol look-up that only the thread's thread-local storage holds (the checker does not
//   walk thread-local storage: the engine leaves the main thread's table pointing into a
//   library it unloaded, and the walk faults there).
#define VQX_LSAN_ENGINE_SUPPRESSIONS                                                      \
    "leak:libicuuc.so\nleak:libicui18n.so\nleak:libEngine12.so\nleak:libfbclient.so\n"      \
    "leak:libkrb5support.so\nleak:libgssapi_krb5.so\nleak:/ld-linux-\n"
