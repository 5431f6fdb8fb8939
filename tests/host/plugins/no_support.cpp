// Everything but Support: rejected.
#define TEST_LOCATION "\"Broken=30\",\"No Support=1\""
#define TEST_SPECTRAL 0
#include "DescribedPlugIn.inc"
