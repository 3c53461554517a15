// Test helpers for constraints and links: mechanisms written in a few lines (components with
// their markers, shared instances, joints by type and markers), loaded into a full object
// model, with the components and constraints made from its one mechanism revision view as a
// root would make them; trees rendered as short text.
#pragma once

#include <telmur/SDK.h>
#include <telmur/mechanism/Link.h>

#include <Halvoran/BaseDLL.h>
#include <Halvoran/HostAPI.h>

#include "support/Fixtures.h"
#include "support/Loaded.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace links_test {

using telmur_test::jsonOf;
using telmur_test::keysOf;
using telmur_test::parseJson;

// The words of a text separated by white space.
inline std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string word; in >> word;)
        out.push_back(word);
    return out;
}

// The parts of a text separated by one character, trimmed; empty parts are dropped.
inline std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) {
        const auto first = part.find_first_not_of(" \n\t");
        if (first == std::string::npos)
            continue;
        parts.push_back(part.substr(first, part.find_last_not_of(" \n\t") - first + 1));
    }
    return parts;
}

// A mechanism in a few lines.
//  components: "A: a1 a2; B: b1 | I J" — occurrence A with markers a1, a2; occurrence B with
//              marker b1 that refers to the mechanism instances I and J. A word "@p,q" is one
//              Implementation reference whose path leads to the JT parts labelled p and q (a
//              label "absent" gives an external reference without JT data, "unlabelled" a JT
//              reference without label).
//  instances:  "I: i1 i2" — top-level mechanism instances and their markers (shared by every
//              occurrence that refers to them).
//  joints:     "revolute a2 b1; fixed a1" — constraint instances j0, j1, ... in this order, each
//              instancing a joint constraint of that type, with one target per marker (an id
//              of no element leaves the target unresolved). "none a1" instances nothing.
//  extra:      more XML inside the document (definitions of external references and such).
inline std::string mechanismXml(const std::string& components, const std::string& joints,
                                const std::string& instances = "", const std::string& extra = "") {
    std::ostringstream xml;
    const std::vector<std::string> jointList = split(joints, ';');
    xml << "<DocumentHeader id=\"h\" traverseRootRefs=\"#view\"/>\n";
    xml << "<MechanismRevisionView id=\"view\" gdeInstanceRefs=\"";
    for (std::size_t j = 0; j < jointList.size(); ++j)
        xml << (j ? " " : "") << "#j" << j;
    xml << "\">\n";
    std::set<std::string> externals;
    for (const std::string& component : split(components, ';')) {
        const auto colon = component.find(':');
        const std::string id = component.substr(0, colon);
        std::string rest = colon == std::string::npos ? "" : component.substr(colon + 1);
        std::string refs;
        if (const auto bar = rest.find('|'); bar != std::string::npos) {
            for (const std::string& instance : words(rest.substr(bar + 1)))
                refs += (refs.empty() ? "#" : " #") + instance;
            rest = rest.substr(0, bar);
        }
        xml << "  <MechanismOccurrence id=\"" << id << "\" name=\"" << id << "\"";
        if (!refs.empty())
            xml << " instanceRefs=\"" << refs << "\"";
        xml << ">";
        int implementations = 0;
        for (const std::string& word : words(rest)) {
            if (word[0] != '@') {
                xml << "<Marker id=\"" << word << "\"/>";
                continue;
            }
            std::string paths;
            for (const std::string& label : split(word.substr(1), ',')) {
                paths += (paths.empty() ? "#ext-" : " #ext-") + label;
                externals.insert(label);
            }
            xml << "<GDEReference id=\"" << id << "-impl" << implementations++
                << "\" type=\"implementation\" pathRefs=\"" << paths << "\"/>";
        }
        xml << "</MechanismOccurrence>\n";
    }
    xml << "</MechanismRevisionView>\n";
    for (const std::string& instance : split(instances, ';')) {
        const auto colon = instance.find(':');
        xml << "<MechanismInstance id=\"" << instance.substr(0, colon) << "\">";
        if (colon != std::string::npos)
            for (const std::string& marker : words(instance.substr(colon + 1)))
                xml << "<Marker id=\"" << marker << "\"/>";
        xml << "</MechanismInstance>\n";
    }
    std::set<std::string> types;
    for (std::size_t j = 0; j < jointList.size(); ++j) {
        const std::vector<std::string> parts = words(jointList[j]);
        const std::string type = parts.empty() ? "none" : parts[0];
        xml << "<ConstraintInstance id=\"j" << j << "\"";
        if (type != "none") {
            xml << " instancedRef=\"#def-" << type << "\"";
            types.insert(type);
        }
        xml << ">";
        for (std::size_t i = 1; i < parts.size(); ++i)
            xml << "<ConstraintTargetRef id=\"j" << j << "t" << i << "\" targetRef=\"#" << parts[i]
                << "\"/>";
        xml << "</ConstraintInstance>\n";
    }
    for (const std::string& type : types)
        xml << "<Constraint id=\"def-" << type << "\" type=\"joint\"><JointData type=\"" << type
            << "\"/></Constraint>\n";
    for (const std::string& label : externals) {
        xml << "<ExternalReference id=\"ext-" << label << "\">";
        if (label == "unlabelled")
            xml << "<ApplicationRef application=\"JT_property\"/>";
        else if (label != "absent")
            xml << "<ApplicationRef application=\"JT_property\" label=\"" << label << "\"/>";
        xml << "</ExternalReference>\n";
    }
    xml << extra;
    return xml.str();
}

// A loaded document and, from its first mechanism revision view, one component per mechanism
// occurrence and one constraint per constraint instance, in order (as a root makes them).
class Mechanism {
public:
    explicit Mechanism(const std::string& body) : m_model(body) {
        for (const TELMURWrapper_AttribOwner* owner : m_model.document().getAttribOwners()) {
            if (!owner || !owner->isKindOf(TELMURWrapper_MechanismRevisionView::Class()))
                continue;
            const auto& view = static_cast<const TELMURWrapper_MechanismRevisionView&>(*owner);
            for (const TELMURWrapper_Occurrence* occurrence : view.getOccurrences())
                if (occurrence && occurrence->isKindOf(TELMURWrapper_MechanismOccurrence::Class()))
                    m_components.push_back(TELMUR_MechanismComponent::create(
                        static_cast<const TELMURWrapper_MechanismOccurrence&>(*occurrence)));
            for (const CrossReference<TELMURWrapper_GDEInstance>& entry : view.getGDEInstances()) {
                const TELMURWrapper_GDEInstance* instance = entry.target();
                if (instance && instance->isKindOf(TELMURWrapper_ConstraintInstance::Class()))
                    m_constraints.push_back(TELMUR_MechanismConstraint::create(
                        static_cast<const TELMURWrapper_ConstraintInstance&>(*instance)));
            }
            break;
        }
    }
    Mechanism(const std::string& components, const std::string& joints,
              const std::string& instances = "", const std::string& extra = "")
        : Mechanism(mechanismXml(components, joints, instances, extra)) {}
    Mechanism(const Mechanism&) = delete;
    Mechanism& operator=(const Mechanism&) = delete;
    ~Mechanism() {
        for (TELMUR_MechanismComponent* component : m_components)
            delete component;
        for (TELMUR_MechanismConstraint* constraint : m_constraints)
            delete constraint;
    }

    const TELMUR_Document& document() const { return m_model.document(); }
    const ACL_PointerVector<TELMUR_MechanismConstraint>& constraints() const {
        return m_constraints;
    }
    const ACL_PointerVector<TELMUR_MechanismComponent>& components() const { return m_components; }

    // The component of the occurrence with this id.
    const TELMUR_MechanismComponent* component(const std::string& id) const {
        for (const TELMUR_MechanismComponent* component : m_components)
            if (id == component->getOccurrence()->getID().c_str())
                return component;
        ADD_FAILURE() << "no component '" << id << "'";
        return nullptr;
    }
    // The constraint of the constraint instance with this id.
    const TELMUR_MechanismConstraint* constraint(const std::string& id) const {
        for (const TELMUR_MechanismConstraint* constraint : m_constraints)
            if (id == constraint->getID().c_str())
                return constraint;
        ADD_FAILURE() << "no constraint '" << id << "'";
        return nullptr;
    }
    // The marker with this id, held by a component or a constraint.
    const TELMURWrapper_Marker* marker(const std::string& id) const {
        const TELMURWrapper_Marker* found = nullptr;
        const auto look = [&](const TELMURWrapper_Marker* marker) {
            if (!found && marker && id == marker->getID().c_str())
                found = marker;
        };
        for (const TELMUR_MechanismComponent* component : m_components)
            component->forEachMarker(look);
        for (const TELMUR_MechanismConstraint* constraint : m_constraints)
            for (const TELMURWrapper_Marker* marker : constraint->getMarkers())
                look(marker);
        if (!found)
            ADD_FAILURE() << "no marker '" << id << "'";
        return found;
    }

private:
    telmur_test::LoadedModel m_model;
    ACL_PointerVector<TELMUR_MechanismComponent> m_components;   // owned, deleted before the model
    ACL_PointerVector<TELMUR_MechanismConstraint> m_constraints; // owned, deleted before the model
};

// Deletes a link (and its subtree) at the end of a scope.
struct LinkDeleter {
    void operator()(TELMUR_MechanismLink* link) const { delete link; }
};
using OwnedLink = std::unique_ptr<TELMUR_MechanismLink, LinkDeleter>;

// The occurrence id of a link's component.
inline std::string nameOf(const TELMUR_MechanismLink& link) {
    return link.getComponent() ? link.getComponent()->getOccurrence()->getID().c_str() : "-";
}

// The last link on the path of first children down from link, without a call per level;
// levels counts the steps taken.
inline const TELMUR_MechanismLink* firstChildTip(const TELMUR_MechanismLink* link, int& levels) {
    levels = 0;
    for (ACL_PointerVector<const TELMUR_MechanismLink> children;; ++levels) {
        children.removeAll();
        link->getChildren(children);
        if (children.isEmpty())
            return link;
        link = children[0];
    }
}

// A tree as text: each link's occurrence id, its children in parentheses ("A(B(C) D)"); the
// exit markers of an unresolved link in brackets ("A[a1 a2]").
inline std::string treeOf(const TELMUR_MechanismLink& link) {
    std::string text = nameOf(link);
    std::string children;
    std::string markers;
    for (const TELMUR_ObjectBase* element : link.getElements()) {
        if (TELMUR_MechanismLink::isLink(element)) {
            children += (children.empty() ? "" : " ") +
                        treeOf(static_cast<const TELMUR_MechanismLink&>(*element));
        } else {
            markers +=
                (markers.empty() ? "" : " ") +
                std::string(static_cast<const TELMURWrapper_Marker*>(element)->getID().c_str());
        }
    }
    if (!children.empty())
        text += "(" + children + ")";
    if (!markers.empty())
        text += "[" + markers + "]";
    return text;
}

// The occurrence ids of a working list, joined by spaces.
inline std::string orderOf(const ACL_PointerVector<TELMUR_MechanismComponent>& working) {
    std::string text;
    for (const TELMUR_MechanismComponent* component : working)
        text +=
            (text.empty() ? "" : " ") + std::string(component->getOccurrence()->getID().c_str());
    return text;
}

} // namespace links_test
