// Global Equalization > Statistical Analysis > Standard Deviation of Two Images...
#define TEST_LOCATION "\"Global Equalization=5\",\"Statistical Analysis=4\",\"Standard Deviation of Two Images...=1\""
#define TEST_SPECTRAL 0
#define TEST_SUPPORT 107
#include "DescribedPlugIn.inc"
