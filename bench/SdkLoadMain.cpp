// telmur-sdk-load FILE: the SDK's Load of FILE, its handles destroyed, and nothing else, as a
// whole process: the figure set beside pugixml's load_file (telmur-pugixml-load).
#include <telmur_api.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: telmur-sdk-load FILE\n");
        return 2;
    }
    telmur_api::Array<telmur_api::Handle> roots;
    const telmur_api::Result result =
        telmur_api::Load(telmur_api::String(argv[1]), telmur_api::Configuration(), roots);
    for (int i = 0; i < roots.Size(); ++i)
        roots[i].Destroy();
    if (!result.Ok()) {
        std::fprintf(stderr, "telmur-sdk-load: %s\n", result.GetMessage().c_str());
        return 1;
    }
    return 0;
}
