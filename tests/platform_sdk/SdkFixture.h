// Loading small inline documents from temporary files, for the SDK tests.
#pragma once

#include "telmur60.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace sdk_test {

// A fresh path in the tests' temporary folder (removed with the object).
class TempFile {
public:
    explicit TempFile(const std::string& contents, const char* suffix = ".xml") {
        static int counter = 0;
        const char* root = std::getenv("TELMUR_TEST_TMP");
        std::filesystem::path dir = root && *root ? root : std::filesystem::temp_directory_path();
        std::filesystem::create_directories(dir);
        path_ =
            dir / ("sdk-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + suffix);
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

// The result and root handles of one Load; the handles are destroyed with it.
struct Loaded {
    telmur_api::Result result;
    telmur_api::Array<telmur_api::Handle> roots;

    explicit Loaded(const std::string& fileName) {
        result = telmur_api::Load(telmur_api::String(fileName), telmur_api::Configuration(), roots);
    }
    Loaded(const Loaded&) = delete;
    Loaded& operator=(const Loaded&) = delete;
    ~Loaded() {
        for (int i = roots.Size(); i > 0; --i)
            roots[i - 1].Destroy();
    }

    telmur_api::Object* root(int index = 0) const {
        return index < roots.Size() ? roots[index].GetObject() : nullptr;
    }
    telmur60::Document* document() const {
        telmur_api::Object* obj = root();
        return obj && obj->Is(telmur60::telmurClassDocument) ? static_cast<telmur60::Document*>(obj)
                                                             : nullptr;
    }
    // The first error of code, or null.
    const telmur_api::Error* error(int code) const {
        for (int i = 0; i < result.NumberOfErrors(); ++i)
            if (result.GetError(i)->GetCode() == code)
                return result.GetError(i);
        return nullptr;
    }
    std::string message(int code) const {
        const telmur_api::Error* e = error(code);
        return e && e->GetMessage().c_str() ? e->GetMessage().c_str() : "";
    }
};

// Loads XML text from a temporary file.
struct LoadedText : TempFile, Loaded {
    explicit LoadedText(const std::string& xml) : TempFile(xml), Loaded(path()) {}
};

// A document whose top-level elements are body.
inline std::string doc(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Document "
           "xmlns=\"urn:telmur:schema:6.0\">\n" +
           body + "\n</Document>\n";
}

inline std::string str(const telmur_api::String& s) {
    return s.c_str() ? s.c_str() : "<none>";
}

// Every element of an SDK array, as a vector.
template <typename T> std::vector<T*> items(const telmur_api::Array<T*>& array) {
    return std::vector<T*>(array.begin(), array.end());
}

} // namespace sdk_test
