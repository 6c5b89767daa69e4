#include "MaroviLookAndFeel.h"
