// Spectral without SpectralNumber: rejected.
#define TEST_LOCATION "\"Broken=30\",\"No Spectral Number=1\""
#define TEST_SPECTRAL 1
#define TEST_SUPPORT 104
#include "DescribedPlugIn.inc"
