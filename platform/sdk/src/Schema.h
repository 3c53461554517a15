// The document schema as tables: classes and their bases, attributes with their
// kinds, which children each class keeps, and the enumeration literals. The keys and
// rows are written from the schema (SchemaKeys.h, SchemaRows.inc).
#pragma once

#include "SchemaKeys.h"
#include "telmur60.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace telmur_api::detail {

static_assert(kAttrKeyCount <= 32, "one bit per attribute in a mask of 32 bits");

enum class AttrKind : std::uint8_t { Text, Uri, UriList, Number, Enum };

// How the loader reads one attribute of a class: which attribute it is, what
// its value holds, and where the value goes in the object.
struct AttributeRule {
    AttrKey key;
    AttrKind kind;
    EnumKind enumKind;
    // For Enum: the index in Object::enums_; for UriList: the index in the
    // object's list table; for Uri: the index in its table of targets.
    // Unused otherwise.
    std::uint8_t slot;
    std::uint8_t length; // of name
    const char* name;    // attributeName(key), kept here for the loader's scan
};

struct ChildRole {
    bool allowed = false;
    std::uint8_t single = 0; // a SingleGroup bit, 0 for a listed child
};

struct ClassInfo {
    const char* name = "";
    ClassToken parent = 0;
    std::uint64_t ancestors = 0;               // bit t set for the class itself and every base
    const AttributeRule* attributes = nullptr; // own and inherited, bases first
    std::uint8_t attributeCount = 0;
    std::uint8_t listCount = 0; // URI list attributes, own and inherited
    // Text, URI and number attributes, own and inherited: their values are kept
    // as text (enumerations are kept decoded, URI lists split).
    std::uint8_t valueCount = 0;
    std::uint8_t uriCount = 0; // single URI attributes, own and inherited
    // The number among those values of each attribute, -1 where the class
    // keeps no value of it.
    std::int8_t valueOf[kAttrKeyCount] = {};
    // The number of each single URI attribute among the class's targets, -1
    // where the class has no such attribute.
    std::int8_t uriOf[kAttrKeyCount] = {};
};

// The class records by token, built when the library is loaded, before
// anything can call into it; entry 0 is an empty record.
extern const ClassInfo* const s_classInfo;
// The class of token, or an empty record for 0 and unknown tokens.
inline const ClassInfo& classInfo(ClassToken token) {
    return s_classInfo[token < kClassCount ? token : 0];
}
// The token of an element name, or 0 when no class has that name.
ClassToken classByName(const char* name);
// The same for a name of known length (which need not end in a zero).
ClassToken classByName(std::string_view name);
inline bool isSubClass(ClassToken token, ClassToken base) {
    return base < 64 && (classInfo(token).ancestors >> base & 1u) != 0;
}
const char* attributeName(AttrKey key);

// The attribute of info that name (of length bytes) names, or null: a scan
// of at most six names, most of which the length and first byte rule out.
inline const AttributeRule* findAttribute(const ClassInfo& info, const char* name,
                                          std::size_t length) {
    for (std::uint8_t i = 0; i < info.attributeCount; ++i) {
        const AttributeRule& rule = info.attributes[i];
        if (rule.length == length && rule.name[0] == name[0] &&
            std::memcmp(rule.name, name, length) == 0)
            return &rule;
    }
    return nullptr;
}
// What a parent of class parent does with a child element of class child.
ChildRole childRole(ClassToken parent, ClassToken child);
// 1 to n for a literal of the enumeration, 0 when it is none of them.
int enumLiteral(EnumKind kind, const char* literal);
int enumLiteral(EnumKind kind, std::string_view literal);
// The words for an enumeration in messages ("marker type").
const char* enumDescription(EnumKind kind);

} // namespace telmur_api::detail
