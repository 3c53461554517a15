// telmur-import: drives the loader as the host application does and writes
// what it produced as one JSON object.
#include "Options.h"
#include "OutputFile.h"
#include "Report.h"

#include <cstdio>
#include <exception>
#include <iostream>

int main(int argc, char** argv) {
    telmur_import::prepareProcess();
    telmur_import::Options options;
    const int status = telmur_import::parseOptions(argc, argv, options);
    if (status >= 0)
        return status;
    try {
        return telmur_import::run(options);
    } catch (const std::exception& e) {
        std::cerr << "telmur-import: " << options.file << ": " << e.what() << std::endl;
    } catch (...) {
        std::cerr << "telmur-import: " << options.file << ": unexpected failure" << std::endl;
    }
    return 1;
}
