// The exports of telmur-import: the joint tree built once from the analysis, each asked-for
// format written into its text, and the warnings printed.
#include "HostExports.h"

#include "Writers.h"

#include <telmur/Mechanism.h>

#include <filesystem>
#include <iostream>
#include <sstream>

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

} // namespace

bool wantsExports(const Options& options) {
    return !options.urdfDir.empty() || !options.sdfFile.empty() || !options.mjcfFile.empty() ||
           !options.svgFile.empty();
}

std::vector<ExportFile> buildExports(const Options& options, const MechanismAnalysis& analysis) {
    std::vector<ExportFile> files;
    // Returns before the tree is built, so a run without exports pays nothing for it.
    if (!wantsExports(options))
        return files;
    // Without a tree, the root the analysis still made tells what took part in none.
    const TELMUR_MechanismRoot* root = analysis.library ? analysis.library->getRoot() : nullptr;
    // The links of this tree point into the analysis root, so both must stay alive until the last
    // writer has run. The results hold plain strings and do not depend on either. The file's stem
    // serves as the name when there is no root.
    const telmur_export::JointTree tree =
        telmur_export::buildJointTree(root, std::filesystem::path(options.file).stem().string());
    telmur_export::ExportSettings settings;
    settings.meshExtension = options.meshExtension;
    settings.meshPrefix = options.meshPrefix;
    settings.compact = options.compact;
    settings.source = std::filesystem::path(options.file).filename().string();

    // Runs one single-file export. Each call starts from its own copy of the tree's losses, so
    // what one format adds does not show up under the next. The writer sees the full list before
    // printing cuts or silences it.
    auto add = [&](const std::string& path, auto write, const std::string& folder = {}) {
        std::ostringstream text;
        std::vector<std::string> warnings = tree.lost;
        write(text, warnings);
        printWarnings(path, warnings, options.quiet);
        files.push_back({path, text.str(), folder});
    };
    // URDF gets one file per tree, while the other formats put the whole mechanism in one. The
    // general losses are therefore reported once, against the folder.
    if (!options.urdfDir.empty()) {
        std::vector<std::string> warnings = tree.lost;
        if (tree.trees.empty())
            warnings.push_back("the mechanism has no hierarchy: no URDF is written");
        const std::vector<std::string> names = telmur_export::urdfFileNames(tree, warnings);
        printWarnings(options.urdfDir, warnings, options.quiet);
        // The position in the name list is also the index of the tree written, so both must keep
        // the same order.
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::string path = (std::filesystem::path(options.urdfDir) / names[i]).string();
            std::ostringstream text;
            // Starts empty, not from the tree's losses: those were printed for the folder above
            // and would otherwise repeat for every file.
            std::vector<std::string> fileWarnings;
            telmur_export::writeUrdf(text, tree, static_cast<int>(i), settings, fileWarnings);
            printWarnings(path, fileWarnings, options.quiet);
            files.push_back({path, text.str(), options.urdfDir});
        }
    }
    if (!options.sdfFile.empty())
        add(options.sdfFile, [&](std::ostream& out, std::vector<std::string>& warnings) {
            telmur_export::writeSdf(out, tree, settings, warnings);
        });
    if (!options.mjcfFile.empty())
        add(options.mjcfFile, [&](std::ostream& out, std::vector<std::string>& warnings) {
            telmur_export::writeMjcf(out, tree, settings, warnings);
        });
    if (!options.svgFile.empty())
        add(options.svgFile, [&](std::ostream& out, std::vector<std::string>& warnings) {
            telmur_export::writeSvg(out, tree, settings, warnings);
        });
    return files;
}

} // namespace telmur_import
