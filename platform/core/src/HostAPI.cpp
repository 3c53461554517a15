// The host's API object: name checks and the JSON operations the loader
// writes through.
#include <Halvoran/HostAPI.h>

#include <telmur/Module.h>

#include <cstring>
#include <utility>

namespace {

constexpr std::size_t kLongName = 1900; // names of this many bytes or more are too long
constexpr int kAcceptable = 0;
constexpr int kRefused = 1;
constexpr int kReservedWord = 8282;
constexpr int kTooLong = 8902;

// An empty function means that no replacement is set. It is created on first use, so it is ready
// even for a caller that runs during static initialisation.
std::function<int(const char*)>& replacedNameRule() {
    static std::function<int(const char*)> s_rule;
    return s_rule;
}

bool isLetter(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// ASCII letters and digits, the underscore, and every byte of a multi-byte
// UTF-8 sequence.
bool isNameCharacter(unsigned char c) {
    return isLetter(c) || (c >= '0' && c <= '9') || c == '_' || c >= 0x80;
}

// A digit may follow but not lead: "_2nd" passes, "2nd" is refused.
bool isNameStart(unsigned char c) {
    return isLetter(c) || c == '_' || c >= 0x80;
}

// The match is exact and case-sensitive, so "base" and "World2" are not reserved.
bool isReservedWord(const char* name) {
    for (const char* word : {"Base", "World", "Root"})
        if (std::strcmp(name, word) == 0)
            return true;
    return false;
}

// An empty name is refused by the first test, since its terminating zero is no name start. A bad
// character anywhere is reported ahead of excessive length, because the whole name is scanned
// first.
int hostNameRule(const char* name) {
    if (!name || !isNameStart(static_cast<unsigned char>(name[0])))
        return kRefused;
    std::size_t length = 1;
    for (; name[length]; ++length)
        if (!isNameCharacter(static_cast<unsigned char>(name[length])))
            return kRefused;
    if (isReservedWord(name))
        return kReservedWord;
    // The length counts bytes, not characters: 1899 pass, 1900 do not, and 950 two-byte letters
    // already reach the limit.
    return length >= kLongName ? kTooLong : kAcceptable;
}

// The process's one API object; never destroyed, so that code running late
// in shut-down can still reach it.
class CoreHostAPI final : public HostAPI {
public:
    ~CoreHostAPI() override = default;
};

} // namespace

const char* HostAPI::hostName() const {
    return "Halvoran";
}
int HostAPI::hostVersion() const {
    return 1;
}

// A replacement rule decides alone: it also receives null and reserved words, and its result is
// returned unchanged.
int HostAPI::checkName(const char* name) {
    if (const auto& rule = replacedNameRule())
        return rule(name);
    return hostNameRule(name);
}

// Answers from the built-in list even while a replacement rule is set; null is not reserved.
bool HostAPI::isReservedName(const char* name) const {
    return name && isReservedWord(name);
}

void HostAPI::writeInteger(JsonObj& obj, const ACL_String& key, std::int64_t value) {
    // The qualifier is needed here and in the methods below: unqualified, the name would find this
    // class's own members, which hide the free functions.
    Halvoran::writeInteger(obj, key.c_str(), value);
}

void HostAPI::writeReal(JsonObj& obj, const ACL_String& key, double value) {
    Halvoran::writeReal(obj, key.c_str(), value);
}

void HostAPI::writeReal(JsonArray& array, double value) {
    Halvoran::writeReal(array, value);
}

void HostAPI::writeString(JsonObj& obj, const ACL_String& key, const ACL_String& value) {
    Halvoran::writeString(obj, key.c_str(), value.c_str());
}

void HostAPI::writeString(JsonArray& array, const ACL_String& value) {
    Halvoran::writeString(array, value.c_str());
}

// Null when the document refuses the write, so callers must check before writing into the result.
// The document owns the object.
JsonObj* HostAPI::addObject(JsonObj& obj, const ACL_String& key) {
    return Halvoran::addObject(obj, key.c_str());
}

JsonObj* HostAPI::addObject(JsonArray& array) {
    return Halvoran::addObject(array);
}

JsonArray* HostAPI::addArray(JsonObj& obj, const ACL_String& key) {
    return Halvoran::addArray(obj, key.c_str());
}

JsonArray* HostAPI::addArray(JsonArray& array) {
    return Halvoran::addArray(array);
}

HostAPI::~HostAPI() = default;

extern "C" HostAPI* getQuendarAPI() {
    // Initialisation of a local static runs once, even when first calls come from several threads
    // at the same time.
    static CoreHostAPI* const s_api = new CoreHostAPI;
    return s_api;
}

namespace Halvoran::testing {

// Passing an empty function has the same effect as resetNameRule.
void setNameRule(std::function<int(const char*)> rule) {
    replacedNameRule() = std::move(rule);
}

void resetNameRule() {
    replacedNameRule() = nullptr;
}

} // namespace Halvoran::testing
