// Builds the joint tree of the exports from the analysis: a depth-first walk with an explicit
// stack, one ExportLink per link, and the list of what took part in no tree.
#include "JointTree.h"

#include "Text.h"

#include <telmur/Mechanism.h>

#include <charconv>
#include <cmath>
#include <numbers>
#include <unordered_map>
#include <unordered_set>

namespace telmur_export {

namespace {

using DegreeOfFreedom = TELMURTypes::DegreeOfFreedom;
using JointType = TELMURTypes::JointType;

// The view borrows the string's characters and must not outlive the string. A null character
// pointer gives an empty view, so callers can test with empty() alone.
std::string_view view(const ACL_String& s) {
    return s.c_str() ? std::string_view(s.c_str(), s.length()) : std::string_view();
}

bool isRotation(DegreeOfFreedom dof) {
    return dof == DegreeOfFreedom::Rx || dof == DegreeOfFreedom::Ry || dof == DegreeOfFreedom::Rz;
}

bool isTranslation(DegreeOfFreedom dof) {
    return dof == DegreeOfFreedom::X || dof == DegreeOfFreedom::Y || dof == DegreeOfFreedom::Z;
}

// The default covers Z and Rz but also any other value, Unset included, so the degree has to be
// settled first; readJoint does so by starting from Z or Rz and replacing it with degrees that fit
// the joint.
Vec3 unitOf(DegreeOfFreedom dof) {
    switch (dof) {
    case DegreeOfFreedom::X:
    case DegreeOfFreedom::Rx:
        return {1, 0, 0};
    case DegreeOfFreedom::Y:
    case DegreeOfFreedom::Ry:
        return {0, 1, 0};
    default:
        return {0, 0, 1};
    }
}

// The text of an optional name: empty when absent.
template <class T> std::string_view givenName(const T* element) {
    return element && element->hasName() ? view(element->getName()) : std::string_view();
}

// The link's frame from its transform: the document's matrix made rigid, with a sentence for
// what was dropped. Non-finite numbers give nullopt (the caller places the link at identity).
std::optional<Frame> frameOfTransform(const TELMURWrapper_Transform* transform, const char* role,
                                      const TELMURWrapper_Marker* marker,
                                      std::vector<Problem>& lost) {
    // An absent transform is the identity and no problem: the marker sits at its component's
    // origin. A null marker reaches this point the same way through markerFrames.
    if (!transform)
        return Frame{};
    Conversion conversion;
    const Frame frame = frameOf(transform->getAsTrafoMatrix(), conversion);
    // Each sentence carries the role ("entrance", "binding" or "frame") and the marker's
    // identifier, which is empty when there is no marker.
    auto problem = [&](Problem::Kind kind) {
        lost.push_back({kind, {role, marker ? text(marker->getID()) : std::string()}});
    };
    // NotFinite is the one outcome that yields no frame. After scale, mirroring or projection was
    // dropped, the remaining rigid frame is still used and the problem just records the loss.
    switch (conversion) {
    case Conversion::Rigid:
        break;
    case Conversion::NotFinite:
        problem(Problem::Kind::TransformNotFinite);
        return std::nullopt;
    case Conversion::Scaled:
        problem(Problem::Kind::TransformScaled);
        break;
    case Conversion::Mirrored:
        problem(Problem::Kind::TransformMirrored);
        break;
    case Conversion::Projective:
        problem(Problem::Kind::TransformProjective);
        break;
    }
    return frame;
}

// The labels of the component's own JT reference paths, in order, each held once in the
// tree's table (absent entries left out), with where each mesh lies: the placement the user
// data of its external reference gives (found through the occurrence's references), in the
// link's frame.
void readMeshes(const TELMUR_MechanismComponent& component,
                std::unordered_map<std::string, int>& labels, JointTree& tree, ExportLink& link) {
    // Needs link.contents to be settled, because every mesh pose below is composed onto it;
    // describeLink therefore runs before this.
    TELMUR_ApplicationRefPathVector paths;
    component.addJtReferencePaths(paths);
    if (paths.isEmpty())
        return;
    // Maps the address of each application reference to the external reference that holds it. The
    // paths below are looked up by the same addresses, so this works by object identity and not by
    // label. When a reference is met twice, emplace keeps the first owner.
    std::unordered_map<const TELMURWrapper_ApplicationRef*, const TELMURWrapper_ExternalReference*>
        owners;
    if (const TELMURWrapper_MechanismOccurrence* occurrence = component.getOccurrence())
        for (const TELMURWrapper_GDEReference* reference : occurrence->getReferences())
            if (reference)
                for (const CrossReference<TELMURWrapper_AttribOwner>& entry :
                     reference->getPathRefs()) {
                    const TELMURWrapper_AttribOwner* target = entry.target();
                    // The occurrence's references may point at other kinds of element; this test
                    // is what makes the cast below valid.
                    if (!target || !target->isKindOf(TELMURWrapper_ExternalReference::Class()))
                        continue;
                    const auto* external =
                        static_cast<const TELMURWrapper_ExternalReference*>(target);
                    for (const TELMURWrapper_ApplicationRef& application :
                         external->getApplicationRefs())
                        owners.emplace(&application, external);
                }
    for (const TELMUR_ApplicationRefPath& path : paths)
        for (const TELMURWrapper_ApplicationRef* reference : path)
            if (reference && reference->hasLabel() && !reference->getLabel().isEmpty()) {
                // The current table size is the index a new label will get, and the push_back that
                // follows fills just that slot. A known label returns its old index and the table
                // stays as it is. Labels a, b, a give a table of a and b, and the mesh indices 0,
                // 1, 0.
                auto [entry, added] = labels.try_emplace(text(reference->getLabel()),
                                                         static_cast<int>(tree.meshes.size()));
                if (added)
                    tree.meshes.push_back(entry->first);
                // meshes and meshPlaces grow together, so entry k of one describes entry k of the
                // other. A label used twice has one table entry but two places.
                link.meshes.push_back(entry->second);
                ExportLink::MeshPlace& place = link.meshPlaces.emplace_back();
                // Without an owner that gives a placement, the mesh lies in the component's own
                // frame, seen from the link.
                place.pose = link.contents;
                const auto owner = owners.find(reference);
                if (owner == owners.end())
                    continue;
                const MeshPlacement placement = readMeshPlacement(*owner->second, link.lost);
                place.pose = compose(link.contents, placement.origin);
                place.scale = placement.scale;
                // Finite factors can still overflow when multiplied. The mesh is then kept at the
                // component's frame and a sentence says so, rather than passing a non-finite pose
                // to the writers.
                if (!place.pose.isFinite()) {
                    link.lost.push_back({Problem::Kind::MeshOutOfRange, {entry->first}});
                    place.pose = link.contents;
                }
            }
}

// The unit the limits are given in; empty without one.
std::string unitOf(const TELMURWrapper_JointLimits& limits) {
    // A missing range, a range without a unit and a unit without text all come out as the empty
    // string, which readJoint takes as radians or metres without a warning.
    const TELMURWrapper_RangeWithUnit* range = limits.getRangeWithUnit();
    if (!range || !range->getTELMURRangeWithUnit().HasUnit())
        return {};
    const telmur_api::String unit = range->getTELMURRangeWithUnit().GetUnit();
    return unit.c_str() ? unit.c_str() : "";
}

// The joint kind, degree of freedom and limits of a child link, in the link's frame.
void readJoint(const LinkPieces& source, ExportLink& link) {
    // A link without a constraint reads as Fixed and takes the same way out as any type that is
    // neither revolute nor translational: a fixed joint, one sentence, and no axis, limits or
    // drivers read.
    const TELMUR_MechanismConstraint* constraint = source.constraint;
    const JointType type = constraint ? constraint->getJointType() : JointType::Fixed;
    const bool translational = type == JointType::Translational;
    if (type != JointType::Revolute && !translational) {
        link.kind = JointKind::Fixed;
        link.lost.push_back({Problem::Kind::JointTypeUnsupported, {TELMUR_nameOf(type)}});
        return;
    }
    // A degree of freedom fits when it is of the joint's own sort: X, Y or Z for a translational
    // joint, Rx, Ry or Rz for a revolute one.
    auto fits = [&](DegreeOfFreedom dof) {
        return translational ? isTranslation(dof) : isRotation(dof);
    };
    const char* kindWord = translational ? "translational" : "revolute";

    const TELMURWrapper_JointLimits* limits = constraint ? constraint->getJointLimits() : nullptr;
    const TELMURWrapper_DriverComponent* driver =
        constraint ? constraint->getDriverComponent() : nullptr;
    // Without a usable degree from limits or driver, the joint moves along or about the z axis of
    // its frame.
    DegreeOfFreedom dof = translational ? DegreeOfFreedom::Z : DegreeOfFreedom::Rz;
    bool dofFromLimits = false;
    // Limits whose degree is Unset stay in use; they then apply to the degree the driver gives, or
    // to the default one.
    bool useLimits = limits != nullptr;
    if (limits && limits->getDegreeOfFreedom() != DegreeOfFreedom::Unset) {
        if (fits(limits->getDegreeOfFreedom())) {
            dof = limits->getDegreeOfFreedom();
            dofFromLimits = true;
        } else {
            link.lost.push_back({Problem::Kind::LimitsDoNotFit,
                                 {TELMUR_nameOf(limits->getDegreeOfFreedom()), kindWord}});
            // A range meant for another sort of motion must not be put on this joint, so its
            // numbers are dropped together with its degree.
            useLimits = false;
        }
    }
    // The limits win over the driver. With limits on Rx and a driver on Rz the joint stays on Rx
    // and the driver's degree is reported; with limits that name no degree and a driver on Ry the
    // joint turns about Ry.
    if (driver && driver->getDegreeOfFreedom() != DegreeOfFreedom::Unset) {
        const DegreeOfFreedom driven = driver->getDegreeOfFreedom();
        if (!fits(driven))
            link.lost.push_back(
                {Problem::Kind::DriverDoesNotFit, {TELMUR_nameOf(driven), kindWord}});
        else if (dofFromLimits && driven != dof)
            link.lost.push_back(
                {Problem::Kind::DriverSecondDof, {TELMUR_nameOf(driven), TELMUR_nameOf(dof)}});
        else
            dof = driven;
    }
    link.dof = TELMUR_nameOf(dof);
    // This axis is still in the joint frame. describeLink rotates it into the link's frame
    // afterwards, and leaves it as it is when the marker frames are not finite.
    link.axis = unitOf(dof);
    // A revolute joint starts as continuous and becomes JointKind::Revolute further down, once its
    // range has been accepted.
    link.kind = translational ? JointKind::Prismatic : JointKind::Continuous;

    if (useLimits) {
        const bool lower = limits->hasLowerLimit(), upper = limits->hasUpperLimit();
        const std::string unit = unitOf(*limits);
        // Brings the limits to radians or metres: 90 deg becomes about 1.5708, 250 mm becomes
        // 0.25. A unit that does not belong to the joint's sort, such as deg on a translational
        // joint, is reported and the number is taken as written.
        double factor = 1;
        if (unit == "deg" && !translational)
            factor = std::numbers::pi / 180;
        else if (unit == "mm" && translational)
            factor = 0.001;
        else if (!unit.empty() && unit != (translational ? "m" : "rad"))
            link.lost.push_back({Problem::Kind::LimitUnitUnknown, {unit, kindWord}});
        link.limitUnit = unit;
        // The 0 for an absent bound just lets the finiteness test below pass; it is not stored as
        // a limit.
        const double low = lower ? limits->getLowerLimit() * factor : 0;
        const double high = upper ? limits->getUpperLimit() * factor : 0;
        // Compares the numbers as written, which orders them like the converted ones because the
        // factor is positive. Equal bounds pass. A NaN makes this comparison false and is caught
        // by the next branch.
        if (lower && upper && limits->getLowerLimit() > limits->getUpperLimit()) {
            // No format takes an empty range (MuJoCo refuses the model).
            link.lost.push_back({Problem::Kind::LowerAboveUpper,
                                 {},
                                 {limits->getLowerLimit(), limits->getUpperLimit()}});
        } else if (!std::isfinite(low) || !std::isfinite(high)) {
            link.lost.push_back({Problem::Kind::LimitsNotFinite});
        } else {
            // A bound that is absent stays unset, so a range that is open on one side keeps that
            // meaning.
            link.hasLimits = true;
            if (lower)
                link.lower = low;
            if (upper)
                link.upper = high;
            if (!translational)
                link.kind = JointKind::Revolute;
        }
    }
    const TELMURWrapper_ConstraintInstance* instance =
        constraint ? constraint->getConstraintInstance() : nullptr;
    if (instance) {
        // Read ahead of the driver, so a velocity given here takes precedence over the driver's.
        link.effort = readEffort(*instance, translational, link.lost);
        link.velocity = readVelocity(*instance, translational, link.lost);
    }
    if (driver) {
        // The sign is dropped: a driver velocity of -2 is stored as 2.
        if (driver->hasVelocity() && !link.velocity)
            link.velocity = std::fabs(driver->getVelocity());
        if (driver->hasAcceleration())
            link.lost.push_back(
                {Problem::Kind::DriverAcceleration, {}, {driver->getAcceleration()}});
        // Said for every driver the analysis took, also for one whose degree of freedom fits the
        // joint.
        link.lost.push_back({Problem::Kind::DriverType, {TELMUR_nameOf(driver->getDriverType())}});
    }
    // Drivers the analysis does not take (of other types, or a second constant one).
    if (instance && instance->getDriverData())
        for (const TELMURWrapper_DriverComponent* other :
             instance->getDriverData()->getDriverComponents())
            if (other && other != driver)
                link.lost.push_back({Problem::Kind::OtherDriver,
                                     {text(other->getID()), TELMUR_nameOf(other->getDriverType()),
                                      TELMUR_nameOf(other->getDegreeOfFreedom())}});
}

// The frames of the link's entrance and binding markers in their components; nullopt when a
// number is not finite (the link is then placed at identity), with a sentence in lost.
struct MarkerFrames {
    // Each is empty when its own numbers are not finite; finite() asks for both, since the joint's
    // place needs the two together.
    std::optional<Frame> entrance, binding;
    bool finite() const { return entrance && binding; }
};

// Both frames are converted even when the first fails, and a braced list is evaluated from left to
// right, so the sentences come in the order entrance, binding.
MarkerFrames markerFrames(const TELMURWrapper_Marker* entrance, const TELMURWrapper_Marker* binding,
                          std::vector<Problem>& lost) {
    return {
        frameOfTransform(entrance ? entrance->getTransform() : nullptr, "entrance", entrance, lost),
        frameOfTransform(binding ? binding->getTransform() : nullptr, "binding", binding, lost)};
}

// The link's frame in its component: the binding marker's when the joint lies away from the
// component's origin (a joint turns about the link's origin), and for a root held by a rotated
// or moved marker (the marker is where the world is); otherwise the component's.
Frame linkFrame(bool root, const MarkerFrames& frames) {
    // The identity here matches what describeLink does with such a link, so a child that works out
    // its parent's frame again gets the one the parent was given.
    if (!frames.finite())
        return Frame{};
    const Frame& b = *frames.binding;
    // A binding marker that is turned but not moved leaves a child on its component's frame, while
    // a root takes the marker's frame. A child whose marker lies at (0, 0, 0.3) gets its link
    // frame there.
    return (root ? !b.isIdentity() : b.hasTranslation()) ? b : Frame{};
}

// The markers of shared lists (a part's instance or view, placed by several components) are
// exported with the first link that holds them, once; later holders are counted.
struct SharedMarkers {
    std::string firstLink;
    int markers = 0;
    int laterHolders = 0;
};
struct SharedLists {
    // Lists are told apart by address, so two lists with equal contents count as different. The
    // value is a position in lists and not a pointer, because the vector may move its elements as
    // it grows.
    std::unordered_map<const ACL_PointerVector<TELMURWrapper_Marker>*, std::size_t> index;
    std::vector<SharedMarkers> lists; // in the order first met
};

// The markers of the link's component that no joint uses, as frames of the link.
void addFrames(const TELMUR_MechanismComponent& component,
               const std::unordered_set<const TELMURWrapper_Marker*>& jointMarkers,
               SharedLists& shared, ExportLink& link) {
    // The first list the component hands over is taken as its own and is not counted as shared;
    // the ones after it go through the shared bookkeeping. The code thus depends on the order in
    // which forEachMarkerList visits them.
    bool own = true;
    std::unordered_set<const TELMURWrapper_Marker*> seen;
    component.forEachMarkerList([&](const ACL_PointerVector<TELMURWrapper_Marker>& list) {
        const bool isOwn = own;
        own = false;
        SharedMarkers* sharedList = nullptr;
        if (!isOwn) {
            // A list met before is already exported with its first link, so this holder is counted
            // and the markers are skipped.
            auto [entry, first] = shared.index.try_emplace(&list, shared.lists.size());
            if (!first) {
                ++shared.lists[entry->second].laterHolders;
                return;
            }
            // This pointer stays valid for the rest of the call, since lists grows again no
            // earlier than the next new shared list. The link's name must be set by now, as the
            // report about shared markers uses it.
            sharedList = &shared.lists.emplace_back();
            sharedList->firstLink = link.name;
        }
        for (const TELMURWrapper_Marker* marker : list) {
            // Skips empty entries, markers that a constraint names, and markers that this
            // component already gave through another of its lists. The insert comes last, so it
            // records just the markers that passed the first two tests.
            if (!marker || jointMarkers.count(marker) || !seen.insert(marker).second)
                continue;
            ExportLink::Marker frame;
            frame.source = marker;
            frame.name = givenName(marker);
            if (frame.name.empty())
                frame.name = text(marker->getID());
            // A "joint" user value without content still sets the joint name, to the empty string.
            if (const TELMURWrapper_UserValue* joint = userValue(*marker, "joint"))
                frame.jointName = joint->hasValue() ? text(joint->getValue()) : std::string();
            const std::optional<Frame> pose =
                frameOfTransform(marker->getTransform(), "frame", marker, link.lost);
            if (!pose)
                continue; // said: its numbers are not finite
            // Link from component, then component from marker: the marker's pose ends up in the
            // link's frame.
            frame.pose = compose(link.contents, *pose);
            if (!frame.pose.isFinite()) {
                link.lost.push_back({Problem::Kind::FrameOutOfRange, {text(marker->getID())}});
                continue;
            }
            // Counted after both checks on the numbers, so the report gives the frames that were
            // really exported and not the length of the list.
            if (sharedList)
                ++sharedList->markers;
            link.frames.push_back(std::move(frame));
        }
    });
}

} // namespace

// The result borrows text held by the document's objects, so copy it if it has to outlive them.
std::string_view exportName(const TELMUR_MechanismComponent& component) {
    // The library's order of names (the occurrence's, then the last part's with a given name,
    // then the occurrence's identifier), with each name as written.
    const TELMURWrapper_MechanismOccurrence* occurrence = component.getOccurrence();
    if (std::string_view name = givenName(occurrence); !name.empty())
        return name;
    const auto& elements = component.getDefinitionElements();
    // Walks from the last part to the first and passes over parts that have no instance or no
    // given name.
    for (int i = elements.size() - 1; i >= 0; --i) {
        const TELMURWrapper_MechanismInstance* instance = elements[i]->getInstance();
        if (!instance || !(instance->hasName() || elements[i]->hasDefinitionGivenName()))
            continue;
        if (std::string_view name = givenName(instance); !name.empty())
            return name;
        for (std::string_view name :
             {givenName(elements[i]->getRevisionView()), givenName(elements[i]->getRevision()),
              givenName(elements[i]->getMaster())})
            if (!name.empty())
                return name;
        // Reached when the part counts as named but the names tried above are all empty; its
        // identifiers then stand in.
        if (elements[i]->getRevisionView() && !elements[i]->getRevisionView()->getID().isEmpty())
            return view(elements[i]->getRevisionView()->getID());
        if (!instance->getID().isEmpty())
            return view(instance->getID());
        // The last part with a given name decides alone. If it yields no text either, earlier
        // parts are not tried and the occurrence's identifier is next.
        break;
    }
    if (occurrence && !occurrence->getID().isEmpty())
        return view(occurrence->getID());
    return view(component.getName());
}

std::string_view exportName(const TELMUR_MechanismConstraint& constraint) {
    const std::string_view name = givenName(constraint.getConstraintInstance());
    return name.empty() ? view(constraint.getID()) : name;
}

// A name of the revision view goes before one of the revision, and that before one of the master.
// Then comes the revision view's identifier, and the caller's fallback when that is empty or
// absent.
std::string exportName(const TELMUR_MechanismDefinition& mechanism, const std::string& fallback) {
    for (std::string_view name :
         {givenName(mechanism.getRevisionView()), givenName(mechanism.getRevision()),
          givenName(mechanism.getMaster())})
        if (!name.empty())
            return std::string(name);
    const std::string id =
        mechanism.getRevisionView() ? text(mechanism.getRevisionView()->getID()) : std::string();
    return id.empty() ? fallback : id;
}

// Collects what describeLink needs to know of a link and its parent, so that describeLink does not
// walk the analysis itself and also serves pieces put together elsewhere. For a root without a
// parent, the parent fields keep their defaults.
LinkPieces piecesOf(const TELMUR_MechanismLink& link) {
    LinkPieces pieces;
    pieces.source = &link;
    pieces.component = link.getComponent();
    pieces.constraint = link.getConstraint();
    pieces.entrance = link.getEntranceMarker();
    pieces.binding = link.getBindingMarker();
    pieces.root = link.isRoot();
    if (const TELMUR_MechanismLink* parent = link.getParent()) {
        pieces.parentEntrance = parent->getEntranceMarker();
        pieces.parentBinding = parent->getBindingMarker();
        pieces.parentRoot = parent->isRoot();
    }
    return pieces;
}

ExportLink describeLink(const TELMUR_MechanismLink& source) {
    return describeLink(piecesOf(source));
}

// Works in a fixed order: names, mass properties, marker frames, joint, then the link's contents,
// its origin in the parent and its axis. The later steps use the results of the earlier ones.
ExportLink describeLink(const LinkPieces& source) {
    ExportLink link;
    link.source = source.source;
    link.name = source.component ? exportName(*source.component)
                : source.source  ? view(source.source->getName())
                                 : std::string_view("O");
    if (const TELMUR_MechanismConstraint* constraint = source.constraint) {
        link.jointName = std::string(exportName(*constraint));
        // The second comparison rules out a joint that names the same marker twice, where neither
        // direction can be told from the other.
        link.jointId = text(constraint->getID());
        // A child made from the joint's second marker has the first as its binding marker.
        link.reversed = !source.root && constraint->getNumMarkers() == 2 &&
                        source.entrance == constraint->getMarker(1) &&
                        source.entrance != constraint->getMarker(0);
    }
    std::optional<Inertial> inertial;
    if (const TELMUR_MechanismComponent* component = source.component) {
        if (component->getOccurrence())
            inertial = readInertial(*component->getOccurrence(), link.lost);
    }
    // The sentences for this link's markers go to its own list; those for the parent's markers are
    // collected separately below.
    const MarkerFrames frames = markerFrames(source.entrance, source.binding, link.lost);
    const bool parent = !source.root;
    // Comes before the finiteness test, so a link whose markers are unusable still keeps its joint
    // kind, limits and drivers.
    if (parent)
        readJoint(source, link);
    // The mass properties, given in the component's frame, in the link's.
    auto placeInertial = [&] {
        // Runs on both ways out of the function, and needs contents in its final state: the
        // identity on the early return, the inverse of the link's frame otherwise.
        if (!inertial)
            return;
        inertial->pose = compose(link.contents, inertial->pose);
        if (inertial->pose.isFinite())
            link.inertial = inertial;
        else
            link.lost.push_back({Problem::Kind::CentreOfMassOutOfRange});
    };
    if (!frames.finite()) {
        placeInertial();
        return link; // at identity: origin, frame and contents stay identities
    }

    const Frame frame = linkFrame(source.root, frames);
    // Contents takes component coordinates to link coordinates. With the link frame at (0, 0, 0.2)
    // and not turned, contents is a shift by (0, 0, -0.2), so whatever lies at the binding marker
    // comes to lie at the link's origin.
    link.contents = inverse(frame);
    if (!link.contents.isFinite())
        link.contents = Frame{};
    placeInertial();
    if (!parent)
        return link;
    std::vector<Problem> parentLost; // reported with the parent
    // The parent's contents are worked out again from its markers, by the rule used for the parent
    // itself, so its ExportLink is not needed here. Example without rotation: the parent on its
    // component's frame, entrance at (0, 0, 0.5), binding at (0, 0, 0.2). The link frame equals
    // the binding frame, the second product is the identity, and the origin becomes (0, 0, 0.5).
    const Frame parentContents = inverse(linkFrame(
        source.parentRoot, markerFrames(source.parentEntrance, source.parentBinding, parentLost)));
    // Parent link <- parent component <- entrance marker (the joint frame) <- binding marker
    // (the child component) <- the link's frame.
    link.origin = compose(compose(parentContents, *frames.entrance),
                          compose(inverse(*frames.binding), frame));
    // The axis of the joint frame, seen from the link's frame.
    link.axis = rotate(compose(link.contents, *frames.binding), link.axis);
    if (!link.origin.isFinite()) {
        // Finite transforms whose product is not: no format can hold the joint's place.
        link.lost.push_back({Problem::Kind::OriginOutOfRange});
        link.origin = Frame{};
    }
    // Seen from the other end, the same motion runs the opposite way. Turning the axis round, say
    // from (0, 0, 1) to (0, 0, -1), lets the limits keep their signs and order.
    if (link.reversed)
        link.axis = {-link.axis[0], -link.axis[1], -link.axis[2]};
    return link;
}

// Gives the limits as the document has them: the numbers are not converted, so a range in degrees
// is shown in degrees with its unit. Without either bound the text ends early and the unit is left
// out.
std::string limitsText(const TELMURWrapper_JointLimits& limits) {
    std::string s = std::string("limits ") + TELMUR_nameOf(limits.getDegreeOfFreedom());
    if (limits.hasLowerLimit() && limits.hasUpperLimit())
        s.append(" ")
            .append(number(limits.getLowerLimit()))
            .append(" to ")
            .append(number(limits.getUpperLimit()));
    else if (limits.hasLowerLimit())
        s.append(" from ").append(number(limits.getLowerLimit()));
    else if (limits.hasUpperLimit())
        s.append(" up to ").append(number(limits.getUpperLimit()));
    else
        return s + " without range";
    const std::string unit = unitOf(limits);
    return unit.empty() ? s : s + " " + validXmlText(unit);
}

// The rotation is written as roll, pitch and yaw. A fixed joint has no motion, so its axis is left
// out.
std::string jointGeometryText(const ExportLink& link) {
    const Vec3 rpy = rollPitchYaw(link.origin);
    std::string text = "origin " + numbers({link.origin.t[0], link.origin.t[1], link.origin.t[2]}) +
                       " rpy " + numbers({rpy[0], rpy[1], rpy[2]});
    if (link.kind != JointKind::Fixed)
        text += ", axis " + numbers({link.axis[0], link.axis[1], link.axis[2]});
    return text;
}

const char* kindName(JointKind kind) {
    switch (kind) {
    case JointKind::Fixed:
        return "fixed";
    case JointKind::Revolute:
        return "revolute";
    case JointKind::Continuous:
        return "continuous";
    case JointKind::Prismatic:
        return "prismatic";
    }
    // Reached by a value outside the enumeration, which is then treated as fixed.
    return "fixed";
}

// Flattens the analysis' trees into lists of links with parent positions and passes them to the
// overload below, with no joints marked as used elsewhere. A null root gives no lists.
JointTree buildJointTree(const TELMUR_MechanismRoot* root, const std::string& name) {
    // The analysis' trees, depth first.
    std::vector<std::vector<PlacedLink>> trees;
    if (root) {
        ACL_PointerVector<const TELMUR_MechanismLink> roots;
        root->getChildren(roots);
        struct Pending {
            const TELMUR_MechanismLink* link;
            int parent;
        };
        std::vector<Pending> stack;
        ACL_PointerVector<const TELMUR_MechanismLink> children;
        for (const TELMUR_MechanismLink* rootLink : roots) {
            std::vector<PlacedLink>& links = trees.emplace_back();
            stack.push_back({rootLink, -1});
            while (!stack.empty()) {
                // Copied before the pop, because the pushes below reuse the stack's storage.
                const Pending next = stack.back();
                stack.pop_back();
                // The position this link is about to take in its own tree's list; its children
                // carry it as their parent. A link therefore comes after its parent in the list.
                const int index = static_cast<int>(links.size());
                links.push_back({piecesOf(*next.link), next.parent});
                // The vector is reused for each link, so it is emptied first; otherwise children
                // of an earlier link could be pushed again under this one.
                children.removeAll();
                next.link->getChildren(children);
                // Pushed in reverse, so that the first child is popped first. With children A and
                // B, A and everything below it come before B.
                for (int i = children.size() - 1; i >= 0; --i)
                    stack.push_back({children[i], index});
            }
        }
    }
    return buildJointTree(root, name, trees, {});
}

// Each list must hold a parent before its children, with parent as a position in that list and a
// negative value for a root. The constraints in elsewhere are joints the caller accounts for
// itself.
JointTree buildJointTree(const TELMUR_MechanismRoot* root, const std::string& name,
                         const std::vector<std::vector<PlacedLink>>& trees,
                         const std::vector<const TELMUR_MechanismConstraint*>& elsewhere) {
    JointTree tree;
    tree.name = root ? exportName(*root, name) : name;
    // Without a root there is nothing to compare the trees with, so the result holds the name
    // alone.
    if (!root)
        return tree;
    std::unordered_set<const TELMUR_MechanismComponent*> placed;
    std::unordered_set<const TELMUR_MechanismConstraint*> used;
    // Every marker that a constraint names, joint or not: the others become frames.
    std::unordered_set<const TELMURWrapper_Marker*> jointMarkers;
    for (const TELMUR_MechanismConstraint* constraint : root->getConstraints())
        if (constraint)
            for (const TELMURWrapper_Marker* marker : constraint->getMarkers())
                jointMarkers.insert(marker);
    // Shared across all the trees, as is the label table, so a list or label met in a second tree
    // is still recognised.
    SharedLists shared;
    std::unordered_map<std::string, int> labels; // index of each label in tree.meshes

    // Marked as used in advance, so that they are not listed as unfollowed at the end.
    for (const TELMUR_MechanismConstraint* constraint : elsewhere)
        used.insert(constraint);
    for (const std::vector<PlacedLink>& links : trees) {
        ExportTree exportTree;
        exportTree.first = static_cast<int>(tree.links.size());
        for (const PlacedLink& placedLink : links) {
            const LinkPieces& pieces = placedLink.pieces;
            // The reference stays valid during this pass because addFrames and readMeshes add no
            // links. Both need the name and contents that describeLink sets.
            ExportLink& link = tree.links.emplace_back(describeLink(pieces));
            // Turns a position in the list into one in tree.links: when the tree starts at 5,
            // parent 2 becomes 7.
            link.parent = placedLink.parent < 0 ? -1 : exportTree.first + placedLink.parent;
            // Reads the parent's finished entry, which is why a parent has to come earlier in the
            // list.
            link.depth = link.parent < 0 ? 0 : tree.links[link.parent].depth + 1;
            if (pieces.component) {
                addFrames(*pieces.component, jointMarkers, shared, link);
                readMeshes(*pieces.component, labels, tree, link);
            }
            placed.insert(pieces.component);
            used.insert(pieces.constraint);
        }
        // An empty list makes no tree; there would be no first link to name it after.
        if (links.empty())
            continue;
        // One past the last link, so a tree is the range from first up to but not including end,
        // and the trees lie one after another.
        exportTree.end = static_cast<int>(tree.links.size());
        exportTree.name = tree.links[exportTree.first].name;
        tree.trees.push_back(std::move(exportTree));
    }

    // Lists with one holder, or with no exported frame, need no sentence. The second number counts
    // the first holder too: 4 frames with 2 later holders are reported as 4 and 3.
    for (const SharedMarkers& markers : shared.lists)
        if (markers.laterHolders > 0 && markers.markers > 0)
            tree.lost.push_back({Problem::Kind::SharedFrames,
                                 {std::string(markers.firstLink)},
                                 {double(markers.markers), double(markers.laterHolders + 1)}});

    // A candidate whose tree failed is lost only when no other tree took its root component
    // (the other end of a free chain takes it, for one).
    std::unordered_set<const TELMUR_MechanismComponent*> named;
    for (const TELMUR_MechanismRoot::Candidate& candidate : root->getCandidates()) {
        using Outcome = TELMUR_MechanismRoot::CandidateOutcome;
        // named keeps several failed candidates with the same root component down to one sentence,
        // and keeps the next loop from reporting that component again as unplaced.
        if (candidate.outcome == Outcome::Built || placed.count(candidate.component) ||
            named.count(candidate.component))
            continue;
        // The number tells the cause: 1 when memory ran out, 0 for any other failure.
        tree.lost.push_back({Problem::Kind::HierarchyNotBuilt,
                             {std::string(exportName(*candidate.component))},
                             {candidate.outcome == Outcome::OutOfMemory ? 1.0 : 0.0}});
        named.insert(candidate.component);
    }
    // What remains here is in no tree and was not named as a failed root. The occurrence's
    // identifier goes along when there is one.
    for (const TELMUR_MechanismComponent* component : root->getComponents())
        if (component && !placed.count(component) && !named.count(component)) {
            Problem problem{Problem::Kind::ComponentUnplaced,
                            {std::string(exportName(*component))}};
            if (component->getOccurrence())
                problem.texts.push_back(text(component->getOccurrence()->getID()));
            tree.lost.push_back(std::move(problem));
        }
    for (const TELMUR_MechanismConstraint* constraint : root->getConstraints()) {
        if (!constraint || used.count(constraint))
            continue;
        const JointType type = constraint->getJointType();
        const std::string name(exportName(*constraint));
        // The order of the tests matters: a fixed joint that is not a valid supported one is
        // reported as unsupported, with its marker count. The last branch is left with supported,
        // movable joints that no tree used.
        if (!constraint->isValidSupportedJoint())
            tree.lost.push_back({Problem::Kind::JointNotSupported,
                                 {name, TELMUR_nameOf(type)},
                                 {double(constraint->getNumMarkers())}});
        else if (type == JointType::Fixed)
            tree.lost.push_back({Problem::Kind::FixedJointUnused, {name}});
        else
            tree.lost.push_back({Problem::Kind::JointUnfollowed, {name}});
    }
    return tree;
}

} // namespace telmur_export
