// A single-threaded apartment's thread that waits for another thread: it keeps dispatching the
// messages through which that thread's calls reach it.
#pragma once

#include <windows.h>

// Dispatches this thread's messages, through which other apartments' calls reach a
// single-threaded apartment, until the event is set; false when a safety limit against a hang
// passes first.
inline bool DispatchUntil(HANDLE event, DWORD limitMs = 60000)
{
    const DWORD limit = GetTickCount() + limitMs;
    for (;;) {
        const DWORD left = limit - GetTickCount();
        if (static_cast<LONG>(left) <= 0)
            return WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
        if (MsgWaitForMultipleObjects(1, &event, FALSE, left, QS_ALLINPUT) == WAIT_OBJECT_0)
            return true;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
    }
}
