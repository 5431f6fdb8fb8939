// Loaded by LibraryTest: calls a function that no library defines, so only a
// loader that resolves symbols lazily accepts it.
extern "C" int TeskTestMissingFunction();

extern "C" __attribute__((visibility("default"))) int TeskTestCallsMissing() {
  return TeskTestMissingFunction();
}
