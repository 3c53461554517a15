// What the mechanism analysis leaves out: the hierarchies are walked once for the components
// they place and the joints they use, the components' marker lists once each (a mechanism
// instance's list is shared by every component that places it), and every joint, candidate
// and component is then looked at once.
#include "Losses.h"

#include <telmur60.h>

#include <unordered_set>

namespace telmur_import {

namespace {

using Outcome = TELMUR_MechanismRoot::CandidateOutcome;
using Support = TELMUR_MechanismConstraint::JointSupport;

// The markers that some component of the root holds, among those that joints name.
std::unordered_set<const TELMURWrapper_Marker*> heldJointMarkers(const TELMUR_MechanismRoot& root) {
    std::unordered_set<const TELMURWrapper_Marker*> wanted;
    for (const TELMUR_MechanismConstraint* constraint : root.getConstraints())
        if (constraint)
            for (const TELMURWrapper_Marker* marker : constraint->getMarkers())
                wanted.insert(marker);
    std::unordered_set<const TELMURWrapper_Marker*> held;
    std::unordered_set<const void*> listsSeen;
    for (const TELMUR_MechanismComponent* component : root.getComponents()) {
        if (!component)
            continue;
        component->forEachMarkerList([&](const ACL_PointerVector<TELMURWrapper_Marker>& list) {
            if (!listsSeen.insert(&list).second)
                return;
            for (const TELMURWrapper_Marker* marker : list)
                if (wanted.count(marker))
                    held.insert(marker);
        });
    }
    return held;
}

// The joint's own loss, if it has one: why the analysis cannot use it, or that it does not.
void addJointLoss(std::vector<Loss>& losses, const TELMUR_MechanismConstraint& constraint,
                  bool used, const std::unordered_set<const TELMURWrapper_Marker*>& held) {
    Loss loss{Loss::Kind::UnusedJoint, &constraint};
    switch (constraint.getJointSupport()) {
    case Support::Supported:
        if (used)
            return;
        for (const TELMURWrapper_Marker* marker : constraint.getMarkers())
            if (!held.count(marker)) {
                loss.kind = Loss::Kind::MarkerOnNoComponent;
                loss.marker = marker;
                break;
            }
        break;
    case Support::NoDefinition: {
        const TELMURWrapper_ConstraintInstance* instance = constraint.getConstraintInstance();
        loss.kind = instance && instance->getResolvedInstancedRef()
                        ? Loss::Kind::DefinitionNotConstraint
                        : Loss::Kind::NoDefinition;
        break;
    }
    case Support::NoJointData:
        loss.kind = Loss::Kind::NoJointData;
        break;
    case Support::UnsupportedJointType:
        loss.kind = Loss::Kind::UnsupportedJointType;
        break;
    case Support::WrongNumberOfMarkers:
        loss.kind = Loss::Kind::WrongNumberOfMarkers;
        break;
    }
    losses.push_back(loss);
}

} // namespace

std::vector<Loss> findLosses(const TELMUR_MechanismRoot& root) {
    std::unordered_set<const TELMUR_MechanismComponent*> placed;
    std::unordered_set<const TELMUR_MechanismConstraint*> used;
    for (const TELMUR_MechanismLink* top : root.getHierarchies())
        if (top)
            top->walk([&](const TELMUR_MechanismLink& link, int) {
                placed.insert(link.getComponent());
                used.insert(link.getConstraint());
            });
    for (const TELMUR_MechanismRoot::Candidate& candidate : root.getCandidates())
        if (candidate.outcome == Outcome::Built)
            used.insert(candidate.constraint);
    // A candidate whose tree failed is lost only when no other tree took its root component
    // (the other end of a free chain takes it, for one); its fixed joint goes with it.
    std::vector<Loss> dropped;
    std::unordered_set<const TELMUR_MechanismComponent*> named;
    for (const TELMUR_MechanismRoot::Candidate& candidate : root.getCandidates()) {
        if (candidate.outcome == Outcome::Built || !candidate.component ||
            placed.count(candidate.component) || !named.insert(candidate.component).second)
            continue;
        dropped.push_back({candidate.outcome == Outcome::OutOfMemory
                               ? Loss::Kind::HierarchyOutOfMemory
                               : Loss::Kind::HierarchyDropped,
                           candidate.constraint, candidate.component});
        used.insert(candidate.constraint);
    }

    std::vector<Loss> losses;
    const std::unordered_set<const TELMURWrapper_Marker*> held = heldJointMarkers(root);
    for (const TELMUR_MechanismConstraint* constraint : root.getConstraints()) {
        if (!constraint)
            continue;
        if (const TELMURWrapper_ConstraintInstance* instance = constraint->getConstraintInstance())
            for (const TELMURWrapper_ConstraintTargetRef* target : instance->getTargetRefs()) {
                if (!target)
                    continue;
                const TELMURWrapper_AttribOwner* resolved = target->getResolvedTarget();
                // A target that failed to resolve was reported where it failed.
                const bool reported = target->getTargetRef().isAbsent() &&
                                      target->getTELMURConstraintTargetRef().HasTargetURI();
                if (resolved ? !resolved->isKindOf(TELMURWrapper_Marker::Class()) : !reported)
                    losses.push_back({Loss::Kind::TargetNotMarker, constraint, nullptr, target});
            }
        addJointLoss(losses, *constraint, used.count(constraint) > 0, held);
    }
    losses.insert(losses.end(), dropped.begin(), dropped.end());
    for (const TELMUR_MechanismComponent* component : root.getComponents())
        if (component && !placed.count(component) && !named.count(component))
            losses.push_back({Loss::Kind::ComponentUnplaced, nullptr, component});
    return losses;
}

} // namespace telmur_import
