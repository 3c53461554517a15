// telmur-pugixml-load FILE: pugixml's load_file of FILE and nothing else, as a whole process: the
// yardstick that the goals of a whole telmur-import run are measured against.
#include <pugixml.hpp>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: telmur-pugixml-load FILE\n");
        return 2;
    }
    pugi::xml_document xml;
    pugi::xml_parse_result parsed = xml.load_file(argv[1]);
    if (!parsed) {
        std::fprintf(stderr, "telmur-pugixml-load: %s: %s\n", argv[1], parsed.description());
        return 1;
    }
    return 0;
}
