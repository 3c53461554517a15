// The trees of links as the contract builds them, step by step as it is written, with plain scans
// of the constraint list and the working list and a call per level: the oracle that the
// library's tree builder is compared with. Its trees are plain structures of the tests' own.
#pragma once

#include "Fixture.h"

#include <memory>
#include <string>
#include <vector>

namespace links_test {

struct OracleLink {
    const TELMUR_MechanismComponent* component = nullptr;
    const TELMURWrapper_Marker* entrance = nullptr;
    const TELMUR_MechanismConstraint* constraint = nullptr;
    const TELMURWrapper_Marker* binding = nullptr;
    // An exit marker, or a child link.
    struct Element {
        const TELMURWrapper_Marker* marker = nullptr;
        std::unique_ptr<OracleLink> link;
    };
    std::vector<Element> elements;

    // The oracle's copy of an unresolved link: its parts and its exit markers.
    static std::unique_ptr<OracleLink> of(const TELMUR_MechanismLink& link) {
        auto copy = std::make_unique<OracleLink>();
        copy->component = link.getComponent();
        copy->entrance = link.getEntranceMarker();
        copy->constraint = link.getConstraint();
        copy->binding = link.getBindingMarker();
        for (const TELMUR_ObjectBase* element : link.getElements())
            copy->elements.push_back({static_cast<const TELMURWrapper_Marker*>(element), nullptr});
        return copy;
    }

    // A child entered at marker e through joint c: bound at c's other marker, its exit markers
    // the component's markers but that one.
    static std::unique_ptr<OracleLink> child(const TELMURWrapper_Marker* e,
                                             const TELMUR_MechanismConstraint& c,
                                             const TELMUR_MechanismComponent* component) {
        auto link = std::make_unique<OracleLink>();
        link->component = component;
        link->entrance = e;
        link->constraint = &c;
        link->binding = c.getMarker(0) == e ? c.getMarker(1) : c.getMarker(0);
        ACL_PointerVector<TELMURWrapper_Marker> exits;
        component->addAllMarkersExcept(link->binding, exits);
        for (const TELMURWrapper_Marker* exit : exits)
            link->elements.push_back({exit, nullptr});
        return link;
    }

    // The contract's resolveChildren.
    bool resolve(const ACL_PointerVector<TELMUR_MechanismConstraint>& constraints,
                 ACL_PointerVector<TELMUR_MechanismComponent>& working, int& placed) {
        if (elements.empty())
            return true;
        // The library's guard, not a step of the contract.
        if (placed < 0 || placed > working.size())
            return false;
        const int before = placed;
        std::vector<const TELMURWrapper_Marker*> fixed;
        std::vector<std::unique_ptr<OracleLink>> extra;
        const std::size_t slots = elements.size();
        for (std::size_t s = 0; s < slots; ++s) {
            if (elements[s].link)
                continue;
            const TELMURWrapper_Marker* e = elements[s].marker;
            for (const TELMUR_MechanismConstraint* c : constraints) {
                if (!c || !c->isValidSupportedJoint() || !c->hasMarker(e))
                    continue;
                if (c->getJointType() == TELMURTypes::JointType::Fixed) {
                    fixed.push_back(e);
                    continue;
                }
                const TELMURWrapper_Marker* other =
                    c->getMarker(0) == e ? c->getMarker(1) : c->getMarker(0);
                int k = working.size() - 1;
                while (k >= placed && !(working[k] && working[k]->hasMarker(other)))
                    --k;
                if (k >= placed) {
                    std::unique_ptr<OracleLink> made = child(e, *c, working[k]);
                    if (!elements[s].link && elements[s].marker == e)
                        elements[s].link = std::move(made);
                    else
                        extra.push_back(std::move(made));
                    std::swap(working[k], working[placed]);
                    ++placed;
                    continue;
                }
                for (int j = placed - 1; j >= 0; --j)
                    if (working[j] && working[j]->hasMarker(e)) {
                        placed = before;
                        return false;
                    }
            }
        }
        // Removal by moving the last element into the freed slot.
        const auto removeAt = [this](std::size_t i) {
            if (i + 1 != elements.size())
                elements[i] = std::move(elements.back());
            elements.pop_back();
        };
        for (const TELMURWrapper_Marker* m : fixed)
            for (std::size_t i = 0; i < elements.size(); ++i)
                if (!elements[i].link && elements[i].marker == m) {
                    removeAt(i);
                    break;
                }
        for (std::size_t i = elements.size(); i-- > 0;)
            if (!elements[i].link)
                removeAt(i);
        for (std::unique_ptr<OracleLink>& link : extra)
            elements.push_back({nullptr, std::move(link)});
        for (Element& element : elements)
            if (!element.link->resolve(constraints, working, placed)) {
                placed = before;
                return false;
            }
        return true;
    }

    std::string name() const {
        return component ? component->getOccurrence()->getID().c_str() : "-";
    }
};

// As treeOf for a link: "A(B(C) D)", with an unresolved list's markers in brackets.
inline std::string treeOf(const OracleLink& link) {
    std::string children, markers;
    for (const OracleLink::Element& element : link.elements) {
        if (element.link)
            children += (children.empty() ? "" : " ") + treeOf(*element.link);
        else
            markers += (markers.empty() ? "" : " ") + std::string(element.marker->getID().c_str());
    }
    return link.name() + (children.empty() ? "" : "(" + children + ")") +
           (markers.empty() ? "" : "[" + markers + "]");
}

// Each link with its list in order, markers by id: "A(B(b1 ) i1 )".
inline std::string listsOf(const OracleLink& link) {
    std::string text = link.name() + "(";
    for (const OracleLink::Element& element : link.elements)
        text += element.link ? listsOf(*element.link) + " "
                             : std::string(element.marker->getID().c_str()) + " ";
    return text + ")";
}

inline std::string listsOf(const TELMUR_MechanismLink& link) {
    std::string text = nameOf(link) + "(";
    for (const TELMUR_ObjectBase* element : link.getElements())
        text +=
            TELMUR_MechanismLink::isLink(element)
                ? listsOf(static_cast<const TELMUR_MechanismLink&>(*element)) + " "
                : std::string(static_cast<const TELMURWrapper_Marker*>(element)->getID().c_str()) +
                      " ";
    return text + ")";
}

} // namespace links_test
