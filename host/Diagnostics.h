// What the load and the document model reported, as telmur-import shows it: "Diagnostics" in
// the JSON, and one line each on standard error in the form compilers use.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

class JsonObj;
namespace telmur_api {
class Result;
}

namespace telmur_import {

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

} // namespace telmur_import
