// Accepted at discovery; its Proceed raises.
#define TEST_LOCATION "\"Broken=30\",\"Throwing=3\""
#define TEST_SPECTRAL 0
#define TEST_SUPPORT 235
#define TEST_PROCEED_THROWS
#include "DescribedPlugIn.inc"
