// telmur-gen: writes a synthetic document for benchmarks and manual tests.
#include "DocumentGenerator.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Turns the command line into GeneratorOptions and has the generator write one file. main gathers
// options and the two positional arguments in any order, then checks N with readCount, converts it
// if it counts elements, and writes. Bad arguments end through usage with status 2, a failed write
// with 1.
int usage(const char* message) {
    if (message)
        std::fprintf(stderr, "telmur-gen: %s\n", message);
    std::fprintf(stderr,
                 "usage: telmur-gen [--tree [--branching K]] [--elements] [--no-jt] N FILE\n"
                 "  N           mechanism occurrences (1 or more)\n"
                 "  --elements  N counts the document's elements instead\n"
                 "  --no-jt     no JT parts (output of long chains grows linearly)\n"
                 "  FILE        the document to write\n");
    return 2;
}

// The end pointer catches trailing characters, so 12k is refused, and the test for a leading '-'
// is needed because strtoull would wrap -1 to a huge number. On failure value keeps what it had.
bool readCount(const char* text, std::size_t& value) {
    char* end = nullptr;
    unsigned long long parsed = std::strtoull(text, &end, 10);
    if (!*text || *end || text[0] == '-' || parsed == 0)
        return false;
    value = static_cast<std::size_t>(parsed);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    telmur_bench::GeneratorOptions options;
    std::string positional[2];
    int count = 0;
    bool countsElements = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--tree") == 0) {
            options.shape = telmur_bench::Shape::Tree;
        } else if (std::strcmp(argv[i], "--chain") == 0) {
            options.shape = telmur_bench::Shape::Chain;
        } else if (std::strcmp(argv[i], "--branching") == 0) {
            // The argc test comes first so that a missing number is never read.
            if (++i == argc || !readCount(argv[i], options.branching))
                return usage("--branching needs a number of 1 or more");
        } else if (std::strcmp(argv[i], "--elements") == 0) {
            countsElements = true;
        } else if (std::strcmp(argv[i], "--no-jt") == 0) {
            options.jtParts = false;
        } else if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            // Help that was asked for is no error, so the 2 from usage is dropped.
            usage(nullptr);
            // A lone "-" is not an option and falls through to the positional arguments.
            return 0;
        } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
            return usage((std::string("unknown option ") + argv[i]).c_str());
        } else if (count < 2) {
            positional[count++] = argv[i];
        } else {
            return usage("too many arguments");
        }
    }
    if (count != 2 || !readCount(positional[0].c_str(), options.occurrences))
        return usage(count != 2 ? "N and FILE are needed" : "N must be a number of 1 or more");
    // This waits until all options are read, since --no-jt changes the elements per occurrence:
    // 1000 elements give 70 occurrences with parts, 89 without.
    if (countsElements)
        options.occurrences = telmur_bench::occurrencesForElements(options.occurrences, options);
    if (!telmur_bench::writeDocumentFile(positional[1], options)) {
        std::fprintf(stderr, "telmur-gen: cannot write '%s'\n", positional[1].c_str());
        return 1;
    }
    return 0;
}
