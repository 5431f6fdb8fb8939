// Linked into every fuzz target: libFuzzer calls this once before the first
// input, so the folder is chosen (and $TMPDIR set) before any code under test
// reads it.

#include "FuzzFolder.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzFolder();
  return 0;
}
