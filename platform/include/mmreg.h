// Native stand-in for the platform's <mmreg.h>: the wave format structures and tags.
#pragma once

#include <windows.h>
#include "standin/audio.h"
