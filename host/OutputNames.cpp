// Output names against the inputs and each other, before anything is read: each name becomes
// an identity (the file's device and inode, a descriptor's, or the path with its links
// followed), and one hash of the identities finds any that two names share.
#include "OutputNames.h"

#include "Options.h"
#include "OutputFile.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace telmur_import {

namespace {

// conflictOf looks at standardOutput first, then lets a shareable name past its map, and only then
// compares by key.
struct Identity {
    std::string key;        // equal for the same file
    bool shareable = false; // a character device: several outputs may write to it
    bool standardOutput = false;
};

// The colon keeps the two numbers apart: device 1 with inode 23 gives "i1:23", device 12 with
// inode 3 gives "i12:3". The leading "i" cannot meet the "p" of a path key or the "fd" of a closed
// descriptor.
std::string keyOf(const struct stat& info) {
    return "i" + std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
}

// Asks the open file itself, so when standard output is redirected to x, an output named x gets
// the same key and the two are found to clash.
Identity identityOfDescriptor(int fd) {
    Identity identity;
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        identity.key = "fd" + std::to_string(fd); // closed: only itself
    else
        identity.key = keyOf(info), identity.shareable = S_ISCHR(info.st_mode);
    // Goes by the descriptor's number, so it holds whether standard output is a terminal, a file
    // or closed.
    identity.standardOutput = fd == STDOUT_FILENO;
    return identity;
}

Identity identityOf(const RunName& name) {
    if (name.kind == RunName::Output && (name.name.empty() || name.name == "-"))
        return identityOfDescriptor(STDOUT_FILENO);
    if (name.kind == RunName::Input && name.name == "-") {
        Identity identity = identityOfDescriptor(STDIN_FILENO);
        identity.shareable = true; // read only once, never written
        return identity;
    }
    // Inputs are resolved the same way as outputs, so that the keys of both can be compared.
    const OutputTarget target = resolveOutputName(name.name);
    if (target.descriptor >= 0)
        return identityOfDescriptor(target.descriptor);
    const std::string path = target.path.empty() ? name.name : target.path;
    Identity identity;
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        identity.key = keyOf(info);
        // An input on a character device still enters the map, but an output on that device skips
        // it, so the pair is not a conflict.
        identity.shareable = S_ISCHR(info.st_mode) && name.kind == RunName::Output;
    } else {
        // With no inode to go by, two names of a file still to be made match only when their
        // resolved paths are the same text.
        identity.key = "p" + path;
    }
    return identity;
}

// "out/a.urdf" gives "out", "a.urdf" gives "." and "/a.urdf" gives "/", so the result is never
// empty.
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Letter case is ignored: "out/Arm.URDF" counts, and so does a bare ".urdf", whose five characters
// just pass the length test.
bool namedLikeUrdf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (base.size() < 5)
        return false;
    std::string extension = base.substr(base.size() - 5);
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".urdf";
}

} // namespace

// The order shows in conflictOf's messages, which name the earlier of two outputs first. With
// --check the input stands alone.
std::vector<RunName> namesOfRun(const Options& options) {
    std::vector<RunName> names;
    names.push_back({RunName::Input, options.file,
                     options.file == "-" ? "standard input" : "the input '" + options.file + "'"});
    if (options.check)
        return names;
    const std::string& main = options.output;
    names.push_back({RunName::Output, main,
                     main.empty() || main == "-"
                         ? (main.empty() ? "the JSON on standard output" : "-o -")
                         : "-o '" + main + "'"});
    if (options.tree && main.empty())
        names.back().label = "--tree on standard output";
    for (const auto& [option, name] : {std::pair{"--dot", &options.dotFile},
                                       {"--sdf", &options.sdfFile},
                                       {"--mjcf", &options.mjcfFile},
                                       {"--svg", &options.svgFile}})
        if (!name->empty())
            names.push_back({RunName::Output, *name, std::string(option) + " '" + *name + "'"});
    // Only the folder can be listed here; conflictOf looks for names inside it in a second loop.
    if (!options.urdfDir.empty())
        names.push_back({RunName::UrdfFolder, options.urdfDir, "--urdf '" + options.urdfDir + "'"});
    return names;
}

std::string conflictOf(const std::vector<RunName>& names) {
    std::unordered_map<std::string, const RunName*> seen;
    seen.reserve(names.size());
    const RunName* onStandardOutput = nullptr;
    std::string urdfKey;
    const RunName* urdf = nullptr;
    for (const RunName& name : names) {
        const Identity identity = identityOf(name);
        // Must come before the shareable test: a terminal is a character device, and two outputs
        // on it would otherwise pass unnoticed.
        if (name.kind == RunName::Output && identity.standardOutput) {
            if (onStandardOutput)
                return onStandardOutput->label + " and " + name.label +
                       " both write to standard output: give one of them a file";
            onStandardOutput = &name;
        }
        if (name.kind == RunName::UrdfFolder) {
            urdf = &name;
            urdfKey = identity.key;
        }
        if (identity.shareable)
            continue;
        // emplace leaves an earlier entry alone, so for a duplicate the iterator leads to the
        // first name that had this identity.
        const auto [at, added] = seen.emplace(identity.key, &name);
        if (added)
            continue;
        const RunName& first = *at->second;
        if (first.kind == RunName::Input || name.kind == RunName::Input) {
            const RunName& input = first.kind == RunName::Input ? first : name;
            const RunName& output = first.kind == RunName::Input ? name : first;
            return output.label + " is " + input.label + ": an output never replaces an input";
        }
        return first.label + " and " + name.label + " name the same file";
    }
    // The URDF files take the names of the document's roots, known only once it is read: no
    // other name of the run may be a URDF file in that folder.
    if (urdf)
        for (const RunName& name : names) {
            if (&name == urdf || name.name == "-" || name.name.empty() || !namedLikeUrdf(name.name))
                continue;
            const OutputTarget target = resolveOutputName(name.name);
            const std::string path = target.path.empty() ? name.name : target.path;
            // Folders are compared by identity, not by text: with an existing folder given as
            // --urdf out, an output ./out/arm.urdf is refused too.
            if (identityOf({RunName::Input, folderOf(path), {}}).key == urdfKey)
                return name.label + " is in " + urdf->label +
                       ", whose files are named by the document's hierarchies";
        }
    return {};
}

std::string absoluteInput(const std::string& file) {
    char* real = ::realpath(file.c_str(), nullptr);
    if (!real)
        return file;
    // realpath allocated the text, so it is copied before being freed.
    std::string path = real;
    std::free(real);
    return path;
}

// For "a/b/c" where only "a" exists, missing becomes "a/b/c", "a/b", and the reverse loop makes
// "a/b" first. Folders made before a failure stay on disk, listed in made for the caller to
// remove.
std::string makeFolders(const std::string& folder, std::vector<std::string>* made) {
    std::vector<std::string> missing;
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    // Up to the first folder that exists, then down again, making each.
    for (;;) {
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0) {
            if (!S_ISDIR(info.st_mode))
                return "'" + path + "' is not a folder";
            break;
        }
        // Only a missing folder sends the search upwards; another error, such as a denied
        // permission, ends it before anything is made.
        if (errno != ENOENT)
            return std::strerror(errno);
        missing.push_back(path);
        const std::size_t slash = path.find_last_of('/');
        // What is left above is the current folder or the root, which needs no making.
        if (slash == std::string::npos || slash == 0)
            break;
        path.erase(slash);
        // Doubled slashes: "a//b" is cut to "a/" and then to "a".
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), 0777) == 0) {
            if (made)
                made->push_back(*it);
            continue;
        }
        // Saved because the stat below may overwrite errno.
        const int reason = errno;
        struct stat info {};
        // Not added to made, so the caller does not remove another run's folder.
        if (reason == EEXIST && ::stat(it->c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            continue; // made by another run meanwhile
        return std::strerror(reason);
    }
    return {};
}

} // namespace telmur_import
