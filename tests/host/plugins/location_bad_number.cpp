// A Location number that is not an integer: skipped.
#define TEST_LOCATION "\"Broken=30\",\"Bad Number=1.5\""
#define TEST_SPECTRAL 0
#define TEST_SUPPORT 104
#include "DescribedPlugIn.inc"
