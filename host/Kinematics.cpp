// The mechanism analysis of telmur-import: the run with the reordering callback, the record of
// the candidates, and the mechanism members of the output. The trees are walked with an
// explicit stack, so a chain of any depth is written without recursion.
#include "Kinematics.h"

#include <telmur/Mechanism.h>

#include <Halvoran/HostAPI.h>

#include <map>
#include <utility>

namespace telmur_import {

namespace {

using JointType = TELMURTypes::JointType;
using View = TELMURWrapper_MechanismRevisionView;

std::string text(const ACL_String& s) {
    return std::string(s.c_str());
}

ACL_String toAcl(const std::string& s) {
    return ACL_String(s.data(), s.size());
}

template <class T, class W> const T* asKind(const W* object) {
    return object && object->isKindOf(T::Class()) ? static_cast<const T*>(object) : nullptr;
}

// The views the root looks among, in the same way: the headers' traverse roots that are
// mechanism revision views (or, without headers, the attribute owners that are), those without
// occurrences left out.
std::vector<const View*> mechanismViews(const TELMUR_Document& document) {
    std::vector<const View*> views;
    if (!document.getHeaders().isEmpty()) {
        for (const TELMURWrapper_DocumentHeader* header : document.getHeaders())
            for (const CrossReference<TELMURWrapper_IdObject>& entry : header->getTraverseRoots())
                if (const View* view = asKind<View>(entry.target()))
                    views.push_back(view);
    } else {
        for (const TELMURWrapper_AttribOwner* owner : document.getAttribOwners())
            if (const View* view = asKind<View>(owner))
                views.push_back(view);
    }
    std::erase_if(views, [](const View* view) { return view->getOccurrences().isEmpty(); });
    return views;
}

Candidate candidateOf(const TELMUR_MechanismLink& link) {
    Candidate candidate;
    candidate.name = text(link.getName());
    candidate.component = link.getComponent();
    candidate.constraint = link.getConstraint();
    if (candidate.component && candidate.component->getOccurrence())
        candidate.occurrence = text(candidate.component->getOccurrence()->getID());
    if (candidate.constraint)
        candidate.fixedJoint = text(candidate.constraint->getID());
    return candidate;
}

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

// The candidates that no surviving hierarchy stands for: each survivor accounts for one
// candidate with the same component and fixed joint.
std::vector<Candidate> failedCandidates(std::vector<Candidate> seen,
                                        const TELMUR_MechanismRoot* root) {
    using Key = std::pair<const void*, const void*>;
    std::map<Key, int> surviving;
    if (root)
        for (const TELMUR_MechanismLink* link : root->getHierarchies())
            ++surviving[Key(link->getComponent(), link->getConstraint())];
    std::vector<Candidate> failed;
    for (Candidate& candidate : seen) {
        int& left = surviving[Key(candidate.component, candidate.constraint)];
        if (left > 0) {
            --left;
            continue;
        }
        failed.push_back(std::move(candidate));
    }
    if (!root) // the objects went with the root
        for (Candidate& candidate : failed) {
            candidate.component = nullptr;
            candidate.constraint = nullptr;
        }
    return failed;
}

void writeStringArray(JsonObj& obj, const char* key, const std::vector<std::string>& values) {
    JsonArray* array = Halvoran::addArray(obj, key);
    if (!array)
        return;
    for (const std::string& value : values)
        Halvoran::writeString(*array, value.c_str());
}

std::vector<std::string> labelsOf(const TELMUR_ApplicationRefPath& path) {
    std::vector<std::string> labels;
    for (const TELMURWrapper_ApplicationRef* reference : path)
        labels.push_back(reference && reference->hasLabel() ? text(reference->getLabel())
                                                            : std::string());
    return labels;
}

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
    if (component && component->getOccurrence() && !component->getOccurrence()->getID().isEmpty())
        Halvoran::writeString(obj, "Occurrence", component->getOccurrence()->getID().c_str());
    Halvoran::writeInteger(obj, "JointType", static_cast<std::int64_t>(link.getJointType()));
    if (const TELMURWrapper_JointLimits* limits = link.getJointLimits())
        if (JsonObj* node = Halvoran::addObject(obj, "Limits")) {
            Halvoran::writeInteger(*node, "DegreeOfFreedom",
                                   static_cast<std::int64_t>(limits->getDegreeOfFreedom()));
            if (limits->hasLowerLimit())
                Halvoran::writeReal(*node, "LowerLimit", limits->getLowerLimit());
            if (limits->hasUpperLimit())
                Halvoran::writeReal(*node, "UpperLimit", limits->getUpperLimit());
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
    link.getTransformations(entrance, binding);
    if (entrance)
        writeMatrix(obj, "EntranceTransform", *entrance);
    if (binding)
        writeMatrix(obj, "BindingTransform", *binding);
}

// Links are filled in output order (trees in order, each link before its children, first child
// first), which is also the order in which their names are asked: the name cache gives names
// that differ only in case the variant of the first one asked. A link's children are added to
// its "Children" array in order before any is filled, then stacked last first.
void writeKinematics(JsonObj& root, const TELMUR_MechanismRoot& mechanism) {
    JsonArray* list = Halvoran::addArray(root, "Kinematics");
    if (!list)
        return;
    struct Pending {
        const TELMUR_MechanismLink* link;
        JsonObj* obj;
    };
    std::vector<Pending> stack;
    std::vector<Pending> level;
    const auto stackInReverse = [&](JsonArray& array,
                                    const ACL_PointerVector<const TELMUR_MechanismLink>& links) {
        level.clear();
        for (const TELMUR_MechanismLink* link : links)
            if (JsonObj* obj = Halvoran::addObject(array))
                level.push_back({link, obj});
        stack.insert(stack.end(), level.rbegin(), level.rend());
    };
    ACL_PointerVector<const TELMUR_MechanismLink> links;
    mechanism.getChildren(links);
    stackInReverse(*list, links);
    while (!stack.empty()) {
        const Pending pending = stack.back();
        stack.pop_back();
        writeLinkMembers(*pending.obj, *pending.link);
        ACL_PointerVector<const TELMUR_MechanismLink> children;
        pending.link->getChildren(children);
        if (children.isEmpty())
            continue;
        if (JsonArray* array = Halvoran::addArray(*pending.obj, "Children"))
            stackInReverse(*array, children);
    }
}

} // namespace

std::vector<const TELMUR_MechanismComponent*> MechanismAnalysis::components() const {
    std::vector<const TELMUR_MechanismComponent*> list;
    if (root)
        list.assign(root->getComponents().begin(), root->getComponents().end());
    else
        for (const auto& component : ownComponents)
            list.push_back(component.get());
    return list;
}

std::vector<const TELMUR_MechanismConstraint*> MechanismAnalysis::constraints() const {
    std::vector<const TELMUR_MechanismConstraint*> list;
    if (root)
        list.assign(root->getConstraints().begin(), root->getConstraints().end());
    else
        for (const auto& constraint : ownConstraints)
            list.push_back(constraint.get());
    return list;
}

void MechanismAnalysis::reset() {
    root.reset();
    ownComponents.clear();
    ownConstraints.clear();
    failed.clear();
}

MechanismAnalysis analyseMechanism(const TELMUR_Document& document,
                                   const std::vector<Reordering>& reorderings) {
    MechanismAnalysis analysis;
    ACL_StringVector names;
    TELMUR_MechanismRoot::getNamesOfPotentialHierarchyRoots(document, names);
    for (const ACL_String& name : names)
        analysis.potentialRoots.push_back(text(name));

    std::vector<Candidate> seen;
    bool calledBack = false;
    const TELMUR_MechanismRoot::Callback callback = [&](TELMUR_MechanismRoot& root) {
        calledBack = true;
        for (const TELMUR_MechanismLink* link : root.getHierarchies())
            seen.push_back(candidateOf(*link));
        applyReorderings(root, reorderings);
    };
    analysis.root.reset(TELMUR_MechanismRoot::create(document, callback));

    if (calledBack)
        analysis.failed = failedCandidates(std::move(seen), analysis.root.get());
    else if (!analysis.root && analysis.potentialRoots.size() == 1)
        analysis.failed.push_back(Candidate{analysis.potentialRoots[0], {}, {}, nullptr, nullptr});

    const std::vector<const View*> views = mechanismViews(document);
    for (const View* view : views)
        analysis.views.push_back(text(view->getID()));
    if (!analysis.root && views.size() == 1) {
        for (const TELMURWrapper_Occurrence* occurrence : views[0]->getOccurrences())
            if (const auto* mechanismOccurrence =
                    asKind<TELMURWrapper_MechanismOccurrence>(occurrence))
                if (TELMUR_MechanismComponent* component =
                        TELMUR_MechanismComponent::create(*mechanismOccurrence))
                    analysis.ownComponents.emplace_back(component);
        for (const CrossReference<TELMURWrapper_GDEInstance>& entry : views[0]->getGDEInstances())
            if (const auto* instance = asKind<TELMURWrapper_ConstraintInstance>(entry.target()))
                if (TELMUR_MechanismConstraint* constraint =
                        TELMUR_MechanismConstraint::create(*instance))
                    analysis.ownConstraints.emplace_back(constraint);
    }
    return analysis;
}

void writeMechanism(JsonObj& root, const MechanismAnalysis& analysis) {
    if (!analysis.potentialRoots.empty())
        writeStringArray(root, "PotentialHierarchyRoots", analysis.potentialRoots);
    const TELMUR_MechanismRoot* mechanism = analysis.root.get();
    if (!mechanism)
        return;
    if (JsonObj* node = Halvoran::addObject(root, "MechanismRoot"))
        mechanism->writeToJson(*node);
    TELMUR_ApplicationRefPathVector paths;
    mechanism->addJtReferencePaths(paths);
    if (!paths.isEmpty())
        if (JsonArray* list = Halvoran::addArray(root, "JtReferencePaths"))
            for (const TELMUR_ApplicationRefPath& path : paths)
                if (JsonArray* labels = Halvoran::addArray(*list))
                    for (const std::string& label : labelsOf(path))
                        Halvoran::writeString(*labels, label.c_str());
    writeKinematics(root, *mechanism);
}

std::vector<std::vector<std::string>> jtPathsOf(const TELMUR_MechanismLink& link) {
    std::vector<std::vector<std::string>> result;
    if (!link.getComponent())
        return result;
    TELMUR_ApplicationRefPathVector paths;
    link.getComponent()->addJtReferencePaths(paths);
    for (const TELMUR_ApplicationRefPath& path : paths)
        result.push_back(labelsOf(path));
    return result;
}

const char* jointTypeName(JointType type) {
    switch (type) {
    case JointType::Unset:
        return "unset";
    case JointType::Revolute:
        return "revolute";
    case JointType::Spherical:
        return "spherical";
    case JointType::ConstantVelocity:
        return "constant velocity";
    case JointType::Perpendicular:
        return "perpendicular";
    case JointType::Inline:
        return "inline";
    case JointType::Fixed:
        return "fixed";
    case JointType::Inplane:
        return "in-plane";
    case JointType::Universal:
        return "universal";
    case JointType::Atpoint:
        return "at-point";
    case JointType::Parallel:
        return "parallel";
    case JointType::Screw:
        return "screw";
    case JointType::Cylindrical:
        return "cylindrical";
    case JointType::Translational:
        return "translational";
    case JointType::Orientation:
        return "orientation";
    case JointType::Planar:
        return "planar";
    }
    return "unknown";
}

const char* degreeOfFreedomName(TELMURTypes::DegreeOfFreedom dof) {
    using DegreeOfFreedom = TELMURTypes::DegreeOfFreedom;
    switch (dof) {
    case DegreeOfFreedom::Unset:
        return "unset";
    case DegreeOfFreedom::X:
        return "x";
    case DegreeOfFreedom::Y:
        return "y";
    case DegreeOfFreedom::Z:
        return "z";
    case DegreeOfFreedom::Rx:
        return "rx";
    case DegreeOfFreedom::Ry:
        return "ry";
    case DegreeOfFreedom::Rz:
        return "rz";
    }
    return "unknown";
}

const char* driverTypeName(TELMURWrapper_DriverComponent::DriverType type) {
    switch (type) {
    case TELMURWrapper_DriverComponent::Unset:
        return "unset";
    case TELMURWrapper_DriverComponent::General:
        return "general";
    case TELMURWrapper_DriverComponent::Constant:
        return "constant";
    case TELMURWrapper_DriverComponent::Motor:
        return "motor";
    case TELMURWrapper_DriverComponent::Harmonic:
        return "harmonic";
    }
    return "unknown";
}

std::string whyNotSupported(const TELMUR_MechanismConstraint& constraint) {
    if (constraint.isValidSupportedJoint())
        return {};
    const TELMURWrapper_Constraint* definition = constraint.getConstraint();
    if (!definition)
        return "its constraint definition is missing or is not a constraint";
    if (!definition->hasJointData())
        return "its constraint has no joint data";
    const JointType type = constraint.getJointType();
    const int markers = constraint.getNumMarkers();
    const auto count = [](int n) { return std::to_string(n) + (n == 1 ? " marker" : " markers"); };
    switch (type) {
    case JointType::Revolute:
    case JointType::Translational:
        return std::string("a ") + jointTypeName(type) + " joint needs 2 markers, it has " +
               count(markers);
    case JointType::Fixed:
        return "a fixed joint needs 1 marker, it has " + count(markers);
    default:
        return std::string("its joint type, ") + jointTypeName(type) + ", is not supported";
    }
}

std::string markerId(const TELMURWrapper_Marker* marker) {
    return marker ? text(marker->getID()) : std::string("-");
}

} // namespace telmur_import
