// Command line of telmur-import, parsed with CLI11. The reordering options
// keep the order in which they were given, across the three of them.
#include "Options.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <climits>
#include <cstdint>
#include <iostream>
#include <map>

namespace telmur_import {

static const char* const s_version = "telmur-import 0.1.0";

namespace {

int usageError(const std::string& message) {
    std::cerr << "telmur-import: " << message << "\nRun with --help for more information."
              << std::endl;
    return 2;
}

} // namespace

int parseOptions(int argc, char** argv, Options& options) {
    CLI::App app{"Imports a TELMUR document and writes it as JSON.", "telmur-import"};
    app.set_version_flag("--version", s_version);
    app.add_option("FILE", options.files, "the document file (\"-\": standard input)")->required();
    CLI::Option* outputOpt = app.add_option("-o,--output", options.output,
                                            "write the JSON to FILE instead of standard output");
    app.add_flag("--compact", options.compact, "one line instead of indented JSON");
    app.add_flag("--no-document", options.noDocument, "leave out \"Document\"");
    app.add_flag("--no-mechanism", options.noMechanism, "no mechanism analysis");
    std::vector<std::string> prefer, defer;
    CLI::Option* preferOpt =
        app.add_option("--prefer", prefer, "prefer the hierarchy NAME (repeatable)")->take_all();
    CLI::Option* deferOpt =
        app.add_option("--defer", defer, "defer the hierarchy NAME (repeatable)")->take_all();
    int reverseCount = 0;
    CLI::Option* reverseOpt = app.add_flag("--reverse", reverseCount,
                                           "reverse the order of the hierarchies (repeatable)");
    preferOpt->type_size(1)->expected(1)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    deferOpt->type_size(1)->expected(1)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    CLI::Option* dotOpt =
        app.add_option("--dot", options.dotFile, "also write the hierarchies as a Graphviz graph");
    CLI::Option* treeOpt =
        app.add_flag("--tree", options.tree, "print the hierarchies as an indented text tree");
    app.add_option("--view", options.view,
                   "analyse the mechanism revision view ID (for a document with several)");
    app.add_flag("--dump", options.dump, "also print the load result before the JSON");
    app.add_flag("--strict", options.strict,
                 "exit status 4 when a diagnostic has severity 3 or more");
    CLI::Option* checkOpt =
        app.add_flag("--check", options.check, "only the diagnostics and their summary, no JSON");
    app.add_flag("-q,--quiet", options.quiet, "no diagnostics on standard error");

    app.add_option("-j,--jobs", options.jobs, "with several files, run N at a time")
        ->check(CLI::Range(1, kMaxJobs))
        ->option_text("N");
    std::string maxOutput;
    CLI::Option* maxOutputOpt =
        app.add_option("--max-output", maxOutput,
                       "write nothing (status 5) when the output would pass SIZE bytes (K, M, "
                       "G suffixes; 0 lifts the limit); default 20 times the input's size, at "
                       "least 256M")
            ->option_text("SIZE");
    // Hidden: how a batch run hands one file to each of its child processes.
    app.add_option("--batch-index", options.batchIndex)->group("");
    app.add_option("--batch-output", options.batchOutput)->group("");
    app.add_option("--counts-fd", options.countsFd)->group("");

    checkOpt->excludes(outputOpt)->excludes(dotOpt)->excludes(treeOpt);

    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) {
        app.exit(e);
        return 0;
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return 2;
    }

    // parse_order() lists every occurrence of every option in command-line order.
    std::size_t nextPrefer = 0, nextDefer = 0;
    for (const CLI::Option* opt : app.parse_order()) {
        if (opt == preferOpt && nextPrefer < prefer.size())
            options.reorderings.push_back({Reordering::Prefer, prefer[nextPrefer++]});
        else if (opt == deferOpt && nextDefer < defer.size())
            options.reorderings.push_back({Reordering::Defer, defer[nextDefer++]});
        else if (opt == reverseOpt)
            options.reorderings.push_back({Reordering::Reverse, {}});
    }
    if (maxOutputOpt->count()) {
        options.maxOutput = parseSize(maxOutput);
        if (!options.maxOutput)
            return usageError("--max-output: '" + maxOutput +
                              "' is not a size (digits with an optional K, M or G)");
    }
    if (options.batchIndex >= 0) {
        if (static_cast<std::size_t>(options.batchIndex) >= options.files.size())
            return usageError("--batch-index is out of range");
        options.file = options.files[static_cast<std::size_t>(options.batchIndex)];
        options.output = options.batchOutput;
        return -1;
    }
    if (options.files.size() == 1) {
        options.file = options.files.front();
        return -1;
    }
    // Several files: each gets its own output in the folder given by -o.
    if (options.output.empty() && !options.check)
        return usageError("several files need -o DIR, the folder for their outputs (or --check)");
    if (!options.dotFile.empty() || options.dump)
        return usageError("--dot and --dump take one file");
    for (const std::string& file : options.files)
        if (file == "-")
            return usageError("- (standard input) cannot be one of several files");
    // Two inputs with the same output name would overwrite each other's output.
    std::map<std::string, const std::string*> names;
    for (const std::string& file : options.files) {
        const auto [at, added] =
            names.emplace(outputNameFor(file, options.tree ? ".txt" : ".json"), &file);
        if (!added)
            return usageError("'" + *at->second + "' and '" + file + "' would both write " +
                              at->first);
    }
    return -1;
}

std::optional<std::uint64_t> parseSize(const std::string& text) {
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [next, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || next == text.data())
        return std::nullopt;
    int shift = 0;
    if (next + 1 == end) {
        switch (*next) {
        case 'k':
        case 'K':
            shift = 10;
            break;
        case 'm':
        case 'M':
            shift = 20;
            break;
        case 'g':
        case 'G':
            shift = 30;
            break;
        default:
            return std::nullopt;
        }
    } else if (next != end) {
        return std::nullopt;
    }
    if (value > (UINT64_MAX >> shift))
        return std::nullopt;
    return value << shift;
}

std::string sizeText(std::uint64_t bytes) {
    for (const auto& [shift, unit] : {std::pair{30, "GiB"}, {20, "MiB"}, {10, "KiB"}})
        if (bytes && bytes % (std::uint64_t{1} << shift) == 0)
            return std::to_string(bytes >> shift) + " " + unit;
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

std::string outputNameFor(const std::string& file, const char* extension) {
    const std::size_t slash = file.rfind('/');
    std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
    const std::size_t dot = base.rfind('.');
    if (dot != std::string::npos && dot > 0)
        base.erase(dot);
    return base + extension;
}

} // namespace telmur_import
