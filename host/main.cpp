// telmur-import: drives the loader as the host application does and writes
// what it produced as one JSON object.
#include "Batch.h"
#include "ExitStatus.h"
#include "Options.h"
#include "OutputNames.h"
#include "Report.h"
#include "Signals.h"

#include <cstdio>
#include <exception>
#include <iostream>
#include <new>
#include <sys/stat.h>

namespace {

using telmur_import::ExitStatus;

// Refuses, before anything is read, names that would write over an input or over each other.
bool namesConflict(const telmur_import::Options& options) {
    const std::string conflict = telmur_import::conflictOf(telmur_import::namesOfRun(options));
    if (conflict.empty())
        return false;
    std::cerr << "telmur-import: " << conflict << std::endl;
    return true;
}

ExitStatus runAll(telmur_import::Options& options, int argc, char** argv) {
    if (!options.batchChild && (options.files.size() > 1))
        return telmur_import::runBatch(options, argc, argv);
    // One file and -o naming a folder (or ending in a slash, or with --relative-to: a folder made
    // when missing): its output goes into the folder, as in a batch, never over the output of
    // another input.
    struct stat info {};
    const std::string& out = options.output;
    if (!options.batchChild && !out.empty() && out != "-" &&
        (out.back() == '/' || !options.relativeTo.empty() ||
         (::stat(out.c_str(), &info) == 0 && S_ISDIR(info.st_mode)))) {
        options.output = (out.back() == '/' ? out : out + "/") +
                         telmur_import::outputNameFor(options.file, options.tree ? ".txt" : ".json",
                                                      options.relativeTo);
        options.claimOutput = true;
    } else if (options.batchChild) {
        options.claimOutput = true;
    }
    if (namesConflict(options))
        return ExitStatus::Usage;
    if (options.claimOutput) {
        // The folder of the output, and with --relative-to those below it.
        const std::size_t slash = options.output.rfind('/');
        const std::string reason =
            slash == std::string::npos
                ? std::string()
                : telmur_import::makeFolders(options.output.substr(0, slash));
        if (!reason.empty()) {
            std::cerr << "telmur-import: cannot make the folder of '" << options.output
                      << "': " << reason << std::endl;
            return ExitStatus::NotWritten;
        }
    }
    return telmur_import::run(options);
}

} // namespace

int main(int argc, char** argv) {
    telmur_import::prepareProcess();
    telmur_import::Options options;
    if (const auto status = telmur_import::parseOptions(argc, argv, options))
        return code(*status);
    options.endsProcess = true; // nothing but the end of main after the import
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
