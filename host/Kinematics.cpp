// The mechanism analysis of telmur-import: the library's analysis with the reordering callback,
// and the mechanism members of the output. The trees are walked with the links' walk, so a
// chain of any depth is written without recursion.
#include "Kinematics.h"
#include "Text.h"

#include <Halvoran/HostAPI.h>

namespace telmur_import {

namespace {

using telmur_export::text;

// Runs the library's mechanism analysis and turns its result into JSON members and short texts.
// analyseMechanism() hands the library a callback that reorders the candidate hierarchies and
// notes the order they end in. writeMechanism() later reads the returned MechanismAnalysis: the
// names of potential roots need just an analysis, while everything else needs the root that root()
// answers.
ACL_String toAcl(const std::string& s) {
    return ACL_String(s.data(), s.size());
}

// Each step works on the order the step before it left, so the sequence of the list matters. The
// name of a step is read for Prefer and Defer, not for Reverse.
void applyReorderings(TELMUR_MechanismRoot& root, const std::vector<Reordering>& reorderings) {
    for (const Reordering& step : reorderings) {
        switch (step.kind) {
        case Reordering::Prefer:
            root.preferHierarchy(toAcl(step.name));
            break;
        case Reordering::Defer:
            root.deferHierarchy(toAcl(step.name));
            break;
        case Reordering::Reverse:
            root.reverseOrderOfHierarchies();
            break;
        }
    }
}

// Writes four nested arrays, so that matrix.at(r, c) is found at [r][c] in the output.
void writeMatrix(JsonObj& obj, const char* key, const TELMURWrapper_Transform& transform) {
    const TELMUR_Matrix_4x4 matrix = transform.getAsTrafoMatrix();
    JsonArray* rows = Halvoran::addArray(obj, key);
    if (!rows)
        return;
    for (int r = 0; r < 4; ++r)
        if (JsonArray* row = Halvoran::addArray(*rows))
            for (int c = 0; c < 4; ++c)
                Halvoran::writeReal(*row, matrix.at(r, c));
}

// One link's own members, in the fixed order; "Children" is left to the walk.
void writeLinkMembers(JsonObj& obj, const TELMUR_MechanismLink& link) {
    Halvoran::writeString(obj, "Name", link.getName().c_str());
    const TELMUR_MechanismComponent* component = link.getComponent();
    // The member is left out alike when there is no component, no occurrence or an empty
    // identifier; a reader cannot tell these apart.
    if (component && component->getOccurrence() && !component->getOccurrence()->getID().isEmpty())
        Halvoran::writeString(obj, "Occurrence", component->getOccurrence()->getID().c_str());
    // Enumerations go out as their numeric values, here and for the degrees of freedom and the
    // driver type, so renumbering one of them changes the output.
    Halvoran::writeInteger(obj, "JointType", static_cast<std::int64_t>(link.getJointType()));
    if (const TELMURWrapper_JointLimits* limits = link.getJointLimits())
        if (JsonObj* node = Halvoran::addObject(obj, "Limits")) {
            Halvoran::writeInteger(*node, "DegreeOfFreedom",
                                   static_cast<std::int64_t>(limits->getDegreeOfFreedom()));
            // A bound that is not set is left out instead of being written as a number, since 0
            // would read as a real limit.
            if (limits->hasLowerLimit())
                Halvoran::writeReal(*node, "LowerLimit", limits->getLowerLimit());
            if (limits->hasUpperLimit())
                Halvoran::writeReal(*node, "UpperLimit", limits->getUpperLimit());
            const TELMURWrapper_RangeWithUnit* range = limits->getRangeWithUnit();
            if (range && range->hasUnit())
                Halvoran::writeString(*node, "Unit", range->getUnit().c_str());
        }
    if (const TELMURWrapper_DriverComponent* driver = link.getDriverComponent())
        if (JsonObj* node = Halvoran::addObject(obj, "Driver")) {
            Halvoran::writeInteger(*node, "DriverType",
                                   static_cast<std::int64_t>(driver->getDriverType()));
            Halvoran::writeInteger(*node, "DegreeOfFreedom",
                                   static_cast<std::int64_t>(driver->getDegreeOfFreedom()));
            if (driver->hasVelocity())
                Halvoran::writeReal(*node, "Velocity", driver->getVelocity());
            if (driver->hasAcceleration())
                Halvoran::writeReal(*node, "Acceleration", driver->getAcceleration());
        }
    TELMURWrapper_Transform* entrance = nullptr;
    TELMURWrapper_Transform* binding = nullptr;
    // Both pointers start as null, so a transformation that the call does not fill in is skipped
    // below.
    link.getTransformations(entrance, binding);
    if (entrance)
        writeMatrix(obj, "EntranceTransform", *entrance);
    if (binding)
        writeMatrix(obj, "BindingTransform", *binding);
}

// Links are written in output order (trees in order, each link before its children, first
// child first), which is also the order in which their names are asked: the name cache gives
// names that differ only in case the variant of the first one asked. arrays[d] is the array
// that takes the links of depth d: the "Children" of the link last written at depth d - 1.
void writeKinematics(JsonObj& root, const TELMUR_MechanismRoot& mechanism) {
    JsonArray* list = Halvoran::addArray(root, "Kinematics");
    if (!list)
        return;
    std::vector<JsonArray*> arrays;
    for (const TELMUR_MechanismLink* top : mechanism.getHierarchies()) {
        // Starts each hierarchy with the outer list as its only entry, which drops the arrays of
        // the tree before.
        arrays.assign(1, list);
        top->walk([&](const TELMUR_MechanismLink& link, int depth) {
            // Cuts the stack back to this link's depth, so that back() is the array it belongs in.
            // After a parent at depth 2 there are four entries; a next link at depth 1 leaves two,
            // and back() is the "Children" of its own parent. The resize must never lengthen the
            // vector, because a new entry would be null: this rests on each parent being visited,
            // and its array pushed, before its children.
            arrays.resize(static_cast<std::size_t>(depth) + 1);
            JsonObj* obj = Halvoran::addObject(*arrays.back());
            if (!obj)
                return false; // the host refused: nothing below can be written
            writeLinkMembers(*obj, link);
            // A leaf gets no "Children" member at all, not an empty array.
            if (link.isLeaf())
                return true;
            JsonArray* children = Halvoran::addArray(*obj, "Children");
            if (children)
                arrays.push_back(children);
            return children != nullptr;
        });
    }
}

} // namespace

// An analysis can exist without being Built, for instance with the status SeveralMechanismViews,
// so null here does not mean that none was run.
const TELMUR_MechanismRoot* MechanismAnalysis::root() const {
    return library && library->getStatus() == TELMUR_MechanismAnalysis::Status::Built
               ? library->getRoot()
               : nullptr;
}

MechanismAnalysis analyseMechanism(const TELMUR_Document& document,
                                   const std::vector<Reordering>& reorderings,
                                   const std::string& view) {
    MechanismAnalysis analysis;
    // The callback refers to the local analysis and to the caller's reorderings, so it may be
    // called only while this function runs. The candidates are noted after the reorderings, which
    // makes candidateOrder the changed order and not the first one.
    const TELMUR_MechanismRoot::Callback callback = [&](TELMUR_MechanismRoot& root) {
        applyReorderings(root, reorderings);
        for (const TELMUR_MechanismLink* candidate : root.getHierarchies())
            analysis.candidateOrder.push_back(
                {candidate->getComponent(), candidate->getConstraint()});
    };
    // Collected before the view is chosen, so the list is filled even when the view asked for does
    // not exist.
    TELMUR_MechanismAnalysis::getMechanismViews(document, analysis.documentViews);
    // Three outcomes: no identifier analyses the document, a known one analyses that view, and an
    // unknown one leaves library null and keeps the identifier in missingView.
    if (view.empty()) {
        analysis.library = std::make_unique<TELMUR_MechanismAnalysis>(document, callback);
    } else if (const TELMUR_MechanismRoot::View* chosen =
                   TELMUR_MechanismAnalysis::findMechanismView(document, toAcl(view))) {
        analysis.library = std::make_unique<TELMUR_MechanismAnalysis>(*chosen, callback);
    } else {
        analysis.missingView = view;
    }
    return analysis;
}

std::string viewsText(const TELMUR_MechanismAnalysis::Views& views) {
    std::string list;
    for (const TELMURWrapper_MechanismRevisionView* view : views) {
        const int occurrences = view->getOccurrences().size();
        // Exactly 1 takes the singular, as in "v1 (1 occurrence)"; 0 becomes "no occurrences". No
        // views at all give an empty string.
        list += (list.empty() ? "" : ", ") + text(view->getID()) + " (" +
                (occurrences == 0 ? std::string("no") : std::to_string(occurrences)) +
                (occurrences == 1 ? " occurrence)" : " occurrences)");
    }
    return list;
}

void writeMechanism(JsonObj& root, const MechanismAnalysis& analysis) {
    if (!analysis.library)
        return;
    // Written before the root is asked for, so that an analysis that was not built still reports
    // these names.
    const ACL_StringVector& names = analysis.library->getNamesOfPotentialHierarchyRoots();
    if (!names.isEmpty())
        if (JsonArray* array = Halvoran::addArray(root, "PotentialHierarchyRoots"))
            for (const ACL_String& name : names)
                Halvoran::writeString(*array, name.c_str());
    const TELMUR_MechanismRoot* mechanism = analysis.root();
    if (!mechanism)
        return;
    if (JsonObj* node = Halvoran::addObject(root, "MechanismRoot"))
        mechanism->writeToJson(*node);
    // One inner array of labels per path. Without paths the member is missing, whereas
    // "Kinematics" is added for every built root, even one without hierarchies.
    TELMUR_ApplicationRefPathVector paths;
    mechanism->addJtReferencePaths(paths);
    if (!paths.isEmpty())
        if (JsonArray* list = Halvoran::addArray(root, "JtReferencePaths"))
            for (const TELMUR_ApplicationRefPath& path : paths)
                if (JsonArray* labels = Halvoran::addArray(*list))
                    for (int i = 0; i < path.size(); ++i)
                        Halvoran::writeString(*labels, path.getLabel(i).c_str());
    writeKinematics(root, *mechanism);
}

std::vector<std::vector<std::string>> jtPathsOf(const TELMUR_MechanismLink& link) {
    std::vector<std::vector<std::string>> result;
    if (!link.getComponent())
        return result;
    TELMUR_ApplicationRefPathVector paths;
    link.getComponent()->addJtReferencePaths(paths);
    for (const TELMUR_ApplicationRefPath& path : paths) {
        // A path without labels still adds an empty entry, so the result has as many entries as
        // the component has paths. The reference stays valid because result does not grow again
        // until the next round.
        std::vector<std::string>& labels = result.emplace_back();
        for (int i = 0; i < path.size(); ++i)
            labels.push_back(text(path.getLabel(i)));
    }
    return result;
}

std::string markerId(const TELMURWrapper_Marker* marker) {
    return marker ? text(marker->getID()) : std::string("-");
}

} // namespace telmur_import
