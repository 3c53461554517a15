// Diagnostics of one import: gathered from the SDK results, written into the JSON in report
// order and printed sorted by line.
#include "Diagnostics.h"

#include <telmur_api.h>

#include <Halvoran/HostAPI.h>

#include <algorithm>

namespace telmur_import {

namespace {

// Copies the SDK's errors into plain Diagnostic records and renders those as a JSON array or as
// terminal text. collectDiagnostics takes what it needs out of the results, so the other functions
// work on the vector alone and can run without the SDK objects. The vector stays in report order,
// because diagnosticLines sorts a separate list of pointers. The same thresholds apply in the
// labels, the counts and hasErrors: 3 and above is an error, 2 a warning, anything lower a note.
std::string textOf(const telmur_api::String& text) {
    return text.HasText() ? std::string(text.c_str(), text.Length()) : std::string();
}

// One line on a terminal: line ends and other control bytes of a message become spaces.
std::string oneLine(const std::string& text) {
    std::string line = text;
    // The cast matters where char is signed: the bytes of a multi-byte UTF-8 character would be
    // negative there, compare below 0x20 and be blanked.
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    return line;
}

// The noun is given in the singular and takes a plain "s" for anything but 1: "1 note", "3 notes".
std::string counted(int n, const char* what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

} // namespace

std::vector<Diagnostic> collectDiagnostics(const telmur_api::Result& load,
                                           const telmur_api::Result* document) {
    std::vector<Diagnostic> diagnostics;
    // The load result is a reference and so is present; the document's result may be null and is
    // then skipped.
    for (const telmur_api::Result* result : {&load, document}) {
        if (!result)
            continue;
        for (int i = 0; i < result->NumberOfErrors(); ++i) {
            const telmur_api::Error* error = result->GetError(i);
            Diagnostic diagnostic;
            diagnostic.code = error->GetCode();
            diagnostic.severity = static_cast<int>(error->GetSeverity());
            diagnostic.message = textOf(error->GetMessage());
            diagnostic.line = error->GetLine();
            diagnostic.element = textOf(error->GetElement());
            diagnostics.push_back(std::move(diagnostic));
        }
    }
    return diagnostics;
}

void writeDiagnostics(JsonObj& root, const std::vector<Diagnostic>& diagnostics) {
    if (diagnostics.empty())
        return;
    JsonArray* list = Halvoran::addArray(root, "Diagnostics");
    if (!list)
        return;
    for (const Diagnostic& diagnostic : diagnostics) {
        JsonObj* entry = Halvoran::addObject(*list);
        // A refused entry ends the list, and the entries written before it stay.
        if (!entry)
            return;
        Halvoran::writeInteger(*entry, "Code", diagnostic.code);
        Halvoran::writeInteger(*entry, "Severity", diagnostic.severity);
        Halvoran::writeString(*entry, "Message", diagnostic.message.c_str());
        if (diagnostic.line > 0)
            Halvoran::writeInteger(*entry, "Line", diagnostic.line);
        if (!diagnostic.element.empty())
            Halvoran::writeString(*entry, "Element", diagnostic.element.c_str());
    }
}

const char* severityName(int severity) {
    if (severity >= 3)
        return "error";
    return severity == 2 ? "warning" : "note";
}

std::string countsText(int errors, int warnings, int notes) {
    std::string text;
    // The separator goes in front of a part only when one precedes it, so a zero count leaves no
    // stray comma: 2, 0, 1 gives "2 errors, 1 note".
    auto add = [&text](int n, const char* what) {
        if (n)
            text += (text.empty() ? "" : ", ") + counted(n, what);
    };
    add(errors, "error");
    add(warnings, "warning");
    add(notes, "note");
    return text;
}

bool hasErrors(const std::vector<Diagnostic>& diagnostics) {
    return std::any_of(diagnostics.begin(), diagnostics.end(),
                       [](const Diagnostic& d) { return d.severity >= 3; });
}

std::string diagnosticLines(const std::string& file, const std::vector<Diagnostic>& diagnostics) {
    if (diagnostics.empty())
        return {};
    // Pointers into the caller's vector are sorted instead of the records, which spares copying
    // the messages and leaves the report order intact.
    std::vector<const Diagnostic*> sorted;
    sorted.reserve(diagnostics.size());
    for (const Diagnostic& diagnostic : diagnostics)
        sorted.push_back(&diagnostic);
    // Stable: those of one line (and those without) keep the order they were reported in.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Diagnostic* a, const Diagnostic* b) { return a->line < b->line; });
    std::string text;
    int errors = 0, warnings = 0, notes = 0;
    // The last statement of the loop selects one of the three counters and increments it, with the
    // thresholds of severityName, so the summary agrees with the labels above it.
    for (const Diagnostic* d : sorted) {
        text += file + ":";
        if (d->line > 0)
            text += std::to_string(d->line) + ":";
        text += std::string(" ") + severityName(d->severity) + ": " + oneLine(d->message) +
                " [code " + std::to_string(d->code) + "]\n";
        (d->severity >= 3 ? errors : d->severity == 2 ? warnings : notes) += 1;
    }
    text += file + ": " + countsText(errors, warnings, notes) + "\n";
    return text;
}

} // namespace telmur_import
