// telmur-fuzz-document: every input that loads as a document is built into the object model,
// resolved, written as JSON and deleted, then built again and analysed as a mechanism (candidate
// names, a root whose callback reorders the hierarchies, JT paths, JSON). Deleting the model must
// leave the identity map empty and give back every block the model took; a second analysis must
// give back every block it took (the first one may grow the process-wide name cache).
#include "FuzzInput.h"

#include <telmur/Mechanism.h>
#include <telmur/Model.h>
#include <telmur/SDK.h>

#include <Halvoran/BaseDLL.h>
#include <Halvoran/HostAPI.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

const char* const kTarget = "telmur-fuzz-document";

[[noreturn]] void fail(const char* what) {
    telmur_fuzz::fail(kTarget, what);
}

// Streams what write writes into a new document to a temporary file: it must be written in
// order (each node complete before its parent is written into again) and be the built text.
template <class Write> void checkStreamed(const std::string& built, Write write) {
    std::FILE* file = std::tmpfile();
    if (!file)
        return;
    Halvoran::JsonDocument json;
    if (json.stream(file, false)) {
        write(json.root());
        if (!json.finish() || std::fflush(file) != 0)
            fail(json.outOfOrder() ? "the JSON was written out of order"
                                   : "the streamed JSON could not be written");
        std::string text(static_cast<std::size_t>(std::ftell(file)), '\0');
        std::rewind(file);
        if (std::fread(text.data(), 1, text.size(), file) != text.size() || text != built)
            fail("the streamed JSON differs from the built one");
    }
    std::fclose(file);
}

// One run of the mechanism analysis as the command line host drives it.
void analyseMechanism(const TELMUR_Document& document) {
    ACL_StringVector names;
    TELMUR_MechanismRoot::getNamesOfPotentialHierarchyRoots(document, names);
    const TELMUR_MechanismRoot::Callback reorder = [&names](TELMUR_MechanismRoot& root) {
        if (names.size() > 0)
            root.preferHierarchy(names[0]);
        root.reverseOrderOfHierarchies();
        if (names.size() > 1)
            root.deferHierarchy(names[names.size() - 1]);
    };
    TELMUR_MechanismRoot* root = TELMUR_MechanismRoot::create(document, reorder);
    if (!root)
        return;
    TELMUR_ApplicationRefPathVector paths;
    root->addJtReferencePaths(paths);
    {
        Halvoran::JsonDocument json;
        root->writeToJson(json.root());
        const std::string built = json.toString(false);
        if (built.empty())
            fail("the mechanism root wrote no JSON");
        checkStreamed(built, [root](JsonObj& obj) { root->writeToJson(obj); });
    }
    delete root;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!telmur_fuzz::writeInput(telmur_fuzz::inputPath(kTarget), data, size))
        return 0;
    telmur_api::Result loadResult;
    auto* loaded = new TELMUR_Data(telmur_fuzz::inputPath(kTarget).c_str(), &loadResult);
    if (loaded->isDocument()) {
        const std::int64_t blocks = BaseDLL::testing::liveBlocks();
        telmur_api::Result result;
        auto* document = new TELMUR_Document(*loaded, &result);
        // A second pass must be harmless too.
        TELMURWrapper_IdObject::resolveAllReferences(&result);
        {
            Halvoran::JsonDocument json;
            document->writeToJson(json.root());
            const std::string built = json.toString(false);
            if (built.empty())
                fail("the document wrote no JSON");
            checkStreamed(built, [document](JsonObj& obj) { document->writeToJson(obj); });
        }
        delete document;
        if (TELMURWrapper_IdObject::registeredCount() != 0)
            fail("wrappers are left in the identity map after the document was deleted");
        if (BaseDLL::testing::liveBlocks() != blocks)
            fail("the document did not give back every block it took");

        document = new TELMUR_Document(*loaded, nullptr);
        analyseMechanism(*document);
        const std::int64_t analysed = BaseDLL::testing::liveBlocks();
        analyseMechanism(*document);
        if (BaseDLL::testing::liveBlocks() != analysed)
            fail("the mechanism analysis did not give back every block it took");
        delete document;
    }
    delete loaded;
    return 0;
}
