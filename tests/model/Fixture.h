// Test helpers for the object model: inline XML fixtures loaded through the SDK, JSON rendered
// by the host and read back with RapidJSON.
#pragma once

#include <telmur/Model.h>
#include <telmur/SDK.h>

#include <Halvoran/HostAPI.h>
#include <telmur60.h>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace model_test {

// A fixture file under the test's temporary folder.
inline std::string writeFixture(const std::string& name, const std::string& text) {
    const char* root = std::getenv("TELMUR_TEST_TMP");
    std::filesystem::path dir = root ? root : std::filesystem::temp_directory_path().string();
    dir /= "model";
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

// One loaded fixture; the data owns the SDK objects.
struct Loaded {
    telmur_api::Result loadResult;
    std::unique_ptr<TELMUR_Data> data;

    Loaded(const std::string& name, const std::string& body) {
        const std::string path = writeFixture(name, document(body));
        data.reset(new TELMUR_Data(path.c_str(), &loadResult));
    }
    telmur60::Document& sdkDocument() const { return data->getDocument(); }

    // The SDK elements of one of the document's lists, in order.
    std::vector<telmur60::Structure*> structures() const {
        telmur_api::Array<telmur60::Structure*> list;
        sdkDocument().GetStructures(list);
        return {list.begin(), list.end()};
    }
    std::vector<telmur60::StructureRevision*> revisions() const {
        telmur_api::Array<telmur60::StructureRevision*> list;
        sdkDocument().GetStructureRevisions(list);
        return {list.begin(), list.end()};
    }
    std::vector<telmur60::AttribOwner*> attribOwners() const {
        telmur_api::Array<telmur60::AttribOwner*> list;
        sdkDocument().GetAttribOwners(list);
        return {list.begin(), list.end()};
    }
};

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

} // namespace model_test
