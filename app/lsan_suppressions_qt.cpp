// Built into the sanitizer builds of the Qt programs only. On an X display Qt
// talks to D-Bus, whose library keeps a buffer until the process ends; that
// is not a leak of this program, and reporting it would turn every exit code
// into a failure.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n";
}

extern "C" const char* __lsan_default_options() {
  return "print_suppressions=0";
}
