// Output names against the inputs and each other.
#include "OutputNames.h"

#include <cstdlib>

namespace telmur_import {

std::string absoluteInput(const std::string& file) {
    char* real = ::realpath(file.c_str(), nullptr);
    if (!real)
        return file;
    std::string path = real;
    std::free(real);
    return path;
}

} // namespace telmur_import
