// What the load and the document model reported, as telmur-import shows it: "Diagnostics" in
// the JSON, and one line each on standard error in the form compilers use.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

class JsonObj;
class TELMUR_Data;
namespace telmur_api {
class Result;
}

namespace telmur_import {

struct Loss;
struct MechanismAnalysis;
struct Reordering;

// The codes of telmur-import's own diagnostics, found in the analysis's results, the loaded
// data and the options. (The SDK's codes lie below 30; the library's are 2, 19, 22, 23, 517.)
enum HostCode : int {
    kNoDocument = 30,        // error: the file holds no Document, so nothing is imported
    kJointTarget = 31,       // warning: a joint's target or definition is the wrong element
    kUnsupportedJoint = 32,  // warning: a joint the analysis does not support
    kUnusedJoint = 33,       // warning: a supported joint that no hierarchy uses
    kHierarchyDropped = 34,  // warning: a candidate hierarchy that could not be built
    kComponentUnplaced = 35, // warning: a component in no hierarchy
    kSeveralViews = 36,      // warning: several mechanism views, so none is analysed
    kNoSuchView = 37,        // error: --view names no mechanism revision view
    kNoSuchCandidate = 38,   // warning: --prefer or --defer names no candidate root
};

struct Diagnostic {
    int code = 0;
    int severity = 0;
    std::string message;
    int line = 0;        // 0 when unknown
    std::string element; // the id of the element concerned; empty when unknown
};

// Every error of the load result, then every error of the document's collector (when there is
// one), in the order they were reported.
std::vector<Diagnostic> collectDiagnostics(const telmur_api::Result& load,
                                           const telmur_api::Result* document);

// What the file's roots say when it loaded but holds no Document: a fragment of several
// top-level elements, another top-level element, or nothing kept; nothing for a document.
std::vector<Diagnostic> noDocumentDiagnostics(const TELMUR_Data& data);

// What the run of the analysis leaves out or could not do, in this order: a --view that names
// no view, several views and none chosen, --prefer and --defer names that no candidate has (in
// command-line order), then every loss of findLosses. Reads no name through the naming rule.
std::vector<Diagnostic> analysisDiagnostics(const MechanismAnalysis& analysis,
                                            const std::vector<Reordering>& reorderings);

// One diagnostic per loss, with the line and id of the element concerned.
std::vector<Diagnostic> lossDiagnostics(const std::vector<Loss>& losses);

// Writes "Diagnostics" (in report order) when there is at least one.
void writeDiagnostics(JsonObj& root, const std::vector<Diagnostic>& diagnostics);

// "error" for severity 3 and above, "warning" for 2, "note" below.
const char* severityName(int severity);

// The lines for standard error: "FILE:LINE: error: MESSAGE [code N]" (no "LINE:" when the line
// is unknown), those without a line first, then by line, each line's in report order; then the
// summary "FILE: 3 errors, 2 warnings". Nothing when there are no diagnostics.
std::string diagnosticLines(const std::string& file, const std::vector<Diagnostic>& diagnostics);

// "1 error, 2 warnings, 1 note": the counts that are not zero, empty when all are.
std::string countsText(int errors, int warnings, int notes);

// True when any diagnostic has severity 3 or more.
bool hasErrors(const std::vector<Diagnostic>& diagnostics);
// True when any diagnostic has at least that severity (false for a severity of 0 or less).
bool hasSeverity(const std::vector<Diagnostic>& diagnostics, int severity);

} // namespace telmur_import
