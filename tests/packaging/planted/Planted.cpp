// A library planted in the folder a program is started from, under the name
// of one of the program's dependencies. Nothing should ever load it: when the
// dynamic loader does, its constructor appends its own path to the marker
// file named by TELMUR_PLANTED_MARKER. It uses the C library alone, so that
// it loads under any name.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

__attribute__((constructor)) void reportLoaded() {
    const char* marker = std::getenv("TELMUR_PLANTED_MARKER");
    if (!marker)
        return;
    int fd = open(marker, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0)
        return;
    Dl_info info{};
    const char* path = dladdr(reinterpret_cast<void*>(&reportLoaded), &info) && info.dli_fname
                           ? info.dli_fname
                           : "planted library";
    ssize_t written = write(fd, path, std::strlen(path));
    written += write(fd, "\n", 1);
    (void)written;
    close(fd);
}

} // namespace
