// Native stand-in for the platform's <dshow.h>: the DirectShow interfaces, structures,
// identifiers and event codes, with the platform's names, method order and values.
#pragma once

#include <windows.h>
#include <mmreg.h>
#include "standin/dispatch.h"
#include "standin/dshow_interfaces.h"
#include "standin/filter_mapper.h"
