// The Windows layer on Linux: modules are shared libraries opened with dlopen
// from the loader's own folder, found with dladdr.
#include "platform/win32/Win32.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Turns a module name into the path of a shared library beside this one, opens it and looks up its
// symbols. LoadLibraryA goes through win32::libraryPath, which checks the name and asks ownFolder
// for the folder. Each of these steps records its own reason before it returns empty, so
// LoadLibraryA adds one only when dlopen fails. The reason sits in this per-thread buffer until
// the thread's next failure or next successful load or lookup replaces it.
thread_local char s_lastError[1024];

void setLastError(const char* what, const char* detail) {
    // A null detail drops the colon too. Text too long for the buffer is cut, and the result is
    // still zero-terminated.
    std::snprintf(s_lastError, sizeof s_lastError, "%s%s%s", what, detail ? ": " : "",
                  detail ? detail : "");
}

// Any address inside the loader's shared library, for dladdr.
void anchor() {}

bool endsWithDll(const char* name, std::size_t length) {
    if (length < 4)
        return false;
    // The length check above keeps this pointer from landing before the start of the name.
    const char* ext = name + length - 4;
    return ext[0] == '.' && (ext[1] == 'd' || ext[1] == 'D') && (ext[2] == 'l' || ext[2] == 'L') &&
           (ext[3] == 'l' || ext[3] == 'L');
}

// The absolute folder of the loader's shared library, or empty.
std::string ownFolder() {
    Dl_info info{};
    // dladdr reports failure with 0, the reverse of most C library calls.
    if (dladdr(reinterpret_cast<void*>(&anchor), &info) == 0 || info.dli_fname == nullptr) {
        setLastError("cannot find the loader's own shared library", nullptr);
        return {};
    }
    std::string file = info.dli_fname;
    if (file.empty() || file.front() != '/') {
        // Opened by a relative path: resolve it now, while the current
        // directory is still the one it was opened from.
        char* absolute = realpath(file.c_str(), nullptr);
        if (absolute == nullptr) {
            setLastError("cannot resolve the loader's own path", file.c_str());
            return {};
        }
        file = absolute;
        // realpath allocated this block because it was given no buffer. The string has its own
        // copy by now.
        std::free(absolute);
    }
    const std::size_t slash = file.rfind('/');
    // "/opt/a/libx.so" gives "/opt/a". A library directly in the root has its slash at 0, and the
    // folder must stay "/" instead of becoming empty, which callers take as failure.
    return file.substr(0, slash == 0 ? 1 : slash);
}

} // namespace

namespace win32 {

std::string libraryPath(const char* name) {
    if (name == nullptr || *name == '\0') {
        setLastError("no module name", nullptr);
        return {};
    }
    const std::size_t length = std::strlen(name);
    if (std::strpbrk(name, "/\\") != nullptr) {
        setLastError("a module name must not hold a path", name);
        return {};
    }
    // Length 4 means the name is just ".dll", with nothing left for X.
    if (!endsWithDll(name, length) || length == 4) {
        setLastError("a module name must have the form X.dll", name);
        return {};
    }
    std::string folder = ownFolder();
    if (folder.empty())
        return {};
    if (folder.back() != '/')
        folder += '/';
    // With the folder "/opt/a/", "Foo.dll" becomes "/opt/a/libFoo.so".
    return folder + "lib" + std::string(name, length - 4) + ".so";
}

const char* lastError() {
    return s_lastError;
}

HINSTANCE moduleInstance() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&anchor), &info) == 0)
        return nullptr;
    return static_cast<HINSTANCE>(info.dli_fbase);
}

ModuleEntry::ModuleEntry(DllMainFunction entry) : m_entry(entry), m_instance(moduleInstance()) {
    m_entry(m_instance, DLL_PROCESS_ATTACH, nullptr);
}

ModuleEntry::~ModuleEntry() {
    m_entry(m_instance, DLL_PROCESS_DETACH, nullptr);
}

} // namespace win32

HMODULE LoadLibraryA(LPCSTR name) {
    const std::string path = win32::libraryPath(name);
    if (path.empty())
        return nullptr;
    // RTLD_NOW makes an unresolved function fail here and not at its first call. RTLD_LOCAL keeps
    // the module's symbols from resolving those of libraries loaded later.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        setLastError("cannot load", dlerror());
        return nullptr;
    }
    s_lastError[0] = '\0';
    return static_cast<HMODULE>(handle);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
    if (module == nullptr || name == nullptr) {
        setLastError("no module or no symbol name", nullptr);
        return nullptr;
    }
    // Clears any older error, so that the text read after dlsym belongs to this lookup.
    dlerror();
    void* symbol = dlsym(module, name);
    if (symbol == nullptr) {
        const char* reason = dlerror();
        // dlerror gives no text when the symbol exists but its address is null. The name then
        // serves as the detail.
        setLastError("no export", reason ? reason : name);
        return nullptr;
    }
    s_lastError[0] = '\0';
    return reinterpret_cast<FARPROC>(symbol);
}
