// A host built against the installed package alone: loads a document, builds
// its model and mechanism root, and writes the root as JSON.
#include <telmur/TELMUR.h>

#include <Halvoran/HostAPI.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    TELMUR_Result result;
    TELMUR_Data data(argv[1], &result.asSDKResult());
    if (!data.isDocument())
        return 3;
    TELMUR_Document document(data, nullptr);
    TELMUR_MechanismRoot* root = TELMUR_MechanismRoot::create(document);
    if (!root)
        return 1;
    Halvoran::JsonDocument json;
    root->writeToJson(json.root());
    std::printf("%s\n", json.toString(false).c_str());
    delete root;
    return 0;
}
