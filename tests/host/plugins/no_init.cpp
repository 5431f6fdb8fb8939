// Accepted at discovery, but cannot be run: no Init.
#define TEST_LOCATION "\"Broken=30\",\"No Init=2\""
#define TEST_SPECTRAL 0
#define TEST_SUPPORT 235
#define TEST_NO_INIT
#include "DescribedPlugIn.inc"
