// Mechanism wrappers and markers: the mechanism kinds of the five structure classes, and the
// markers (named frames placed by a transform) that mechanism views, instances and occurrences
// list.
//
// Ownership: a marker owns its transform; a mechanism revision view, instance or occurrence owns
// its markers (deleting each deletes its transform). Everything else is owned as by the
// structure classes these derive from.
#pragma once

#include <telmur/wrappers/ProductStructureUsage.h>
#include <telmur/wrappers/Transforms.h>

#include <cstdint>

class JsonObj;

// A marker: a coordinate frame of a kind, placed by its transform.
class TELMURWrapper_Marker : public TELMURWrapper_AttribOwner {
    TELMUR_DECLARE_RUNTIME_CLASS(TELMURWrapper_Marker);

public:
    // The marker's kind, stored and written as its number (Locator is 3).
    enum MarkerType : std::int32_t {
        Unset = 0,
        ReferenceFrame = 1,
        ToolFrame = 2,
        Locator = 3,
        ToolCentrePointFrame = 4,
        BaseFrame = 5,
    };

    // A new wrapper owned by the caller, or null when allocation fails; problems of the
    // transform's numbers go into result (may be null).
    static TELMURWrapper_Marker* create(telmur60::Marker& element, telmur_api::Result* result);
    // True for Marker elements.
    static bool fitsMe(const telmur_api::Object& object);

    // Deletes the transform.
    ~TELMURWrapper_Marker() override;

    telmur60::Marker& getTELMURMarker();
    const telmur60::Marker& getTELMURMarker() const;

    // The kind; Unset when the SDK's kind is none of the known ones.
    MarkerType getType() const noexcept { return m_type; }
    // The owned transform, or null when the marker has none.
    TELMURWrapper_Transform* getTransform() const noexcept { return m_transform; }

    // "Marker".
    const ACL_String& getObjectTypeName() const override;
    // As an attribute owner, then "MarkerType" and "Transform" when there is one.
    void writeToJson(JsonObj& obj) const override;

protected:
    TELMURWrapper_Marker(telmur60::Marker& element, telmur_api::Result* result);

private:
    MarkerType m_type;
    TELMURWrapper_Transform* m_transform; // owned, null when none
};

// A mechanism: a structure of its own kind; no content of its own.
class TELMURWrapper_Mechanism : public TELMURWrapper_Structure {
    TELMUR_DECLARE_RUNTIME_CLASS(TELMURWrapper_Mechanism);

public:
    // A new wrapper owned by the caller, or null when allocation fails.
    static TELMURWrapper_Mechanism* create(telmur60::Mechanism& element,
                                           telmur_api::Result* result);
    // True for Mechanism elements.
    static bool fitsMe(const telmur_api::Object& object);

    ~TELMURWrapper_Mechanism() override;

    telmur60::Mechanism& getTELMURMechanism();
    const telmur60::Mechanism& getTELMURMechanism() const;

    // "Mechanism".
    const ACL_String& getObjectTypeName() const override;

protected:
    TELMURWrapper_Mechanism(telmur60::Mechanism& element, telmur_api::Result* result);
};

// A revision of a mechanism; no content of its own.
class TELMURWrapper_MechanismRevision : public TELMURWrapper_StructureRevision {
    TELMUR_DECLARE_RUNTIME_CLASS(TELMURWrapper_MechanismRevision);

public:
    // A new wrapper owned by the caller, or null when allocation fails.
    static TELMURWrapper_MechanismRevision* create(telmur60::MechanismRevision& element,
                                                   telmur_api::Result* result);
    // True for MechanismRevision elements.
    static bool fitsMe(const telmur_api::Object& object);

    ~TELMURWrapper_MechanismRevision() override;

    telmur60::MechanismRevision& getTELMURMechanismRevision();
    const telmur60::MechanismRevision& getTELMURMechanismRevision() const;

    // "MechanismRevision".
    const ACL_String& getObjectTypeName() const override;

protected:
    TELMURWrapper_MechanismRevision(telmur60::MechanismRevision& element,
                                    telmur_api::Result* result);
};

// A view of a mechanism revision: a revision view with its markers.
class TELMURWrapper_MechanismRevisionView : public TELMURWrapper_StructureRevisionView {
    TELMUR_DECLARE_RUNTIME_CLASS(TELMURWrapper_MechanismRevisionView);

public:
    // A new wrapper owned by the caller, or null when allocation fails.
    static TELMURWrapper_MechanismRevisionView* create(telmur60::MechanismRevisionView& element,
                                                       telmur_api::Result* result);
    // True for MechanismRevisionView elements.
    static bool fitsMe(const telmur_api::Object& object);

    // Deletes the markers.
    ~TELMURWrapper_MechanismRevisionView() override;

    telmur60::MechanismRevisionView& getTELMURMechanismRevisionView();
    const telmur60::MechanismRevisionView& getTELMURMechanismRevisionView() const;

    // The markers, in the SDK's order.
    const ACL_PointerVector<TELMURWrapper_Marker>& getMarkers() const noexcept { return m_markers; }

    // "MechanismRevisionView".
    const ACL_String& getObjectTypeName() const override;
    // As a revision view, then "Markers" keyed by identifier when there is one.
    void writeToJson(JsonObj& obj) const override;

protected:
    TELMURWrapper_MechanismRevisionView(telmur60::MechanismRevisionView& element,
                                        telmur_api::Result* result);

private:
    ACL_PointerVector<TELMURWrapper_Marker> m_markers; // owned
};

// An instance of a mechanism part: an instance with its markers.
class TELMURWrapper_MechanismInstance : public TELMURWrapper_Instance {
    TELMUR_DECLARE_RUNTIME_CLASS(TELMURWrapper_MechanismInstance);

public:
    // A new wrapper owned by the caller, or null when allocation fails.
    static TELMURWrapper_MechanismInstance* create(telmur60::MechanismInstance& element,
                                                   telmur_api::Result* result);
    // True for MechanismInstance elements.
    static bool fitsMe(const telmur_api::Object& object);

    // Deletes the markers.
    ~TELMURWrapper_MechanismInstance() override;

    telmur60::MechanismInstance& getTELMURMechanismInstance();
    const telmur60::MechanismInstance& getTELMURMechanismInstance() const;

    // The markers, in the SDK's order.
    const ACL_PointerVector<TELMURWrapper_Marker>& getMarkers() const noexcept { return m_markers; }

    // "MechanismInstance".
    const ACL_String& getObjectTypeName() const override;
    // As a usage, then "Markers" keyed by identifier when there is one.
    void writeToJson(JsonObj& obj) const override;

protected:
    TELMURWrapper_MechanismInstance(telmur60::MechanismInstance& element,
                                    telmur_api::Result* result);

private:
    ACL_PointerVector<TELMURWrapper_Marker> m_markers; // owned
};

// An occurrence of a mechanism part: an occurrence with its markers.
class TELMURWrapper_MechanismOccurrence : public TELMURWrapper_Occurrence {
    TELMUR_DECLARE_RUNTIME_CLASS(TELMURWrapper_MechanismOccurrence);

public:
    // A new wrapper owned by the caller, or null when allocation fails.
    static TELMURWrapper_MechanismOccurrence* create(telmur60::MechanismOccurrence& element,
                                                     telmur_api::Result* result);
    // True for MechanismOccurrence elements.
    static bool fitsMe(const telmur_api::Object& object);

    // Deletes the markers.
    ~TELMURWrapper_MechanismOccurrence() override;

    telmur60::MechanismOccurrence& getTELMURMechanismOccurrence();
    const telmur60::MechanismOccurrence& getTELMURMechanismOccurrence() const;

    // The markers, in the SDK's order.
    const ACL_PointerVector<TELMURWrapper_Marker>& getMarkers() const noexcept { return m_markers; }

    // "MechanismOccurrence".
    const ACL_String& getObjectTypeName() const override;
    // As an occurrence (ending with "Instances"), then "Markers" keyed by identifier when
    // there is one.
    void writeToJson(JsonObj& obj) const override;

protected:
    TELMURWrapper_MechanismOccurrence(telmur60::MechanismOccurrence& element,
                                      telmur_api::Result* result);

private:
    ACL_PointerVector<TELMURWrapper_Marker> m_markers; // owned
};
