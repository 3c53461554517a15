// Loading small inline documents straight through the SDK, for the SDK tests.
#pragma once

#include "support/Fixtures.h"

#include "telmur60.h"

#include <gtest/gtest.h>

#include <string>

namespace sdk_test {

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
    // The message of the first error of code, or "".
    std::string message(int code) const {
        const telmur_api::Error* e = error(code);
        return e && e->GetMessage().c_str() ? e->GetMessage().c_str() : "";
    }
};

// Loads XML text from a temporary file.
struct LoadedText : telmur_test::TempFile, Loaded {
    explicit LoadedText(const std::string& xml) : TempFile(xml), Loaded(path()) {}
};

} // namespace sdk_test
