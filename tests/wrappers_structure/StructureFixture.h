// Test helpers for the descriptive and product-structure wrappers: inline XML fixtures loaded
// through the SDK, the top-level wrappers built as a document builds them, JSON rendered by the
// host and read back with RapidJSON.
#pragma once

#include <telmur/SDK.h>
#include <telmur/Wrappers.h>

#include <Halvoran/BaseDLL.h>
#include <Halvoran/HostAPI.h>
#include <telmur60.h>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace structure_test {

// A fixture file under the test's temporary folder.
inline std::string writeFixture(const std::string& name, const std::string& text) {
    const char* root = std::getenv("TELMUR_TEST_TMP");
    std::filesystem::path dir = root ? root : std::filesystem::temp_directory_path().string();
    dir /= "wrappers_structure";
    std::filesystem::create_directories(dir);
    const std::filesystem::path path = dir / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

// A document body wrapped in the Document root element.
inline std::string document(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<Document xmlns=\"urn:telmur:schema:6.0\">\n" +
           body + "\n</Document>\n";
}

// Compact JSON text with keys in their written order, for comparing structures.
inline std::string canonical(const std::string& json) {
    rapidjson::Document parsed;
    parsed.Parse(json.c_str());
    if (parsed.HasParseError())
        return std::string("<unparsable JSON: ") +
               rapidjson::GetParseError_En(parsed.GetParseError()) + "> " + json;
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    parsed.Accept(writer);
    return buffer.GetString();
}

// What an object writes into a fresh root object, as canonical text.
inline std::string jsonOf(const TELMUR_ObjectBase& object) {
    Halvoran::JsonDocument json;
    object.writeToJson(json.root());
    return canonical(json.toString(false));
}

// The messages of a result's errors with the given code, in order.
inline std::vector<std::string> messagesWithCode(const telmur_api::Result& result, int code) {
    std::vector<std::string> messages;
    for (int i = 0; i < result.NumberOfErrors(); ++i) {
        const telmur_api::Error* error = result.GetError(i);
        if (error->GetCode() == code) {
            const char* text = error->GetMessage();
            messages.push_back(text ? text : "");
        }
    }
    return messages;
}

inline const char* kTypeMismatch = "The type of the referenced object does not fit.";

// Deletes a wrapper through its virtual destructor.
struct WrapperDeleter {
    void operator()(TELMURWrapper_Object* wrapper) const { delete wrapper; }
};
using Owned = std::unique_ptr<TELMURWrapper_Object, WrapperDeleter>;

// One loaded fixture: the data owns the SDK objects; `wrapAll` builds the top-level wrappers in
// the document's order (headers, attribute owners, structures, revisions, view controls) and
// runs one resolution pass, as the document does. Wrappers are deleted before the data.
class Loaded {
public:
    Loaded(const std::string& name, const std::string& body) {
        const std::string path = writeFixture(name + ".xml", document(body));
        m_data.reset(new TELMUR_Data(path.c_str(), &m_loadResult));
    }
    ~Loaded() { m_wrappers.clear(); }

    const telmur_api::Result& loadResult() const { return m_loadResult; }
    bool isDocument() const { return m_data->isDocument(); }
    telmur60::Document& sdkDocument() const { return m_data->getDocument(); }

    // The top-level SDK element with the id, of the given schema class; fails the test when
    // there is none.
    template <class T> T& element(const char* id) const {
        for (telmur_api::Object* object : topLevel()) {
            const telmur_api::String own = object->GetId();
            if (own.c_str() && std::strcmp(own.c_str(), id) == 0)
                return static_cast<T&>(*object);
        }
        ADD_FAILURE() << "no top-level element '" << id << "'";
        std::abort();
    }

    // Builds every top-level wrapper and runs one resolution pass into result (may be null).
    void wrapAll(telmur_api::Result* result) {
        telmur60::Document& doc = sdkDocument();
        {
            telmur_api::Array<telmur60::DocumentHeader*> list;
            doc.GetHeaders(list);
            for (telmur60::DocumentHeader* e : list)
                keep(TELMURWrapper_DocumentHeader::create(*e, result));
        }
        {
            telmur_api::Array<telmur60::AttribOwner*> list;
            doc.GetAttribOwners(list);
            for (telmur60::AttribOwner* e : list)
                keep(TELMURWrapper_AttribOwner::create(*e, result));
        }
        {
            telmur_api::Array<telmur60::Structure*> list;
            doc.GetStructures(list);
            for (telmur60::Structure* e : list)
                keep(TELMURWrapper_Structure::create(*e, result));
        }
        {
            telmur_api::Array<telmur60::StructureRevision*> list;
            doc.GetStructureRevisions(list);
            for (telmur60::StructureRevision* e : list)
                keep(TELMURWrapper_StructureRevision::create(*e, result));
        }
        {
            telmur_api::Array<telmur60::ViewControl*> list;
            doc.GetViewControls(list);
            for (telmur60::ViewControl* e : list)
                keep(TELMURWrapper_ViewControl::create(*e, result));
        }
        TELMURWrapper_IdObject::resolveAllReferences(result);
    }

    // Takes ownership of a wrapper built by a test; answers it.
    template <class W> W* keep(W* wrapper) {
        if (wrapper)
            m_wrappers.emplace_back(wrapper);
        return wrapper;
    }

    // The top-level wrapper with the id, as the given wrapper class; null when there is none
    // or it is of another class.
    template <class W> W* wrapper(const char* id) const {
        for (const Owned& owned : m_wrappers) {
            auto* identified = dynamic_cast<TELMURWrapper_IdObject*>(owned.get());
            if (identified && std::strcmp(identified->getID().c_str(), id) == 0)
                return dynamic_cast<W*>(identified);
        }
        return nullptr;
    }

    // Deletes every wrapper built so far.
    void deleteWrappers() { m_wrappers.clear(); }

private:
    std::vector<telmur_api::Object*> topLevel() const {
        std::vector<telmur_api::Object*> all;
        telmur60::Document& doc = sdkDocument();
        telmur_api::Array<telmur60::DocumentHeader*> headers;
        doc.GetHeaders(headers);
        all.insert(all.end(), headers.begin(), headers.end());
        telmur_api::Array<telmur60::AttribOwner*> owners;
        doc.GetAttribOwners(owners);
        all.insert(all.end(), owners.begin(), owners.end());
        telmur_api::Array<telmur60::Structure*> structures;
        doc.GetStructures(structures);
        all.insert(all.end(), structures.begin(), structures.end());
        telmur_api::Array<telmur60::StructureRevision*> revisions;
        doc.GetStructureRevisions(revisions);
        all.insert(all.end(), revisions.begin(), revisions.end());
        telmur_api::Array<telmur60::ViewControl*> views;
        doc.GetViewControls(views);
        all.insert(all.end(), views.begin(), views.end());
        return all;
    }

    telmur_api::Result m_loadResult;
    std::unique_ptr<TELMUR_Data> m_data;
    std::vector<Owned> m_wrappers;
};

} // namespace structure_test
