// The class of the writer's property page, {FCDF7A16-525F-45F7-8D0E-2B9A1178C105}: the one
// page the writer names through ISpecifyPropertyPages, served and registered by the module.
#pragma once

#include <windows.h>

inline constexpr CLSID CLSID_ZelvoWavWriterPage = {0xFCDF7A16, 0x525F, 0x45F7, {0x8D, 0x0E, 0x2B, 0x9A, 0x11, 0x78, 0xC1, 0x05}};
