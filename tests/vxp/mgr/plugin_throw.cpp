// The test plug-in as C++, for the variants whose exports throw.
#include "plugin.c"
