// Load: reads a file, scans it in place in one pass (XmlScanner) and builds one
// SDK object per element it keeps as the element is read, with an explicit stack (documents can
// nest deeper than any call stack). Elements that are unknown, not allowed in
// their parent or a second of a single child, values that do not fit their
// attribute, duplicate ids, a foreign namespace and JT files without a reader
// become warnings of the load result.
#include "Encoding.h"
#include "LoadedTree.h"
#include "Numbers.h"
#include "XmlScanner.h"
#include "XmlText.h"

#include <highwayhash/sip_hash.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <new>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace telmur_api {
namespace detail {

Arena::~Arena() {
    for (char* block : owned_)
        ::operator delete(block);
    for (const Slab& slab : slabs_)
        ::munmap(slab.at, slab.size);
}

char* Arena::newBlock(std::size_t size) {
    owned_.reserve(owned_.size() + 1); // so that a block is never lost
    owned_.push_back(static_cast<char*>(::operator new(size)));
    return owned_.back();
}

char* Arena::newChunk() {
    if (slabLeft_ == 0) {
        // Slabs grow with the arena, from 4 chunks to 32 (2 MB). They are
        // mapped from the system: the part of a slab before its first aligned
        // chunk (and after its last) is never touched and takes no memory.
        const std::size_t chunks = std::clamp<std::size_t>(chunks_.size(), 4, 32);
        const std::size_t size = (chunks + 1) * kChunkSize;
        slabs_.reserve(slabs_.size() + 1);
        void* mapped =
            ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            throw std::bad_alloc();
        slabs_.push_back({static_cast<char*>(mapped), size});
        const auto at = reinterpret_cast<std::uintptr_t>(mapped);
        slabNext_ = static_cast<char*>(mapped) + (kChunkSize - at % kChunkSize) % kChunkSize;
        slabLeft_ = chunks;
    }
    char* chunk = slabNext_;
    slabNext_ += kChunkSize;
    --slabLeft_;
    return chunk;
}

void* Arena::allocateInNewChunk(std::size_t size, std::size_t alignment) {
    chunks_.reserve(chunks_.size() + 1); // so that a chunk is never lost
    if (size + alignment > kShared) {
        // Its own chunk; the current one stays in use for what follows.
        char* block = newBlock(size + alignment);
        chunks_.push_back(block);
        return block +
               (alignment - reinterpret_cast<std::uintptr_t>(block) % alignment) % alignment;
    }
    char* chunk = newChunk();
    chunks_.push_back(chunk);
    std::memcpy(chunk, &owner_, sizeof owner_);
    current_ = chunks_.size() - 1;
    next_ = chunk + kHeader;
    left_ = kChunkSize - kHeader;
    return allocate(size, alignment);
}

std::uint32_t Arena::refOf(const void* block) const {
    auto offset = static_cast<std::size_t>(static_cast<const char*>(block) - chunks_[current_]);
    if (offset >= kChunkSize || offset % kRefAlignment != 0)
        throw std::logic_error("arena number of a block not in the current chunk");
    if (current_ >= (std::size_t{1} << (32 - kOffsetBits)) - 1)
        throw std::bad_alloc(); // numbers are 32 bits
    return static_cast<std::uint32_t>(current_ << kOffsetBits | offset / kRefAlignment) + 1;
}

namespace {

// The key of the id hash, drawn once per process, so that ids chosen to
// collide in the index would need a secret that never leaves the process.
struct HashKey {
    highwayhash::SipHash13State::Key words = {0, 0};
    HashKey() {
        if (::getrandom(words, sizeof words, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof words)) {
            // No entropy yet (early boot): the clock and where this process
            // was placed in memory are still unknown from outside.
            words[0] = static_cast<std::uint64_t>(
                std::chrono::steady_clock::now().time_since_epoch().count());
            words[1] = reinterpret_cast<std::uintptr_t>(this) ^
                       static_cast<std::uint64_t>(::getpid()) << 32;
        }
    }
};

const highwayhash::SipHash13State::Key& hashKey() {
    static const HashKey key;
    return key.words;
}

// SipHash-1-3 under the process's key: nothing that reaches a caller depends
// on its values or on the order of the index's slots.
std::uint64_t keyedHash(std::string_view id) {
    return highwayhash::SipHash13(hashKey(), id.data(), id.size());
}

// Whether the zero-terminated stored id is the text of id; reads no further
// than the stored id's terminator.
bool sameId(const char* stored, std::string_view id) {
    return std::strncmp(stored, id.data(), id.size()) == 0 && stored[id.size()] == '\0';
}

} // namespace

namespace {

// The id an object is indexed under: its first id attribute.
const char* idOf(const Object& obj) {
    return ObjectBuilder::attribute(obj, kId);
}

} // namespace

std::uint32_t IdIndex::hashId(std::string_view id) {
    return static_cast<std::uint32_t>(keyedHash(id));
}

void IdIndex::build(const std::function<void(Object&, Object&)>& duplicate) {
    const std::size_t n = pending_.size();
    // A load of at most 0.7: short searches, at a size fitted to the ids.
    size_ = std::max<std::size_t>(16, n + n * 3 / 7 + 1);
    slots_.assign(size_, Slot());
    // In the order of the file, so the first of an id is met first and
    // duplicates come in the order of the later ones. The home slot of an id a
    // few ahead is fetched early: once the table outgrows the cache, each
    // insert would otherwise wait for memory.
    constexpr std::size_t kAhead = 16;
    for (std::size_t i = 0; i < n; ++i) {
        const Slot p = pending_[i];
        if (i + kAhead < n)
            __builtin_prefetch(&slots_[home(pending_[i + kAhead].hash)], 1);
        for (std::size_t s = home(p.hash);; s = s + 1 == size_ ? 0 : s + 1) {
            Slot& slot = slots_[s];
            if (slot.object == 0) {
                slot = p;
                break;
            }
            if (slot.hash == p.hash) {
                Object& first = *object(slot);
                Object& later = *object(p);
                if (std::strcmp(idOf(first), idOf(later)) == 0) {
                    duplicate(later, first);
                    break;
                }
            }
        }
    }
    pending_.clear();
}

Object* IdIndex::find(std::string_view id) const {
    if (slots_.empty())
        return nullptr;
    const std::uint32_t ref = findRef(id, static_cast<std::uint32_t>(keyedHash(id)));
    return ref ? object(ref) : nullptr;
}

std::uint32_t IdIndex::findRef(std::string_view id, std::uint32_t hash) const {
    for (std::size_t i = home(hash);; i = i + 1 == size_ ? 0 : i + 1) {
        const Slot& slot = slots_[i];
        if (slot.object == 0)
            return 0;
        if (slot.hash == hash && sameId(idOf(*object(slot)), id))
            return slot.object;
    }
}

void IdIndex::findAll(Search* searches, std::size_t count) const {
    if (slots_.empty())
        return;
    // Three steps a distance apart: the slot of search i is asked for, that
    // of i - kStep read and its candidate object asked for, and that of
    // i - 2 kStep read and its id asked for; search i - 3 kStep compares ids.
    constexpr std::size_t kStep = 8;
    for (std::size_t i = 0; i < count + 3 * kStep; ++i) {
        if (i < count) {
            Search& s = searches[i];
            s.hash = static_cast<std::uint32_t>(keyedHash(s.id));
            __builtin_prefetch(&slots_[home(s.hash)]);
        }
        if (i >= kStep && i - kStep < count) {
            Search& s = searches[i - kStep];
            s.candidate = 0;
            for (std::size_t at = home(s.hash);; at = at + 1 == size_ ? 0 : at + 1) {
                const Slot& slot = slots_[at];
                if (slot.object == 0)
                    break;
                if (slot.hash == s.hash) {
                    s.candidate = slot.object;
                    __builtin_prefetch(object(slot));
                    break;
                }
            }
        }
        if (i >= 2 * kStep && i - 2 * kStep < count) {
            const Search& s = searches[i - 2 * kStep];
            if (s.candidate)
                __builtin_prefetch(idOf(*object(s.candidate)));
        }
        if (i >= 3 * kStep && i - 3 * kStep < count) {
            const Search& s = searches[i - 3 * kStep];
            if (!s.candidate)
                continue; // no object has the id
            if (sameId(idOf(*object(s.candidate)), s.id))
                *s.target = s.candidate;
            else // another id of the same hash came first
                *s.target = findRef(s.id, s.hash);
        }
    }
}

void LineTable::build(const char* begin, std::size_t size) {
    const char* end = begin + size;
    // About one line in 64 bytes to start with; the table is fitted below.
    steps_.reserve(size / 64 + 16);
    marks_.reserve(size / 64 / kGroup + 1);
    marks_.push_back({0, 0});
    std::size_t line = 0;
    std::uint32_t last = 0;
    for (const char* p = begin; p < end;) {
        const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        if (!nl)
            break;
        p = static_cast<const char*>(nl) + 1;
        auto start = static_cast<std::uint32_t>(p - begin);
        if (++line % kGroup == 0) {
            marks_.push_back({start, static_cast<std::uint32_t>(steps_.size())});
        } else if (std::uint32_t distance = start - last; distance < kLong) {
            steps_.push_back(static_cast<std::uint8_t>(distance));
        } else {
            steps_.push_back(kLong);
            for (int shift = 0; shift < 32; shift += 8)
                steps_.push_back(static_cast<std::uint8_t>(distance >> shift));
        }
        last = start;
    }
    // The table lives as long as the tree: its growth slack would too. Only
    // the file is held at this point, so the copy raises no peak.
    steps_.shrink_to_fit();
    marks_.shrink_to_fit();
}

LineTable::Place LineTable::find(std::size_t offset) const {
    auto next = std::upper_bound(marks_.begin(), marks_.end(), offset,
                                 [](std::size_t at, const Mark& mark) { return at < mark.start; });
    auto group = static_cast<std::size_t>(next - marks_.begin()) - 1; // the first mark is 0
    std::size_t step = marks_[group].step;
    std::size_t end = next == marks_.end() ? steps_.size() : next->step;
    Place place{static_cast<std::uint32_t>(group * kGroup + 1), marks_[group].start};
    while (step < end) {
        std::uint32_t distance = steps_[step];
        std::size_t size = 1;
        if (distance == kLong) {
            distance = 0;
            for (int i = 0; i < 4; ++i)
                distance |= std::uint32_t{steps_[step + 1 + i]} << (8 * i);
            size = 5;
        }
        if (place.start + distance > offset)
            break;
        place.start += distance;
        ++place.line;
        step += size;
    }
    return place;
}

int LoadedTree::lineAt(const char* position) const {
    if (!buffer || position < buffer.get() || position > buffer.get() + size)
        return 0;
    return static_cast<int>(lines.find(static_cast<std::size_t>(position - buffer.get())).line);
}

int LoadedTree::columnAt(std::size_t offset) const {
    return static_cast<int>(offset - lines.find(offset).start) + 1;
}

void releaseRoot(LoadedTree* tree, Object* root) {
    auto found = std::lower_bound(tree->roots.begin(), tree->roots.end(), root);
    if (found == tree->roots.end() || *found != root)
        return;
    auto index = static_cast<std::size_t>(found - tree->roots.begin());
    if (!tree->rootAlive[index])
        return;
    tree->rootAlive[index] = false;
    if (--tree->liveRoots == 0)
        delete tree;
}

void appendQuoted(std::string& message, std::string_view text) {
    if (text.size() <= kQuotedLimit) {
        message += text;
    } else {
        message += text.substr(0, kQuotedLimit);
        message += "...";
    }
}

std::string quoted(std::string_view text) {
    std::string shown;
    appendQuoted(shown, text);
    return shown;
}

namespace {

using namespace telmur60;

constexpr const char* kNamespace = "urn:telmur:schema:6.0";

// One schema object placed in the arena, of the class of token.
Object* makeObject(Arena& arena, ClassToken token) {
    // Aligned for the lists that follow it, and for the arena's numbers.
    static_assert(alignof(UriList) <= Arena::kRefAlignment &&
                  alignof(Object) <= Arena::kRefAlignment);
    const std::size_t size = ObjectBuilder::allocationSize(token);
    if (size + Arena::kRefAlignment > Arena::kShared)
        throw std::logic_error("an object too large for the arena's shared chunks");
    void* p = arena.allocate(size, Arena::kRefAlignment);
    switch (token) {
    case telmurClassDocument:
        return new (p) Document;
    case telmurClassApplicationRef:
        return new (p) ApplicationRef;
    case telmurClassUserValue:
        return new (p) UserValue;
    case telmurClassIdObject:
        return new (p) IdObject;
    case telmurClassDocumentHeader:
        return new (p) DocumentHeader;
    case telmurClassTransform:
        return new (p) Transform;
    case telmurClassDescriptionObject:
        return new (p) DescriptionObject;
    case telmurClassAttribute:
        return new (p) Attribute;
    case telmurClassUserData:
        return new (p) UserData;
    case telmurClassEntityRef:
        return new (p) EntityRef;
    case telmurClassLocatorRef:
        return new (p) LocatorRef;
    case telmurClassViewControl:
        return new (p) ViewControl;
    case telmurClassAttribOwner:
        return new (p) AttribOwner;
    case telmurClassDriverComponent:
        return new (p) DriverComponent;
    case telmurClassDriverData:
        return new (p) DriverData;
    case telmurClassExternalReference:
        return new (p) ExternalReference;
    case telmurClassGDEReference:
        return new (p) GDEReference;
    case telmurClassConstraintTargetRef:
        return new (p) ConstraintTargetRef;
    case telmurClassJointData:
        return new (p) JointData;
    case telmurClassMarker:
        return new (p) Marker;
    case telmurClassProperty:
        return new (p) Property;
    case telmurClassJointLimits:
        return new (p) JointLimits;
    case telmurClassPropertyGroup:
        return new (p) PropertyGroup;
    case telmurClassRangeWithUnit:
        return new (p) RangeWithUnit;
    case telmurClassEntity3D:
        return new (p) Entity3D;
    case telmurClassManaged:
        return new (p) Managed;
    case telmurClassGDE:
        return new (p) GDE;
    case telmurClassConstraint:
        return new (p) Constraint;
    case telmurClassStructure:
        return new (p) Structure;
    case telmurClassMechanism:
        return new (p) Mechanism;
    case telmurClassStructureRevision:
        return new (p) StructureRevision;
    case telmurClassMechanismRevision:
        return new (p) MechanismRevision;
    case telmurClassStructureRevisionView:
        return new (p) StructureRevisionView;
    case telmurClassMechanismRevisionView:
        return new (p) MechanismRevisionView;
    case telmurClassStructureUsage:
        return new (p) StructureUsage;
    case telmurClassInstance:
        return new (p) Instance;
    case telmurClassGDEInstance:
        return new (p) GDEInstance;
    case telmurClassConstraintInstance:
        return new (p) ConstraintInstance;
    case telmurClassMechanismInstance:
        return new (p) MechanismInstance;
    case telmurClassOccurrence:
        return new (p) Occurrence;
    case telmurClassMechanismOccurrence:
        return new (p) MechanismOccurrence;
    default:
        return nullptr;
    }
}

bool endsWithJt(std::string_view location) {
    if (location.size() < 3)
        return false;
    std::string_view tail = location.substr(location.size() - 3);
    return tail[0] == '.' && (tail[1] == 'j' || tail[1] == 'J') &&
           (tail[2] == 't' || tail[2] == 'T');
}

bool isJtFormat(std::string_view format) {
    return format.size() == 2 && (format[0] == 'j' || format[0] == 'J') &&
           (format[1] == 't' || format[1] == 'T');
}

// Asks for huge pages for the whole 2 MB pages inside a large block: reading a
// file of 100 MB then faults in 50 pages instead of 25 000, which took a
// tenth of Load. Only a hint: without it, or where the system says no,
// nothing changes.
void adviseHugePages(char* block, std::size_t size) {
    constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
    if (size < 4 * kHuge)
        return;
    auto begin = (reinterpret_cast<std::uintptr_t>(block) + kHuge - 1) & ~(kHuge - 1);
    auto end = (reinterpret_cast<std::uintptr_t>(block) + size) & ~(kHuge - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// Reads the whole of a regular file into tree's buffer; false with result set.
bool readFile(const String& fileName, LoadedTree& tree, Result& result) {
    auto fail = [&](const char* reason) {
        result = Result(1, eSevere,
                        String("Cannot open '" + tree.fileName + "': " + std::string(reason)));
        return false;
    };
    if (!fileName.HasText())
        return fail("no file name given");
    // Only regular files are read: opening a FIFO waits for a writer, reading
    // a pipe or a device may never end, and opening a device can act on it.
    // The kind is checked before opening and again on what was opened (the
    // name may have changed in between), which O_NONBLOCK opens without waiting.
    auto refusal = [](const struct stat& info) -> const char* {
        if (S_ISDIR(info.st_mode))
            return std::strerror(EISDIR);
        return S_ISREG(info.st_mode) ? nullptr : "not a regular file";
    };
    struct stat info {};
    if (::stat(fileName.c_str(), &info) != 0)
        return fail(std::strerror(errno));
    if (const char* reason = refusal(info))
        return fail(reason);
    int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return fail(std::strerror(errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::fstat(fd, &info) != 0)
        return fail(std::strerror(errno));
    if (const char* reason = refusal(info))
        return fail(reason);
    auto size = static_cast<std::size_t>(info.st_size);
    if (size > 0xFFFFFFF0u)
        return fail("file too large (4 GB or more)");
    // Zeros past the end, for the word-wise reads of XmlText.
    tree.buffer.reset(new (std::nothrow) char[size + 1 + kTextPadding]);
    if (!tree.buffer)
        return fail("not enough memory");
    adviseHugePages(tree.buffer.get(), size);
    std::size_t done = 0;
    while (done < size) {
        ssize_t got = ::read(fd, tree.buffer.get() + done, size - done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return fail(std::strerror(errno));
        }
        if (got == 0)
            break; // the file shrank while being read
        done += static_cast<std::size_t>(got);
    }
    tree.size = done;
    std::memset(tree.buffer.get() + done, 0, 1 + kTextPadding);
    return true;
}

struct HashedName {
    std::uint64_t hash;
    std::size_t index;
    const char* name;
};

// The index of the first attribute (from 0) of a tag whose name an earlier
// attribute has, or -1. The names are sorted by their keyed hash (a sort of
// numbers: it reads memory in order, where a table of a million names would
// miss the cache on every insert); equal names then lie together, earliest
// first. Distinct names of one hash are only compared as names in a group
// that holds one, which nobody can choose without the key.
long firstRepeatedAttribute(const std::vector<XmlScanner::Attribute>& attributes,
                            std::vector<HashedName>& sorted) {
    sorted.clear();
    for (const XmlScanner::Attribute& a : attributes)
        sorted.push_back(
            {keyedHash(std::string_view(a.name, a.nameLength)), sorted.size(), a.name});
    std::sort(sorted.begin(), sorted.end(), [](const HashedName& a, const HashedName& b) {
        return a.hash != b.hash ? a.hash < b.hash : a.index < b.index;
    });
    auto byName = [](const HashedName& a, const HashedName& b) {
        int order = std::strcmp(a.name, b.name);
        return order != 0 ? order < 0 : a.index < b.index;
    };
    auto sameName = [](const HashedName& a, const HashedName& b) {
        return std::strcmp(a.name, b.name) == 0;
    };
    long first = -1;
    auto consider = [&first](std::size_t index) {
        if (first < 0 || index < static_cast<std::size_t>(first))
            first = static_cast<long>(index);
    };
    for (auto group = sorted.begin(); group != sorted.end();) {
        auto end = group + 1;
        while (end != sorted.end() && end->hash == group->hash)
            ++end;
        if (std::all_of(group + 1, end, [&](const HashedName& e) { return sameName(e, *group); })) {
            if (end - group > 1)
                consider((group + 1)->index); // the second of one name
        } else {
            std::sort(group, end, byName);
            for (auto e = group + 1; e != end; ++e)
                if (sameName(*e, *(e - 1)) && (e - 1 == group || !sameName(*(e - 1), *(e - 2))))
                    consider(e->index);
        }
        group = end;
    }
    return first;
}

// Whether an attribute name is a namespace declaration (xmlns, xmlns:p) or
// belongs to another namespace (p:a, xml:lang): the schema's names have no
// prefix, and such attributes are not the schema's to know.
bool isNamespaced(const char* name) {
    return std::strcmp(name, "xmlns") == 0 || std::strchr(name, ':') != nullptr;
}

// Builds the objects of one parsed file.
class Builder {
public:
    Builder(LoadedTree& tree, Result& result) : tree_(tree), result_(result) {}

    // Reads the file and builds every object as its element is read, then
    // the id index. Warnings come in the order of their elements in the file,
    // those of duplicate ids after all others. Stops at the first text that
    // is not well-formed XML (see XmlScanner.h and XmlText.h), leaving
    // problem() set; the tree is then of no use.
    void run() {
        if (!walk())
            return;
        ObjectBuilder::sortContent(tree_);
        tree_.ids.build([this](Object& later, Object& first) {
            const char* id = ObjectBuilder::attribute(later, kId);
            int line = later.GetLine();
            warn(6,
                 "Duplicate id '" + quoted(id ? id : "") + "'" + at(line) +
                     "; references resolve to the first, at line " +
                     std::to_string(first.GetLine()),
                 line, id);
        });
    }

    // Every element and text in document order, from the scanner: the text
    // and attributes of ignored elements are checked all the same. The stack
    // holds a frame for each open element.
    bool walk() {
        XmlScanner scanner(tree_.buffer.get(), tree_.size);
        std::vector<Frame> stack;
        stack.reserve(64);
        stack.push_back({nullptr, nullptr, 0, false, 0});
        for (;;) {
            switch (scanner.next()) {
            case XmlScanner::Event::StartTag: {
                Frame& top = stack.back();
                Tag tag{scanner.name(), scanner.nameLength(), scanner.attributes()};
                Object* obj = nullptr;
                if (top.ignored)
                    convertAttributes(tag);
                else
                    obj = build(tag, top);
                if (failed())
                    return false;
                if (!scanner.selfClosing())
                    stack.push_back({obj, nullptr, 0, obj == nullptr, 0});
                break;
            }
            case XmlScanner::Event::EndTag:
                stack.pop_back();
                break;
            case XmlScanner::Event::Text: {
                Frame& top = stack.back();
                if (!convertCharacterData(scanner.text(), scanner.cdata(), problem_))
                    return false;
                if (top.owner)
                    ObjectBuilder::addContent(*top.owner, top.text, scanner.text());
                break;
            }
            case XmlScanner::Event::End:
                return true;
            case XmlScanner::Event::Error:
                problem_.at = tree_.buffer.get() + scanner.errorAt();
                problem_.what = scanner.error();
                return false;
            }
        }
    }

    std::vector<Object*>& roots() { return roots_; }
    const TextProblem& problem() const { return problem_; }

private:
    struct Frame {
        Object* owner;        // null at the top level and in an ignored element
        Object* lastKept;     // the owner's last kept child
        std::uint8_t singles; // the single-child groups already filled
        bool ignored;         // inside an ignored element: checked, not built
        std::uint32_t text;   // the owner's text so far (see ObjectBuilder::addContent)
    };

    // A start tag as the scanner read it.
    struct Tag {
        const char* name;
        std::size_t nameLength;
        const std::vector<XmlScanner::Attribute>& attributes;
        // The value of the first attribute called name, or "".
        const char* attribute(std::string_view wanted) const {
            for (const XmlScanner::Attribute& a : attributes)
                if (std::string_view(a.name, a.nameLength) == wanted)
                    return a.value;
            return "";
        }
    };

    // The attributes of one element, each checked and its value converted in
    // place as it is reached: next() answers false with problem_ set for a
    // repeated name or a value that is not well-formed. Names are compared
    // pairwise while there are few, sorted past that.
    class Attributes {
    public:
        Attributes(Builder& builder, const Tag& tag) : builder_(builder), tag_(tag) {}
        // Moves to the next attribute; false at the end or on a problem
        // (failed() tells them apart).
        bool next() {
            if (static_cast<std::size_t>(index_) == tag_.attributes.size())
                return false;
            const XmlScanner::Attribute& current =
                tag_.attributes[static_cast<std::size_t>(index_)];
            name_ = current.name;
            length_ = current.nameLength;
            bool again = false;
            if (index_ < kPairwise) {
                for (long i = 0; i < index_; ++i)
                    again |= lengths_[i] == length_ && std::memcmp(names_[i], name_, length_) == 0;
                names_[index_] = name_;
                lengths_[index_] = length_;
            } else {
                if (index_ == kPairwise)
                    repeated_ = firstRepeatedAttribute(tag_.attributes, builder_.sorted_);
                again = index_ == repeated_;
            }
            ++index_;
            TextProblem& problem = builder_.problem_;
            if (again) {
                problem.at = name_;
                problem.what = "Duplicate attribute '" + quoted(name_) + "'";
                return false;
            }
            value_ = current.value;
            return convertAttributeValue(value_, problem, &valueLength_);
        }
        const char* name() const { return name_; }
        std::size_t nameLength() const { return length_; }
        char* value() const { return value_; }
        std::size_t valueLength() const { return valueLength_; }

    private:
        static constexpr long kPairwise = 16;
        Builder& builder_;
        const Tag& tag_;
        const char* name_ = nullptr;
        std::size_t length_ = 0;
        char* value_ = nullptr;
        std::size_t valueLength_ = 0;
        long index_ = 0;
        long repeated_ = -1;
        const char* names_[kPairwise];
        std::size_t lengths_[kPairwise];
    };

    // Checks and converts every attribute of the tag; false on a problem.
    bool convertAttributes(const Tag& tag) {
        Attributes attributes(*this, tag);
        while (attributes.next()) {
        }
        return !failed();
    }

    bool failed() const { return problem_.at != nullptr; }

    // A warning about the element at line whose id is id (none when null or empty).
    // The message is kept at its size: built by concatenation, it can hold
    // twice that, and a document may have a warning for every few elements.
    void warn(int code, std::string&& message, int line, const char* id) {
        message.shrink_to_fit();
        result_.AddError(Error(code, eWarning, String(std::move(message)), line,
                               id && *id ? String(id) : String()));
    }

    int lineOf(const Tag& tag) const { return tree_.lineAt(tag.name); }

    static std::string at(int line) { return " at line " + std::to_string(line); }

    // A code-4 or code-8 warning about an element that is not built, once its
    // attributes are checked (its id then reads as it means).
    void warnIgnored(int code, std::string&& message, const Tag& tag) {
        if (convertAttributes(tag))
            warn(code, std::move(message), lineOf(tag), tag.attribute("id"));
    }

    Object* build(const Tag& xml, Frame& frame) {
        const char* name = xml.name;
        ClassToken token = classByName(std::string_view(name, xml.nameLength));
        if (token == 0) {
            warnIgnored(
                4, "Element <" + quoted(name) + ">" + at(lineOf(xml)) + " ignored: unknown element",
                xml);
            return nullptr;
        }
        if (frame.owner) {
            ClassToken ownerToken = frame.owner->GetClassToken();
            ChildRole role = childRole(ownerToken, token);
            if (!role.allowed) {
                warnIgnored(4,
                            "Element <" + std::string(name) + ">" + at(lineOf(xml)) +
                                " ignored: not allowed in <" + classInfo(ownerToken).name + ">",
                            xml);
                return nullptr;
            }
            if (role.single) {
                if (frame.singles & role.single) {
                    warnIgnored(8,
                                "Second <" + std::string(name) + "> in <" +
                                    classInfo(ownerToken).name + ">" + at(lineOf(xml)) + " ignored",
                                xml);
                    return nullptr;
                }
                frame.singles |= role.single;
            }
        }
        Object* obj = makeObject(tree_.arena, token);
        // Taken before readAttributes, whose lists may start a chunk; the
        // parent's child links and the id index name obj by it.
        std::uint32_t ref = tree_.arena.refOf(obj);
        ObjectBuilder::init(*obj, &tree_, xml.name, token);
        readAttributes(*obj, ref, xml);
        if (failed())
            return nullptr;
        if (token == telmurClassDocument && !frame.owner)
            checkNamespace(*obj, xml);
        if (frame.owner) {
            if (frame.lastKept)
                ObjectBuilder::setNextSibling(*frame.lastKept, ref);
            else
                ObjectBuilder::setFirstChild(*frame.owner, ref);
            frame.lastKept = obj;
        } else {
            roots_.push_back(obj);
        }
        return obj;
    }

    // One pass over the element's attributes, which it checks and converts;
    // when a name comes twice, the first counts, as it does for the getters.
    // ref is obj's number in the arena, for the id index.
    void readAttributes(Object& obj, std::uint32_t ref, const Tag& xml) {
        const ClassInfo& info = classInfo(obj.GetClassToken());
        UriList* lists = ObjectBuilder::lists(obj);
        for (int i = 0; i < info.listCount; ++i)
            new (lists + i) UriList();
        ObjectBuilder::clearValues(obj, info);
        std::uint32_t seen = 0;
        std::size_t idLength = 0;
        // Invalid values are reported once all are converted (the message
        // names the element's id, which may come later).
        badValues_.clear();
        Attributes attributes(*this, xml);
        while (attributes.next()) {
            const AttributeRule* found =
                findAttribute(info, attributes.name(), attributes.nameLength());
            if (!found) {
                if (!isNamespaced(attributes.name()))
                    badValues_.push_back({nullptr, attributes.name()});
                continue;
            }
            if (seen >> found->key & 1u)
                continue;
            const AttributeRule& attrRule = *found;
            const AttrKey key = attrRule.key;
            seen |= std::uint32_t{1} << key;
            char* value = attributes.value();
            if (key == kId)
                idLength = attributes.valueLength();
            bool valid = true;
            switch (attrRule.kind) {
            case AttrKind::Text:
            case AttrKind::Uri:
                break;
            case AttrKind::UriList:
                lists[attrRule.slot] = splitList(value);
                break;
            case AttrKind::Number: {
                double ignored = 0;
                if (!parseNumber(value, ignored)) {
                    valid = false;
                    badValues_.push_back({&attrRule, value});
                }
                break;
            }
            case AttrKind::Enum: {
                int literal = enumLiteral(attrRule.enumKind,
                                          std::string_view(value, attributes.valueLength()));
                if (literal == 0) {
                    valid = false;
                    badValues_.push_back({&attrRule, value});
                }
                ObjectBuilder::setEnum(obj, attrRule.slot, literal);
                break;
            }
            }
            if (valid)
                ObjectBuilder::setValue(obj, info, key, value);
        }
        if (failed())
            return;
        for (const BadValue& bad : badValues_) {
            if (!bad.rule)
                unknownAttribute(obj, bad.value, xml);
            else
                badAttribute(obj, *bad.rule, bad.value, xml,
                             bad.rule->kind == AttrKind::Number
                                 ? std::string("is not a number")
                                 : std::string("is not a ") + enumDescription(bad.rule->enumKind));
        }
        // A transform without a type is a general 4x4 matrix.
        ClassToken token = obj.GetClassToken();
        if (token == telmurClassTransform && !(seen >> kType & 1u))
            ObjectBuilder::setEnum(obj, 0, eTransformationTypeGeneral4.Value());
        if (const char* id = idOf(obj); id && *id)
            tree_.ids.add(ref, IdIndex::hashId(std::string_view(id, idLength)));
        if (token == telmurClassExternalReference)
            checkJt(obj);
    }

    void badAttribute(const Object& obj, const AttributeRule& attrRule, std::string_view value,
                      const Tag& xml, const std::string& what) {
        int line = lineOf(xml);
        warn(5,
             std::string("Attribute '") + attributeName(attrRule.key) + "' of <" +
                 obj.GetClassName() + ">" + at(line) + ": '" + quoted(value) + "' " + what,
             line, obj.GetId());
    }

    // An attribute the schema does not give the element's class: its value is
    // not read, which a misspelt name (lowerLimt) would otherwise hide.
    void unknownAttribute(const Object& obj, const char* name, const Tag& xml) {
        int line = lineOf(xml);
        warn(4,
             "Attribute '" + quoted(name) + "' of <" + obj.GetClassName() + ">" + at(line) +
                 " ignored: unknown attribute",
             line, obj.GetId());
    }

    // Splits a list in place: each entry ends at a zero written over the white
    // space that follows it.
    UriList splitList(char* text) {
        std::vector<const char*>& items = scratch_;
        items.clear();
        char* p = text;
        while (*p) {
            while (*p && isXmlSpace(*p))
                ++p;
            if (!*p)
                break;
            items.push_back(p);
            while (*p && !isXmlSpace(*p))
                ++p;
            if (*p)
                *p++ = '\0';
        }
        UriList list;
        if (items.empty())
            return list;
        auto** copy = static_cast<const char**>(
            tree_.arena.allocate(UriList::blockSize(items.size()), alignof(const char*)));
        std::copy(items.begin(), items.end(), copy);
        list.items = copy;
        list.count = static_cast<std::uint32_t>(items.size());
        std::fill_n(list.targets(), list.count, std::uint32_t{0});
        return list;
    }

    void checkJt(const Object& obj) {
        const char* location = ObjectBuilder::attribute(obj, kLocation);
        const char* format = ObjectBuilder::attribute(obj, kFormat);
        bool jt = (format && isJtFormat(format)) || (location && endsWithJt(location));
        if (!jt)
            return;
        // A document may hold a JT part every few elements: the message is
        // made in one block of its size.
        constexpr std::string_view kStart = "Missing Adapter (JT): no reader for '";
        std::string_view shown = location ? location : "";
        std::string message;
        message.reserve(kStart.size() + std::min(shown.size(), kQuotedLimit) + 4);
        message += kStart;
        appendQuoted(message, shown);
        message += '\'';
        warn(517, std::move(message), obj.GetLine(), obj.GetId());
    }

    void checkNamespace(const Object& obj, const Tag& xml) {
        for (const XmlScanner::Attribute& a : xml.attributes) {
            if (std::string_view(a.name, a.nameLength) != "xmlns")
                continue;
            if (std::strcmp(a.value, kNamespace) != 0)
                warn(7, "Document namespace '" + quoted(a.value) + "' is not " + kNamespace,
                     obj.GetLine(), nullptr);
            return;
        }
    }

    LoadedTree& tree_;
    Result& result_;
    std::vector<Object*> roots_;
    std::vector<const char*> scratch_;
    // A value that is not valid for its rule, or (rule null) the name of an
    // unknown attribute; reported in the order of the attributes.
    struct BadValue {
        const AttributeRule* rule;
        const char* value;
    };
    std::vector<BadValue> badValues_;
    std::vector<HashedName> sorted_;
    TextProblem problem_;
};

} // namespace
} // namespace detail

namespace {

Result loadFile(const String& fileName, Array<Handle>& roots) {
    using namespace detail;
    Result result;
    auto tree = std::make_unique<LoadedTree>();
    tree->fileName = fileName.HasText() ? fileName.c_str() : "";
    if (!readFile(fileName, *tree, result))
        return result;
    if (EncodingProblem problem; !readAsUtf8(tree->buffer, tree->size, 1 + kTextPadding, problem)) {
        result.AddError(
            Error(3, eSevere,
                  String("XML error at line " + std::to_string(problem.line) + ", column " +
                         std::to_string(problem.column) + ": " + problem.what),
                  problem.line, String()));
        return result;
    }
    tree->lines.build(tree->buffer.get(), tree->size);
    auto xmlError = [&](std::ptrdiff_t at, const std::string& description) {
        auto offset = static_cast<std::size_t>(std::max<std::ptrdiff_t>(at, 0));
        offset = std::min(offset, tree->size);
        int line = tree->lineAt(tree->buffer.get() + offset);
        result.AddError(Error(3, eSevere,
                              String("XML error at line " + std::to_string(line) + ", column " +
                                     std::to_string(tree->columnAt(offset)) + ": " + description),
                              line, String()));
        return result;
    };
    Builder builder(*tree, result);
    builder.run();
    if (const char* at = builder.problem().at) {
        result = Result(); // what was built and reported so far is void
        return xmlError(at - tree->buffer.get(), builder.problem().what);
    }
    std::vector<Object*>& kept = builder.roots();
    if (kept.empty())
        return result;
    roots.Reserve(static_cast<std::size_t>(roots.Size()) + kept.size());
    for (Object* root : kept)
        roots.Append(Handle(root, tree.get()));
    tree->roots = kept;
    std::sort(tree->roots.begin(), tree->roots.end());
    tree->rootAlive.assign(kept.size(), true);
    tree->liveRoots = kept.size();
    tree.release(); // owned by its root handles from here on
    return result;
}

} // namespace

Result Load(const String& fileName, const Configuration&, Array<Handle>& roots) {
    std::string name = fileName.HasText() ? fileName.c_str() : "";
    try {
        return loadFile(fileName, roots);
    } catch (const std::bad_alloc&) {
        return Result(1, eSevere, String("Cannot open '" + name + "': not enough memory"));
    } catch (const std::exception& e) {
        return Result(1, eSevere, String("Cannot open '" + name + "': " + e.what()));
    }
}

void Handle::Destroy() {
    if (tree_ && object_)
        detail::releaseRoot(tree_, object_);
    object_ = nullptr;
    tree_ = nullptr;
}

} // namespace telmur_api
