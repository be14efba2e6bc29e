// Native stand-in for the platform's <windows.h>: the COM basics and the Win32 calls that
// the system and its base classes make (and structured storage's streams), under the platform's names.
#pragma once

#include "standin/types.h"
#include "standin/com.h"
#include "standin/win32.h"
#include "standin/virtual_memory.h"
#include "standin/registry.h"
#include "standin/modules.h"
#include "standin/com_runtime.h"
#include "standin/storage.h"
