// Everything but Location: rejected.
#define TEST_SPECTRAL 0
#define TEST_SUPPORT 104
#include "DescribedPlugIn.inc"
