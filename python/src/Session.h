// What the Python module keeps of a loaded document: the library's data, document and analyses,
// owned in the order the library needs, behind shared pointers that Python objects hold.
//
// Ownership: a DocumentState owns the data, the document, the results and the default
// analysis; an AnalysisState owns one analysis and its joint tree. Every Python object holds
// its DocumentState (and its AnalysisState), so a mechanism or a link keeps its document alive;
// an analysis only points to its document. Closing a document (close(), or loading another: the
// library's identity map, name cache and reference resolution are process-wide, so one
// document is open at a time) first closes every analysis made from it, then deletes the
// document, then the data; the states stay, and every later use raises Closed.
#pragma once

#include "../../host/Diagnostics.h"
#include "../../host/Kinematics.h"
#include "JointTree.h"

#include <telmur/TELMUR.h>

#include <Halvoran/HostAPI.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace telmur_python {

// Raised for any use of a closed document or of what was made from it.
class Closed : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct DocumentState;

// One mechanism analysis of an open document, with the joint tree of the exports.
struct AnalysisState {
    const DocumentState* document = nullptr; // held by whoever holds the analysis
    telmur_import::MechanismAnalysis analysis;
    std::vector<telmur_import::Reordering> reorderings;
    bool closed = false;
    bool treeBuilt = false;
    telmur_export::JointTree tree;
    std::vector<std::vector<int>> children;           // per tree link, its children's indexes
    std::optional<telmur_export::JointTree> loopTree; // exportTree's, when there are loops

    ~AnalysisState() { close(); }
    // Deletes the analysis and the tree; later uses raise Closed.
    void close();
    // Raises Closed when the analysis is closed.
    void check() const;
    // The joint tree, built on first use.
    const telmur_export::JointTree& jointTree();
    // The joint tree the exports write: the loop view's when the mechanism has loops (with its
    // closures), else jointTree(); built on first use.
    const telmur_export::JointTree& exportTree();
};

struct DocumentState {
    std::string file;    // as given to load
    std::string closure; // why it is closed, for the message; empty while open
    TELMUR_Result loadResult;
    TELMUR_Result documentResult;
    std::unique_ptr<TELMUR_Data> data;
    std::unique_ptr<TELMUR_Document> document;
    std::shared_ptr<AnalysisState> defaultAnalysis; // as telmur-import runs it
    std::vector<std::weak_ptr<AnalysisState>> analyses;
    std::vector<telmur_import::Diagnostic> diagnostics;
    // Set at load, when the JSON would pass telmur-import's output limit.
    bool jsonOverLimit = false;
    // The sizes of the JSON's text, indented and compact, without the line end.
    std::uint64_t jsonSize[2] = {0, 0};
    bool jsonAscii = true; // the text holds ASCII only (both forms hold the same strings)

    ~DocumentState() { close("it was deleted"); }
    bool isOpen() const { return closure.empty(); }
    // Raises Closed when the document is closed.
    void check() const;
    // Closes every analysis, then deletes the document and the data.
    void close(const std::string& why);
    // Writes the JSON as telmur-import writes it, with its line end, as it is built. Load
    // writes it once to nowhere, so that the names are asked first in the JSON's order, as
    // telmur-import asks them; the name cache then answers the same names whenever it is
    // written again.
    void writeJson(std::FILE* out, bool indented) const;
};

// Loads a file: the document and the analysis as telmur-import makes them. Closes the document
// that was open before. The state says whether the load failed (loadResult not OK) or the file
// holds no document (document null).
std::shared_ptr<DocumentState> load(const std::string& file);

// A new analysis of an open document.
std::shared_ptr<AnalysisState> analyse(const std::shared_ptr<DocumentState>& document,
                                       const std::string& view,
                                       std::vector<telmur_import::Reordering> reorderings);

} // namespace telmur_python
