// Geometry > Pooling with step...
#define TEST_LOCATION "\"Geometry=6\",\"Pooling with step...=10\""
#define TEST_SPECTRAL 0
#define TEST_SUPPORT 235
#include "DescribedPlugIn.inc"
