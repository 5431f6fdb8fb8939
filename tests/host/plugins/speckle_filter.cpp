// Filtering > Speckle Noise Reduction > Gamma-MAP Filter...
#define TEST_LOCATION "\"Filtering=2\",\"Speckle Noise Reduction=100\",\"Gamma-MAP Filter...=6\""
#define TEST_SPECTRAL 0
#define TEST_SUPPORT 104
#include "DescribedPlugIn.inc"
