// The 3D page: the joint tree as JSON for the page's script (RapidJSON's writer), the mesh files
// read from beside the page and embedded in base64, and the template filled in one pass.
#include "Html.h"

#include "HtmlAssets.h"
#include "Text.h"

#include <telmur/Mechanism.h>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace telmur_export {

namespace {

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

void writeString(JsonWriter& json, std::string_view value) {
    // Names are valid XML text already; anything else (labels, messages) is made so here.
    const std::string valid = validXmlText(value);
    json.String(valid.data(), static_cast<rapidjson::SizeType>(valid.size()));
}

// Row-major, as the page's Matrix4.set takes it.
void writeFrame(JsonWriter& json, const Frame& frame) {
    json.StartArray();
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            json.Double(frame.r[i][j]);
        json.Double(frame.t[i]);
    }
    for (double v : {0.0, 0.0, 0.0, 1.0})
        json.Double(v);
    json.EndArray();
}

bool isStl(const std::string& extension) {
    std::string lower = extension;
    if (!lower.empty() && lower.front() == '.')
        lower.erase(0, 1);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower == "stl";
}

// The part of a mesh file name that comes from the document (the JT label's stem), when it is a
// relative path that stays below its folder.
bool staysBelow(std::string_view label) {
    if (label.empty() || label.front() == '/' || label.front() == '\\' ||
        (label.size() > 1 && label[1] == ':'))
        return false;
    std::size_t start = 0;
    while (start <= label.size()) {
        std::size_t end = label.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = label.size();
        if (label.substr(start, end - start) == "..")
            return false;
        start = end + 1;
    }
    return true;
}

// A binary STL is its 84-byte header and count and 50 bytes per triangle; an ASCII one starts
// with "solid" and holds facets.
bool looksLikeStl(const std::string& bytes) {
    if (bytes.size() >= 84) {
        std::uint32_t count = 0;
        std::memcpy(&count, bytes.data() + 80, 4);
        if (84 + 50ull * count == bytes.size())
            return true;
    }
    const std::size_t start = bytes.find_first_not_of(" \t\r\n");
    return start != std::string::npos && bytes.compare(start, 5, "solid") == 0 &&
           bytes.find("facet", start) != std::string::npos;
}

// Reads a regular file without ever blocking on a FIFO or a device; false with the reason.
bool readRegularFile(const std::string& path, std::string& bytes, std::string& why) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = errno == ENOENT ? "it is not there" : std::strerror(errno);
        return false;
    }
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0;
    if (!ok)
        why = std::strerror(errno);
    else if (!S_ISREG(info.st_mode))
        ok = false, why = "it is not a regular file";
    else if (static_cast<std::uint64_t>(info.st_size) > kMaxMeshBytes)
        ok = false, why = "it is larger than " + std::to_string(kMaxMeshBytes >> 20) + " MiB";
    if (ok) {
        bytes.resize(static_cast<std::size_t>(info.st_size));
        std::size_t done = 0;
        while (ok && done < bytes.size()) {
            const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                ok = false, why = got < 0 ? std::strerror(errno) : "it was cut short while read";
            else
                done += static_cast<std::size_t>(got);
        }
    }
    ::close(fd);
    return ok;
}

std::string base64(const std::string& bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const std::uint32_t n = static_cast<unsigned char>(bytes[i]) << 16 |
                                static_cast<unsigned char>(bytes[i + 1]) << 8 |
                                static_cast<unsigned char>(bytes[i + 2]);
        for (int shift : {18, 12, 6, 0})
            out += digits[(n >> shift) & 63];
    }
    if (i < bytes.size()) {
        std::uint32_t n = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += digits[(n >> 18) & 63];
        out += digits[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// The link's frames (its component's markers that no joint uses, tool frames among them) under
// the names of the URDF's links that hold them, each in the link's frame.
void writeFrames(JsonWriter& json, const ExportLink& link,
                 const std::vector<std::pair<std::string, std::string>>& names) {
    json.Key("frames");
    json.StartArray();
    for (std::size_t k = 0; k < link.frames.size() && k < names.size(); ++k) {
        json.StartObject();
        json.Key("name");
        writeString(json, names[k].first);
        json.Key("pose");
        writeFrame(json, link.frames[k].pose);
        json.EndObject();
    }
    json.EndArray();
}

// A point as three numbers.
void writePoint(JsonWriter& json, const Vec3& p) {
    json.StartArray();
    for (double v : p)
        json.Double(v);
    json.EndArray();
}

// The trees the loop view built for closed loops (those that are no hierarchy of the analysis),
// at the document's pose: each body's frame in the world and the world points of its joints'
// markers, the tree joints that hang it on its parent, and the cut joints with both ends.
void writeLoops(JsonWriter& json, const LoopView* view, std::vector<std::string>& lost) {
    json.Key("loops");
    json.StartArray();
    if (!view || !view->hasLoops()) {
        json.EndArray();
        return;
    }
    auto end = [&](const LoopJoint& joint, int side) {
        const Frame& body = view->bodies[static_cast<std::size_t>(joint.body[side])].pose;
        return apply(body, joint.frame[side].t);
    };
    for (const LoopTree& loopTree : view->trees) {
        if (loopTree.hierarchy >= 0)
            continue;
        json.StartObject();
        json.Key("name");
        writeString(json, view->bodies[static_cast<std::size_t>(loopTree.root)].name);
        json.Key("bodies");
        json.StartArray();
        for (int b : loopTree.bodies) {
            const LoopBody& body = view->bodies[static_cast<std::size_t>(b)];
            json.StartObject();
            json.Key("name");
            writeString(json, body.name);
            json.Key("pose");
            writeFrame(json, body.pose);
            // Where its joints hold it, in the world: the rods of the body run there.
            json.Key("points");
            json.StartArray();
            for (const LoopJoint& joint : view->joints)
                for (int side = 0; side < 2; ++side)
                    if (joint.body[side] == b && joint.marker[side])
                        writePoint(json, end(joint, side));
            json.EndArray();
            if (body.joint >= 0) {
                const LoopJoint& joint = view->joints[static_cast<std::size_t>(body.joint)];
                json.Key("joint");
                writeString(json, joint.name);
                json.Key("type");
                json.String(loopJointTypeName(joint.type));
            }
            json.EndObject();
        }
        json.EndArray();
        json.EndObject();
        lost.push_back(
            "the closed loop of " +
            telmur_export::quoted(view->bodies[static_cast<std::size_t>(loopTree.root)].name) +
            " is drawn at the document's pose: its joints have no sliders");
    }
    json.EndArray();
    json.Key("cuts");
    json.StartArray();
    for (std::size_t c = 0; c < view->cuts.size(); ++c) {
        const LoopJoint& joint = view->joints[static_cast<std::size_t>(view->cuts[c])];
        json.StartObject();
        json.Key("name");
        writeString(json, joint.name);
        json.Key("ends");
        json.StartArray();
        for (int side = 0; side < 2; ++side)
            writePoint(json, joint.body[side] >= 0 ? end(joint, side) : Vec3{0, 0, 0});
        json.EndArray();
        json.Key("closed");
        json.Bool(c < view->gaps.size() && view->gaps[c].closed());
        json.EndObject();
    }
    json.EndArray();
}

// The page's data: the title, what is left out, the trees and every link in tree order.
std::string pageData(const JointTree& tree, const ExportSettings& settings, const MeshFiles& meshes,
                     std::vector<std::string>& warnings, const LoopView* loops) {
    rapidjson::StringBuffer buffer;
    JsonWriter json(buffer);
    json.StartObject();
    json.Key("title");
    writeString(json, tree.name);
    json.Key("source");
    writeString(json, settings.source);

    std::vector<std::string> lost = describeAll(tree.lost);
    json.Key("trees");
    json.StartArray();
    std::vector<UrdfNames> names;
    for (int t = 0; t < static_cast<int>(tree.trees.size()); ++t) {
        names.push_back(urdfNames(tree, t, settings, warnings));
        json.StartObject();
        json.Key("name");
        writeString(json, tree.trees[t].name);
        json.EndObject();
    }
    json.EndArray();

    json.Key("links");
    json.StartArray();
    for (int t = 0; t < static_cast<int>(tree.trees.size()); ++t) {
        const ExportTree& exportTree = tree.trees[t];
        for (int i = exportTree.first; i < exportTree.end; ++i) {
            const ExportLink& link = tree.links[i];
            const int local = i - exportTree.first;
            // Said as the URDF says it: "link "Arm" (joint "Elbow"): ...".
            const std::string subject =
                "link " + telmur_export::quoted(names[t].links[local]) +
                (link.parent < 0
                     ? ""
                     : " (joint " + telmur_export::quoted(names[t].joints[local]) + ")");
            for (const Problem& problem : link.lost)
                lost.push_back(subject + ": " + describe(problem));
            json.StartObject();
            json.Key("name");
            writeString(json, names[t].links[local]);
            json.Key("tree");
            json.Int(t);
            json.Key("parent");
            json.Int(link.parent);
            json.Key("origin");
            writeFrame(json, link.origin);
            json.Key("contents");
            writeFrame(json, link.contents);
            if (link.parent >= 0) {
                json.Key("joint");
                json.StartObject();
                json.Key("name");
                writeString(json, names[t].joints[local]);
                json.Key("kind");
                json.String(kindName(link.kind));
                json.Key("axis");
                json.StartArray();
                for (double v : link.axis)
                    json.Double(v);
                json.EndArray();
                json.Key("limited");
                json.Bool(link.limited());
                json.Key("lower");
                json.Double(link.lower.value_or(0));
                json.Key("upper");
                json.Double(link.upper.value_or(0));
                json.EndObject();
            }
            writeFrames(json, link, names[t].frames[static_cast<std::size_t>(local)]);
            json.Key("meshes");
            json.StartArray();
            for (const int mesh : link.meshes) {
                const std::string file = meshFileOf(tree.meshes[mesh], settings);
                const auto found = meshes.find(file);
                if (found == meshes.end())
                    continue;
                json.StartObject();
                json.Key("file");
                writeString(json, file);
                json.Key("data");
                const std::string encoded = base64(found->second);
                json.String(encoded.data(), static_cast<rapidjson::SizeType>(encoded.size()));
                json.EndObject();
            }
            json.EndArray();
            json.EndObject();
        }
    }
    json.EndArray();

    const std::size_t before = lost.size();
    writeLoops(json, loops, lost);
    const bool drawsLoops = lost.size() > before;
    json.Key("message");
    writeString(json, tree.trees.empty() && !drawsLoops
                          ? "The mechanism " + telmur_export::quoted(tree.name) +
                                " has no hierarchy to draw." +
                                (lost.empty() ? "" : " " + lost.front())
                          : std::string());
    json.Key("lost");
    json.StartArray();
    for (const std::string& sentence : lost)
        writeString(json, sentence);
    json.EndArray();
    json.EndObject();
    // The tree's own sentences are the caller's to warn about, as for every other writer.
    warnings.insert(warnings.end(), lost.begin() + static_cast<long>(tree.lost.size()), lost.end());

    // "</" only occurs inside strings, where "<\/" reads the same; so the data never ends its
    // <script> element early.
    std::string data(buffer.GetString(), buffer.GetSize());
    std::string safe;
    safe.reserve(data.size());
    for (std::size_t i = 0; i < data.size(); ++i) {
        safe += data[i];
        if (data[i] == '<' && i + 1 < data.size() && data[i + 1] == '/')
            safe += '\\';
    }
    return safe;
}

} // namespace

MeshFiles readMeshFiles(const JointTree& tree, const ExportSettings& settings,
                        const std::string& folder, std::vector<std::string>& warnings) {
    MeshFiles files;
    if (settings.meshExtension.empty())
        return files;
    if (!isStl(settings.meshExtension)) {
        warnings.push_back("the page draws STL meshes only: the meshes of extension " +
                           telmur_export::quoted(settings.meshExtension) + " are left out");
        return files;
    }
    // The prefix is the user's: a local folder (relative to the page's), file://, or a URI of
    // another scheme that names nothing this program can read.
    std::string prefix = settings.meshPrefix;
    if (prefix.rfind("file://", 0) == 0)
        prefix.erase(0, 7);
    else if (prefix.find("://") != std::string::npos) {
        warnings.push_back("the mesh prefix " + telmur_export::quoted(prefix) +
                           " names no local folder: the page draws no meshes");
        return files;
    }
    ExportSettings local = settings;
    local.meshPrefix.clear();
    std::map<std::string, bool> tried;
    for (const std::string& label : tree.meshes) {
        const std::string file = meshFileOf(label, settings);
        if (!tried.emplace(file, true).second)
            continue;
        if (!staysBelow(label)) {
            warnings.push_back("the mesh file " + telmur_export::quoted(file) +
                               " is not looked for: its JT file " + telmur_export::quoted(label) +
                               " is not a path below the page's folder");
            continue;
        }
        std::filesystem::path path = std::filesystem::path(prefix + meshFileOf(label, local));
        if (path.is_relative())
            path = std::filesystem::path(folder.empty() ? "." : folder) / path;
        std::string bytes, why;
        if (!readRegularFile(path.string(), bytes, why))
            warnings.push_back("the mesh file " + telmur_export::quoted(path.string()) +
                               " is not drawn: " + why);
        else if (!looksLikeStl(bytes))
            warnings.push_back("the mesh file " + telmur_export::quoted(path.string()) +
                               " is not drawn: it is not an STL file");
        else
            files.emplace(file, std::move(bytes));
    }
    return files;
}

void writeHtml(std::ostream& out, const JointTree& tree, const ExportSettings& settings,
               const MeshFiles& meshes, std::vector<std::string>& warnings, const LoopView* loops) {
    const std::string data = pageData(tree, settings, meshes, warnings, loops);
    const std::string title = escaped(tree.name) + " - telmur";
    // Each marker once, in the template's order; what is put in is never searched again.
    const std::string_view page = kHtmlTemplate;
    std::size_t at = 0;
    for (const auto& [marker, value] :
         {std::pair<std::string_view, std::string_view>{"@TITLE@", title},
          {"@DATA@", data},
          {"@SCRIPT@", kHtmlScript}}) {
        const std::size_t found = page.find(marker, at);
        if (found == std::string_view::npos)
            continue;
        out << page.substr(at, found - at) << value;
        at = found + marker.size();
    }
    out << page.substr(at);
}

} // namespace telmur_export
