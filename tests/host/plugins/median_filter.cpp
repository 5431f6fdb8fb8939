// Filtering > Periodic Noise > Fourier Spectrum Median
#define TEST_LOCATION "\"Filtering=0\",\"Periodic Noise=100\",\"Fourier Spectrum Median=100\""
#define TEST_SPECTRAL 0
#define TEST_SUPPORT 104
#include "DescribedPlugIn.inc"
