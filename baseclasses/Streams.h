// The DirectShow base classes in one include, as filters and pins use them.
#pragma once

#include <windows.h>
#include <dshow.h>

#include "ComBase.h"
#include "CritSec.h"
#include "MediaType.h"
#include "BaseFilter.h"
#include "BasePin.h"
#include "InputPin.h"
#include "Enumerators.h"
#include "ModuleSupport.h"
#include "Registration.h"
#include "MemAllocator.h"
#include "PosPassThru.h"
