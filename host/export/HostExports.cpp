// The exports of telmur-import: the joint tree built once from the analysis, each asked-for
// format written into its output, and the warnings printed.
#include "HostExports.h"

#include "../Loops.h"
#include "../OutputFile.h"
#include "../OutputSet.h"
#include "Html.h"
#include "LoopExport.h"
#include "Writers.h"

#include <telmur/Mechanism.h>

#include <filesystem>
#include <iostream>

namespace telmur_import {

namespace {

// At most this many warnings per output on standard error; the files hold every one.
constexpr std::size_t kMaxWarnings = 40;

// Every line starts with the output's path, so messages from several exports can be told apart on
// the shared stream.
void printWarnings(const std::string& output, const std::vector<std::string>& warnings,
                   bool quiet) {
    if (quiet)
        return;
    // With 45 warnings, 40 are printed and the closing line reports 5 more; with 40 or fewer there
    // is no closing line.
    const std::size_t shown = warnings.size() < kMaxWarnings ? warnings.size() : kMaxWarnings;
    for (std::size_t i = 0; i < shown; ++i)
        std::cerr << output << ": warning: " << warnings[i] << "\n";
    if (warnings.size() > shown)
        std::cerr << output << ": warning: " << warnings.size() - shown
                  << " more warnings like these\n";
    std::cerr.flush();
}

// "--urdf 'u', --sdf 'a.sdf'": the exports asked for.
std::string exportsAskedFor(const Options& options) {
    std::string text;
    for (const auto& [option, name] : {std::pair{"--urdf", &options.urdfDir},
                                       {"--sdf", &options.sdfFile},
                                       {"--mjcf", &options.mjcfFile},
                                       {"--svg", &options.svgFile},
                                       {"--html", &options.htmlFile}})
        if (!name->empty())
            text += (text.empty() ? "" : ", ") + std::string(option) + " '" + *name + "'";
    return text;
}

} // namespace

bool wantsExports(const Options& options) {
    return !options.urdfDir.empty() || !options.sdfFile.empty() || !options.mjcfFile.empty() ||
           !options.svgFile.empty() || !options.htmlFile.empty();
}

bool writeExports(const Options& options, const MechanismAnalysis& analysis, OutputSet& outputs) {
    if (!wantsExports(options))
        return true;
    // Without a tree, the root the analysis still made tells what took part in none.
    const TELMUR_MechanismRoot* root = analysis.library ? analysis.library->getRoot() : nullptr;
    if (!root) {
        // Nothing to export (the document did not load, or holds no mechanism): the old files
        // are worth more than empty ones.
        std::cerr << "telmur-import: " << options.file
                  << ": no mechanism root to export (--tree says why); nothing written to "
                  << exportsAskedFor(options) << std::endl;
        return true;
    }
    // The loop view's trees and closures when the mechanism has loops, else the analysis's.
    const LoopAnalysis& loops = loopAnalysis(analysis);
    const telmur_export::JointTree tree = telmur_export::buildLoopJointTree(
        root, loops.view, loops.mobility, std::filesystem::path(options.file).stem().string());
    // Every export writes each link's, joint's and frame's name at least once: when they alone
    // pass what the budget has left, so will each export, and nothing is built for it (the
    // names a writer makes unique would otherwise be held before the budget could say no).
    std::uint64_t names = 0;
    for (const telmur_export::ExportLink& link : tree.links) {
        names += link.name.size() + link.jointName.size();
        for (const telmur_export::ExportLink::Marker& frame : link.frames)
            names += frame.name.size();
    }
    if (names > outputs.budget().remaining()) {
        outputs.budget().exceed();
        return false;
    }
    // A tree that a format cannot hold fails the run before anything is written.
    if (!options.mjcfFile.empty())
        if (const auto refusal = telmur_export::mjcfRefusal(tree)) {
            outputs.fail("cannot write '" + options.mjcfFile + "' as MJCF: " +
                         telmur_export::describe(*refusal) + "; nothing was written");
            return false;
        }
    telmur_export::ExportSettings settings;
    settings.meshExtension = options.meshExtension;
    settings.meshPrefix = options.meshPrefix;
    settings.mjcfMeshDir = options.mjcfMeshDir;
    settings.floating = options.floating;
    settings.compact = options.compact;
    settings.source = std::filesystem::path(options.file).filename().string();

    // Each writer streams into its output; the warnings are printed once it is done.
    auto add = [&](const std::string& path, auto write) {
        std::vector<std::string> warnings = telmur_export::describeAll(tree.lost);
        const bool written =
            outputs.writeWith(outputs.add(path), [&](std::ostream& out) { write(out, warnings); });
        printWarnings(path, warnings, options.quiet);
        return written;
    };
    if (!options.urdfDir.empty()) {
        std::vector<std::string> warnings = telmur_export::describeAll(tree.lost);
        if (tree.trees.empty())
            warnings.push_back("the mechanism has no hierarchy: no URDF is written");
        const std::vector<std::string> names = telmur_export::urdfFileNames(tree, warnings);
        printWarnings(options.urdfDir, warnings, options.quiet);
        if (!outputs.makeFolder(options.urdfDir))
            return false;
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::string path = (std::filesystem::path(options.urdfDir) / names[i]).string();
            std::vector<std::string> fileWarnings;
            const bool written = outputs.writeWith(outputs.add(path), [&](std::ostream& out) {
                telmur_export::writeUrdf(out, tree, static_cast<int>(i), settings, fileWarnings);
            });
            printWarnings(path, fileWarnings, options.quiet);
            if (!written)
                return false;
        }
    }
    if (!options.sdfFile.empty() &&
        !add(options.sdfFile, [&](std::ostream& out, std::vector<std::string>& warnings) {
            telmur_export::writeSdf(out, tree, settings, warnings);
        }))
        return false;
    if (!options.mjcfFile.empty() &&
        !add(options.mjcfFile, [&](std::ostream& out, std::vector<std::string>& warnings) {
            telmur_export::writeMjcf(out, tree, settings, warnings);
        }))
        return false;
    if (!options.svgFile.empty() &&
        !add(options.svgFile, [&](std::ostream& out, std::vector<std::string>& warnings) {
            telmur_export::writeSvg(out, tree, settings, warnings);
        }))
        return false;
    if (!options.htmlFile.empty() &&
        !add(options.htmlFile, [&](std::ostream& out, std::vector<std::string>& warnings) {
            // Mesh files are looked for beside the page.
            const std::string folder =
                std::filesystem::path(options.htmlFile).parent_path().string();
            const telmur_export::MeshFiles meshes =
                telmur_export::readMeshFiles(tree, settings, folder, warnings);
            telmur_export::writeHtml(out, tree, settings, meshes, warnings,
                                     &loopAnalysis(analysis).view);
        }))
        return false;
    return true;
}

} // namespace telmur_import
