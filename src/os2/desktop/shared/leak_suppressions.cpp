// Desktop modules draw text through cairo's font selection, and fontconfig
// keeps its caches through pointers stored as offsets, which LeakSanitizer
// cannot follow: it would report them as leaks at the exit of every program
// that drew text. The suppression lives in the layer core because the
// sanitizer asks for it from libraries loaded at start, never from a module
// loaded later with dlopen.
#if defined(__SANITIZE_ADDRESS__)
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
#endif
