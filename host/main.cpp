// telmur-import: drives the loader as the host application does and writes
// what it produced as one JSON object.
#include "Batch.h"
#include "ExitStatus.h"
#include "Options.h"
#include "Report.h"
#include "Signals.h"

#include <cstdio>
#include <exception>
#include <iostream>
#include <new>
#include <sys/stat.h>

namespace {

telmur_import::ExitStatus runAll(telmur_import::Options& options, int argc, char** argv) {
    if (options.batchIndex < 0 && options.files.size() > 1)
        return telmur_import::runBatch(options, argc, argv);
    // One file and -o naming a folder: its output goes into the folder, as in a batch.
    struct stat info {};
    if (!options.output.empty() && ::stat(options.output.c_str(), &info) == 0 &&
        S_ISDIR(info.st_mode)) {
        options.output +=
            "/" + telmur_import::outputNameFor(options.file, options.tree ? ".txt" : ".json");
        options.claimOutput = true;
    }
    if (options.batchIndex >= 0)
        options.claimOutput = true;
    return telmur_import::run(options);
}

} // namespace

int main(int argc, char** argv) {
    using telmur_import::ExitStatus;
    telmur_import::prepareProcess();
    telmur_import::Options options;
    if (const auto status = telmur_import::parseOptions(argc, argv, options))
        return code(*status);
    // Anything thrown ends here, after the outputs of the run were discarded on the way.
    ExitStatus status = ExitStatus::Abnormal;
    try {
        status = runAll(options, argc, argv);
    } catch (const std::bad_alloc&) {
        std::cerr << "telmur-import: " << options.file << ": out of memory; nothing was written"
                  << std::endl;
        status = ExitStatus::OutOfMemory;
    } catch (const std::exception& e) {
        std::cerr << "telmur-import: " << options.file << ": internal error: " << e.what()
                  << std::endl;
    } catch (...) {
        std::cerr << "telmur-import: " << options.file << ": internal error" << std::endl;
    }
    return code(status);
}
