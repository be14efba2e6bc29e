// Native stand-in for the platform's <mmreg.h>: the wave format structures and tags.
#pragma once

#include <windows.h>
#if __has_include("standin/audio.h")
#include "standin/audio.h"
#endif
