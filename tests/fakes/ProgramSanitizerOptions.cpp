// Options of the sanitizer runtimes for the program itself, built into it only in sanitizer
// builds with the tests, for the end-to-end tests that run it as a process.
//
// The program cannot keep Qt's own threads out of the thread sanitizer's reports as the test
// executables do (tests/fakes/QtPoolThreads.h): it runs Qt's image pool and, in a real X
// session, Qt's D-Bus thread from its first window on. Its suppressions therefore cover Qt's
// libraries (tests/tsan-program.supp); the test executables, which run the same code of ours
// without them, report every race of ours, also one whose stack passes through Qt.

extern "C" const char* __tsan_default_options() {
    return "halt_on_error=1 suppressions=" VT_TSAN_PROGRAM_SUPPRESSIONS;
}

extern "C" const char* __lsan_default_options() {
    return "suppressions=" VT_LSAN_SUPPRESSIONS;
}
