// Loaded by LibraryTest; the build hides symbols by default, so the export is
// made visible explicitly.
extern "C" __attribute__((visibility("default"))) int TeskTestLibraryAnswer() {
  return 42;
}
