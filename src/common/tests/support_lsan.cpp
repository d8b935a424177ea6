// Leak-checker settings of the common library's test program. The sound tests load the ALSA
// library, which loads and unloads itself and leaves a thread's table of dynamic thread-local
// blocks pointing into freed memory; the checker's walk of thread-local storage faults there
// at the program's end (common/sys/leak_check.h says the same of the database engine), so it
// is not walked, and what only thread-local storage holds of the dynamic loader (the message
// of a failed symbol look-up, its records of loaded libraries) is not taken for a leak.
extern "C" const char *__lsan_default_suppressions() {
    return "leak:/ld-linux-\n";
}

extern "C" const char *__lsan_default_options() {
    return "use_tls=0";
}
