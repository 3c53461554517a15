// Test helpers for the mechanism wrappers: inline XML fixtures loaded through the SDK, JSON
// rendered by the host and read back with RapidJSON, and the errors of results.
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

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace mechanism_test {

// Writes text to a fresh file under the test's temporary folder and answers its path.
inline std::string writeFixture(const std::string& text) {
    static std::atomic<int> counter{0};
    const char* root = std::getenv("TELMUR_TEST_TMP");
    std::filesystem::path dir = root ? root : std::filesystem::temp_directory_path().string();
    dir /= "wrappers_mechanism";
    std::filesystem::create_directories(dir);
    const std::filesystem::path path =
        dir / ("fixture-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".xml");
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

// A document body wrapped in the Document root element.
inline std::string document(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<Document xmlns=\"urn:telmur:schema:6.0\">\n" +
           body + "\n</Document>\n";
}

// One loaded file; the data owns the SDK objects and must outlive the wrappers made of them.
struct Loaded {
    telmur_api::Result loadResult;
    std::unique_ptr<TELMUR_Data> data;

    // Loads text as it stands (a single element that is not a Document becomes the one root).
    explicit Loaded(const std::string& text) {
        const std::string path = writeFixture(text);
        data.reset(new TELMUR_Data(path.c_str(), &loadResult));
        std::filesystem::remove(path);
    }

    // The first root object as an SDK class.
    template <class T> T& root() const { return static_cast<T&>(*data->getRoots()[0].GetObject()); }
    // The document's attribute owners, structures and revisions, in order.
    std::vector<telmur60::AttribOwner*> attribOwners() const {
        telmur_api::Array<telmur60::AttribOwner*> list;
        data->getDocument().GetAttribOwners(list);
        return {list.begin(), list.end()};
    }
    std::vector<telmur60::Structure*> structures() const {
        telmur_api::Array<telmur60::Structure*> list;
        data->getDocument().GetStructures(list);
        return {list.begin(), list.end()};
    }
    std::vector<telmur60::StructureRevision*> revisions() const {
        telmur_api::Array<telmur60::StructureRevision*> list;
        data->getDocument().GetStructureRevisions(list);
        return {list.begin(), list.end()};
    }
};

// Compact JSON text with keys in their written order, for comparing structures; integers and
// reals stay apart ("5" against "5.0").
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

// "code: message" of every error of a result, in order.
inline std::vector<std::string> errorsOf(const telmur_api::Result& result) {
    std::vector<std::string> errors;
    for (int i = 0; i < result.NumberOfErrors(); ++i) {
        const telmur_api::Error* error = result.GetError(i);
        const char* text = error->GetMessage();
        errors.push_back(std::to_string(error->GetCode()) + ": " + (text ? text : ""));
    }
    return errors;
}

} // namespace mechanism_test
