// Test helpers for naming, part definition elements and components: inline documents loaded
// into a full object model, wrappers found by their ids, JSON rendered by the host and parsed
// back, and a scoped name rule for the host's name check.
#pragma once

#include <telmur/SDK.h>
#include <telmur/mechanism/Component.h>

#include <Halvoran/BaseDLL.h>
#include <Halvoran/HostAPI.h>

#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace parts_test {

using telmur_test::document;
using telmur_test::keysOf;
using telmur_test::parseJson;
using telmur_test::TempFile;

// A loaded document with its object model; the model must not outlive the data.
class Model {
public:
    explicit Model(const std::string& body) : m_file(telmur_test::document(body)) {
        m_data = std::make_unique<TELMUR_Data>(m_file.path().c_str(), &m_loadResult);
        EXPECT_TRUE(m_data->isDocument()) << body;
        m_document = std::make_unique<TELMUR_Document>(*m_data, &m_collector);
    }

    const TELMUR_Document& document() const { return *m_document; }
    const telmur_api::Result& loadResult() const { return m_loadResult; }

    // The wrapper with this id among the top-level wrappers, the occurrences of views, the
    // markers of views, instances and occurrences, and the references of occurrences; the test
    // fails when there is none or it is of another class.
    template <class T> const T& get(const std::string& id) const {
        const TELMURWrapper_IdObject* found = find(id);
        const T* typed = dynamic_cast<const T*>(found);
        if (!typed)
            ADD_FAILURE() << "no " << T::Class()->className << " with id '" << id << "'";
        return *typed;
    }
    const TELMURWrapper_IdObject* find(const std::string& id) const {
        std::vector<const TELMURWrapper_IdObject*> stack;
        for (const TELMURWrapper_AttribOwner* owner : m_document->getAttribOwners())
            stack.push_back(owner);
        for (const TELMURWrapper_Structure* structure : m_document->getStructures())
            stack.push_back(structure);
        for (const TELMURWrapper_StructureRevision* revision : m_document->getStructureRevisions())
            stack.push_back(revision);
        while (!stack.empty()) {
            const TELMURWrapper_IdObject* object = stack.back();
            stack.pop_back();
            if (!object)
                continue;
            if (id == object->getID().c_str())
                return object;
            if (auto* view = dynamic_cast<const TELMURWrapper_StructureRevisionView*>(object))
                for (const TELMURWrapper_Occurrence* occurrence : view->getOccurrences())
                    stack.push_back(occurrence);
            if (auto* usage = dynamic_cast<const TELMURWrapper_StructureUsage*>(object))
                for (const TELMURWrapper_GDEReference* reference : usage->getReferences())
                    stack.push_back(reference);
            const ACL_PointerVector<TELMURWrapper_Marker>* markers = nullptr;
            if (auto* v = dynamic_cast<const TELMURWrapper_MechanismRevisionView*>(object))
                markers = &v->getMarkers();
            if (auto* i = dynamic_cast<const TELMURWrapper_MechanismInstance*>(object))
                markers = &i->getMarkers();
            if (auto* o = dynamic_cast<const TELMURWrapper_MechanismOccurrence*>(object))
                markers = &o->getMarkers();
            if (markers)
                for (const TELMURWrapper_Marker* marker : *markers)
                    stack.push_back(marker);
        }
        return nullptr;
    }

private:
    TempFile m_file;
    telmur_api::Result m_loadResult;
    telmur_api::Result m_collector;
    std::unique_ptr<TELMUR_Data> m_data;
    std::unique_ptr<TELMUR_Document> m_document;
};

// The ids of a list of markers, joined by spaces.
inline std::string idsOf(const ACL_PointerVector<TELMURWrapper_Marker>& markers) {
    std::string ids;
    for (const TELMURWrapper_Marker* marker : markers) {
        if (!ids.empty())
            ids += ' ';
        ids += marker ? marker->getID().c_str() : "<null>";
    }
    return ids;
}

// What an object writes into a fresh root object, parsed back.
inline rapidjson::Document jsonOf(const TELMUR_ObjectBase& object) {
    Halvoran::JsonDocument json;
    object.writeToJson(json.root());
    return parseJson(json.toString(false));
}

// Sets the host's name rule for the life of the object, then restores the host's own rule.
class ScopedNameRule {
public:
    explicit ScopedNameRule(std::function<int(const char*)> rule) {
        Halvoran::testing::setNameRule(std::move(rule));
    }
    ScopedNameRule(const ScopedNameRule&) = delete;
    ScopedNameRule& operator=(const ScopedNameRule&) = delete;
    ~ScopedNameRule() { Halvoran::testing::resetNameRule(); }
};

// A rule that accepts every name.
inline int acceptAll(const char*) {
    return 0;
}

} // namespace parts_test
