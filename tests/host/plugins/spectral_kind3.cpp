// A spectral plug-in of kind 3.
#define TEST_LOCATION "\"Spectrum=20\",\"Combine...=1\""
#define TEST_SPECTRAL 1
#define TEST_SPECTRAL_NUMBER 3
#define TEST_SUPPORT 0
#include "DescribedPlugIn.inc"
