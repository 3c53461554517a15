// One import: loads the file into a TELMUR_Data, builds what the options ask
// for, and writes the members of the output object in their fixed order.
#include "Report.h"

#include "Diagnostics.h"
#include "Dot.h"
#include "Kinematics.h"
#include "OutputFile.h"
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
std::string treeText(const Options& options, const TELMUR_Result& loadResult,
                     const TELMUR_Data& data, const MechanismAnalysis& analysis) {
    std::ostringstream out;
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
    return out.str();
}

// The JSON output: its members in their fixed order.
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

// Says why an output failed (nothing for a broken pipe); false.
bool failed(const OutputFile& file) {
    if (!file.brokenPipe())
        std::cerr << "telmur-import: " << file.failure() << std::endl;
    return false;
}

// Writes the outputs, each to its temporary file, and renames them into place only when every
// one is complete; false after a message naming the first output that failed and why (none
// for a broken pipe). The main output is the text, the JSON, or, when `streamed`, the JSON
// already written to mainFile.
bool writeOutputs(const Options& options, const std::string* text,
                  const Halvoran::JsonDocument* json, bool streamed, OutputFile& mainFile,
                  const std::string* dot, const std::vector<ExportFile>& exports) {
    std::cout.flush(); // what --dump printed comes first
    OutputFile dotFile(options.dotFile);
    const bool main = text || json || streamed;
    if (main) {
        if (!mainFile.stream() && !mainFile.open())
            return failed(mainFile);
        if (text && !mainFile.write(*text))
            return failed(mainFile);
        if (json && !json->write(mainFile.stream(), !options.compact))
            return failed(mainFile);
        if ((json || streamed) && !mainFile.write("\n"))
            return failed(mainFile);
        // Standard output has nothing to put in place: it goes out before the graph.
        if (mainFile.toStandardOutput() && !mainFile.commit())
            return failed(mainFile);
    }
    if (dot && !(dotFile.open() && dotFile.write(*dot) && dotFile.commit()))
        return failed(dotFile);
    for (const ExportFile& exported : exports) {
        std::error_code error;
        if (!exported.folder.empty() && !std::filesystem::is_directory(exported.folder) &&
            !std::filesystem::create_directories(exported.folder, error)) {
            std::cerr << "telmur-import: cannot make the folder '" << exported.folder
                      << "': " << error.message() << std::endl;
            return false;
        }
        OutputFile file(exported.path);
        if (!(file.open() && file.write(exported.text) && file.commit()))
            return failed(file);
    }
    if (main && !mainFile.toStandardOutput() && !mainFile.commit())
        return failed(mainFile);
    return true;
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
        const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0)
            return failed("cannot copy standard input to '" + pattern + "'");
        m_copy = pattern;
        m_slot = removeOnSignal(m_copy);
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

// Says that the output would pass its limit; nothing is written.
bool overLimit(const Options& options, const Input& input, std::uint64_t limit) {
    std::cerr << "telmur-import: " << input.displayName() << ": the output would pass its limit of "
              << sizeText(limit)
              << (options.maxOutput ? "" : " (20 times the input's size, at least 256 MiB)")
              << "; nothing was written (--max-output SIZE sets the limit, 0 lifts it)"
              << std::endl;
    return false;
}

// Says why the JSON streamed to the main output is incomplete (it is discarded); false.
bool streamFailure(const Halvoran::JsonDocument& json, const OutputFile& mainFile) {
    if (json.outOfOrder()) {
        std::cerr << "telmur-import: internal error: the JSON for " << mainFile.displayName()
                  << " was written out of order; nothing was written" << std::endl;
        return false;
    }
    if (!mainFile.failure().empty())
        return failed(mainFile);
    std::cerr << "telmur-import: cannot write " << mainFile.displayName() << ": "
              << std::strerror(ENOMEM) << std::endl;
    return false;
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

// The status of a run: the worst of what happened, in the order of exitRank.
int worse(int a, int b) {
    return exitRank(a) >= exitRank(b) ? a : b;
}

} // namespace

int exitRank(int status) {
    switch (status) {
    case 0:
        return 0;
    case 3:
        return 1;
    case 4:
        return 2;
    case 1:
        return 3;
    case 5:
        return 4;
    default:
        return 5; // a usage error or an unexpected failure
    }
}

int run(const Options& options) {
    Input input(options.file);
    if (!input.prepare())
        return 1;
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
    if (document && (!options.noMechanism || wantsExports(options)))
        mechanism = analyseMechanism(*document, options.reorderings, options.view);
    const std::vector<Diagnostic> diagnostics = collectDiagnostics(
        loadResult.asSDKResult(), document ? &documentResult.asSDKResult() : nullptr);

    bool written = true;
    if (!options.check) {
        // The JSON (or the tree text) is built before the graph, so that --dot never changes
        // it.
        std::string text;
        Halvoran::JsonDocument json;
        json.setLimit(limit, !options.compact);
        OutputFile mainFile(options.output);
        // Where a failed output can be taken back, the JSON goes out as it is built, so that it
        // is never held whole in memory; elsewhere (a pipe, a terminal) it is built first and
        // written only when everything fits.
        bool streamed = false;
        if (!options.tree) {
            std::cout.flush(); // what --dump printed comes first
            streamed = mainFile.open() && mainFile.canTakeBack() &&
                       json.stream(mainFile.stream(), !options.compact);
        }
        if (options.tree)
            text = treeText(options, loadResult, *data, mechanism);
        else
            buildJson(json, options, loadResult, diagnostics, document.get(), mechanism);
        const bool streamFailed = streamed && !json.finish();
        std::string dot;
        if (!options.dotFile.empty()) {
            std::ostringstream graph;
            const MechanismAnalysis none; // the analysis made for the exports alone
            writeDot(graph, options.noMechanism ? none : mechanism);
            dot = graph.str();
        }
        // The exports read the same analysis after the JSON has asked every name.
        const std::vector<ExportFile> exports = buildExports(options, mechanism);
        std::uint64_t size =
            (options.tree ? text.size() : json.size(!options.compact) + 1) + dot.size();
        for (const ExportFile& exported : exports)
            size += exported.text.size();
        if (json.overLimit() || (limit && size > limit))
            written = overLimit(options, input, limit);
        else if (streamFailed)
            written = streamFailure(json, mainFile);
        else
            written = writeOutputs(options, options.tree ? &text : nullptr,
                                   options.tree || streamed ? nullptr : &json, streamed, mainFile,
                                   options.dotFile.empty() ? nullptr : &dot, exports);
    }
    if (!options.quiet) {
        for (const std::string& warning : mechanismWarnings(mechanism, options.reorderings))
            std::cerr << input.displayName() << ": warning: " << warning << '\n';
        const std::string lines = diagnosticLines(input.displayName(), diagnostics);
        std::cerr << lines << std::flush;
    }
    if (options.countsFd >= 0)
        writeCounts(options.countsFd, diagnostics);

    // The analysis points into the model, the model into the data: delete in that order.
    mechanism.reset();
    document.reset();
    data.reset();
    int status = !loadResult.isOK() ? 1 : isDocument ? 0 : 3;
    if (options.strict && hasErrors(diagnostics))
        status = worse(status, 4);
    if (!written)
        status = worse(status, kWriteFailed);
    return status;
}

} // namespace telmur_import
