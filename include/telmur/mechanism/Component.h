// Mechanism components: one rigid body of a mechanism, made from a mechanism occurrence and the
// parts it is made of, with the markers that constraints attach to and the parts' JT data.
//
// Ownership: a component owns its part definition elements; the occurrence, its markers and
// everything else it points to belong to the document, which must outlive it.
#pragma once

#include <telmur/mechanism/Definition.h>
#include <telmur/mechanism/Naming.h>

class JsonObj;

class TELMUR_MechanismComponent : public TELMUR_ObjectBase {
    TELMUR_DECLARE_RUNTIME_CLASS(TELMUR_MechanismComponent);

public:
    using DefinitionElements = ACL_PointerVector<TELMUR_MechanismPartDefinitionElement>;

    // A new component for the occurrence, owned by the caller; null when memory ran out.
    static TELMUR_MechanismComponent* create(const TELMURWrapper_MechanismOccurrence& occurrence);

    TELMUR_MechanismComponent(const TELMUR_MechanismComponent&) = delete;
    TELMUR_MechanismComponent& operator=(const TELMUR_MechanismComponent&) = delete;
    // Deletes the definition elements.
    ~TELMUR_MechanismComponent() override;

    // The occurrence the component was made from.
    const TELMURWrapper_MechanismOccurrence* getOccurrence() const noexcept { return m_occurrence; }
    // One element per part, in the order described for construction.
    const DefinitionElements& getDefinitionElements() const noexcept {
        return m_definitionElements;
    }
    // The occurrence's own markers (those of the parts are in the elements): the occurrence's
    // list itself.
    const ACL_PointerVector<TELMURWrapper_Marker>& getMarkers() const noexcept {
        return m_occurrence->getMarkers();
    }

    // The occurrence's acceptable name; else that of the last element with a given name (its
    // instance's name, its definition name or its instance's identifier); else the
    // occurrence's identifier; "O" when none is acceptable or there are no elements.
    const ACL_String& getName() const;
    // True when the marker is the component's own or one of an element's (by address).
    bool hasMarker(const TELMURWrapper_Marker* marker) const;
    // Calls f(marker) for every marker of the component: its own in order, then each element's
    // in order. A marker listed twice is seen twice.
    template <class F> void forEachMarker(F&& f) const {
        for (const TELMURWrapper_Marker* marker : getMarkers())
            f(marker);
        for (const TELMUR_MechanismPartDefinitionElement* element : m_definitionElements)
            for (const TELMURWrapper_Marker* marker : element->getMarkers())
                f(marker);
    }
    // Calls f(list) for every marker list forEachMarker walks, in the same order: the own list,
    // then each element's instance list and view list (those present). Lists of one mechanism
    // instance are the same objects in every component that places it.
    template <class F> void forEachMarkerList(F&& f) const {
        f(getMarkers());
        for (const TELMUR_MechanismPartDefinitionElement* element : m_definitionElements) {
            const TELMUR_PartMarkers& markers = element->getMarkers();
            if (markers.instanceList())
                f(*markers.instanceList());
            if (markers.viewList())
                f(*markers.viewList());
        }
    }
    // The number of markers forEachMarker visits.
    int getNumMarkers() const noexcept;
    // Appends every marker but `except`: the own markers as one group, then each element's as
    // a group of its own (see TELMUR_MechanismPartDefinitionElement::addAllMarkersExcept).
    void addAllMarkersExcept(const TELMURWrapper_Marker* except,
                             ACL_PointerVector<TELMURWrapper_Marker>& out) const;
    // Appends the JT reference path of each element with JT references, in order, unless the
    // vector holds an equal path already.
    void addJtReferencePaths(TELMUR_ApplicationRefPathVector& paths) const;
    // The same through a collector, for callers that add the paths of many components.
    void addJtReferencePaths(TELMUR_ApplicationRefPathCollector& collector) const;

    // "MechanismComponent".
    const ACL_String& getObjectTypeName() const override;
    // "ClassType", then "Occurrence" (its identifier), "DefinitionElements" and "Markers"
    // (the own markers), each when present.
    void writeToJson(JsonObj& obj) const override;

private:
    // Sets complete to false when a part was left out for want of memory.
    TELMUR_MechanismComponent(const TELMURWrapper_MechanismOccurrence& occurrence, bool& complete);

    const TELMURWrapper_MechanismOccurrence* m_occurrence; // not owned, never null
    DefinitionElements m_definitionElements;               // owned
};
