// Module entry: process attach completes the class registration and connects
// to the host; process detach shuts the SDK down.
#include "module/ModuleEntry.h"

#include <telmur/Module.h>
#include <telmur/SDK.h>

#include <cstdio>
#include <string>

namespace {

// Set once at process attach; null when the host core library is missing.
HostAPI* s_hostAPI = nullptr;

using GetHostAPIFunction = HostAPI* (*)();

} // namespace

HostAPI* TELMUR_hostAPI() noexcept {
    return s_hostAPI;
}

namespace TELMUR_Module {

HostAPI* connectHost(const char* dllName, const char* exportName) {
    const std::string path = win32::libraryPath(dllName);
    HMODULE core = LoadLibraryA(dllName);
    if (core == nullptr) {
        std::fprintf(stderr,
                     "TELMUR loader: cannot load the host core library %s (%s): %s; JSON output "
                     "and name checks are unavailable\n",
                     dllName, path.empty() ? "no path" : path.c_str(), win32::lastError());
        return nullptr;
    }
    // The host core library stays loaded for the rest of the process.
    FARPROC entry = GetProcAddress(core, exportName);
    if (entry == nullptr) {
        std::fprintf(stderr,
                     "TELMUR loader: the host core library %s has no export \"%s\" (%s); JSON "
                     "output and name checks are unavailable\n",
                     path.c_str(), exportName, win32::lastError());
        return nullptr;
    }
    return reinterpret_cast<GetHostAPIFunction>(reinterpret_cast<void (*)()>(entry))();
}

} // namespace TELMUR_Module

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        MetaClassInitializer::init();
        s_hostAPI = TELMUR_Module::connectHost("HalvoranCore.dll", "getQuendarAPI");
        break;
    case DLL_PROCESS_DETACH:
        TELMUR_Core::finalize();
        break;
    default:
        break;
    }
    return TRUE;
}
