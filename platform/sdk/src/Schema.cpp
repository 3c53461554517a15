// The document schema as tables, built once: the class tree, each class's
// attributes, the children each class keeps and the enumeration literals (their rows
// written from the schema in SchemaRows.inc).
#include "Schema.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace telmur_api::detail {
namespace {

using namespace telmur60;

// Turns hand-written rows into lookup tables that are filled once and then only read. The Tables
// constructor walks classRows() from base to derived class, so each class starts from its base's
// finished attribute list and ancestor bits. It then numbers the values each class keeps, fills
// the name tables and spreads childRules() down the tree. The lookup functions at the end only
// read the finished s_tables, and answer a name or token they don't know with 0, an empty string
// or an empty role. Tokens, attribute keys and enumeration kinds serve directly as array indexes,
// so the lists here must keep the order of those constants.
struct OwnAttr {
    AttrKey key;
    AttrKind kind;
    EnumKind enumKind = EnumKind::None;
};

// One class as written by hand: only the attributes it adds itself, since inherited ones are
// merged in by Tables. A parent of 0 marks a root of the tree.
struct ClassRow {
    ClassToken token;
    const char* name;
    ClassToken parent;
    std::vector<OwnAttr> attributes;
};

struct ChildRule {
    ClassToken parent;
    ClassToken child;
    // A SingleGroup bit, or 0 when the parent may have a list of such children.
    std::uint8_t single;
};

#include "SchemaRows.inc"

// Names to values in one flat open-addressing table: the length and three
// bytes place a name, one comparison of the whole (by the C library, a few
// words at a time) confirms it.
template <typename Value> class NameTable {
public:
    void add(const char* name, Value value) {
        std::size_t length = std::strlen(name);
        std::size_t i = bucketOf(name, length);
        while (entries_[i].name)
            i = (i + 1) % kSize;
        entries_[i] = {name, length, value};
    }
    bool find(const char* name, Value& value) const { return find(name, std::strlen(name), value); }
    bool find(const char* name, std::size_t length, Value& value) const {
        for (std::size_t i = bucketOf(name, length); entries_[i].name; i = (i + 1) % kSize)
            if (entries_[i].length == length && std::memcmp(entries_[i].name, name, length) == 0) {
                value = entries_[i].value;
                return true;
            }
        return false;
    }

private:
    // Three times the longest list (the 41 class names): a name is found
    // at its first slot all but about one time in ten. The tables are
    // written when the library is loaded, so their size is memory that
    // every process loading it holds.
    static constexpr std::size_t kSize = 128;
    // A null name marks a free slot, so every slot has to start out null.
    struct Entry {
        const char* name = nullptr;
        std::size_t length = 0;
        Value value{};
    };
    static std::size_t bucketOf(const char* name, std::size_t length) {
        // An empty name has no last byte: length - 1 would wrap around and read far outside the
        // string. Any fixed bucket will do, since no stored name has length 0 and the lookup ends
        // in a miss.
        if (length == 0)
            return 0;
        auto byte = [name](std::size_t at) {
            // Going through unsigned char keeps bytes above 0x7F from being sign-extended where
            // char is signed, so a name gets the same bucket on every platform.
            return static_cast<std::uint32_t>(static_cast<unsigned char>(name[at]));
        };
        // Mixes the length with the first, middle and last byte. For a one-letter name such as "x"
        // all three are the same byte. Names that agree in all four inputs share a bucket and are
        // told apart by probing.
        std::uint32_t h = static_cast<std::uint32_t>(length) * 0x9E3779B1u;
        h ^= byte(0) * 0x85EBCA77u;
        h ^= byte(length / 2) * 0xC2B2AE3Du;
        h ^= byte(length - 1) * 0x27D4EB2Fu;
        // The remainder by 128 keeps just the low seven bits, and the low bits of a product depend
        // only on the low bits of its factors. Folding in the bits from 15 upwards lets the better
        // mixed upper half take part.
        return (h ^ (h >> 15)) % kSize;
    }
    Entry entries_[kSize];
};

struct Tables {
    std::array<ClassInfo, kClassCount> classes{};
    std::array<std::vector<AttributeRule>, kClassCount> attributes{};
    std::array<std::array<ChildRole, kClassCount>, kClassCount> roles{};
    NameTable<ClassToken> byName;
    NameTable<int> enumLiterals[kEnumKindCount];

    Tables() {
        for (const ClassRow& row : classRows()) {
            ClassInfo& info = classes[row.token];
            info.name = row.name;
            info.parent = row.parent;
            info.ancestors = (std::uint64_t{1} << row.token);
            std::vector<AttributeRule>& all = attributes[row.token];
            std::uint8_t enums = 0;
            std::uint8_t lists = 0;
            std::uint8_t uris = 0;
            if (row.parent != 0) {
                const ClassInfo& base = classes[row.parent];
                info.ancestors |= base.ancestors;
                all = attributes[row.parent];
                for (const AttributeRule& attrRule : all) {
                    enums += attrRule.kind == AttrKind::Enum;
                    lists += attrRule.kind == AttrKind::UriList;
                    uris += attrRule.kind == AttrKind::Uri;
                }
            }
            for (const OwnAttr& own : row.attributes) {
                std::uint8_t slot = 0;
                if (own.kind == AttrKind::Enum)
                    slot = enums++;
                else if (own.kind == AttrKind::UriList)
                    slot = lists++;
                else if (own.kind == AttrKind::Uri)
                    slot = uris++;
                const char* name = kAttributeNames[own.key];
                all.push_back({own.key, own.kind, own.enumKind, slot,
                               static_cast<std::uint8_t>(std::strlen(name)), name});
            }
            info.listCount = lists;
            info.uriCount = uris;
            byName.add(row.name, row.token);
        }
        for (ClassToken t = 1; t < kClassCount; ++t) {
            ClassInfo& info = classes[t];
            info.attributes = attributes[t].data();
            info.attributeCount = static_cast<std::uint8_t>(attributes[t].size());
            std::fill(std::begin(info.valueOf), std::end(info.valueOf), std::int8_t{-1});
            std::fill(std::begin(info.uriOf), std::end(info.uriOf), std::int8_t{-1});
            for (const AttributeRule& attrRule : attributes[t]) {
                if (attrRule.kind != AttrKind::Enum && attrRule.kind != AttrKind::UriList)
                    info.valueOf[attrRule.key] = static_cast<std::int8_t>(info.valueCount++);
                if (attrRule.kind == AttrKind::Uri)
                    info.uriOf[attrRule.key] = static_cast<std::int8_t>(attrRule.slot);
            }
        }
        for (int kind = 0; kind < kEnumKindCount; ++kind) {
            const auto& list = literals(static_cast<EnumKind>(kind));
            for (std::size_t i = 0; i < list.size(); ++i)
                enumLiterals[kind].add(list[i], static_cast<int>(i) + 1);
        }
        // A rule for a class holds for every class below it.
        for (ClassToken parent = 1; parent < kClassCount; ++parent)
            for (const ChildRule& rule : childRules())
                if (isBelow(parent, rule.parent))
                    roles[parent][rule.child] = {true, rule.single};
        // A document keeps every known element except another document.
        for (ClassToken child = 2; child < kClassCount; ++child)
            roles[telmurClassDocument][child] = {true, 0};
    }

    // True for the class itself too, since its own bit is set; that is how a rule reaches the very
    // class it names. It reads the member directly because isSubClass goes through s_classInfo,
    // which is set only after this constructor has finished.
    bool isBelow(ClassToken token, ClassToken base) const {
        return (classes[token].ancestors >> base & 1u) != 0;
    }
};

// Built when the library is loaded, before anything can call into it.
const Tables s_tables;

const Tables& tables() {
    return s_tables;
}

} // namespace

// Entry 0 is never filled: the empty record.
const ClassInfo* const s_classInfo = tables().classes.data();

ClassToken classByName(const char* name) {
    // 0 is never a class's token, so it can stand for an unknown name.
    ClassToken token = 0;
    return tables().byName.find(name, token) ? token : 0;
}

ClassToken classByName(std::string_view name) {
    ClassToken token = 0;
    return tables().byName.find(name.data(), name.size(), token) ? token : 0;
}

const char* attributeName(AttrKey key) {
    // Answers an empty string rather than null for kAttrKeyCount and above, so the result can
    // always be used as text.
    return key < kAttrKeyCount ? kAttributeNames[key] : "";
}

ChildRole childRole(ClassToken parent, ClassToken child) {
    // Tokens are checked before they index the table. 0 and unknown tokens get the default role:
    // not allowed, no single group.
    if (parent == 0 || parent >= kClassCount || child == 0 || child >= kClassCount)
        return {};
    return tables().roles[parent][child];
}

int enumLiteral(EnumKind kind, const char* literal) {
    int value = 0;
    // kind is used as an index without a check, so it must be one of the declared EnumKind values.
    return tables().enumLiterals[static_cast<int>(kind)].find(literal, value) ? value : 0;
}

int enumLiteral(EnumKind kind, std::string_view literal) {
    int value = 0;
    return tables().enumLiterals[static_cast<int>(kind)].find(literal.data(), literal.size(), value)
               ? value
               : 0;
}

const char* enumDescription(EnumKind kind) {
    const auto index = static_cast<std::size_t>(kind);
    return index < std::size(kEnumDescriptions) ? kEnumDescriptions[index] : kEnumDescriptions[0];
}

} // namespace telmur_api::detail
