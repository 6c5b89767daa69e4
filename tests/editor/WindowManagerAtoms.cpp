// The editor tests open windows on a bare Xvfb display.
#include "WindowManagerAtoms.h"
