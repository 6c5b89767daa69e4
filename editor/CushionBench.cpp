#include "CushionBench.h"
