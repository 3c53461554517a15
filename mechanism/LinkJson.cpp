// JSON of links. A link writes its subtree: its own members, its children as objects, and the
// unique JT reference paths of the whole subtree, so a path of a deep node appears again under
// each of its ancestors. The subtree is laid out once in depth-first order: then every link's
// subtree is one range of the sequence of all part paths, and its unique paths are the paths of
// that range that no earlier position of the range holds. A tree of the positions of each
// path's previous occurrence finds them without looking at the others, so each link costs what
// it writes; no call recurses per level of the tree.
#include <telmur/mechanism/Link.h>

#include <Halvoran/HostAPI.h>

#include "base/StaticStrings.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// The distinct paths seen so far, each with its index: equal paths (operator== of
// TELMUR_ApplicationRefPath) get one index, found through the hash each element keeps. A path is
// held as the JT list of the first element that has it, never copied.
class PathTable {
public:
    using Element = TELMUR_MechanismPartDefinitionElement;
    using References = Element::JtReferences;

    PathTable() = default;
    PathTable(const PathTable&) = delete;
    PathTable& operator=(const PathTable&) = delete;

    // The index of the element's path, appending it when it is new; -1 when memory ran out.
    std::int64_t intern(const Element& element) {
        const References& path = element.getJtReferences();
        const std::uint64_t hash = element.getJtReferencePathHash();
        if (const std::uint32_t* found = m_index.find(hash, [&](std::uint32_t i) {
                return TELMUR_ApplicationRefPath::equal(m_paths[i]->begin(), m_paths[i]->end(),
                                                        path.begin(), path.end());
            }))
            return *found;
        const std::uint32_t index = static_cast<std::uint32_t>(m_paths.size());
        const References** slot =
            m_index.reserve(std::uint64_t(index) + 1) ? m_paths.push_back_allocate() : nullptr;
        if (!slot)
            return -1;
        *slot = &path;
        m_index.insert(hash, index);
        return index;
    }
    int size() const noexcept { return m_paths.size(); }
    const References& operator[](std::uint32_t i) const noexcept { return *m_paths[i]; }

private:
    ACL_ScalarVector<const References*> m_paths;
    ACL_FlatHashMap<std::uint32_t> m_index; // the indexes of the paths, by their hash
};

} // namespace

struct TELMUR_MechanismLink::JsonWriter {
    // One link of the subtree in depth-first order: its parent's place in that order and its
    // first position in the sequence of part paths.
    struct Visit {
        const TELMUR_MechanismLink* link;
        std::int32_t parent;
        std::uint32_t firstPath;
    };

    ACL_ScalarVector<Visit> links;         // depth first, parents before children
    ACL_ScalarVector<std::uint32_t> paths; // the index of every part path, in that order
    PathTable table;                       // the distinct paths
    ACL_Buffer<std::uint32_t> subtreeSize; // per link: the links of its subtree
    // Per position: the previous position of its path (-1 at its first), built only when some
    // path occurs twice.
    ACL_PositionTree previous;

    // Lays out the subtree of top, then the ranges and the tree; false when memory ran out.
    bool prepare(const TELMUR_MechanismLink& top) {
        return layOut(top) && measure() && indexRepeats();
    }

    bool layOut(const TELMUR_MechanismLink& top) {
        ACL_ScalarVector<Visit> pending;
        Visit* first = pending.push_back_allocate();
        if (!first)
            return false;
        *first = Visit{&top, -1, 0};
        while (!pending.isEmpty()) {
            Visit visit = pending.pop_back();
            const std::int32_t position = links.size();
            visit.firstPath = static_cast<std::uint32_t>(paths.size());
            Visit* placed = links.push_back_allocate();
            if (!placed)
                return false;
            *placed = visit;
            if (const TELMUR_MechanismComponent* component = visit.link->m_component)
                for (const TELMUR_MechanismPartDefinitionElement* element :
                     component->getDefinitionElements()) {
                    if (!element->hasJtReferences())
                        continue;
                    const std::int64_t index = table.intern(*element);
                    std::uint32_t* slot = index >= 0 ? paths.push_back_allocate() : nullptr;
                    if (!slot)
                        return false;
                    *slot = static_cast<std::uint32_t>(index);
                }
            const Elements& elements = visit.link->m_elements;
            for (int i = elements.size() - 1; i >= 0; --i) {
                if (!isLink(elements[i]))
                    continue;
                Visit* slot = pending.push_back_allocate();
                if (!slot)
                    return false;
                *slot = Visit{static_cast<const TELMUR_MechanismLink*>(elements[i]), position, 0};
            }
        }
        return true;
    }

    bool measure() {
        const std::uint32_t count = static_cast<std::uint32_t>(links.size());
        if (!subtreeSize.assign(count, 1))
            return false;
        for (std::uint32_t v = count; v-- > 1;)
            subtreeSize[static_cast<std::uint32_t>(links[v].parent)] += subtreeSize[v];
        return true;
    }

    // The tree of previous positions, built only when some path occurs twice.
    bool indexRepeats() {
        const std::uint32_t count = static_cast<std::uint32_t>(paths.size());
        if (static_cast<std::uint32_t>(table.size()) == count)
            return true;
        ACL_Buffer<std::int32_t> lastSeen;
        if (!lastSeen.assign(static_cast<std::uint32_t>(table.size()), -1) ||
            !previous.reset(count))
            return false;
        for (std::uint32_t i = 0; i < count; ++i) {
            std::int32_t& last = lastSeen[paths[i]];
            previous.setInitial(i, last);
            last = static_cast<std::int32_t>(i);
        }
        previous.build();
        return true;
    }

    // The end of link v's range of part paths.
    std::uint32_t pathEnd(std::uint32_t v) const {
        const std::uint32_t next = v + subtreeSize[v];
        return next < static_cast<std::uint32_t>(links.size())
                   ? links[next].firstPath
                   : static_cast<std::uint32_t>(paths.size());
    }

    // Calls f(i) for every position i of [from, to) whose path has no earlier position in
    // [from, to), in increasing order, until f answers false; false then.
    template <class F> bool forEachFirst(std::uint32_t from, std::uint32_t to, F&& f) const {
        if (previous.size() == 0) {
            for (std::uint32_t i = from; i < to; ++i)
                if (!f(i))
                    return false;
            return true;
        }
        return previous.forEachBelow(from, to, static_cast<std::int32_t>(from), f);
    }

    // The members of one link without its children's and paths' contents.
    static void writeOwnMembers(const TELMUR_MechanismLink& link, JsonObj& obj) {
        link.TELMUR_ObjectBase::writeToJson(obj);
        if (link.m_entranceMarker)
            writeStringToJson(obj, TELMUR_Strings::s_EntranceMarker,
                              link.m_entranceMarker->getID());
        if (link.m_constraint)
            writeStringToJson(obj, TELMUR_Strings::s_Constraint, link.m_constraint->getID());
        if (link.m_bindingMarker)
            writeStringToJson(obj, TELMUR_Strings::s_BindingMarker, link.m_bindingMarker->getID());
    }

    // False when the host refused the path's array.
    static bool writePath(JsonArray& outer, const PathTable::References& path) {
        JsonArray* inner = writeEmptyArrayToJson(outer);
        if (!inner)
            return false;
        for (const TELMURWrapper_ApplicationRef* reference : path) {
            const bool labelled = reference && !reference->getLabel().isNull();
            writeStringToJson(*inner,
                              labelled ? reference->getLabel() : TELMUR_Strings::s_emptyText);
        }
        return true;
    }

    // A link being written: its place in the layout, its object, the array of its elements and
    // the next of them to write, and the place of its next child link.
    struct Frame {
        std::uint32_t v;
        std::int32_t element;
        std::uint32_t child;
        JsonObj* obj;
        JsonArray* array;
    };

    // Writes the laid-out subtree in depth-first order, each link whole before its next
    // sibling: its own members, its elements (a child link's object filled before the next
    // element is written), then its subtree's paths. So every object is complete before
    // anything is written into its parent again, as a host that streams its document needs.
    // The host refuses every node after the first it refuses (over its limit, or no host at
    // all), so the first refusal ends the work; so does memory running out.
    void write(JsonObj& top) {
        HostAPI* host = TELMUR_hostAPI();
        if (!host)
            return;
        ACL_ScalarVector<Frame> open;
        // Writes link v's own members into obj and opens its elements; false when refused.
        auto start = [&](std::uint32_t v, JsonObj& obj) {
            const TELMUR_MechanismLink& link = *links[v].link;
            writeOwnMembers(link, obj);
            const Elements& elements = link.m_elements;
            JsonArray* array = nullptr;
            if (!elements.isEmpty()) {
                const ACL_String& key = isLink(elements[0]) ? TELMUR_Strings::s_Children
                                                            : TELMUR_Strings::s_ExitMarkers;
                array = writeEmptyArrayToJson(obj, key);
                if (!array)
                    return false;
            }
            Frame* frame = open.push_back_allocate();
            if (!frame)
                return false;
            *frame = Frame{v, 0, v + 1, &obj, array};
            return true;
        };
        if (!start(0, top))
            return;
        while (!open.isEmpty()) {
            Frame& frame = open[open.size() - 1];
            const Elements& elements = links[frame.v].link->m_elements;
            if (frame.element < elements.size()) {
                const TELMUR_ObjectBase* element = elements[frame.element++];
                if (!isLink(element)) {
                    writeStringToJson(*frame.array,
                                      static_cast<const TELMURWrapper_Marker*>(element)->getID());
                    continue;
                }
                const std::uint32_t child = frame.child;
                frame.child += subtreeSize[child];
                JsonObj* obj = host->addObject(*frame.array);
                if (!obj || !start(child, *obj)) // start may move the frames
                    return;
                continue;
            }
            const std::uint32_t v = frame.v;
            JsonObj& obj = *frame.obj;
            open.removeLast();
            JsonArray* references = writeEmptyArrayToJson(obj, TELMUR_Strings::s_JtReferences);
            if (!references || !forEachFirst(links[v].firstPath, pathEnd(v), [&](std::uint32_t i) {
                    return writePath(*references, table[paths[i]]);
                }))
                return;
        }
    }
};

void TELMUR_MechanismLink::writeToJson(JsonObj& obj) const {
    JsonWriter writer;
    if (writer.prepare(*this)) {
        writer.write(obj);
        return;
    }
    // Without memory for the layout only the link's own members can be written.
    JsonWriter::writeOwnMembers(*this, obj);
}
