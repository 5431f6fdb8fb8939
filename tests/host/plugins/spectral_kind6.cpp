// A spectral plug-in of kind 6: one selected list entry.
#define TEST_LOCATION "\"Spectrum=20\",\"Inspect...=2\""
#define TEST_SPECTRAL 1
#define TEST_SPECTRAL_NUMBER 6
#define TEST_SUPPORT 0
#include "DescribedPlugIn.inc"
