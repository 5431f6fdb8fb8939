// Restoration > Image Restoration...(By RZQ)
#define TEST_LOCATION "\"Restoration=12\",\"Image Restoration...(By RZQ)=0\""
#define TEST_SPECTRAL 0
#define TEST_SUPPORT 104
#include "DescribedPlugIn.inc"
