// Diagnostics of one import: gathered from the SDK results, written into the JSON in report
// order and printed sorted by line.
#include "Diagnostics.h"
#include "Text.h"

#include "Kinematics.h"
#include "Losses.h"
#include "Options.h"

#include <telmur/TELMUR.h>
#include <telmur60.h>
#include <telmur_api.h>

#include <Halvoran/HostAPI.h>

#include <algorithm>

namespace telmur_import {

namespace {

// The length comes with the SDK string, so a NUL inside the text does not cut the copy short. A
// string without text gives an empty one, which the callers take to mean unknown.
std::string textOf(const telmur_api::String& text) {
    return text.HasText() ? std::string(text.c_str(), text.Length()) : std::string();
}

// One line on a terminal: line ends and other control bytes of a message become spaces.
std::string oneLine(const std::string& text) {
    // Works on a copy and replaces byte for byte, so the text keeps its length. The cast matters
    // where char is signed: bytes of 0x80 and above, as in UTF-8 sequences, would be negative
    // there and be blanked as if below 0x20.
    std::string line = text;
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    return line;
}

// Appends a plain "s" for every number but 1 (0 gives "0 markers"), so the noun passed in must
// have a regular plural.
std::string counted(int n, const char* what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

using telmur_export::text;

// An element as the document names it: 'NAME' (ID), or ID alone when it has no name; never
// through the naming rule.
std::string label(const TELMURWrapper_DescriptionObject& element) {
    // An element with neither name nor id still gets a text, "(no id)", so that a message has no
    // gap where its element should stand. A named element without an id shows its quoted name
    // alone.
    const std::string id = text(element.getID());
    if (!element.hasName() || element.getName().isEmpty())
        return id.empty() ? std::string("(no id)") : id;
    return "'" + text(element.getName()) + "'" + (id.empty() ? "" : " (" + id + ")");
}

// The line is read from the data object behind the element, the id from the element itself.
Diagnostic about(const TELMURWrapper_IdObject& element, int code, int severity,
                 std::string message) {
    return {code, severity, std::move(message), element.getTELMURIdObject().GetLine(),
            text(element.getID())};
}

// "the revolute joint 'Elbow' (j2)"; without the type for a joint without joint data.
std::string jointLabel(const TELMUR_MechanismConstraint& constraint) {
    // A constraint can come without an instance; its own id then stands in, unquoted, for the
    // label.
    const TELMURWrapper_ConstraintInstance* instance = constraint.getConstraintInstance();
    const TELMURTypes::JointType type = constraint.getJointType();
    return std::string("the ") +
           (type == TELMURTypes::JointType::Unset ? "" : std::string(TELMUR_nameOf(type)) + " ") +
           "joint " + (instance ? label(*instance) : text(constraint.getID()));
}

std::string componentLabel(const TELMUR_MechanismComponent& component) {
    return component.getOccurrence() ? label(*component.getOccurrence()) : std::string("?");
}

std::string typed(const TELMURWrapper_IdObject& element) {
    const std::string id = text(element.getID());
    return "the <" + text(element.getObjectTypeName()) + ">" + (id.empty() ? "" : " '" + id + "'");
}

// The message with its first letter in upper case.
std::string sentence(std::string message) {
    // Changes only an ASCII letter, so the first byte of a UTF-8 sequence is never altered. It
    // lets jointLabel begin with a small "the" and serve both at the start and in the middle of a
    // message.
    if (!message.empty() && message[0] >= 'a' && message[0] <= 'z')
        message[0] = static_cast<char>(message[0] - 'a' + 'A');
    return message;
}

// A loss that concerns the element, or nothing known when there is none.
Diagnostic lossAt(const TELMURWrapper_IdObject* element, int code, const std::string& message) {
    // Every loss is a warning, severity 2, whether or not an element is known. Without one the
    // line is 0 and the id empty, and both are then left out of the JSON and of the printed line.
    if (element)
        return about(*element, code, 2, sentence(message));
    return {code, 2, sentence(message), 0, {}};
}

// Which pointers of the loss must be set depends on its kind: the cases read target, marker,
// component and joint without a test, save that the hierarchy cases allow a null joint. A new kind
// needs a case of its own here, or it ends as an empty diagnostic.
Diagnostic lossDiagnostic(const Loss& loss) {
    using Kind = Loss::Kind;
    const TELMUR_MechanismConstraint* joint = loss.constraint;
    // May be null, which lossAt accepts. The case DefinitionNotConstraint needs more: an instance
    // whose reference has resolved, since it names the element found there.
    const TELMURWrapper_ConstraintInstance* instance =
        joint ? joint->getConstraintInstance() : nullptr;
    switch (loss.kind) {
    case Kind::TargetNotMarker: {
        const TELMURWrapper_ConstraintTargetRef& target = *loss.target;
        const std::string id = text(target.getID());
        const TELMURWrapper_AttribOwner* resolved = target.getResolvedTarget();
        // The order of the tests decides the wording: first an element that was found but is of
        // the wrong type, then a reference that leads nowhere in the model, and last no reference
        // at all.
        const std::string what = resolved ? " is " + typed(*resolved) + ", not a marker"
                                 : target.getTargetRef().isUnresolved()
                                     ? " names an element that the model does not hold"
                                     : " names no element";
        Diagnostic d = lossAt(&target, kJointTarget,
                              "the target" + (id.empty() ? "" : " '" + id + "'") + " of " +
                                  jointLabel(*joint) + what + "; the target is left out");
        // A target without an id borrows the id of its joint's constraint, so that the entry still
        // names an element. The line stays that of the target.
        if (d.element.empty())
            d.element = text(joint->getID());
        return d;
    }
    case Kind::DefinitionNotConstraint:
        return lossAt(instance, kJointTarget,
                      jointLabel(*joint) + " instances " +
                          typed(*instance->getResolvedInstancedRef()) +
                          ", which is not a constraint definition; it is left out");
    case Kind::NoDefinition:
        return lossAt(instance, kUnsupportedJoint,
                      jointLabel(*joint) + " instances no constraint definition; it is left out");
    case Kind::NoJointData:
        // Here the definition was found, so it is named besides the joint; getConstraint must not
        // be null for this kind, unlike for NoDefinition.
        return lossAt(instance, kUnsupportedJoint,
                      jointLabel(*joint) + " instances the constraint definition " +
                          label(*joint->getConstraint()) +
                          ", which has no joint data; it is left out");
    case Kind::UnsupportedJointType:
        return lossAt(instance, kUnsupportedJoint,
                      jointLabel(*joint) +
                          " is of a type that the analysis does not follow; it is left out");
    case Kind::WrongNumberOfMarkers:
        // The number needed is looked up by joint type. A joint with one marker whose type asks
        // for two reads "has 1 marker, where it needs 2".
        return lossAt(instance, kUnsupportedJoint,
                      jointLabel(*joint) + " has " + counted(joint->getNumMarkers(), "marker") +
                          ", where it needs " +
                          std::to_string(TELMUR_MechanismConstraint::getRequiredNumMarkers(
                              joint->getJointType())) +
                          "; it is left out");
    case Kind::MarkerOnNoComponent:
        return lossAt(instance, kJointTarget,
                      "the marker '" + text(loss.marker->getID()) + "' of " + jointLabel(*joint) +
                          " belongs to no component of the view; the joint is left out");
    case Kind::UnusedJoint:
        // A fixed joint gets its own wording because its use is to hold the root of a hierarchy,
        // while other joints count as used when a hierarchy passes through them.
        return lossAt(instance, kUnusedJoint,
                      jointLabel(*joint) +
                          (joint->getJointType() == TELMURTypes::JointType::Fixed
                               ? " holds no hierarchy's root; it is left out"
                               : " is used by no hierarchy (it closes a loop, or joins a "
                                 "hierarchy that was not built); it is left out"));
    case Kind::HierarchyDropped:
    case Kind::HierarchyOutOfMemory:
        // Both kinds share code and text and differ only in the reason given. With a joint the
        // root is described as held by it; without one, as the open end of a joint chain.
        return lossAt(loss.component->getOccurrence(), kHierarchyDropped,
                      "the hierarchy rooted at " + componentLabel(*loss.component) +
                          (joint ? ", held by " + jointLabel(*joint) + ","
                                 : std::string(", the open end of a joint chain,")) +
                          (loss.kind == Kind::HierarchyOutOfMemory
                               ? " could not be built for want of memory"
                               : " could not be built (a loop, or a joint into another "
                                 "hierarchy)") +
                          "; it is left out");
    case Kind::ComponentUnplaced:
        return lossAt(loss.component->getOccurrence(), kComponentUnplaced,
                      "the component " + componentLabel(*loss.component) +
                          " is in no hierarchy; it is left out");
    }
    // Reached only by a kind that has no case above. The result has code 0 and severity 0, which
    // prints as a note without a message.
    return {};
}

} // namespace

std::vector<Diagnostic> noDocumentDiagnostics(const TELMUR_Data& data) {
    if (data.isDocument())
        return {};
    const telmur_api::Array<telmur_api::Handle>& roots = data.getRoots();
    const auto element = [&](int i) {
        // A handle may yield no object. The text then falls back to "an element" and the line, in
        // lineOf, to 0 for unknown.
        const telmur_api::Object* object = roots[i].GetObject();
        return object ? std::string("<") + object->GetClassName() + "> at line " +
                            std::to_string(object->GetLine())
                      : std::string("an element");
    };
    const auto lineOf = [&](int i) {
        const telmur_api::Object* object = roots[i].GetObject();
        return object ? object->GetLine() : 0;
    };
    std::string why;
    int line = 0;
    // Reports the line of the second root, from which on the file has more than one top-level
    // element. Only the first two are described; from three on, ", ..." follows them.
    if (roots.Size() > 1) {
        why = "it is a fragment of " + std::to_string(roots.Size()) + " top-level elements (" +
              element(0) + ", " + element(1) + (roots.Size() > 2 ? ", ..." : "") + ")";
        line = lineOf(1);
    } else if (roots.Size() == 1) {
        why = "its top-level element " + element(0) + " is not a Document";
        line = lineOf(0);
    } else {
        why = "it holds no element that could be kept";
    }
    // Severity 3 makes hasErrors true for this file. With no roots at all the line stays 0.
    return {
        {kNoDocument, 3, "The file holds no document: " + why + "; nothing is imported", line, {}}};
}

std::vector<Diagnostic> lossDiagnostics(const std::vector<Loss>& losses) {
    std::vector<Diagnostic> diagnostics;
    diagnostics.reserve(losses.size());
    for (const Loss& loss : losses)
        diagnostics.push_back(lossDiagnostic(loss));
    return diagnostics;
}

std::vector<Diagnostic> analysisDiagnostics(const MechanismAnalysis& analysis,
                                            const std::vector<Reordering>& reorderings) {
    std::vector<Diagnostic> diagnostics;
    // Tested before the library is looked at, so that a view that was not found is reported even
    // when there is no analysis to go with it.
    if (!analysis.missingView.empty())
        diagnostics.push_back({kNoSuchView,
                               3,
                               "--view " + analysis.missingView + ": no mechanism revision view '" +
                                   analysis.missingView + "'; " +
                                   (analysis.documentViews.isEmpty()
                                        ? std::string("the document has none")
                                        : "the document's mechanism revision views are " +
                                              viewsText(analysis.documentViews)),
                               0,
                               {}});
    // Without a library there are no candidate names to compare with, so the reordering options go
    // unchecked and at most the missing view is reported.
    if (!analysis.library)
        return diagnostics;
    const TELMUR_MechanismAnalysis& library = *analysis.library;
    if (library.getStatus() == TELMUR_MechanismAnalysis::Status::SeveralMechanismViews) {
        std::string ids;
        // The separator is written only once some text is there, so views v1 and v2 give "v1, v2".
        for (const TELMURWrapper_MechanismRevisionView* view : library.getViews())
            ids += (ids.empty() ? "" : ", ") + text(view->getID());
        Diagnostic several{kSeveralViews,
                           2,
                           "The document lists " + std::to_string(library.getViews().size()) +
                               " mechanism revision views with occurrences (" + ids +
                               "): no mechanism is analysed; choose one with --view ID",
                           0,
                           {}};
        // Several elements are concerned, so the element id stays empty, but the line of the first
        // view gives the message a place in the sorted output.
        if (!library.getViews().isEmpty())
            several.line = library.getViews()[0]->getTELMURIdObject().GetLine();
        diagnostics.push_back(std::move(several));
    }
    // The reordering options compare names as the root does: exactly.
    const ACL_StringVector& names = library.getNamesOfPotentialHierarchyRoots();
    // Joined once ahead of the loop, since each unknown name is answered with the whole list.
    std::string candidates;
    for (const ACL_String& name : names)
        candidates += (candidates.empty() ? "" : ", ") + text(name);
    // Reverse is passed over without a name test. A name that is unknown and given twice is
    // reported twice, once for each option.
    for (const Reordering& step : reorderings) {
        if (step.kind == Reordering::Reverse ||
            names.contains(ACL_String(step.name.data(), step.name.size())))
            continue;
        diagnostics.push_back(
            {kNoSuchCandidate,
             2,
             std::string(step.kind == Reordering::Prefer ? "--prefer" : "--defer") + " " +
                 step.name + ": no candidate root has this name; " +
                 (names.isEmpty() ? std::string("there are no candidates")
                                  : "the candidates are " + candidates),
             0,
             {}});
    }
    // Losses are looked for in the hierarchies below a root, so without one none are added. They
    // come last, after what concerns the options.
    if (const TELMUR_MechanismRoot* root = library.getRoot()) {
        const std::vector<Diagnostic> losses = lossDiagnostics(findLosses(*root));
        diagnostics.insert(diagnostics.end(), losses.begin(), losses.end());
    }
    return diagnostics;
}

std::vector<Diagnostic> collectDiagnostics(const telmur_api::Result& load,
                                           const telmur_api::Result* document) {
    std::vector<Diagnostic> diagnostics;
    // The load result goes first and is always there; the document's result may be null and is
    // then skipped.
    for (const telmur_api::Result* result : {&load, document}) {
        if (!result)
            continue;
        for (int i = 0; i < result->NumberOfErrors(); ++i) {
            const telmur_api::Error* error = result->GetError(i);
            Diagnostic diagnostic;
            diagnostic.code = error->GetCode();
            // Keeps the SDK's number as it is. The rest of this code judges by that number, 2 for
            // a warning and 3 or more for an error, so SDK and host severities must stay on one
            // scale.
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
    // The array is added only when there is an entry for it, so a run without diagnostics leaves
    // no "Diagnostics" key. If the array or an entry cannot be made, writing stops without a
    // report and the entries already written remain.
    JsonArray* list = Halvoran::addArray(root, "Diagnostics");
    if (!list)
        return;
    for (const Diagnostic& diagnostic : diagnostics) {
        JsonObj* entry = Halvoran::addObject(*list);
        if (!entry)
            return;
        Halvoran::writeInteger(*entry, "Code", diagnostic.code);
        Halvoran::writeInteger(*entry, "Severity", diagnostic.severity);
        // The message goes in with its line ends; only the printed form passes through oneLine.
        Halvoran::writeString(*entry, "Message", diagnostic.message.c_str());
        // Line and Element are left out when unknown, so a reader of the JSON must not expect them
        // in each entry.
        if (diagnostic.line > 0)
            Halvoran::writeInteger(*entry, "Line", diagnostic.line);
        if (!diagnostic.element.empty())
            Halvoran::writeString(*entry, "Element", diagnostic.element.c_str());
    }
}

// diagnosticLines counts with the same bounds in a comparison of its own. Change both together, or
// the summary will disagree with the words on the lines.
const char* severityName(int severity) {
    if (severity >= 3)
        return "error";
    return severity == 2 ? "warning" : "note";
}

std::string countsText(int errors, int warnings, int notes) {
    std::string text;
    // Zero counts add nothing, not even a comma: 0, 2 and 1 give "2 warnings, 1 note".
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
    return hasSeverity(diagnostics, 3);
}

bool hasSeverity(const std::vector<Diagnostic>& diagnostics, int severity) {
    // The bound is tested first because every diagnostic of severity 0 or more would otherwise
    // satisfy a severity of 0.
    return severity > 0 && std::any_of(diagnostics.begin(), diagnostics.end(),
                                       [&](const Diagnostic& d) { return d.severity >= severity; });
}

std::string diagnosticLines(const std::string& file, const std::vector<Diagnostic>& diagnostics) {
    if (diagnostics.empty())
        return {};
    // Sorts pointers, so no message is copied and the caller's vector keeps the report order that
    // writeDiagnostics relies on. They point into that vector and are used only within this call.
    std::vector<const Diagnostic*> sorted;
    sorted.reserve(diagnostics.size());
    for (const Diagnostic& diagnostic : diagnostics)
        sorted.push_back(&diagnostic);
    // Stable: those of one line (and those without) keep the order they were reported in.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Diagnostic* a, const Diagnostic* b) { return a->line < b->line; });
    std::string text;
    int errors = 0, warnings = 0, notes = 0;
    for (const Diagnostic* d : sorted) {
        text += file + ":";
        if (d->line > 0)
            text += std::to_string(d->line) + ":";
        text += std::string(" ") + severityName(d->severity) + ": " + oneLine(d->message) +
                " [code " + std::to_string(d->code) + "]\n";
        (d->severity >= 3 ? errors : d->severity == 2 ? warnings : notes) += 1;
    }
    // Each entry raised exactly one count and the list is not empty, so the summary has at least
    // one number to show.
    text += file + ": " + countsText(errors, warnings, notes) + "\n";
    return text;
}

} // namespace telmur_import
