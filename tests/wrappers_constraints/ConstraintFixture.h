// Test helpers for the design-element and constraint wrappers: inline XML fixtures loaded
// through the SDK, the top-level wrappers built in the document's order, JSON rendered by the
// host and read back with RapidJSON.
#pragma once

#include "support/Fixtures.h"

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
#include <memory>
#include <string>
#include <vector>

namespace constraints_test {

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

// What an object writes, parsed.
inline rapidjson::Document parsedJsonOf(const TELMUR_ObjectBase& object) {
    Halvoran::JsonDocument json;
    object.writeToJson(json.root());
    return telmur_test::parseJson(json.toString(false));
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

inline const char* const kTypeMismatch = "The type of the referenced object does not fit.";

// Deletes a wrapper through its virtual destructor.
struct WrapperDeleter {
    void operator()(TELMURWrapper_Object* wrapper) const { delete wrapper; }
};
using Owned = std::unique_ptr<TELMURWrapper_Object, WrapperDeleter>;

// One loaded fixture. The data owns the SDK objects; `wrapAll` builds the top-level wrappers
// in the document's order (attribute owners, structures, revisions) and runs one resolution
// pass. Wrappers are deleted before the data.
class Loaded {
public:
    explicit Loaded(const std::string& body) : m_file(telmur_test::document(body)) {
        m_data.reset(new TELMUR_Data(m_file.path().c_str(), &m_loadResult));
        EXPECT_TRUE(m_data->isDocument()) << m_loadResult.GetMessage().c_str();
    }
    ~Loaded() { m_wrappers.clear(); }

    const telmur_api::Result& loadResult() const { return m_loadResult; }
    telmur60::Document& sdkDocument() const { return m_data->getDocument(); }

    // The top-level SDK element with the id, of the given schema class; fails the test when
    // there is none.
    template <class T> T& element(const char* id) const {
        for (telmur_api::Object* object : topLevel()) {
            const telmur_api::String own = object->GetId();
            if (own.HasText() && std::strcmp(own.c_str(), id) == 0)
                return static_cast<T&>(*object);
        }
        ADD_FAILURE() << "no top-level element '" << id << "'";
        std::abort();
    }

    // Builds the wrappers of the constructors' phase without any pass; result may be null.
    void wrapWithoutPass(telmur_api::Result* result) {
        telmur60::Document& doc = sdkDocument();
        telmur_api::Array<telmur60::AttribOwner*> owners;
        doc.GetAttribOwners(owners);
        for (telmur60::AttribOwner* e : owners)
            keep(TELMURWrapper_AttribOwner::create(*e, result));
        telmur_api::Array<telmur60::Structure*> structures;
        doc.GetStructures(structures);
        for (telmur60::Structure* e : structures)
            keep(TELMURWrapper_Structure::create(*e, result));
        telmur_api::Array<telmur60::StructureRevision*> revisions;
        doc.GetStructureRevisions(revisions);
        for (telmur60::StructureRevision* e : revisions)
            keep(TELMURWrapper_StructureRevision::create(*e, result));
    }
    // Builds every top-level wrapper, then runs one resolution pass; result may be null.
    void wrapAll(telmur_api::Result* result) {
        wrapWithoutPass(result);
        TELMURWrapper_IdObject::resolveAllReferences(result);
    }

    // Takes ownership of a wrapper built by a test; answers it.
    template <class W> W* keep(W* wrapper) {
        if (wrapper)
            m_wrappers.emplace_back(wrapper);
        return wrapper;
    }

    // The kept wrapper with the id, as the given class; fails the test when there is none or
    // it is of another class.
    template <class W> W& wrapper(const char* id) const {
        for (const Owned& owned : m_wrappers) {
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

    // Deletes every wrapper built so far.
    void deleteWrappers() { m_wrappers.clear(); }

private:
    std::vector<telmur_api::Object*> topLevel() const {
        std::vector<telmur_api::Object*> all;
        telmur60::Document& doc = sdkDocument();
        telmur_api::Array<telmur60::AttribOwner*> owners;
        doc.GetAttribOwners(owners);
        all.insert(all.end(), owners.begin(), owners.end());
        telmur_api::Array<telmur60::Structure*> structures;
        doc.GetStructures(structures);
        all.insert(all.end(), structures.begin(), structures.end());
        telmur_api::Array<telmur60::StructureRevision*> revisions;
        doc.GetStructureRevisions(revisions);
        all.insert(all.end(), revisions.begin(), revisions.end());
        return all;
    }

    telmur_test::TempFile m_file;
    telmur_api::Result m_loadResult;
    std::unique_ptr<TELMUR_Data> m_data;
    std::vector<Owned> m_wrappers;
};

// The enumeration literals of the document format, in the order of their numbers (from 1).
inline const std::vector<std::string> kRelationshipLiterals = {"processVariableValue",
                                                               "route",
                                                               "processVariable",
                                                               "realisation",
                                                               "connection",
                                                               "attached",
                                                               "mass",
                                                               "misc",
                                                               "signalTransmitter",
                                                               "software",
                                                               "processorGateway",
                                                               "signalValue",
                                                               "sharedAssociated",
                                                               "signalSource",
                                                               "implementation",
                                                               "signalTarget",
                                                               "related",
                                                               "redundancy",
                                                               "component",
                                                               "implements",
                                                               "associated",
                                                               "start",
                                                               "linked"};
inline const std::vector<std::string> kConstraintLiterals = {
    "radius",         "tangent",
    "equalCurvature", "concentric",
    "midpoint",       "angle3D",
    "equalDistance",  "fixedParameter",
    "symmetric",      "equalSecondDerivative",
    "diameter",       "coupler",
    "contact",        "spring",
    "angle2D",        "coincident",
    "parallel",       "perpendicular",
    "equalParameter", "equalRadius",
    "force",          "majorRadius",
    "joint",          "minorRadius",
    "touchAlign",     "fixed",
    "halfAngle",      "bushing",
    "equalLength",    "distance",
    "signedDistance", "driver",
    "damper",         "limitsDependency",
    "length",         "equalFirstDerivative",
    "rigid",          "equalDirection"};
inline const std::vector<std::string> kJointLiterals = {
    "revolute", "spherical",   "constantVelocity", "perpendicular", "inline",
    "fixed",    "inplane",     "universal",        "atpoint",       "parallel",
    "screw",    "cylindrical", "translational",    "orientation",   "planar"};
inline const std::vector<std::string> kDegreeOfFreedomLiterals = {"x", "y", "z", "rx", "ry", "rz"};
inline const std::vector<std::string> kDriverLiterals = {"general", "constant", "motor",
                                                         "harmonic"};

} // namespace constraints_test
