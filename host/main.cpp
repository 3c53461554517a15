// telmur-import: drives the loader as the host application does and writes
// what it produced as one JSON object.
#include "Batch.h"
#include "Options.h"
#include "OutputFile.h"
#include "Report.h"

#include <cstdio>
#include <exception>
#include <iostream>
#include <sys/stat.h>

int main(int argc, char** argv) {
    telmur_import::prepareProcess();
    telmur_import::Options options;
    const int status = telmur_import::parseOptions(argc, argv, options);
    if (status >= 0)
        return status;
    try {
        if (options.batchIndex < 0 && options.files.size() > 1)
            return telmur_import::runBatch(options, argc, argv);
        // One file and -o naming a folder: its output goes into the folder, as in a batch.
        struct stat info {};
        if (!options.output.empty() && ::stat(options.output.c_str(), &info) == 0 &&
            S_ISDIR(info.st_mode))
            options.output +=
                "/" + telmur_import::outputNameFor(options.file, options.tree ? ".txt" : ".json");
        return telmur_import::run(options);
    } catch (const std::exception& e) {
        std::cerr << "telmur-import: " << options.file << ": " << e.what() << std::endl;
    } catch (...) {
        std::cerr << "telmur-import: " << options.file << ": unexpected failure" << std::endl;
    }
    return 1;
}
