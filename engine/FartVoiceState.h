#pragma once

#include "SharedParams.h"

// Placeholder until the synthesis state lands.
struct FartVoiceState : VoiceParameters
{
};
