// A Location item without "=": skipped.
#define TEST_LOCATION "\"Broken=30\",\"No Number\""
#define TEST_SPECTRAL 0
#define TEST_SUPPORT 104
#include "DescribedPlugIn.inc"
