// Loading, analysing and closing documents for the Python module, in the order the library's
// objects point into each other.
#include "Session.h"

#include "../../host/Loops.h"
#include "../../host/Report.h"
#include "../../host/export/LoopExport.h"

#include <telmur/mechanism/Naming.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

namespace telmur_python {

namespace {

// The document that is open, if any: loading another closes it.
std::weak_ptr<DocumentState> s_open;

// As telmur-import limits its output: 20 times the input, at least 256 MiB.
std::uint64_t jsonLimit(const std::string& file) {
    struct stat info {};
    // A file that cannot be examined counts as size 0 and gets the minimum. A 10 MiB file would
    // give 200 MiB and is raised to 256 MiB; a 20 MiB file gets 400 MiB.
    const std::uint64_t size =
        ::stat(file.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
    return std::max(telmur_import::kMinOutputLimit, size * telmur_import::kOutputPerInputByte);
}

// Writes the document's JSON into json, as telmur-import does.
void buildJson(const DocumentState& state, Halvoran::JsonDocument& json) {
    // Used both for measuring in load() and for writing later. The options must be the same in
    // both, or the text would no longer have the size that json() reserved.
    telmur_import::Options options;
    options.file = state.file;
    telmur_import::buildJson(json, options, state.loadResult, state.diagnostics,
                             state.document.get(), state.defaultAnalysis->analysis);
}

} // namespace

void DocumentState::writeJson(std::FILE* out, bool indented) const {
    check();
    if (jsonOverLimit)
        throw std::length_error("the JSON of '" + file +
                                "' would pass telmur-import's output limit");
    Halvoran::JsonDocument json;
    // The stream is attached before the document is built, so the text goes out as it is produced
    // and is not kept in memory.
    const bool streamed = json.stream(out, indented);
    buildJson(*this, json);
    // The order matters: finish() completes the JSON, and only then may the newline follow.
    if (!streamed || !json.finish() || std::fputc('\n', out) == EOF)
        throw std::runtime_error("the JSON of '" + file + "' could not be written");
}

void AnalysisState::close() {
    if (closed)
        return;
    // Set first, so check() refuses further use while the members below are being emptied. The
    // trees go before the analysis because their links point to its objects.
    closed = true;
    tree = {};
    loopTree.reset();
    children.clear();
    analysis.reset(); // before the document it points into
}

void AnalysisState::check() const {
    if (closed)
        throw Closed("the mechanism's document " + (document ? "'" + document->file + "' " : "") +
                     "is closed" +
                     (document && !document->closure.empty() ? ": " + document->closure : ""));
}

// Builds the tree on the first call and returns the same one afterwards, which keeps the indices
// in Link and Joint valid.
const telmur_export::JointTree& AnalysisState::jointTree() {
    check();
    if (!treeBuilt) {
        const TELMUR_MechanismRoot* root = analysis.library ? analysis.library->getRoot() : nullptr;
        tree = telmur_export::buildJointTree(root,
                                             std::filesystem::path(document->file).stem().string());
        // Inverts the parent links: parents -1, 0, 0, 1 give the children lists {1, 2}, {3}, {}
        // and {}.
        children.assign(tree.links.size(), {});
        for (std::size_t i = 0; i < tree.links.size(); ++i)
            if (tree.links[i].parent >= 0)
                children[static_cast<std::size_t>(tree.links[i].parent)].push_back(
                    static_cast<int>(i));
        // Set last, so a build that throws is started afresh on the next call.
        treeBuilt = true;
    }
    return tree;
}

const telmur_export::JointTree& AnalysisState::exportTree() {
    // Also makes the check for a closed document, before the analysis is read.
    const telmur_export::JointTree& plain = jointTree();
    const telmur_import::LoopAnalysis& loops = telmur_import::loopAnalysis(analysis);
    if (!loops.view.hasLoops())
        return plain;
    // Kept apart from the plain tree and built once, so handles that index the plain tree are not
    // disturbed.
    if (!loopTree)
        loopTree = telmur_export::buildLoopJointTree(
            analysis.library ? analysis.library->getRoot() : nullptr, loops.view, loops.mobility,
            std::filesystem::path(document->file).stem().string());
    return *loopTree;
}

void DocumentState::check() const {
    if (!isOpen())
        throw Closed("the document '" + file + "' is closed: " + closure);
}

void DocumentState::close(const std::string& why) {
    if (!isOpen())
        return;
    // Stored before the analyses are closed, since their check() quotes it in its message.
    closure = why;
    // Analyses that no handle holds any more have expired and are skipped.
    for (const std::weak_ptr<AnalysisState>& weak : analyses)
        if (const std::shared_ptr<AnalysisState> analysis = weak.lock())
            analysis->close();
    analyses.clear();
    if (defaultAnalysis)
        defaultAnalysis->close();
    // The document was made from data and goes before it.
    document.reset();
    data.reset();
}

std::shared_ptr<DocumentState> load(const std::string& file) {
    // Happens before the new file is read, so the previous document is closed even if this load
    // fails.
    if (const std::shared_ptr<DocumentState> open = s_open.lock())
        open->close("it was closed when '" + file +
                    "' was loaded (the library holds one document at a time)");
    // No mechanism object lives now: names start afresh, as in a new telmur-import process.
    TELMUR_Naming::s_nameCache.clear();

    auto state = std::make_shared<DocumentState>();
    state->file = file;
    state->data = std::make_unique<TELMUR_Data>(file.c_str(), &state->loadResult.asSDKResult());
    if (state->data->isDocument())
        state->document =
            std::make_unique<TELMUR_Document>(*state->data, &state->documentResult.asSDKResult());
    // Made even when the file is no document, so that code using the default analysis finds an
    // empty one instead of null.
    state->defaultAnalysis = std::make_shared<AnalysisState>();
    // A plain pointer, because the state owns this analysis and a shared pointer back would keep
    // both alive for ever.
    state->defaultAnalysis->document = state.get();
    if (state->document)
        state->defaultAnalysis->analysis = telmur_import::analyseMechanism(*state->document, {});
    state->diagnostics = telmur_import::importDiagnostics(
        state->loadResult, *state->data, state->document ? &state->documentResult : nullptr,
        state->defaultAnalysis->analysis, {});

    // The text goes nowhere; only whether it is ASCII is kept (then json() writes it straight
    // into its str).
    cookie_io_functions_t sink{};
    // Only ever clears the flag, and reports all bytes as taken so that stdio goes on.
    sink.write = [](void* ascii, const char* bytes, std::size_t size) -> ssize_t {
        for (std::size_t i = 0; i < size; ++i)
            if (static_cast<unsigned char>(bytes[i]) >= 0x80)
                *static_cast<bool*>(ascii) = false;
        return static_cast<ssize_t>(size);
    };
    if (std::FILE* nowhere = ::fopencookie(&state->jsonAscii, "w", sink)) {
        Halvoran::JsonDocument json;
        json.setLimit(jsonLimit(file), true);
        json.stream(nowhere, true);
        buildJson(*state, json);
        state->jsonOverLimit = json.overLimit();
        // One pass yields both sizes, though only the indented text is streamed.
        state->jsonSize[0] = json.size(true);
        state->jsonSize[1] = json.size(false);
        json.finish();
        // Closing flushes the last bytes through the sink; the ASCII flag is final only after
        // this.
        std::fclose(nowhere);
    }
    // A weak pointer: once the last handle is gone, the document is freed without a close.
    s_open = state;
    return state;
}

std::shared_ptr<AnalysisState> analyse(const std::shared_ptr<DocumentState>& document,
                                       const std::string& view,
                                       std::vector<telmur_import::Reordering> reorderings) {
    document->check();
    auto state = std::make_shared<AnalysisState>();
    state->document = document.get();
    state->reorderings = std::move(reorderings);
    if (document->document)
        state->analysis =
            telmur_import::analyseMechanism(*document->document, state->reorderings, view);
    // Registered so that closing the document also closes this analysis; the list does not keep it
    // alive.
    document->analyses.push_back(state);
    return state;
}

} // namespace telmur_python
