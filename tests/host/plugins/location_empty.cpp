// A Location without items: skipped.
#define TEST_LOCATION "  "
#define TEST_SPECTRAL 0
#define TEST_SUPPORT 104
#include "DescribedPlugIn.inc"
