// Shared test helpers: inline documents written to temporary files, JSON rendered by the host
// and parsed back with RapidJSON, and the errors of results.
#pragma once

#include <telmur/Model.h>

#include <Halvoran/HostAPI.h>
#include <telmur_api.h>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace telmur_test {

// A document body inside the Document root element.
inline std::string document(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<Document xmlns=\"urn:telmur:schema:6.0\">\n" +
           body + "\n</Document>\n";
}

// A file of its own in the tests' temporary folder holding the given bytes; removed with the
// object. Names carry the process id, so tests running side by side never share a file.
class TempFile {
public:
    explicit TempFile(const std::string& contents, const char* suffix = ".xml") {
        static std::atomic<int> counter{0};
        const char* root = std::getenv("TELMUR_TEST_TMP");
        std::filesystem::path dir = root && *root ? root : std::filesystem::temp_directory_path();
        std::filesystem::create_directories(dir);
        path_ =
            dir / ("t-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + suffix);
        std::ofstream(path_, std::ios::binary) << contents;
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    std::string path() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

// Every element of an SDK array, as a vector.
template <typename T> std::vector<T*> items(const telmur_api::Array<T*>& array) {
    return std::vector<T*>(array.begin(), array.end());
}

// Parses JSON text, failing the test on a syntax error.
inline rapidjson::Document parseJson(const std::string& text) {
    rapidjson::Document json;
    json.Parse(text.c_str(), text.size());
    EXPECT_FALSE(json.HasParseError()) << text;
    return json;
}

// The member keys of an object, in order, joined by spaces.
inline std::string keysOf(const rapidjson::Value& object) {
    std::string keys;
    for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it) {
        if (!keys.empty())
            keys += ' ';
        keys += it->name.GetString();
    }
    return keys;
}

// Compact JSON text with keys in their written order, for comparing structures; integers and
// reals stay apart ("5" against "5.0"). Text that does not parse comes back marked as such.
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
inline std::string jsonText(const TELMUR_ObjectBase& object) {
    Halvoran::JsonDocument json;
    object.writeToJson(json.root());
    return canonical(json.toString(false));
}

// What an object writes into a fresh root object, parsed back.
inline rapidjson::Document jsonOf(const TELMUR_ObjectBase& object) {
    Halvoran::JsonDocument json;
    object.writeToJson(json.root());
    return parseJson(json.toString(false));
}

// A JSON string's text, or "<not a string>".
inline std::string str(const rapidjson::Value& value) {
    return value.IsString() ? value.GetString() : "<not a string>";
}

// The text of an SDK string, or "<none>" when it has none.
inline std::string str(const telmur_api::String& text) {
    return text.c_str() ? text.c_str() : "<none>";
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

// "line id" of every error of a result with the code, in order: the line of the element the
// error concerns (0 when unknown) and its id (empty when unknown).
inline std::vector<std::string> placesWithCode(const telmur_api::Result& result, int code) {
    std::vector<std::string> places;
    for (int i = 0; i < result.NumberOfErrors(); ++i) {
        const telmur_api::Error* error = result.GetError(i);
        if (error->GetCode() != code)
            continue;
        const char* id = error->GetElement();
        places.push_back(std::to_string(error->GetLine()) + " " + (id ? id : ""));
    }
    return places;
}

// The message of a reference whose target is of the wrong class (code 517).
inline const char* const kTypeMismatch = "The type of the referenced object does not fit.";

} // namespace telmur_test
