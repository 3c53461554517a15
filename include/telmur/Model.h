// Document object model core: TELMUR_ObjectBase (the base of everything the library writes as
// JSON, with the JSON operations all writers use), the root and identified wrappers with the
// identity map and cross references, and the document.
#pragma once

#include <telmur/Containers.h>
#include <telmur/Module.h>

#include <telmur_api.h>

#include <cstdint>
#include <type_traits>

class JsonObj;
class JsonArray;

// Abstract base of every object that writes itself into the host's JSON
// model. No fields. Every operation below is one call of the host's API; when
// the host core library is missing (TELMUR_hostAPI() is null) nothing is
// written and the operations that add a node answer null.
class TELMUR_ObjectBase : public TELMUR_Base {
    TELMUR_DECLARE_RUNTIME_CLASS(TELMUR_ObjectBase);

public:
    ~TELMUR_ObjectBase() override;

    // The type name written as "ClassType": that of the dynamic class.
    virtual const ACL_String& getObjectTypeName() const = 0;
    // Writes "ClassType"; an override calls its base's writeToJson first,
    // then writes its own members.
    virtual void writeToJson(JsonObj& obj) const;

protected:
    TELMUR_ObjectBase() = default;
    TELMUR_ObjectBase(const TELMUR_ObjectBase&) = default;
    TELMUR_ObjectBase& operator=(const TELMUR_ObjectBase&) = default;

    // A new empty object under the key.
    static JsonObj* writeEmptyObjectToJson(JsonObj& obj, const ACL_String& key);
    // A new empty array under the key / appended.
    static JsonArray* writeEmptyArrayToJson(JsonObj& obj, const ACL_String& key);
    static JsonArray* writeEmptyArrayToJson(JsonArray& array);
    static void writeIntegerToJson(JsonObj& obj, const ACL_String& key, std::int64_t value);
    // A real under the key / appended.
    static void writeRealToJson(JsonObj& obj, const ACL_String& key, double value);
    static void writeRealToJson(JsonArray& array, double value);
    // A string under the key / appended.
    static void writeStringToJson(JsonObj& obj, const ACL_String& key, const ACL_String& value);
    static void writeStringToJson(JsonArray& array, const ACL_String& value);
    // A new object under the key / appended, filled by value.writeToJson; false when the host
    // refused the object (over its limit, or no host), so that writers can stop their work.
    static bool writeObjectToJson(JsonObj& obj, const ACL_String& key,
                                  const TELMUR_ObjectBase& value);
    static bool writeObjectToJson(JsonArray& array, const TELMUR_ObjectBase& value);
};

// ---------------------------------------------------------------------------------------------
// Element wrappers: the root wrapper, identified wrappers, the identity map, cross references
// and the document.
//
// Ownership: a wrapper points to its SDK object and never owns it (the TELMUR_Data does, and
// must outlive every wrapper). A wrapper owns the children its constructor made; a
// CrossReference owns nothing. The identity map holds plain pointers: an identified wrapper is
// in it from the end of its TELMURWrapper_IdObject construction to the start of its
// destruction. A document owns the wrappers of its five lists.
// ---------------------------------------------------------------------------------------------

namespace telmur60 {
class Document;
class IdObject;
class DocumentHeader;
class AttribOwner;
class Structure;
class StructureRevision;
class ViewControl;
} // namespace telmur60

class TELMUR_Data;
class TELMURWrapper_IdObject;
class TELMURWrapper_DocumentHeader;
class TELMURWrapper_AttribOwner;
class TELMURWrapper_Structure;
class TELMURWrapper_StructureRevision;
class TELMURWrapper_ViewControl;
class TELMURWrapper_GDEInstance;
class TELMURWrapper_Instance;
class TELMURWrapper_Managed;

// A reference from one wrapper to another: unresolved (its target wrapper not found yet, the
// state of a default-constructed reference), absent (settled, pointing to nothing) or resolved
// (pointing to the target wrapper, which it does not own). It moves only from unresolved to
// absent or resolved.
template <class T> class CrossReference {
public:
    // Unresolved.
    constexpr CrossReference() noexcept : m_value(kUnresolved) {}
    // Resolved to target; null gives absent.
    CrossReference(T* target) noexcept : m_value(reinterpret_cast<std::uintptr_t>(target)) {}
    CrossReference(const CrossReference&) noexcept = default;
    CrossReference& operator=(const CrossReference&) noexcept = default;

    // An absent reference.
    static constexpr CrossReference absent() noexcept { return CrossReference(Stored{0}); }
    // Unresolved when present is true, else absent (how a constructor starts a reference).
    static constexpr CrossReference initial(bool present) noexcept {
        return present ? CrossReference() : absent();
    }

    // True when settled (absent counts as resolved).
    bool isResolved() const noexcept { return m_value != kUnresolved; }
    bool isUnresolved() const noexcept { return m_value == kUnresolved; }
    bool isAbsent() const noexcept { return m_value == 0; }
    // The stored value; read it only when resolved: null when absent, the reserved value 1
    // when unresolved.
    T* ptr() const noexcept { return reinterpret_cast<T*>(m_value); }
    // The target wrapper, or null when absent or still unresolved.
    T* target() const noexcept { return m_value == kUnresolved ? nullptr : ptr(); }
    // True when resolved to a wrapper and also when unresolved; false only when absent.
    explicit operator bool() const noexcept { return m_value != 0; }

    bool operator==(const CrossReference& other) const noexcept = default;

    // Settles the reference as absent.
    void setAbsent() noexcept { m_value = 0; }
    // Settles the reference on target (null gives absent).
    void setTarget(T* target) noexcept { m_value = reinterpret_cast<std::uintptr_t>(target); }

private:
    static constexpr std::uintptr_t kUnresolved = 1;
    struct Stored {
        std::uintptr_t value;
    };
    constexpr explicit CrossReference(Stored stored) noexcept : m_value(stored.value) {}

    std::uintptr_t m_value;
};

// A list of references: the fields of ACL_ScalarVector, entries copied bitwise.
template <class T> class CrossReferenceVector : public ACL_ScalarVector<CrossReference<T>> {
public:
    constexpr CrossReferenceVector() noexcept = default;

    // Sizes the list to n entries; a capacity below n becomes exactly n, and the entries
    // added are unresolved.
    void sizeTo(unsigned n) noexcept { this->resize(n, CrossReference<T>()); }
    // True when no entry is unresolved.
    bool isResolved() const noexcept {
        for (const CrossReference<T>& entry : *this)
            if (entry.isUnresolved())
                return false;
        return true;
    }
};

// The exported instantiations.
extern template class CrossReference<TELMURWrapper_AttribOwner>;
extern template class CrossReference<TELMURWrapper_GDEInstance>;
extern template class CrossReference<TELMURWrapper_IdObject>;
extern template class CrossReference<TELMURWrapper_Instance>;
extern template class CrossReference<TELMURWrapper_Managed>;
extern template class CrossReference<TELMURWrapper_Structure>;
extern template class CrossReference<TELMURWrapper_StructureRevision>;

// The identity map of the identified wrappers (model/IdentityMap.h, private to the library).
class TELMUR_IdentityMap;

// The root wrapper: one SDK object of any class. `create` makes the wrapper of the most specific
// class for an object; a plain TELMURWrapper_Object writes only "ClassType": "Object".
class TELMURWrapper_Object : public TELMUR_ObjectBase {
    TELMUR_DECLARE_RUNTIME_CLASS(TELMURWrapper_Object);

public:
    // A second wrapper of the same SDK object.
    TELMURWrapper_Object(const TELMURWrapper_Object& other) noexcept;
    TELMURWrapper_Object& operator=(const TELMURWrapper_Object& other) noexcept;
    ~TELMURWrapper_Object() override;

    // A new wrapper of the most specific class for object, owned by the caller; null when
    // memory ran out.
    static TELMURWrapper_Object* create(telmur_api::Object& object, telmur_api::Result* result);

    const telmur_api::Object& getTELMURObject() const noexcept { return *m_object; }
    // "Object".
    const ACL_String& getObjectTypeName() const override;

protected:
    explicit TELMURWrapper_Object(telmur_api::Object& object) noexcept;

    // The wrapped SDK object, for the typed accessors of the derived classes.
    telmur_api::Object& sdkObject() const noexcept { return *m_object; }

private:
    telmur_api::Object* m_object; // not owned: belongs to the loaded data
};

// An identified wrapper: it enters the identity map when constructed and leaves it when
// destroyed, and settles its cross references once in its constructor and again in every
// resolution pass while some of them stay unresolved.
class TELMURWrapper_IdObject : public TELMURWrapper_Object {
    TELMUR_DECLARE_RUNTIME_CLASS(TELMURWrapper_IdObject);

public:
    TELMURWrapper_IdObject(const TELMURWrapper_IdObject&) = delete;
    TELMURWrapper_IdObject& operator=(const TELMURWrapper_IdObject&) = delete;
    // Leaves the identity map (only this wrapper's own entry).
    ~TELMURWrapper_IdObject() override;

    // True when object is an IdObject or of a class below it.
    static bool fitsMe(const telmur_api::Object& object);
    // A new wrapper of the most specific class for object, owned by the caller; null when
    // memory ran out.
    static TELMURWrapper_IdObject* create(telmur60::IdObject& object, telmur_api::Result* result);

    telmur60::IdObject& getTELMURIdObject() noexcept;
    const telmur60::IdObject& getTELMURIdObject() const noexcept;
    // The element's id, or the null string when it has none.
    const ACL_String& getID() const noexcept { return m_id; }
    // True when no reference of this wrapper is unresolved.
    bool areReferencesResolved() const noexcept { return m_referencesResolved; }
    // "IdObject".
    const ACL_String& getObjectTypeName() const override;

    // The first registered wrapper of object that is still alive, or null.
    static TELMURWrapper_IdObject* lookupTELMURIdObject(const telmur60::IdObject* object);
    // The wrapper of target as lookupTELMURIdObject finds it, or null while none has been
    // formed; referrer is the wrapper that asks.
    static TELMURWrapper_IdObject* resolveUnformedObjectReference(TELMURWrapper_IdObject* referrer,
                                                                  const telmur60::IdObject* target);
    // Tries the unresolved references again unless none is left.
    void resolveReferences(telmur_api::Result* result);
    // One pass over the identity map: every wrapper with unresolved references tries them once.
    static void resolveAllReferences(telmur_api::Result* result);

    // Number of wrappers in the identity map (for tests and diagnostics).
    static unsigned registeredCount() noexcept;

protected:
    explicit TELMURWrapper_IdObject(telmur60::IdObject& object);

    // Tries the unresolved references and answers whether none is left; the base has none.
    virtual bool resolveReferences_internal(telmur_api::Result* result);
    // Marks the wrapper as having unresolved references (constructors that leave one so).
    void clearReferencesResolved() noexcept;
    // Merges a problem of this element into result (nothing without one): the code, the message
    // (severity 3), the element's line in its file and its id.
    void reportProblem(telmur_api::Result* result, int code, const char* message) const;
    // How a constructor starts one reference of its element: unresolved when the element has
    // it, else absent; then tried once by `tryNow` (the wrapper's resolve operation for it). A
    // reference left unresolved marks the wrapper for the resolution pass.
    template <class W, class T>
    void openReference(CrossReference<T>& entry, bool present,
                       void (W::*tryNow)(telmur_api::Result*), telmur_api::Result* result);
    // The same for a list of count entries (none for a count below 1).
    template <class W, class T>
    void openReferenceList(CrossReferenceVector<T>& list, int count,
                           void (W::*tryNow)(telmur_api::Result*), telmur_api::Result* result);

    // Writes list as an object under key with one member per wrapper, keyed by its id;
    // writes nothing for an empty list.
    static void writeIdObjectsToJson(JsonObj& obj, const ACL_String& key,
                                     const ACL_PointerVector<TELMURWrapper_IdObject>& list) {
        writeIdObjectsToJson<TELMURWrapper_IdObject>(obj, key, list);
    }
    template <class T>
    static void writeIdObjectsToJson(JsonObj& obj, const ACL_String& key,
                                     const ACL_PointerVector<T>& list);
    // Writes list as an array of strings under key: the target's id, "?" while unresolved, "-"
    // when absent; writes nothing for an empty list.
    static void
    writeCrossReferenceVectorToJson(JsonObj& obj, const ACL_String& key,
                                    const CrossReferenceVector<TELMURWrapper_IdObject>& list) {
        writeCrossReferenceVectorToJson<TELMURWrapper_IdObject>(obj, key, list);
    }
    template <class T>
    static void writeCrossReferenceVectorToJson(JsonObj& obj, const ACL_String& key,
                                                const CrossReferenceVector<T>& list);
    // Writes a single reference as a string under key: the target's id, "?" while unresolved,
    // nothing when absent.
    template <class T>
    static void writeCrossReferenceToJson(JsonObj& obj, const ACL_String& key,
                                          const CrossReference<T>& reference);

    // The resolution step for one entry, on behalf of this wrapper. `resolve(handle)` calls the
    // SDK's resolve operation with the handle and a null configuration and answers its result.
    // Not OK: merged into result, entry absent (unresolved when result is null). No object:
    // absent. Not of the class `expected`: code 517 into result, absent. No wrapper yet:
    // unresolved. Answers whether the entry is settled; a settled entry is left alone.
    template <class T, class Resolve>
    bool resolveReference(CrossReference<T>& entry, const telmur_api::ClassToken& expected,
                          telmur_api::Result* result, Resolve&& resolve);
    // The same step for an SDK operation that answers the target itself (null for none).
    template <class T>
    bool resolveReferenceTarget(CrossReference<T>& entry, const telmur_api::Object* target,
                                const telmur_api::ClassToken& expected, telmur_api::Result* result);
    // The step for every unresolved entry of a list, from the last to the first;
    // `resolve(index, handle)` calls the SDK's operation for the entry at index. Answers
    // whether no entry is left unresolved.
    template <class T, class Resolve>
    bool resolveReferenceList(CrossReferenceVector<T>& list, const telmur_api::ClassToken& expected,
                              telmur_api::Result* result, Resolve&& resolve);
    // The list step for an SDK operation that answers the target itself: `target(index)`.
    template <class T, class Target>
    bool resolveReferenceTargetList(CrossReferenceVector<T>& list,
                                    const telmur_api::ClassToken& expected,
                                    telmur_api::Result* result, Target&& target);

private:
    friend class TELMUR_Document;

    // What one resolution step found.
    struct StepOutcome {
        bool settled;                   // false: the entry stays unresolved
        TELMURWrapper_IdObject* target; // the target wrapper when settled; null for absent
    };
    // Step 2: the SDK's answer. Answers false when the entry is settled by it (absent) or stays
    // unresolved; `outcome` says which.
    static bool acceptResolveResult(const telmur_api::Result& sdkResult, telmur_api::Result* result,
                                    StepOutcome& outcome);
    // Steps 3 to 5 for the object the SDK gave (null for none).
    StepOutcome findTarget(const telmur_api::Object* target, const telmur_api::ClassToken& expected,
                           telmur_api::Result* result);
    // Reports code 517, "The type of the referenced object does not fit.", for this element.
    void reportTypeMismatch(telmur_api::Result* result) const;
    // Applies an outcome to a typed entry; a target wrapper of another class than T counts as a
    // target of the wrong type.
    template <class T>
    bool settle(CrossReference<T>& entry, const StepOutcome& outcome, telmur_api::Result* result);

    static void writeIdObjectMember(JsonObj& members, const TELMURWrapper_IdObject& element);
    static void writeCrossReferenceEntry(JsonArray& array, bool unresolved,
                                         const TELMURWrapper_IdObject* target);
    static void writeCrossReferenceMember(JsonObj& obj, const ACL_String& key, bool unresolved,
                                          const TELMURWrapper_IdObject* target);

    ACL_String m_id;
    bool m_referencesResolved;

    // The identity map: SDK element to wrapper, one entry per registered wrapper, shared by all
    // documents of the process (the type is the library's own).
    static TELMUR_IdentityMap s_objects;
};

// The typed object model of one loaded document: it wraps the document's headers, attribute
// owners, structures, structure revisions and view controls (with all their children), then
// runs one resolution pass. The data must hold a document and outlive this object.
class TELMUR_Document : public TELMUR_ObjectBase {
    TELMUR_DECLARE_RUNTIME_CLASS(TELMUR_Document);

public:
    // Builds the model; problems go into result (may be null) and never stop construction.
    // Data that holds no document gives an empty model. A loaded document has one model at a
    // time: while another model of it lives this one stays empty, with error 22 in result
    // (builds with lifetime checks stop instead); error 23 when memory runs out before anything is
    // built.
    TELMUR_Document(const TELMUR_Data& data, telmur_api::Result* result);
    TELMUR_Document(const TELMUR_Document&) = delete;
    TELMUR_Document& operator=(const TELMUR_Document&) = delete;
    // Deletes the wrappers of the five lists, which leave the identity map.
    ~TELMUR_Document() override;

    const ACL_PointerVector<TELMURWrapper_DocumentHeader>& getHeaders() const noexcept {
        return m_headers;
    }
    const ACL_PointerVector<TELMURWrapper_AttribOwner>& getAttribOwners() const noexcept {
        return m_attribOwners;
    }
    const ACL_PointerVector<TELMURWrapper_Structure>& getStructures() const noexcept {
        return m_structures;
    }
    const ACL_PointerVector<TELMURWrapper_StructureRevision>&
    getStructureRevisions() const noexcept {
        return m_structureRevisions;
    }
    const ACL_PointerVector<TELMURWrapper_ViewControl>& getViewControls() const noexcept {
        return m_viewControls;
    }
    // The SDK document the model was built from, or null when the data held none.
    const telmur60::Document* getTELMURDocument() const noexcept { return m_document; }

    // "Document".
    const ACL_String& getObjectTypeName() const override;
    // "ClassType", then each non-empty list as an object keyed by the wrappers' ids.
    void writeToJson(JsonObj& obj) const override;

private:
    // The five lists: wrapped, deleted and written by the registry (module/WrapperRegistry.cpp,
    // written from the schema), which knows their classes.
    void wrapLists(const telmur60::Document& document, telmur_api::Result* result);
    void deleteLists() noexcept;
    void writeLists(JsonObj& obj) const;

    const telmur60::Document* m_document;                                    // not owned
    ACL_PointerVector<TELMURWrapper_DocumentHeader> m_headers;               // owned wrappers
    ACL_PointerVector<TELMURWrapper_AttribOwner> m_attribOwners;             // owned wrappers
    ACL_PointerVector<TELMURWrapper_Structure> m_structures;                 // owned wrappers
    ACL_PointerVector<TELMURWrapper_StructureRevision> m_structureRevisions; // owned wrappers
    ACL_PointerVector<TELMURWrapper_ViewControl> m_viewControls;             // owned wrappers
};

// ---------------------------------------------------------------------------------------------
// Template members.
// ---------------------------------------------------------------------------------------------

template <class T>
void TELMURWrapper_IdObject::writeIdObjectsToJson(JsonObj& obj, const ACL_String& key,
                                                  const ACL_PointerVector<T>& list) {
    static_assert(std::is_base_of_v<TELMURWrapper_IdObject, T>,
                  "only identified wrappers are written keyed by their ids");
    if (list.isEmpty())
        return;
    JsonObj* members = writeEmptyObjectToJson(obj, key);
    if (!members)
        return;
    for (const T* element : list)
        if (element)
            writeIdObjectMember(*members, *element);
}

template <class T>
void TELMURWrapper_IdObject::writeCrossReferenceVectorToJson(JsonObj& obj, const ACL_String& key,
                                                             const CrossReferenceVector<T>& list) {
    static_assert(std::is_base_of_v<TELMURWrapper_IdObject, T>,
                  "references point to identified wrappers");
    if (list.isEmpty())
        return;
    JsonArray* array = writeEmptyArrayToJson(obj, key);
    if (!array)
        return;
    for (const CrossReference<T>& entry : list)
        writeCrossReferenceEntry(*array, entry.isUnresolved(), entry.target());
}

template <class T>
void TELMURWrapper_IdObject::writeCrossReferenceToJson(JsonObj& obj, const ACL_String& key,
                                                       const CrossReference<T>& reference) {
    static_assert(std::is_base_of_v<TELMURWrapper_IdObject, T>,
                  "references point to identified wrappers");
    writeCrossReferenceMember(obj, key, reference.isUnresolved(), reference.target());
}

template <class W, class T>
void TELMURWrapper_IdObject::openReference(CrossReference<T>& entry, bool present,
                                           void (W::*tryNow)(telmur_api::Result*),
                                           telmur_api::Result* result) {
    static_assert(std::is_base_of_v<TELMURWrapper_IdObject, W>, "a wrapper's own operation");
    entry = CrossReference<T>::initial(present);
    (static_cast<W*>(this)->*tryNow)(result);
    if (entry.isUnresolved())
        clearReferencesResolved();
}

template <class W, class T>
void TELMURWrapper_IdObject::openReferenceList(CrossReferenceVector<T>& list, int count,
                                               void (W::*tryNow)(telmur_api::Result*),
                                               telmur_api::Result* result) {
    static_assert(std::is_base_of_v<TELMURWrapper_IdObject, W>, "a wrapper's own operation");
    list.sizeTo(count > 0 ? static_cast<unsigned>(count) : 0u);
    (static_cast<W*>(this)->*tryNow)(result);
    if (!list.isResolved())
        clearReferencesResolved();
}

template <class T>
bool TELMURWrapper_IdObject::settle(CrossReference<T>& entry, const StepOutcome& outcome,
                                    telmur_api::Result* result) {
    if (!outcome.settled)
        return false;
    if (!outcome.target) {
        entry.setAbsent();
        return true;
    }
    T* typed;
    if constexpr (std::is_same_v<T, TELMURWrapper_IdObject>)
        typed = outcome.target;
    else
        typed = dynamic_cast<T*>(outcome.target);
    if (!typed)
        reportTypeMismatch(result);
    entry.setTarget(typed);
    return true;
}

template <class T, class Resolve>
bool TELMURWrapper_IdObject::resolveReference(CrossReference<T>& entry,
                                              const telmur_api::ClassToken& expected,
                                              telmur_api::Result* result, Resolve&& resolve) {
    if (entry.isResolved())
        return true;
    telmur_api::Handle handle;
    const telmur_api::Result sdkResult = resolve(handle);
    StepOutcome outcome{false, nullptr};
    if (!acceptResolveResult(sdkResult, result, outcome))
        return settle(entry, outcome, result);
    return settle(entry, findTarget(handle.GetObject(), expected, result), result);
}

template <class T>
bool TELMURWrapper_IdObject::resolveReferenceTarget(CrossReference<T>& entry,
                                                    const telmur_api::Object* target,
                                                    const telmur_api::ClassToken& expected,
                                                    telmur_api::Result* result) {
    if (entry.isResolved())
        return true;
    return settle(entry, findTarget(target, expected, result), result);
}

template <class T, class Resolve>
bool TELMURWrapper_IdObject::resolveReferenceList(CrossReferenceVector<T>& list,
                                                  const telmur_api::ClassToken& expected,
                                                  telmur_api::Result* result, Resolve&& resolve) {
    bool allSettled = true;
    for (int i = list.size() - 1; i >= 0; --i) {
        CrossReference<T>& entry = list[i];
        if (entry.isResolved())
            continue;
        if (!resolveReference(entry, expected, result,
                              [&](telmur_api::Handle& handle) { return resolve(i, handle); }))
            allSettled = false;
    }
    return allSettled;
}

template <class T, class Target>
bool TELMURWrapper_IdObject::resolveReferenceTargetList(CrossReferenceVector<T>& list,
                                                        const telmur_api::ClassToken& expected,
                                                        telmur_api::Result* result,
                                                        Target&& target) {
    bool allSettled = true;
    for (int i = list.size() - 1; i >= 0; --i) {
        CrossReference<T>& entry = list[i];
        if (entry.isResolved())
            continue;
        if (!resolveReferenceTarget(entry, target(i), expected, result))
            allSettled = false;
    }
    return allSettled;
}
