// Options of the sanitizer runtimes, built into every test executable. They live in the
// program rather than in the test's environment so that they hold however a test is started
// (ctest, by hand, under a debugger). Unused in builds without a sanitizer.

extern "C" const char* __tsan_default_options() {
    return "halt_on_error=1 second_deadlock_stack=1 suppressions=" VT_TSAN_SUPPRESSIONS;
}

extern "C" const char* __lsan_default_options() {
    return "suppressions=" VT_LSAN_SUPPRESSIONS;
}

extern "C" const char* __asan_default_options() {
    return "detect_leaks=1";
}

extern "C" const char* __ubsan_default_options() {
    return "print_stacktrace=1";
}
