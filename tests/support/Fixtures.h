// Shared test helpers: inline documents written to temporary files, and JSON
// rendered by the host and parsed back with RapidJSON.
#pragma once

#include <Halvoran/HostAPI.h>

#include <rapidjson/document.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace telmur_test {

// A document body inside the Document root element.
inline std::string document(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<Document xmlns=\"urn:telmur:schema:6.0\">\n" +
           body + "\n</Document>\n";
}

// A file in the tests' temporary folder holding the given bytes; removed with the object.
class TempFile {
public:
    explicit TempFile(const std::string& contents, const char* suffix = ".xml") {
        static int counter = 0;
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

} // namespace telmur_test
