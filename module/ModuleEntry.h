// The loader's module entry and its connection to the host core library.
#pragma once

#include "platform/win32/Win32.h"

class HostAPI;

// Called by the module entry trigger. Attach: completes the registration of
// the run-time classes, then obtains the host's API object. Detach: shuts the
// SDK down (TELMUR_Core::finalize). Thread attach and detach: nothing. Always
// answers TRUE.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);

namespace TELMUR_Module {
// Loads the module dllName and calls its export exportName (taking no
// arguments) for the host's API object. When either is missing, prints a
// message naming the path tried to standard error and answers null.
HostAPI* connectHost(const char* dllName, const char* exportName);
} // namespace TELMUR_Module
