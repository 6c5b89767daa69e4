#include "FartVoiceState.h"
