// Text of the robotics exports: numbers that read back to the same double, XML that is always
// well formed whatever bytes the document's names hold, comments, indentation that stops
// growing, and the names each format accepts, made unique in one stated way.
#pragma once

#include <telmur/Module.h>

#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace telmur_export {

// The string's bytes (empty for the null string).
inline std::string text(const ACL_String& s) {
    return std::string(s.c_str(), s.length());
}

// The shortest text that reads back to the same double ("0" for both zeros).
std::string number(double value);
// Numbers separated by single spaces.
std::string numbers(std::initializer_list<double> values);

// The text with every byte sequence that XML 1.0 does not allow (control characters, bytes
// that are not valid UTF-8) replaced by '_'; changed tells whether anything was.
std::string validXmlText(std::string_view text, bool* changed = nullptr);
// Escaped for an attribute value or element text (also made valid as above).
std::string escaped(std::string_view text);

// Writes lines of XML with two spaces per level, up to 32 levels (deeper lines stay at the
// indentation of level 32), or without indentation when compact.
class XmlWriter {
public:
    XmlWriter(std::ostream& out, bool compact) : m_out(out), m_compact(compact) {}
    // One line at the current level.
    void line(std::string_view text);
    // A comment line; the text may hold anything ("--" and a trailing '-' are spaced out).
    void comment(std::string_view text);
    void open(std::string_view text) {
        line(text);
        ++m_level;
    }
    void close(std::string_view text) {
        --m_level;
        line(text);
    }
    std::ostream& stream() { return m_out; }

private:
    std::ostream& m_out;
    bool m_compact;
    int m_level = 0;
};

// The names of one scope of a file (the links of a URDF robot, the frames of an SDF model, the
// bodies of an MJCF model): each name asked for is made acceptable (valid XML text, not empty,
// not reserved) and unique. A repeated name gets the first free suffix "_2", "_3", ...; an
// empty one becomes the fallback; a reserved one gets a trailing '_'. Every change is
// described in the warnings, one sentence each. Linear in the number of names.
class NameScope {
public:
    // what: "link", "joint", ... for the warnings; fallback: the name for an empty one.
    NameScope(std::string what, std::string fallback);
    // Names that are taken before any is asked for (compared exactly).
    void reserve(std::string_view name);
    // Characters or sequences to be replaced by '_' (for example "::").
    void forbid(std::string sequence) { m_forbidden.push_back(std::move(sequence)); }
    // Names that must not be used as they are, for example "world".
    void reserveWord(std::string word) { m_words.insert(std::move(word)); }
    // Names that start and end with "__" are reserved too.
    void reserveDoubleUnderscores() { m_doubleUnderscores = true; }
    // Blanks at either end are removed (a reader that trims names would otherwise find two
    // names equal, or one empty).
    void trimBlanks() { m_trimBlanks = true; }

    // The acceptable unique name for the wanted one; a change appends a warning.
    std::string claim(std::string_view wanted, std::vector<std::string>& warnings);
    bool isTaken(std::string_view name) const { return m_taken.count(std::string(name)) > 0; }

private:
    std::string m_what;
    std::string m_fallback;
    std::vector<std::string> m_forbidden;
    std::unordered_set<std::string> m_words;
    bool m_doubleUnderscores = false;
    bool m_trimBlanks = false;
    std::unordered_set<std::string> m_taken;
    // For each base name, the next suffix to try, so that n repeats cost n steps.
    std::unordered_map<std::string, int> m_nextSuffix;
};

// "deg" and similar for messages: the text quoted, made valid; a text of more than 240 bytes
// shows its first 120 and its length ("AAA..." (1048576 bytes)).
std::string quoted(std::string_view text);

} // namespace telmur_export
