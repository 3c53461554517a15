// The run-time class registrar: keeps the registered class records in order
// and gives each a code and a mask so that a kind-of test is one AND and one
// compare.
//
// Coding. The low bits of a record's code spell its path from a root of the
// tree of registered base records, one bit field per level. The field that
// tells a record's children apart starts right above the record's own bits;
// its width is fixed when the first child is coded, with room for twice the
// children registered at that time (at least 15), so that children registered
// later fit the same field and no code ever changes. A record's mask covers
// all of its own bits. So D.code & B.mask == B.code exactly when B's path is
// a prefix of D's, that is when D is B or derives from B.
#include <Halvoran/BaseDLL.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>
#include <vector>

int uniqueClassIdCounter = 0;

namespace {

constexpr unsigned kCodeBits = 64;
constexpr unsigned kRootFieldWidth = 6; // room for 63 roots
constexpr unsigned kMinChildFieldWidth = 4;
// Longest chain of base records followed before it is taken for a loop.
constexpr std::size_t kMaxBaseChain = 1u << 16;

struct Node {
    HCLRuntimeClass* record = nullptr; // null for the parent of the roots
    std::uint64_t code = 0;
    std::uint64_t mask = 0;
    unsigned usedBits = 0;           // low bits of the code that spell the path
    unsigned childFieldWidth = 0;    // 0 until the first child is coded
    std::uint64_t nextChildSlot = 1; // slot 0 would not tell a child from its parent
    bool coded = false;
};

struct Registry {
    std::vector<HCLRuntimeClass*> records;                  // registration order
    std::unordered_map<const HCLRuntimeClass*, Node> nodes; // one per registered record
    Node roots;                                             // parent of every root
    Registry() {
        roots.coded = true;
        roots.childFieldWidth = kRootFieldWidth;
    }
};

Registry& registry() {
    static Registry s_registry;
    return s_registry;
}

[[noreturn]] void fail(const char* what, const HCLRuntimeClass* record) {
    std::fprintf(stderr, "MetaClassInitializer: %s (class '%s')\n", what,
                 record && record->className ? record->className : "?");
    std::abort();
}

// The nearest registered record up the chain of base records, or null when
// there is none: a record whose bases were never registered is a root.
HCLRuntimeClass* registeredBase(const Registry& reg, const HCLRuntimeClass* record) {
    std::size_t steps = 0;
    for (const HCLRuntimeClass* base = record->baseClass; base; base = base->baseClass) {
        if (auto found = reg.nodes.find(base); found != reg.nodes.end())
            return found->second.record;
        if (++steps > kMaxBaseChain)
            fail("the chain of base records loops", record);
    }
    return nullptr;
}

Node& nodeOf(Registry& reg, const HCLRuntimeClass* record) {
    return record ? reg.nodes.at(record) : reg.roots;
}

unsigned childFieldWidth(std::size_t pendingChildren) {
    const unsigned wanted = static_cast<unsigned>(std::bit_width(2 * pendingChildren));
    return wanted > kMinChildFieldWidth ? wanted : kMinChildFieldWidth;
}

void assign(Registry& reg, HCLRuntimeClass* record, const HCLRuntimeClass* parent,
            std::unordered_map<const HCLRuntimeClass*, std::size_t>& pending) {
    Node& up = nodeOf(reg, parent);
    if (up.childFieldWidth == 0)
        up.childFieldWidth = childFieldWidth(pending[parent]);
    const unsigned width = up.childFieldWidth;
    if (up.usedBits + width > kCodeBits)
        fail("no room for a code: the class tree is too deep", record);
    const std::uint64_t slots = (std::uint64_t{1} << width) - 1;
    if (up.nextChildSlot > slots)
        fail("no room for a code: too many classes share this base", record);

    Node& node = reg.nodes.at(record);
    node.code = up.code | (up.nextChildSlot << up.usedBits);
    node.mask = up.mask | (slots << up.usedBits);
    node.usedBits = up.usedBits + width;
    node.coded = true;
    ++up.nextChildSlot;
    record->classCode = node.code;
    record->classMask = node.mask;
}

} // namespace

MetaClassInitializer::MetaClassInitializer(HCLRuntimeClass* record) {
    Registry& reg = registry();
    if (!record || reg.nodes.count(record))
        return;
    reg.records.push_back(record);
    reg.nodes.emplace(record, Node{.record = record});
}

void MetaClassInitializer::init() {
    Registry& reg = registry();
    // Children waiting for a code, per parent (null: the roots); a parent's
    // child field is sized by them when its first child is coded.
    std::unordered_map<const HCLRuntimeClass*, std::size_t> pending;
    for (HCLRuntimeClass* record : reg.records)
        if (!reg.nodes.at(record).coded)
            ++pending[registeredBase(reg, record)];

    // Bases before derived classes, whatever the registration order.
    std::vector<HCLRuntimeClass*> chain;
    for (HCLRuntimeClass* record : reg.records) {
        chain.clear();
        HCLRuntimeClass* top = record;
        while (top && !nodeOf(reg, top).coded) {
            if (chain.size() > reg.records.size())
                fail("the chain of base records loops", record);
            chain.push_back(top);
            top = registeredBase(reg, top);
        }
        for (std::size_t i = chain.size(); i-- > 0;)
            assign(reg, chain[i], i + 1 < chain.size() ? chain[i + 1] : top, pending);
    }
}

std::size_t MetaClassInitializer::registeredCount() {
    return registry().records.size();
}

const HCLRuntimeClass* MetaClassInitializer::registered(std::size_t index) {
    const Registry& reg = registry();
    return index < reg.records.size() ? reg.records[index] : nullptr;
}
