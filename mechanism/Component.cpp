// Mechanism components: the parts of a mechanism occurrence, its markers, its name, its JT
// reference paths and its JSON.
#include <telmur/mechanism/Component.h>

#include "base/StaticStrings.h"
#include "mechanism/MarkerLists.h"

using TELMUR_Naming::getAcceptableName;

namespace {

using ExternalReferences = TELMUR_MechanismPartDefinitionElement::ExternalReferences;
using Implementations = ACL_BufferedScalarVector<const TELMURWrapper_GDEReference*, 1>;

// The path references of an implementation that are resolved to external references.
ExternalReferences externalReferencesOf(const TELMURWrapper_GDEReference& implementation) {
    ExternalReferences references;
    for (const CrossReference<TELMURWrapper_AttribOwner>& entry : implementation.getPathRefs()) {
        // An entry without a target, or with one of another class, is dropped without leaving a
        // gap, so the result can be shorter than the path; the order of the rest is kept.
        TELMURWrapper_AttribOwner* target = entry.target();
        if (target && target->isKindOf(TELMURWrapper_ExternalReference::Class()))
            references.push_back(static_cast<TELMURWrapper_ExternalReference*>(target));
    }
    return references;
}

} // namespace

TELMUR_MechanismComponent*
TELMUR_MechanismComponent::create(const TELMURWrapper_MechanismOccurrence& occurrence) {
    void* block = BaseDLL::FastMalloc(sizeof(TELMUR_MechanismComponent));
    if (!block)
        return nullptr;
    bool complete = true;
    auto* component = new (block) TELMUR_MechanismComponent(occurrence, complete);
    // A part left out for want of memory would change the component's name, markers and JT
    // files: such a component is not made.
    if (complete)
        return component;
    delete component;
    return nullptr;
}

TELMUR_MechanismComponent::TELMUR_MechanismComponent(
    const TELMURWrapper_MechanismOccurrence& occurrence, bool& complete)
    : m_occurrence(&occurrence) {
    ACL_PointerVector<const TELMURWrapper_MechanismInstance> instances;
    for (const CrossReference<TELMURWrapper_Instance>& entry : occurrence.getInstances()) {
        const TELMURWrapper_Instance* target = entry.target();
        if (target && target->isKindOf(TELMURWrapper_MechanismInstance::Class())) {
            const int count = instances.size();
            instances.push_back(static_cast<const TELMURWrapper_MechanismInstance*>(target));
            complete = complete && instances.size() > count;
        }
    }
    Implementations implementations;
    occurrence.addImplementationReferences(implementations);

    // A part is known by its instance, by its implementation, or by both when the two lists
    // pair up one to one.
    const auto append = [this, &complete](TELMUR_MechanismPartDefinitionElement* element) {
        const int count = m_definitionElements.size();
        if (element)
            m_definitionElements.push_back(element);
        if (m_definitionElements.size() == count) {
            delete element;
            complete = false;
        }
    };
    // Room for every part at once: most components have one, and a list grown step by step
    // would hold four slots. A list that could not get the room grows as it goes.
    const bool paired = instances.size() == implementations.size();
    const int parts = paired ? instances.size() : instances.size() + implementations.size();
    if (parts > 0)
        m_definitionElements.reserve(static_cast<unsigned>(parts));
    if (paired) {
        for (int i = 0; i < instances.size(); ++i)
            append(TELMUR_MechanismPartDefinitionElement::create(
                instances[i], externalReferencesOf(*implementations[i])));
        return;
    }
    for (const TELMURWrapper_MechanismInstance* instance : instances)
        append(TELMUR_MechanismPartDefinitionElement::create(*instance));
    for (const TELMURWrapper_GDEReference* implementation : implementations)
        append(TELMUR_MechanismPartDefinitionElement::create(
            nullptr, externalReferencesOf(*implementation)));
}

TELMUR_MechanismComponent::~TELMUR_MechanismComponent() {
    for (TELMUR_MechanismPartDefinitionElement* element : m_definitionElements)
        delete element;
}

const ACL_String& TELMUR_MechanismComponent::getName() const {
    if (m_occurrence && m_occurrence->hasName()) {
        const ACL_String& name = getAcceptableName(m_occurrence->getName());
        if (!name.isEmpty())
            return name;
    }
    // Without elements the fallback comes at once. The occurrence's ID at the end is used only
    // when there are elements and none of them has a given name.
    if (m_definitionElements.isEmpty())
        return TELMUR_Strings::s_fallbackName;
    // The last element with a given name speaks for the component.
    for (int i = m_definitionElements.size() - 1; i >= 0; --i) {
        const TELMUR_MechanismPartDefinitionElement& element = *m_definitionElements[i];
        // hasGivenName is true only for an element with an instance, which is what makes the
        // dereference of getInstance below valid.
        if (!element.hasGivenName())
            continue;
        const TELMURWrapper_MechanismInstance& instance = *element.getInstance();
        if (instance.hasName()) {
            const ACL_String& name = getAcceptableName(instance.getName());
            if (!name.isEmpty())
                return name;
        }
        if (element.hasDefinitionGivenName())
            return element.getDefinitionName();
        const ACL_String& name = getAcceptableName(instance.getID());
        // The first element found from the end decides for good, down to its instance's ID. With
        // given names on elements 0 and 2 of three, element 2 is used and element 0 is not asked,
        // even if the name of element 2 is not acceptable.
        return name.isEmpty() ? TELMUR_Strings::s_fallbackName : name;
    }
    if (!m_occurrence)
        return TELMUR_Strings::s_fallbackName;
    const ACL_String& name = getAcceptableName(m_occurrence->getID());
    return name.isEmpty() ? TELMUR_Strings::s_fallbackName : name;
}

bool TELMUR_MechanismComponent::hasMarker(const TELMURWrapper_Marker* marker) const {
    if (TELMUR_MarkerLists::contains(getMarkers(), marker))
        return true;
    for (const TELMUR_MechanismPartDefinitionElement* element : m_definitionElements)
        if (element->hasMarker(marker))
            return true;
    return false;
}

int TELMUR_MechanismComponent::getNumMarkers() const noexcept {
    int count = getMarkers().size();
    for (const TELMUR_MechanismPartDefinitionElement* element : m_definitionElements)
        count += element->getMarkers().size();
    return count;
}

void TELMUR_MechanismComponent::addAllMarkersExcept(
    const TELMURWrapper_Marker* except, ACL_PointerVector<TELMURWrapper_Marker>& out) const {
    // The own markers as one group, cleaned of `except` as an element cleans its own.
    TELMUR_MarkerLists::appendAllExcept(getMarkers(), except, out);
    for (const TELMUR_MechanismPartDefinitionElement* element : m_definitionElements)
        element->addAllMarkersExcept(except, out);
}

void TELMUR_MechanismComponent::addJtReferencePaths(TELMUR_ApplicationRefPathVector& paths) const {
    // The collector first indexes what paths already holds, so a path equal to one of those is not
    // added again. For several components, one collector passed to the overload below does that
    // indexing only once.
    TELMUR_ApplicationRefPathCollector collector(paths);
    addJtReferencePaths(collector);
}

void TELMUR_MechanismComponent::addJtReferencePaths(
    TELMUR_ApplicationRefPathCollector& collector) const {
    // Elements without JT references and paths the collector already holds add nothing, so there
    // can be fewer paths than elements.
    for (const TELMUR_MechanismPartDefinitionElement* element : m_definitionElements)
        collector.add(*element);
}

const ACL_String& TELMUR_MechanismComponent::getObjectTypeName() const {
    return TELMUR_Strings::s_MechanismComponent;
}

void TELMUR_MechanismComponent::writeToJson(JsonObj& obj) const {
    TELMUR_ObjectBase::writeToJson(obj);
    if (m_occurrence)
        writeStringToJson(obj, TELMUR_Strings::s_Occurrence, m_occurrence->getID());
    // Once the host refuses a node it refuses everything after it: the work stops there.
    if (!m_definitionElements.isEmpty()) {
        JsonArray* array = writeEmptyArrayToJson(obj, TELMUR_Strings::s_DefinitionElements);
        if (!array)
            return;
        for (const TELMUR_MechanismPartDefinitionElement* element : m_definitionElements)
            if (!writeObjectToJson(*array, *element))
                return;
    }
    const ACL_PointerVector<TELMURWrapper_Marker>& markers = getMarkers();
    if (!markers.isEmpty())
        if (JsonArray* array = writeEmptyArrayToJson(obj, TELMUR_Strings::s_Markers))
            for (const TELMURWrapper_Marker* marker : markers)
                if (!writeObjectToJson(*array, *marker))
                    return;
}
