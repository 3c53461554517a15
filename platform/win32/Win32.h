// The Windows layer on Linux: module types, the module entry trigger,
// LoadLibraryA and GetProcAddress.
#pragma once

#include <cstdint>
#include <string>

using BOOL = int;
using DWORD = std::uint32_t;
using LPVOID = void*;
using LPCSTR = const char*;
struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;
using FARPROC = std::intptr_t (*)();

#define WINAPI
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

constexpr DWORD DLL_PROCESS_DETACH = 0;
constexpr DWORD DLL_PROCESS_ATTACH = 1;
constexpr DWORD DLL_THREAD_ATTACH = 2;
constexpr DWORD DLL_THREAD_DETACH = 3;

// Loads "X.dll" as libX.so from the folder that holds the loader's own shared
// library, never from a relative path or the current directory. Null when the
// name is not of that form (a path separator, no ".dll") or loading fails;
// win32::lastError() says why.
HMODULE LoadLibraryA(LPCSTR name);
// The address of an exported symbol of a module from LoadLibraryA, or null
// (win32::lastError() says why).
FARPROC GetProcAddress(HMODULE module, LPCSTR name);

namespace win32 {

using DllMainFunction = BOOL (*)(HINSTANCE, DWORD, LPVOID);

// The file LoadLibraryA(name) opens, or empty when it refuses the name or
// cannot find the loader's own folder.
std::string libraryPath(const char* name);
// Why the last LoadLibraryA or GetProcAddress on this thread failed; empty
// after a success.
const char* lastError();
// The loader's own instance: the base address of its shared library.
HINSTANCE moduleInstance();

// The module entry trigger: calls the entry with process attach when
// constructed and with process detach when destroyed. Defined as the last
// static object of the loader's one dynamically initialised translation unit,
// so the entry runs after all static initialisation and detaches before any
// static object is destroyed.
class ModuleEntry {
public:
    explicit ModuleEntry(DllMainFunction entry);
    ~ModuleEntry();
    ModuleEntry(const ModuleEntry&) = delete;
    ModuleEntry& operator=(const ModuleEntry&) = delete;

private:
    DllMainFunction m_entry;
    HINSTANCE m_instance;
};

} // namespace win32
