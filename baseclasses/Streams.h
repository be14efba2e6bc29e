// The DirectShow base classes in one include, as filters and pins use them.
#pragma once

#include <windows.h>
#include <dshow.h>

#include "baseclasses/BaseFilter.h"
#include "baseclasses/BasePin.h"
#include "baseclasses/ComBase.h"
#include "baseclasses/CritSec.h"
#include "baseclasses/Enumerators.h"
#include "baseclasses/InputPin.h"
#include "baseclasses/MediaType.h"
#include "baseclasses/MemAllocator.h"
#include "baseclasses/ModuleSupport.h"
#include "baseclasses/OutputPin.h"
#include "baseclasses/PosPassThru.h"
#include "baseclasses/Registration.h"
