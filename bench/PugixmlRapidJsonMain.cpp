// telmur-pugixml-rapidjson: the reference for a whole telmur-import run in the benchmarks. It
// parses FILE with pugixml's load_file, then parses JSON (telmur-import's output for FILE) with
// RapidJSON and writes it again to standard output, indented by two spaces like telmur-import or
// with --compact on one line, while the parsed XML is still held: the work of reading the input
// and of writing the output, done by the two well-kept libraries alone.
#include <pugixml.hpp>
#include <rapidjson/document.h>
#include <rapidjson/filewritestream.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/writer.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

int usage() {
    std::fprintf(stderr, "usage: telmur-pugixml-rapidjson [--compact] FILE JSON\n");
    return 2;
}

bool readFile(const char* path, std::string& text) {
    std::FILE* in = std::fopen(path, "rb");
    if (!in)
        return false;
    char buffer[1 << 16];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
        text.append(buffer, got);
    const bool ok = !std::ferror(in);
    std::fclose(in);
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    bool compact = false;
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "--compact") == 0) {
        compact = true;
        first = 2;
    }
    if (argc - first != 2)
        return usage();
    pugi::xml_document xml;
    if (!xml.load_file(argv[first])) {
        std::fprintf(stderr, "telmur-pugixml-rapidjson: cannot parse '%s'\n", argv[first]);
        return 1;
    }
    std::string text;
    if (!readFile(argv[first + 1], text)) {
        std::fprintf(stderr, "telmur-pugixml-rapidjson: cannot read '%s'\n", argv[first + 1]);
        return 1;
    }
    rapidjson::Document json;
    json.Parse(text.c_str(), text.size());
    if (json.HasParseError()) {
        std::fprintf(stderr, "telmur-pugixml-rapidjson: '%s' is not JSON\n", argv[first + 1]);
        return 1;
    }
    char buffer[1 << 16];
    rapidjson::FileWriteStream out(stdout, buffer, sizeof buffer);
    bool written = false;
    if (compact) {
        rapidjson::Writer<rapidjson::FileWriteStream> writer(out);
        written = json.Accept(writer);
    } else {
        rapidjson::PrettyWriter<rapidjson::FileWriteStream> writer(out);
        writer.SetIndent(' ', 2);
        written = json.Accept(writer);
    }
    out.Flush();
    return written && std::fflush(stdout) == 0 ? 0 : 1;
}
