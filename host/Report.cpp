// One import: loads the file into a TELMUR_Data, builds what the options ask
// for, and writes the members of the output object in their fixed order.
#include "Report.h"

#include "Diagnostics.h"
#include "Dot.h"
#include "EndOfRun.h"
#include "Kinematics.h"
#include "Loops.h"
#include "OutputNames.h"
#include "OutputSet.h"
#include "Signals.h"
#include "TreeText.h"
#include "export/HostExports.h"

#include <telmur/TELMUR.h>

#include <Halvoran/HostAPI.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace telmur_import {

namespace {

// The --tree text: the analysis, or why there is none.
void writeTreeText(std::ostream& out, const Options& options, const TELMUR_Result& loadResult,
                   const TELMUR_Data& data, const MechanismAnalysis& analysis) {
    const telmur_api::Result& load = loadResult.asSDKResult();
    if (!loadResult.isOK()) {
        const int code = load.GetCode();
        out << options.file << ": "
            << (code == 1   ? "the file cannot be read"
                : code == 3 ? "the file is not well-formed XML"
                            : "the file could not be loaded")
            << ": " << (load.GetMessage().HasText() ? load.GetMessage().c_str() : "") << "\n";
    } else if (!data.isDocument()) {
        const int roots = data.getRoots().Size();
        out << options.file << ": the file holds no document: ";
        if (roots > 1)
            out << "it is a fragment of " << roots << " top-level elements";
        else if (roots == 1)
            out << "its top-level element is not a Document";
        else
            out << "it holds no element that could be kept";
        out << ".\n";
    } else if (options.noMechanism) {
        out << options.file << ": mechanism analysis left out (--no-mechanism).\n";
    } else {
        printTree(out, analysis);
    }
}

// The input to load: the file as given, or for "-" a copy of standard input in a temporary
// file (the SDK reads regular files only), removed when done.
class Input {
public:
    explicit Input(const std::string& file) : m_file(file) {}
    ~Input() {
        if (!m_copy.empty()) {
            ::unlink(m_copy.c_str());
            forgetOnSignal(m_slot);
        }
    }
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    bool isStandardInput() const { return m_file == "-"; }
    // The name in messages: the file as given, or "<stdin>".
    std::string displayName() const { return isStandardInput() ? "<stdin>" : m_file; }
    // The path to load; for standard input, copies it first. False with a message.
    bool prepare() {
        if (!isStandardInput())
            return true;
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/telmur-stdin.XXXXXX";
        int fd = -1;
        {
            const StopSignalsBlocked blocked; // the file is made and registered together
            fd = ::mkostemp(pattern.data(), O_CLOEXEC);
            if (fd >= 0) {
                m_copy = pattern;
                m_slot = removeOnSignal(m_copy);
            }
        }
        if (fd < 0)
            return failed("cannot copy standard input to '" + pattern + "'");
        std::vector<char> buffer(64 * 1024);
        bool ok = true;
        for (;;) {
            const ssize_t got = ::read(STDIN_FILENO, buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                ok = failed("cannot read standard input");
                break;
            }
            if (got == 0)
                break;
            for (ssize_t done = 0; done < got;) {
                const ssize_t wrote = ::write(fd, buffer.data() + done, got - done);
                if (wrote < 0 && errno == EINTR)
                    continue;
                if (wrote < 0) {
                    ::close(fd);
                    return failed("cannot copy standard input to '" + m_copy + "'");
                }
                done += wrote;
            }
        }
        ::close(fd);
        return ok;
    }
    const std::string& path() const { return m_copy.empty() ? m_file : m_copy; }

private:
    bool failed(const std::string& what) {
        std::cerr << "telmur-import: " << what << ": " << std::strerror(errno) << std::endl;
        return false;
    }

    std::string m_file;
    std::string m_copy; // the temporary copy of standard input
    int m_slot = -1;
};

// The most bytes the import may write: as given, or 20 times the input's size and at least
// kMinOutputLimit; 0 for none.
std::uint64_t outputLimit(const Options& options, const Input& input) {
    if (options.maxOutput)
        return *options.maxOutput;
    struct stat info {};
    const std::uint64_t size =
        ::stat(input.path().c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
    return std::max(kMinOutputLimit, size * kOutputPerInputByte);
}

// Says why the outputs were not written: the limit, or the output that failed and why (nothing
// for a broken pipe); NotWritten.
ExitStatus notWritten(const Options& options, const Input& input, const OutputSet& outputs) {
    if (outputs.overBudget()) {
        const std::uint64_t limit = outputs.budget().limit();
        std::cerr << "telmur-import: " << input.displayName()
                  << ": the output would pass its limit of " << sizeText(limit)
                  << (options.maxOutput ? "" : " (20 times the input's size, at least 256 MiB)")
                  << "; nothing was written (--max-output SIZE sets the limit, 0 lifts it)"
                  << std::endl;
    } else if (!outputs.failureMessage().empty()) {
        std::cerr << "telmur-import: " << outputs.failureMessage() << std::endl;
    }
    return ExitStatus::NotWritten;
}

// Where the JSON held for the main output goes once it passes a few megabytes: TMPDIR or /tmp
// for a pipe or a socket, where another program reads it; no folder (held in memory, as a
// small output always is) for a device, /dev/null or a terminal. A pipe reached through a
// descriptor (standard output) is named too, to be grown before the text goes into it.
struct HeldJson {
    std::string folder;
    int pipe = -1;
};
HeldJson heldJson(const std::string& output) {
    struct stat info {};
    const OutputTarget target = output.empty() || output == "-" ? OutputTarget{STDOUT_FILENO, {}, 0}
                                                                : resolveOutputName(output);
    const int found = target.descriptor >= 0 ? ::fstat(target.descriptor, &info)
                                             : ::stat(target.path.c_str(), &info);
    if (found == 0 && S_ISCHR(info.st_mode))
        return {};
    const char* tmp = std::getenv("TMPDIR");
    return {tmp && *tmp ? tmp : "/tmp",
            found == 0 && S_ISFIFO(info.st_mode) ? target.descriptor : -1};
}

// Writes the main output (the JSON, or the tree with --tree), the graph and the exports into
// the set, then puts them all in place; false, with a message, when any failed. The JSON goes
// out as it is built where a failed output can be taken back (a temporary file, standard
// output to a file), so that it is never held whole in memory; elsewhere (a pipe, a terminal)
// its compact text is held and written out, indented if asked, only when everything is
// complete. Answers Imported when all were written.
ExitStatus writeOutputs(const Options& options, const Input& input, OutputSet& outputs,
                        const TELMUR_Result& loadResult, const TELMUR_Data& data,
                        const std::vector<Diagnostic>& diagnostics, const TELMUR_Document* document,
                        const MechanismAnalysis& mechanism) {
    std::cout.flush(); // what --dump printed comes first
    OutputFile& mainFile = outputs.add(options.output);
    if (options.claimOutput)
        mainFile.claimFor(absoluteInput(options.file));
    const bool indented = !options.compact;
    const HeldJson place = heldJson(options.output);
    Halvoran::JsonTextSink held(place.folder); // written out at install
    Halvoran::JsonDocument json;
    if (options.tree) {
        outputs.writeWith(mainFile, [&](std::ostream& out) {
            writeTreeText(out, options, loadResult, data, mechanism);
        });
    } else if (!mainFile.open()) {
        outputs.writeWith(mainFile, [](std::ostream&) {}); // records why
    } else {
        // The JSON is first: its own limit is the whole budget.
        json.setLimit(outputs.budget().limit(), indented);
        const bool streamed = mainFile.canStream() && json.stream(mainFile.stream(), indented);
        const bool holding = !streamed && json.stream(held);
        buildJson(json, options, loadResult, diagnostics, document, mechanism);
        const bool finished = !(streamed || holding) || json.finish();
        if (holding && held.fileError()) {
            outputs.discard();
            std::cerr << "telmur-import: " << input.displayName() << ": cannot hold the JSON for "
                      << mainFile.displayName() << " in a temporary file in '" << held.folder()
                      << "': " << std::strerror(held.fileError()) << "; nothing was written"
                      << std::endl;
            return ExitStatus::NotWritten;
        }
        // A JSON cut short by a failed allocation (of the document or of the text held), not by
        // the limit, the order or the output.
        if (json.outOfMemory() || (!finished && !json.overLimit() && !json.outOfOrder() &&
                                   mainFile.failure().empty() && !mainFile.brokenPipe())) {
            outputs.discard();
            std::cerr << "telmur-import: " << input.displayName()
                      << ": out of memory; nothing was written" << std::endl;
            return ExitStatus::OutOfMemory;
        }
        if (json.overLimit() || !finished) {
            if (json.overLimit())
                outputs.budget().exceed();
            else if (json.outOfOrder())
                outputs.fail("internal error: the JSON for " + mainFile.displayName() +
                             " was written out of order; nothing was written");
            else
                outputs.fail(mainFile.brokenPipe() ? "" : mainFile.failure());
        } else if (outputs.budget().take(json.size(indented))) {
            if (streamed) {
                mainFile.write("\n");
            } else if (outputs.budget().take(1)) { // the line end
                mainFile.setLateWriter(
                    [&json, &held, holding, indented, pipe = place.pipe](std::FILE* out) {
                        // A pipe of a megabyte rather than 64 KiB, where the system allows it:
                        // its reader then takes long runs of the text while it is written,
                        // instead of taking turns with the writer every 64 KiB.
                        if (holding && pipe >= 0 && held.size() > (64 << 10))
                            ::fcntl(pipe, F_SETPIPE_SZ, 1 << 20);
                        const bool written =
                            holding ? held.writeTo(out, indented, pipe) : json.write(out, indented);
                        return written && std::fputc('\n', out) != EOF;
                    });
            }
        }
    }
    // The graph and the exports read the same analysis after the JSON has asked every name.
    if (!options.dotFile.empty() && !outputs.failed())
        outputs.writeWith(outputs.add(options.dotFile), [&](std::ostream& out) {
            const MechanismAnalysis none; // the analysis made for the exports alone
            writeDot(out, options.noMechanism ? none : mechanism);
        });
    if (!outputs.failed())
        writeExports(options, mechanism, outputs);
    if (!options.mobilityFile.empty() && !outputs.failed())
        outputs.writeWith(outputs.add(options.mobilityFile), [&](std::ostream& out) {
            out << mobilityJson(options.file, mechanism, options.compact);
        });
    if (outputs.failed() || !outputs.install())
        return notWritten(options, input, outputs);
    return ExitStatus::Imported;
}

// Tells the batch that started this process how many errors, warnings and notes there were.
void writeCounts(int fd, const std::vector<Diagnostic>& diagnostics) {
    int errors = 0, warnings = 0, notes = 0;
    for (const Diagnostic& d : diagnostics)
        (d.severity >= 3 ? errors : d.severity == 2 ? warnings : notes) += 1;
    const std::string text = std::to_string(errors) + " " + std::to_string(warnings) + " " +
                             std::to_string(notes) + "\n";
    while (::write(fd, text.data(), text.size()) < 0 && errno == EINTR) {
    }
}

} // namespace

std::vector<Diagnostic> importDiagnostics(const TELMUR_Result& loadResult, const TELMUR_Data& data,
                                          const TELMUR_Result* documentResult,
                                          const MechanismAnalysis& mechanism,
                                          const std::vector<Reordering>& reorderings) {
    std::vector<Diagnostic> diagnostics = collectDiagnostics(
        loadResult.asSDKResult(), documentResult ? &documentResult->asSDKResult() : nullptr);
    if (loadResult.isOK())
        for (Diagnostic& found : noDocumentDiagnostics(data))
            diagnostics.push_back(std::move(found));
    for (Diagnostic& found : analysisDiagnostics(mechanism, reorderings))
        diagnostics.push_back(std::move(found));
    return diagnostics;
}

void buildJson(Halvoran::JsonDocument& json, const Options& options,
               const TELMUR_Result& loadResult, const std::vector<Diagnostic>& diagnostics,
               const TELMUR_Document* document, const MechanismAnalysis& mechanism) {
    JsonObj& root = json.root();
    Halvoran::writeString(root, "File", options.file.c_str());
    if (!loadResult.isOK())
        loadResult.writeToJson(root);
    writeDiagnostics(root, diagnostics);
    if (document && !options.noDocument) {
        if (JsonObj* node = Halvoran::addObject(root, "Document"))
            document->writeToJson(*node);
    }
    if (document && !options.noMechanism)
        writeMechanism(root, mechanism);
}

ExitStatus run(const Options& options) {
    Input input(options.file);
    if (!input.prepare())
        return ExitStatus::LoadFailed;
    const std::uint64_t limit = outputLimit(options, input);
    TELMUR_Result loadResult;
    std::unique_ptr<TELMUR_Data> data(
        new TELMUR_Data(input.path().c_str(), &loadResult.asSDKResult()));
    if (options.dump)
        loadResult.dump();

    // The document model, with its own collector for what construction and
    // resolution report.
    const bool isDocument = data->isDocument();
    TELMUR_Result documentResult;
    std::unique_ptr<TELMUR_Document> document;
    if (isDocument)
        document.reset(new TELMUR_Document(*data, &documentResult.asSDKResult()));

    // The mechanism analysis; its root points into the document.
    MechanismAnalysis mechanism;
    if (document &&
        (!options.noMechanism || wantsExports(options) || !options.mobilityFile.empty()))
        mechanism = analyseMechanism(*document, options.reorderings, options.view);
    const std::vector<Diagnostic> diagnostics = importDiagnostics(
        loadResult, *data, document ? &documentResult : nullptr, mechanism, options.reorderings);

    ExitStatus written = ExitStatus::Imported;
    if (!options.check) {
        OutputSet outputs(limit);
        outputs.setInputName(input.displayName());
        written = writeOutputs(options, input, outputs, loadResult, *data, diagnostics,
                               document.get(), mechanism);
    }
    // The loop view's warnings, when an output made it, as the exports print theirs.
    if (!options.quiet)
        printLoopWarnings(std::cerr, input.displayName(), mechanism);
    if (!options.quiet) {
        const std::string lines = diagnosticLines(input.displayName(), diagnostics);
        std::cerr << lines << std::flush;
    }
    if (options.countsFd >= 0)
        writeCounts(options.countsFd, diagnostics);

    endImport(options.endsProcess, mechanism, document, data);
    ExitStatus status = !loadResult.isOK() ? ExitStatus::LoadFailed
                        : isDocument       ? ExitStatus::Imported
                                           : ExitStatus::NoDocument;
    if (hasSeverity(diagnostics, options.failOn))
        status = worse(status, ExitStatus::StrictErrors);
    status = worse(status, written);
    return status;
}

} // namespace telmur_import
