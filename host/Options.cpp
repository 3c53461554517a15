// Command line of telmur-import, parsed with CLI11. The reordering options
// keep the order in which they were given, across the three of them.
#include "Options.h"

#include "ExitStatus.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <climits>
#include <cstdint>
#include <iostream>
#include <map>

namespace telmur_import {

static const char* const s_version = "telmur-import 0.1.0";

namespace {

ExitStatus usageError(const std::string& message) {
    std::cerr << "telmur-import: " << message << "\nRun with --help for more information."
              << std::endl;
    return ExitStatus::Usage;
}

} // namespace

// After the options in --help (and so in the man page made from it).
const char* const s_examples = R"(Examples:
  telmur-import --tree --prefer LeftStand examples/competing-roots.xml
      prints the hierarchies of the example, the one rooted at LeftStand first (candidate
      roots carry the host's names: a component named Base is the candidate Base_)
  telmur-import -j 8 -o out/ --compact vault/*.xml
      writes out/NAME.json for every document, 8 at a time, then a summary)";

std::optional<ExitStatus> parseOptions(int argc, char** argv, Options& options) {
    CLI::App app{"Imports TELMUR documents and writes what the loader makes of them as JSON; "
                 "problems are printed on standard error as FILE:LINE: error: MESSAGE.",
                 "telmur-import"};
    app.set_version_flag("--version", s_version);
    app.get_formatter()->column_width(24);
    app.get_formatter()->label("REQUIRED", "");
    app.footer(exitStatusHelp() + "\n\n" + s_examples);
    app.add_option("FILE", options.files, "the document files (- reads standard input)")
        ->required()
        ->option_text(" ");
    CLI::Option* outputOpt =
        app.add_option("-o,--output", options.output,
                       "write the JSON to FILE (- for standard output); with several "
                       "files, to DIR/NAME.json")
            ->option_text("FILE|DIR");
    app.add_flag("--compact", options.compact, "one line instead of indented JSON");
    app.add_flag("--no-document", options.noDocument, "leave out \"Document\"");
    app.add_flag("--no-mechanism", options.noMechanism, "no mechanism analysis");
    std::vector<std::string> prefer, defer;
    CLI::Option* preferOpt =
        app.add_option("--prefer", prefer, "prefer the hierarchy rooted at NAME (repeatable)")
            ->take_all()
            ->option_text("NAME");
    CLI::Option* deferOpt =
        app.add_option("--defer", defer, "defer the hierarchy rooted at NAME (repeatable)")
            ->take_all()
            ->option_text("NAME");
    int reverseCount = 0;
    CLI::Option* reverseOpt = app.add_flag("--reverse", reverseCount,
                                           "reverse the order of the hierarchies (repeatable; "
                                           "reorderings apply in the order given)");
    preferOpt->type_size(1)->expected(1)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    deferOpt->type_size(1)->expected(1)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    app.add_option("--view", options.view,
                   "analyse the mechanism revision view ID (for a document with several)")
        ->option_text("ID");
    CLI::Option* dotOpt =
        app.add_option("--dot", options.dotFile,
                       "also write the hierarchies as a Graphviz graph (- for standard output)")
            ->option_text("FILE");
    CLI::Option* treeOpt = app.add_flag(
        "--tree", options.tree, "print the hierarchies as an indented text tree instead of JSON");
    app.add_flag("--dump", options.dump, "also print the load result before the JSON");
    bool strict = false;
    app.add_flag("--strict", strict,
                 "exit status 4 when a diagnostic has severity 3 or more (an error)");
    std::string failOn;
    app.add_option("--fail-on", failOn,
                   "exit status 4 when a diagnostic is of LEVEL or worse: error (as --strict), "
                   "warning or note")
        ->option_text("LEVEL")
        ->check(CLI::IsMember({"error", "warning", "note"}));
    app.add_flag("--check", options.check, "only the diagnostics and their summary, nothing else");
    app.add_flag("-q,--quiet", options.quiet, "no diagnostics on standard error");
    app.add_option("-j,--jobs", options.jobs, "with several files, import N at a time (default 1)")
        ->check(CLI::Range(1, kMaxJobs))
        ->option_text("N");
    std::string maxOutput;
    CLI::Option* maxOutputOpt =
        app.add_option("--max-output", maxOutput,
                       "write nothing (status 5) past SIZE bytes (K, M, G suffixes; 0: no "
                       "limit); default 20 times the input, at least 256M")
            ->option_text("SIZE");
    // Hidden: how a batch run hands one file to each of its child processes.
    app.add_option("--batch-index", options.batchIndex)->group("");
    app.add_option("--batch-output", options.batchOutput)->group("");
    app.add_option("--counts-fd", options.countsFd)->group("");
    app.add_option("--urdf", options.urdfDir, "also write each hierarchy as a URDF into DIR")
        ->option_text("DIR");
    app.add_option("--sdf", options.sdfFile, "also write the hierarchies as one SDF world")
        ->option_text("FILE");
    app.add_option("--mjcf", options.mjcfFile, "also write the hierarchies as one MJCF model")
        ->option_text("FILE");
    app.add_option("--svg", options.svgFile,
                   "also draw the hierarchies at zero in three views as SVG")
        ->option_text("FILE");
    app.add_option("--html", options.htmlFile,
                   "also write the hierarchies as a 3D page with a slider per joint")
        ->option_text("FILE");
    CLI::Option* meshExt =
        app.add_option("--mesh-ext", options.meshExtension,
                       "in the exports, reference each JT file as a mesh file with extension EXT")
            ->option_text("EXT");
    app.add_option("--mesh-prefix", options.meshPrefix,
                   "put URI in front of each mesh file name (with --mesh-ext)")
        ->option_text("URI")
        ->needs(meshExt);

    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) {
        app.exit(e);
        return ExitStatus::Imported;
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return ExitStatus::Usage;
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
    if (strict && !failOn.empty())
        return usageError("--strict is --fail-on error: give one of them");
    options.failOn = failOn == "note"              ? 1
                     : failOn == "warning"         ? 2
                     : failOn == "error" || strict ? 3
                                                   : 0;
    if (options.check && (outputOpt->count() || dotOpt->count() || treeOpt->count()))
        return usageError("--check writes no output: leave out -o, --dot and --tree");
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
        return std::nullopt;
    }
    if (options.files.size() == 1) {
        options.file = options.files.front();
        return std::nullopt;
    }
    // Several files: each gets its own output in the folder given by -o.
    if ((options.output.empty() && !options.check) || options.output == "-")
        return usageError("several files need -o DIR, the folder for their outputs (or --check)");
    if (!options.dotFile.empty() || options.dump)
        return usageError("--dot and --dump take one file");
    if (!options.urdfDir.empty() || !options.sdfFile.empty() || !options.mjcfFile.empty() ||
        !options.svgFile.empty() || !options.htmlFile.empty())
        return usageError("--urdf, --sdf, --mjcf, --svg and --html take one file");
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
    return std::nullopt;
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
