// telmur-pugixml-rapidjson: the reference for a whole telmur-import run in the benchmarks. It
// parses FILE with pugixml's load_file, then parses JSON (telmur-import's output for FILE) with
// RapidJSON and writes it again to standard output, indented like telmur-import (two spaces a
// level, up to 32 levels) or with --compact on one line, while the parsed XML is still held: the
// work of reading the input and of writing the output, done by the two well-kept libraries alone.
// RapidJSON parses iteratively but writes recursively, so the JSON is written on a thread with a
// stack large enough for the nesting of a deep chain's links.
#include <pugixml.hpp>
#include <rapidjson/document.h>
#include <rapidjson/filewritestream.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/writer.h>

#include <pthread.h>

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

// Writes to standard output as telmur-import indents: at most 32 levels (64 spaces) after a line
// break. The writer breaks lines only between values (a line break inside a string is written as
// an escape), so the spaces after a break are its indentation.
class CappedIndentStream {
public:
    using Ch = char;
    explicit CappedIndentStream(rapidjson::FileWriteStream& out) : m_out(out) {}
    void Put(char c) {
        if (c == '\n') {
            m_spaces = 0;
            m_indenting = true;
        } else if (c == ' ' && m_indenting) {
            if (++m_spaces > kMaxSpaces)
                return;
        } else {
            m_indenting = false;
        }
        m_out.Put(c);
    }
    // The same as n Puts of c, but stops at the cap: an indentation costs what is kept of it.
    void PutN(char c, std::size_t n) {
        for (std::size_t i = 0; i < n && !(c == ' ' && m_indenting && m_spaces >= kMaxSpaces); ++i)
            Put(c);
    }
    void Flush() { m_out.Flush(); }

private:
    static constexpr int kMaxSpaces = 64;
    rapidjson::FileWriteStream& m_out;
    int m_spaces = 0;
    bool m_indenting = false;
};

// RapidJSON's PrettyWriter indents with PutN, one Put a level, which costs a deep chain's output
// the square of its depth; found by argument-dependent lookup, this one stops at the cap.
void PutN(CappedIndentStream& stream, char c, std::size_t n) {
    stream.PutN(c, n);
}

struct Work {
    const char* xmlPath;
    const char* jsonPath;
    bool compact;
    int status = 1;
};

void* run(void* argument) {
    Work& work = *static_cast<Work*>(argument);
    pugi::xml_document xml;
    if (!xml.load_file(work.xmlPath)) {
        std::fprintf(stderr, "telmur-pugixml-rapidjson: cannot parse '%s'\n", work.xmlPath);
        return nullptr;
    }
    std::string text;
    if (!readFile(work.jsonPath, text)) {
        std::fprintf(stderr, "telmur-pugixml-rapidjson: cannot read '%s'\n", work.jsonPath);
        return nullptr;
    }
    rapidjson::Document json;
    json.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size());
    if (json.HasParseError()) {
        std::fprintf(stderr, "telmur-pugixml-rapidjson: '%s' is not JSON\n", work.jsonPath);
        return nullptr;
    }
    char buffer[1 << 16];
    rapidjson::FileWriteStream out(stdout, buffer, sizeof buffer);
    bool written = false;
    if (work.compact) {
        rapidjson::Writer<rapidjson::FileWriteStream> writer(out);
        written = json.Accept(writer);
    } else {
        CappedIndentStream capped(out);
        rapidjson::PrettyWriter<CappedIndentStream> writer(capped);
        writer.SetIndent(' ', 2);
        written = json.Accept(writer);
    }
    out.Flush();
    work.status = written && std::fflush(stdout) == 0 ? 0 : 1;
    return nullptr;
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
    Work work{argv[first], argv[first + 1], compact};
    // Address space only: the pages the writer's recursion never reaches are never touched.
    constexpr std::size_t kStack = std::size_t(1) << 30;
    pthread_attr_t attributes;
    pthread_t thread;
    if (pthread_attr_init(&attributes) != 0 ||
        pthread_attr_setstacksize(&attributes, kStack) != 0 ||
        pthread_create(&thread, &attributes, run, &work) != 0 ||
        pthread_join(thread, nullptr) != 0) {
        std::fprintf(stderr, "telmur-pugixml-rapidjson: cannot start the worker thread\n");
        return 1;
    }
    return work.status;
}
