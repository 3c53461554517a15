// Command line of telmur-import, parsed with CLI11. The reordering options
// keep the order in which they were given, across the three of them.
#include "Options.h"

#include "ExitStatus.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <string_view>
#include <unordered_map>

namespace telmur_import {

// The project's version, as the build names it (one number for the libraries and the host).
static const char* const s_version = "telmur-import " TELMUR_IMPORT_VERSION;

namespace {

// Prints the message with the program's name and a pointer to --help, and returns the status so
// that a failed check can report and leave in one return statement.
ExitStatus usageError(const std::string& message) {
    std::cerr << "telmur-import: " << message << "\nRun with --help for more information."
              << std::endl;
    return ExitStatus::Usage;
}

} // namespace

// After the options in --help (and so in the man page made from it).
// Each example runs as it is in the folder that holds the project's examples/.
const char* const s_examples = R"(Examples:
  telmur-import --tree --prefer LeftStand examples/competing-roots.xml
      prints the hierarchies of the example, the one rooted at LeftStand first (candidate
      roots carry the host's names: a component named Base is the candidate Base_)
  telmur-import -j 8 -o out/ --compact examples/*.xml
      writes out/NAME.json for every document, 8 at a time, then a summary)";

// Fills options and returns nothing when the import should go on; a returned status means the
// program is done, either after --help or --version or after a usage error already printed. After
// such a status options may be half filled. The work runs in stages: declare the options, parse,
// rebuild the order of the reorderings and the places of the files, then check combinations, first
// those for every run, then those for a batch child, one file or several.
std::optional<ExitStatus> parseOptions(int argc, char** argv, Options& options) {
    CLI::App app{"Imports TELMUR documents and writes what the loader makes of them as JSON; "
                 "problems are printed on standard error as FILE:LINE: error: MESSAGE.",
                 "telmur-import"};
    // Asking for the version, like asking for help, ends the parse with a CLI::Success exception,
    // which is handled around app.parse below.
    app.set_version_flag("--version", s_version);
    app.get_formatter()->column_width(24);
    // FILE is a required option, and the formatter would otherwise print this label beside it in
    // --help.
    app.get_formatter()->label("REQUIRED", "");
    app.footer(exitStatusHelp() + "\n\n" + s_examples);
    CLI::Option* fileOpt =
        app.add_option("FILE", options.files, "the document files (- reads standard input)")
            ->required()
            ->option_text(" ");
    // The pointer is kept for the checks after the parse: count() tells an option given with an
    // empty value from one not given at all, which the bound string alone cannot.
    CLI::Option* outputOpt =
        app.add_option("-o,--output", options.output,
                       "write the JSON to FILE (- for standard output); with several "
                       "files, or DIR ending in /, to DIR/NAME.json")
            ->option_text("FILE|DIR");
    app.add_flag("--compact", options.compact, "one line instead of indented JSON");
    app.add_flag("--no-document", options.noDocument, "leave out \"Document\"");
    app.add_flag("--no-mechanism", options.noMechanism, "no mechanism analysis");
    // CLI11 writes into these variables during app.parse, so they must live until then. Two
    // separate lists lose how --prefer and --defer were mixed; the loop over parse_order() puts
    // that back.
    std::vector<std::string> prefer, defer;
    CLI::Option* preferOpt =
        app.add_option("--prefer", prefer, "prefer the hierarchy rooted at NAME (repeatable)")
            ->option_text("NAME");
    CLI::Option* deferOpt =
        app.add_option("--defer", defer, "defer the hierarchy rooted at NAME (repeatable)")
            ->option_text("NAME");
    // An integer target lets the flag be given more than once. Where each use stood among the
    // other reorderings comes from parse_order(), not from this number.
    int reverseCount = 0;
    CLI::Option* reverseOpt = app.add_flag("--reverse", reverseCount,
                                           "reverse the order of the hierarchies (repeatable; "
                                           "reorderings apply in the order given)");
    // One NAME per occurrence: the words after it are files again.
    for (CLI::Option* opt : {preferOpt, deferOpt})
        opt->allow_extra_args(false)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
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
    // Kept apart from options because --strict and --fail-on are two ways to set the one value
    // options.failOn, which is worked out after the parse.
    bool strict = false;
    app.add_flag("--strict", strict,
                 "exit status 4 when a diagnostic has severity 3 or more (an error)");
    std::string failOn;
    // The member check rejects other words during the parse, so the code that turns the level into
    // a number has only these three and the empty string to deal with.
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
    // Taken as text because of the suffix; parseSize turns it into bytes after the parse, and only
    // if the option was given, so the default in options stays otherwise.
    std::string maxOutput;
    CLI::Option* maxOutputOpt =
        app.add_option("--max-output", maxOutput,
                       "write nothing (status 5) past SIZE bytes (K, M, G suffixes; 0: no "
                       "limit); default 20 times the input, at least 256M")
            ->option_text("SIZE");
    CLI::Option* relativeOpt =
        app.add_option("--relative-to", options.relativeTo,
                       "with -o DIR, write each file's output to DIR/PATH, PATH being the "
                       "file's path below FOLDER (its folders made as needed)")
            ->option_text("FOLDER");
    // Hidden: how a batch run hands one file to each of its child processes.
    CLI::Option* batchOpt = app.add_option("--batch-output", options.batchOutput)->group("");
    // The empty group name keeps this one out of --help too.
    app.add_option("--counts-fd", options.countsFd)->group("");
    CLI::Option* urdfOpt =
        app.add_option("--urdf", options.urdfDir, "also write each hierarchy as a URDF into DIR")
            ->option_text("DIR");
    CLI::Option* sdfOpt =
        app.add_option("--sdf", options.sdfFile, "also write the hierarchies as one SDF world")
            ->option_text("FILE");
    CLI::Option* mjcfOpt =
        app.add_option("--mjcf", options.mjcfFile, "also write the hierarchies as one MJCF model")
            ->option_text("FILE");
    CLI::Option* svgOpt = app.add_option("--svg", options.svgFile,
                                         "also draw the hierarchies at zero in three views as SVG")
                              ->option_text("FILE");
    CLI::Option* htmlOpt =
        app.add_option("--html", options.htmlFile,
                       "also write the hierarchies as a 3D page with a slider per joint")
            ->option_text("FILE");
    CLI::Option* mobilityOpt =
        app.add_option("--mobility", options.mobilityFile,
                       "also write the mobility of the mechanism, with its loops, as JSON")
            ->option_text("FILE");
    CLI::Option* meshExt =
        app.add_option("--mesh-ext", options.meshExtension,
                       "in the exports, reference each JT file as a mesh file with extension EXT")
            ->option_text("EXT");
    // needs() makes the parse itself fail when --mesh-ext is missing, so no check of this pair is
    // needed further down.
    app.add_option("--mesh-prefix", options.meshPrefix,
                   "in URDF and SDF, put URI in front of each mesh file name (with --mesh-ext)")
        ->option_text("URI")
        ->needs(meshExt);
    app.add_option("--mjcf-mesh-dir", options.mjcfMeshDir,
                   "the folder MuJoCo reads the MJCF's mesh files from (with --mesh-ext)")
        ->option_text("DIR")
        ->needs(meshExt);
    app.add_flag("--floating", options.floating,
                 "in the exports, every root free (no world link or joint; MJCF a free joint)");

    // CLI11 reads the words from the back of the list. Each FILE is checked while the list
    // still holds it, so its place on the command line is known: a batch hands each child the
    // command line without the files.
    std::vector<std::string> words(argv + 1, argv + argc);
    // The overload of parse that takes a vector expects the last word first and removes words from
    // the back as it reads them.
    std::reverse(words.begin(), words.end());
    std::vector<int> filePlaces;
    // Makes CLI11 run the validator on a positional word before taking it off the list. Without
    // this the checks would run only after the whole parse, when the list no longer tells where a
    // file stood.
    app.validate_positionals();
    // This validator accepts every file, since an empty string means no error; it is there only to
    // record places.
    fileOpt->check(CLI::Validator(
        [&](const std::string&) {
            // The words left, counted from the end, give the index in argv. For "telmur-import
            // --tree a.xml b.xml" argc is 4; two words are left at a.xml, so its place is 2, and
            // one at b.xml, so its place is 3.
            filePlaces.push_back(argc - static_cast<int>(words.size()));
            return std::string();
        },
        "", "place"));
    // CLI::Success derives from CLI::ParseError, so it has to be caught first, or --help would end
    // with the usage status.
    try {
        app.parse(words);
    } catch (const CLI::Success& e) {
        // exit() prints the help or version text. Its return value is CLI11's own code and is
        // dropped in favour of the program's status.
        app.exit(e);
        return ExitStatus::Imported;
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return ExitStatus::Usage;
    }

    // parse_order() lists every occurrence of every option in command-line order.
    std::size_t nextPrefer = 0, nextDefer = 0;
    // Each list is used up from the front as its option turns up. "--defer B --prefer A --reverse
    // --prefer C" gives Defer B, Prefer A, Reverse, Prefer C.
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
    // Higher numbers are worse: 1 is a note, 2 a warning, 3 an error, and 0 means that no
    // diagnostic changes the exit status. --strict gets here only with an empty failOn, because
    // the pair was refused above.
    options.failOn = failOn == "note"              ? 1
                     : failOn == "warning"         ? 2
                     : failOn == "error" || strict ? 3
                                                   : 0;
    // The places of the files, and of a "--" before them: the first of what the validator saw
    // (it checks each file again once the words are all read).
    filePlaces.resize(std::min(filePlaces.size(), options.files.size()));
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == "--" && (filePlaces.empty() || i < filePlaces.back())) {
            // The marker counts as one of the files' arguments, as it is there for the words after
            // it. Only the first "--" is a marker; the search stops there.
            options.argumentsOfFiles.push_back(i);
            break;
        }
    options.argumentsOfFiles.insert(options.argumentsOfFiles.end(), filePlaces.begin(),
                                    filePlaces.end());
    // The marker was added first but may stand between files: for "a.xml -- b.xml" the list is 2,
    // 1, 3 before sorting and 1, 2, 3 after.
    std::sort(options.argumentsOfFiles.begin(), options.argumentsOfFiles.end());

    // An output option given an empty name would be taken for no output at all.
    for (const auto& [opt, value] : {std::pair{outputOpt, &options.output},
                                     {dotOpt, &options.dotFile},
                                     {urdfOpt, &options.urdfDir},
                                     {sdfOpt, &options.sdfFile},
                                     {mjcfOpt, &options.mjcfFile},
                                     {svgOpt, &options.svgFile},
                                     {htmlOpt, &options.htmlFile},
                                     {mobilityOpt, &options.mobilityFile},
                                     {relativeOpt, &options.relativeTo}})
        if (opt->count() && value->empty())
            return usageError(opt->get_name() + " needs a name, not an empty one");
    if (options.urdfDir == "-")
        return usageError("--urdf takes a folder for its files, not standard output");
    // Any export at all, for two checks below: none goes with --check, and none with several
    // files.
    const bool exports = urdfOpt->count() || sdfOpt->count() || mjcfOpt->count() ||
                         svgOpt->count() || htmlOpt->count();
    if (options.check && (outputOpt->count() || dotOpt->count() || treeOpt->count() || exports ||
                          mobilityOpt->count() || options.dump))
        return usageError("--check writes no output: leave out -o, --dot, --tree, --dump, --urdf, "
                          "--sdf, --mjcf, --svg, --html and --mobility");
    if (maxOutputOpt->count()) {
        // The result is tested for holding a value, not for being nonzero, so "0" passes and keeps
        // its meaning of no limit.
        options.maxOutput = parseSize(maxOutput);
        if (!options.maxOutput)
            return usageError("--max-output: '" + maxOutput +
                              "' is not a size (digits with an optional K, M or G)");
    }
    if (batchOpt->count()) {
        // A child of a batch: its one file, and where its output goes.
        if (options.files.size() != 1)
            return usageError("--batch-output takes one file");
        // The output given by -o on a child's command line is replaced by the one for its own
        // file. Returning here skips the checks for --relative-to and for several files.
        options.batchChild = true;
        options.file = options.files.front();
        options.output = options.batchOutput;
        return std::nullopt;
    }
    // Every file is tried before any import starts. An empty name from outputNameFor means the
    // file lies outside the folder; the extension passed makes no difference to that.
    if (relativeOpt->count()) {
        if (options.output.empty() || options.output == "-")
            return usageError("--relative-to needs -o DIR, the folder for the outputs");
        for (const std::string& file : options.files)
            if (outputNameFor(file, ".json", options.relativeTo).empty())
                return usageError("'" + file + "' is not below --relative-to '" +
                                  options.relativeTo + "'");
    }
    // A single file needs none of the limits that follow, and its output may be standard output.
    if (options.files.size() == 1) {
        options.file = options.files.front();
        return std::nullopt;
    }
    // Several files: each gets its own output in the folder given by -o.
    if ((options.output.empty() && !options.check) || options.output == "-")
        return usageError("several files need -o DIR, the folder for their outputs (or --check)");
    if (!options.dotFile.empty() || options.dump)
        return usageError("--dot and --dump take one file");
    if (exports)
        return usageError("--urdf, --sdf, --mjcf, --svg and --html take one file");
    if (!options.mobilityFile.empty())
        return usageError("--mobility takes one file");
    for (const std::string& file : options.files)
        if (file == "-")
            return usageError("- (standard input) cannot be one of several files");
    // Two inputs with the same output name would overwrite each other's output.
    std::unordered_map<std::string, const std::string*> names;
    // Maps each output name to the input that claimed it. The pointers go into options.files,
    // which must not change while the map is in use.
    names.reserve(options.files.size());
    for (const std::string& file : options.files) {
        // emplace keeps the first entry on a clash, so at->second is the earlier file. Without
        // --relative-to, a/x.xml and b/x.xml both give x.json; so do x.xml and x.txt in one
        // folder, since only the extension differs.
        const auto [at, added] = names.emplace(
            outputNameFor(file, options.tree ? ".txt" : ".json", options.relativeTo), &file);
        if (!added)
            return usageError("'" + *at->second + "' and '" + file + "' would both write " +
                              at->first +
                              (options.relativeTo.empty()
                                   ? " (--relative-to FOLDER keeps the folders of the files)"
                                   : ""));
    }
    return std::nullopt;
}

// Returns nothing for text that is not a size or does not fit in 64 bits. from_chars takes neither
// leading blanks nor a sign for an unsigned value, so "", " 5" and "-1" all fail. "256M" gives 256
// shifted by 20, which is 268435456.
std::optional<std::uint64_t> parseSize(const std::string& text) {
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [next, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || next == text.data())
        return std::nullopt;
    int shift = 0;
    // Exactly one character may follow the digits; "12KB" leaves two and is refused.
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
    // Compared before shifting, since the shift would silently drop the high bits. With G the
    // largest number allowed is 17179869183; one more would be 2 to the power 64.
    if (value > (UINT64_MAX >> shift))
        return std::nullopt;
    return value << shift;
}

// Uses the largest unit that divides the number exactly, so the text never rounds: 268435456 is
// "256 MiB", 1572864 is "1536 KiB" and 1536 stays "1536 bytes". Zero is divisible by every unit
// and is kept out of the loop, to read "0 bytes".
std::string sizeText(std::uint64_t bytes) {
    for (const auto& [shift, unit] : {std::pair{30, "GiB"}, {20, "MiB"}, {10, "KiB"}})
        if (bytes && bytes % (std::uint64_t{1} << shift) == 0)
            return std::to_string(bytes >> shift) + " " + unit;
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

// Makes an output name from an input path. Without relativeTo the folders are dropped:
// in/robot.xml becomes robot.json. With relativeTo "in", in/a/b.xml becomes a/b.json. An empty
// result means that the file is not below relativeTo, and callers must test for it.
std::string outputNameFor(const std::string& file, const char* extension,
                          const std::string& relativeTo) {
    std::string name;
    if (relativeTo.empty()) {
        const std::size_t slash = file.rfind('/');
        name = slash == std::string::npos ? file : file.substr(slash + 1);
    } else {
        // By the paths as written (made absolute), not by where links lead: the folders the
        // user sees are the folders of the outputs.
        std::error_code error;
        // Purely a matter of text once both paths are absolute: "." and ".." are folded away, so
        // in/x/../a.xml counts as in/a.xml.
        const std::filesystem::path below =
            std::filesystem::absolute(file, error)
                .lexically_normal()
                .lexically_relative(
                    std::filesystem::absolute(relativeTo, error).lexically_normal());
        // A first part of ".." means the path leaves the folder, as other/a.xml does relative to
        // "in", and "." means the file is the folder itself. The test for an empty path has to
        // come before begin() is read.
        if (error || below.empty() || *below.begin() == ".." || below.is_absolute() || below == ".")
            return {};
        name = below.string();
    }
    const std::size_t slash = name.rfind('/');
    const std::size_t dot = name.rfind('.');
    // Cuts from the last dot only if it lies inside the file's name and is not its first
    // character. "v1.2.xml" becomes "v1.2", while ".hidden" and "a.b/c" stay whole and just get
    // the extension added.
    if (dot != std::string::npos && dot > (slash == std::string::npos ? 0 : slash + 1))
        name.erase(dot);
    return name + extension;
}

} // namespace telmur_import
