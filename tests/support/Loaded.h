// Shared test helpers for loaded documents: inline text loaded into a TELMUR_Data, SDK elements
// found by id, top-level wrappers built by the test, and whole object models (TELMUR_Document)
// with their wrappers found by id.
#pragma once

#include "support/Fixtures.h"

#include <telmur/SDK.h>
#include <telmur/Wrappers.h>

#include <telmur60.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace telmur_test {

// A wrapper owned by a test.
using OwnedWrapper = std::unique_ptr<TELMURWrapper_Object>;

// True when an SDK element has exactly this id.
inline bool hasId(const telmur_api::Object& object, const char* id) {
    const telmur_api::String own = object.GetId();
    return own.c_str() && std::strcmp(own.c_str(), id) == 0;
}

// Text as it stands (a document, or a single element that then is the one root), written to a
// temporary file and loaded into a TELMUR_Data. The data owns the SDK objects: whatever is made
// of them must go before this object.
class LoadedData {
public:
    explicit LoadedData(const std::string& text)
        : m_file(text),
          m_data(std::make_unique<TELMUR_Data>(m_file.path().c_str(), &m_loadResult)) {}
    LoadedData(const LoadedData&) = delete;
    LoadedData& operator=(const LoadedData&) = delete;

    TELMUR_Data& data() const { return *m_data; }
    const telmur_api::Result& loadResult() const { return m_loadResult; }
    bool isDocument() const { return m_data->isDocument(); }
    telmur60::Document& sdkDocument() const { return m_data->getDocument(); }

    // A root object as an SDK class (the first by default).
    template <class T> T& root(int index = 0) const {
        return static_cast<T&>(*m_data->getRoots()[index].GetObject());
    }

    // The SDK elements of one of the document's lists, in order.
    std::vector<telmur60::DocumentHeader*> headers() const {
        return list(&telmur60::Document::GetHeaders);
    }
    std::vector<telmur60::AttribOwner*> attribOwners() const {
        return list(&telmur60::Document::GetAttribOwners);
    }
    std::vector<telmur60::Structure*> structures() const {
        return list(&telmur60::Document::GetStructures);
    }
    std::vector<telmur60::StructureRevision*> revisions() const {
        return list(&telmur60::Document::GetStructureRevisions);
    }
    std::vector<telmur60::ViewControl*> viewControls() const {
        return list(&telmur60::Document::GetViewControls);
    }

    // The top-level SDK element with the id (the first in the order headers, attribute owners,
    // structures, revisions, view controls), as the given schema class; fails the test and stops
    // when there is none.
    template <class T> T& element(const char* id) const {
        for (telmur_api::Object* object : topLevel())
            if (hasId(*object, id))
                return static_cast<T&>(*object);
        ADD_FAILURE() << "no top-level element '" << id << "'";
        std::abort();
    }

private:
    template <class T>
    std::vector<T*> list(void (telmur60::Document::*get)(telmur_api::Array<T*>&) const) const {
        telmur_api::Array<T*> array;
        (sdkDocument().*get)(array);
        return items(array);
    }
    std::vector<telmur_api::Object*> topLevel() const {
        std::vector<telmur_api::Object*> all;
        const auto append = [&all](const auto& list) {
            all.insert(all.end(), list.begin(), list.end());
        };
        append(headers());
        append(attribOwners());
        append(structures());
        append(revisions());
        append(viewControls());
        return all;
    }

    TempFile m_file;
    telmur_api::Result m_loadResult;
    std::unique_ptr<TELMUR_Data> m_data;
};

// The identified wrapper with the id among roots and everything below them that has an id of
// its own: the occurrences of views, the references of structure usages, and the markers of
// mechanism views, instances and occurrences. The first in document order, or null.
inline const TELMURWrapper_IdObject*
findWrapper(const std::vector<const TELMURWrapper_IdObject*>& roots, const std::string& id) {
    // Depth first; children are pushed from the last so that they come out in their order.
    std::vector<const TELMURWrapper_IdObject*> stack(roots.rbegin(), roots.rend());
    std::vector<const TELMURWrapper_IdObject*> children;
    while (!stack.empty()) {
        const TELMURWrapper_IdObject* object = stack.back();
        stack.pop_back();
        if (!object)
            continue;
        if (id == object->getID().c_str())
            return object;
        children.clear();
        if (auto* view = dynamic_cast<const TELMURWrapper_StructureRevisionView*>(object))
            for (const TELMURWrapper_Occurrence* occurrence : view->getOccurrences())
                children.push_back(occurrence);
        if (auto* usage = dynamic_cast<const TELMURWrapper_StructureUsage*>(object))
            for (const TELMURWrapper_GDEReference* reference : usage->getReferences())
                children.push_back(reference);
        const ACL_PointerVector<TELMURWrapper_Marker>* markers = nullptr;
        if (auto* v = dynamic_cast<const TELMURWrapper_MechanismRevisionView*>(object))
            markers = &v->getMarkers();
        if (auto* i = dynamic_cast<const TELMURWrapper_MechanismInstance*>(object))
            markers = &i->getMarkers();
        if (auto* o = dynamic_cast<const TELMURWrapper_MechanismOccurrence*>(object))
            markers = &o->getMarkers();
        if (markers)
            for (const TELMURWrapper_Marker* marker : *markers)
                children.push_back(marker);
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return nullptr;
}

// A document body loaded into a TELMUR_Data, with top-level wrappers that the test builds
// (`wrapTopLevel`, `wrapAll`) or hands over (`keep`). The wrappers are owned here and deleted
// before the data.
class WrappedDocument : public LoadedData {
public:
    explicit WrappedDocument(const std::string& body) : LoadedData(document(body)) {
        EXPECT_TRUE(isDocument()) << str(loadResult().GetMessage());
    }

    // Builds the wrappers of the top-level elements as a document builds them, list by list in
    // the order headers, attribute owners, structures, revisions, view controls, without a
    // resolution pass; result may be null.
    void wrapTopLevel(telmur_api::Result* result) {
        for (telmur60::DocumentHeader* e : headers())
            keep(TELMURWrapper_DocumentHeader::create(*e, result));
        for (telmur60::AttribOwner* e : attribOwners())
            keep(TELMURWrapper_AttribOwner::create(*e, result));
        for (telmur60::Structure* e : structures())
            keep(TELMURWrapper_Structure::create(*e, result));
        for (telmur60::StructureRevision* e : revisions())
            keep(TELMURWrapper_StructureRevision::create(*e, result));
        for (telmur60::ViewControl* e : viewControls())
            keep(TELMURWrapper_ViewControl::create(*e, result));
    }
    // Builds every top-level wrapper, then runs one resolution pass; result may be null.
    void wrapAll(telmur_api::Result* result) {
        wrapTopLevel(result);
        TELMURWrapper_IdObject::resolveAllReferences(result);
    }

    // Takes ownership of a wrapper built by the test; answers it.
    template <class W> W* keep(W* wrapper) {
        if (wrapper)
            m_wrappers.emplace_back(wrapper);
        return wrapper;
    }

    // The first kept wrapper with the id, as the given class; null when there is none or it is
    // of another class.
    template <class W> W* find(const char* id) const {
        for (const OwnedWrapper& owned : m_wrappers) {
            auto* identified = dynamic_cast<TELMURWrapper_IdObject*>(owned.get());
            if (identified && std::strcmp(identified->getID().c_str(), id) == 0)
                return dynamic_cast<W*>(identified);
        }
        return nullptr;
    }
    // The first kept wrapper with the id, as the given class; fails the test and stops when
    // there is none or it is of another class.
    template <class W> W& wrapper(const char* id) const {
        for (const OwnedWrapper& owned : m_wrappers) {
            auto* identified = dynamic_cast<TELMURWrapper_IdObject*>(owned.get());
            if (identified && std::strcmp(identified->getID().c_str(), id) == 0) {
                if (W* typed = dynamic_cast<W*>(identified))
                    return *typed;
                ADD_FAILURE() << "wrapper '" << id << "' is a " << identified->getClassName();
                std::abort();
            }
        }
        ADD_FAILURE() << "no wrapper '" << id << "'";
        std::abort();
    }

    // Deletes every wrapper kept so far.
    void deleteWrappers() { m_wrappers.clear(); }

private:
    std::vector<OwnedWrapper> m_wrappers; // deleted before the data of the base
};

// A document body loaded into a TELMUR_Data with its whole object model, a TELMUR_Document
// whose problems go into a result of its own. The model is deleted before the data.
class LoadedModel : public LoadedData {
public:
    explicit LoadedModel(const std::string& body) : LoadedData(telmur_test::document(body)) {
        EXPECT_TRUE(isDocument()) << body;
        m_document = std::make_unique<TELMUR_Document>(data(), &m_collected);
    }

    const TELMUR_Document& document() const { return *m_document; }
    // What building the model reported.
    const telmur_api::Result& collected() const { return m_collected; }

    // The wrapper with the id in the model (see findWrapper), or null.
    const TELMURWrapper_IdObject* find(const std::string& id) const {
        std::vector<const TELMURWrapper_IdObject*> roots;
        for (const TELMURWrapper_DocumentHeader* header : m_document->getHeaders())
            roots.push_back(header);
        for (const TELMURWrapper_AttribOwner* owner : m_document->getAttribOwners())
            roots.push_back(owner);
        for (const TELMURWrapper_Structure* structure : m_document->getStructures())
            roots.push_back(structure);
        for (const TELMURWrapper_StructureRevision* revision : m_document->getStructureRevisions())
            roots.push_back(revision);
        for (const TELMURWrapper_ViewControl* view : m_document->getViewControls())
            roots.push_back(view);
        return findWrapper(roots, id);
    }
    // The wrapper with the id in the model, as the given class; fails the test and stops when
    // there is none or it is of another class.
    template <class T> const T& get(const std::string& id) const {
        if (const T* typed = dynamic_cast<const T*>(find(id)))
            return *typed;
        ADD_FAILURE() << "no " << T::Class()->className << " with id '" << id << "'";
        std::abort();
    }

private:
    telmur_api::Result m_collected;
    std::unique_ptr<TELMUR_Document> m_document; // deleted before the data of the base
};

} // namespace telmur_test
