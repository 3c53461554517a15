// The host's core library: the HostAPI object with name checks and the JSON
// model the library writes into.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

class ACL_String;
class JsonObj;
class JsonArray;

// The host's API object; the loader reaches it through "getQuendarAPI".
// The order of the virtual operations is the host's slot order.
class HostAPI {
public:
    // The host application's name and version.
    virtual const char* hostName() const;
    virtual int hostVersion() const;
    // 0 when the name is acceptable unchanged; 8282 reserved word; 8902 too
    // long; 1 anything else.
    virtual int checkName(const char* name);
    // True when the name is one of the host's reserved words.
    virtual bool isReservedName(const char* name) const;

    virtual void writeInteger(JsonObj& obj, const ACL_String& key, std::int64_t value);
    virtual void writeReal(JsonObj& obj, const ACL_String& key, double value);
    virtual void writeReal(JsonArray& array, double value);
    virtual void writeString(JsonObj& obj, const ACL_String& key, const ACL_String& value);
    virtual void writeString(JsonArray& array, const ACL_String& value);
    // The writes of a document that is over its limit are dropped, and its
    // addObject and addArray answer null (see Halvoran::JsonDocument).
    // New empty object under the key / appended; stays valid while its document lives.
    virtual JsonObj* addObject(JsonObj& obj, const ACL_String& key);
    virtual JsonObj* addObject(JsonArray& array);
    // New empty array under the key / appended; stays valid while its document lives.
    virtual JsonArray* addArray(JsonObj& obj, const ACL_String& key);
    virtual JsonArray* addArray(JsonArray& array);

protected:
    virtual ~HostAPI();
};

extern "C" HostAPI* getQuendarAPI();

namespace Halvoran {

namespace detail {
class Sink;
}

// The compact text of a document streamed into it (JsonDocument::stream), held
// until it is written out whole: for an output that cannot be taken back once
// written (a pipe, a terminal), where a failed run must write nothing. The
// first holdInMemory bytes are held in memory, in chunks of a megabyte; past
// them, when a folder is given, the text moves to a temporary file there that
// has no name (or loses it at once), so that nothing is left behind whatever
// happens to the run, and memory keeps one chunk. Costs no node.
class JsonTextSink {
public:
    static constexpr std::uint64_t kHoldInMemory = std::uint64_t{4} << 20;

    // Without a folder, everything is held in memory.
    explicit JsonTextSink(std::string folder = {}, std::uint64_t holdInMemory = kHoldInMemory);
    ~JsonTextSink();
    JsonTextSink(const JsonTextSink&) = delete;
    JsonTextSink& operator=(const JsonTextSink&) = delete;

    // The bytes held.
    std::uint64_t size() const;
    // The folder of the temporary file.
    const std::string& folder() const;
    // The errno of the failure that stopped the text from going into the temporary
    // file (making it, writing it); 0 when none did. Text that memory could not be
    // found for is refused too, with this 0.
    int fileError() const;
    // Writes the text to out as it is held, or indented as an indented stream
    // indents it (two spaces per level, up to 32 levels); false when a write
    // or reading the temporary file back fails. The caller flushes out. Given
    // the descriptor of the pipe that out writes into, the compact text in the
    // temporary file is moved into the pipe without being read back (splice).
    bool writeTo(std::FILE* out, bool indented, int pipe = -1) const;
    // The text, in either form (for tests).
    std::string toString(bool indented) const;

private:
    friend class JsonDocument;
    detail::Sink& sink();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A JSON document owned by the host: a root object and every node below it.
// Nodes never move once handed out. Every string and real is rendered into
// its JSON text as it is written into the document, so writing the document
// out is copying.
//
// Size and limit. The document counts, as it is built, the exact size in
// bytes of its text in both forms that write() produces: compact (every
// key, value, quote, escape, colon, comma and bracket) and indented (the
// same with the line ends, the indentation and the space after each colon).
// A limit bounds one of the two (compact unless told otherwise): a write
// that would take that size past the limit is refused, and so is
// everything after it; addObject and addArray answer null, the other writes
// are dropped, and overLimit() is true. What the document holds is always
// a complete document within its limit, but an over-limit document is
// never written: write() and toString() write nothing, so no output is ever
// cut short by the limit. Writing in the form that is not counted checks its
// size before the first byte; if it is past the limit, the document is over
// its limit from then on. Memory that cannot be allocated is refused the
// same way, except that overLimit() stays false.
class JsonDocument {
public:
    JsonDocument();
    ~JsonDocument();
    JsonDocument(const JsonDocument&) = delete;
    JsonDocument& operator=(const JsonDocument&) = delete;

    JsonObj& root();
    // Limits the size of the compact (or indented) text to bytes; 0 lifts
    // the limit. A document already past the new limit is over it at once;
    // being over the limit is never undone, since content was lost.
    void setLimit(std::uint64_t bytes, bool indented = false);
    // True once the document has refused content because of its limit (or a
    // write found the form asked for past the limit).
    bool overLimit() const;
    // True once the document has refused content because an allocation failed.
    bool outOfMemory() const;
    // The exact size of the text write() produces in the given form.
    std::uint64_t size(bool indented) const;
    // Writes the document as text, indented by two spaces per level (up to 32
    // levels; deeper values at the indentation of level 32) or on one line,
    // with no line end after it; false, with nothing written, when the
    // document is over its limit or ran out of memory, and false when the
    // stream reports an error.
    bool write(std::FILE* out, bool indented) const;
    // The same text as a string (empty if the document cannot be written).
    std::string toString(bool indented) const;

    // Streaming. Called on a new document, stream() makes it write its text
    // to out, in the form asked, as it is built, instead of keeping it: the
    // document then holds only its nodes, and write() and toString() write
    // nothing. The text is the same as write() would write, and the limit
    // and size count as above (the limit bounds the form streamed), but the
    // nodes must be written in order: a node is closed, and takes no more
    // content, once something is written into one of its ancestors; the
    // root stays open until finish(). A write into a closed node is refused,
    // with everything after it, and outOfOrder() is true. What was streamed
    // of a document that refused content, or ran out of memory, is cut short:
    // the caller discards it. stream() answers false (and nothing changes)
    // when the document already holds content or is over its limit.
    bool stream(std::FILE* out, bool indented);
    // The same, streaming the compact text into text (which must outlive the
    // stream), to be written out once it is complete, in either form; the
    // limit bounds the form setLimit named.
    bool stream(JsonTextSink& text);
    // Closes every node and flushes what is buffered to the stream (the
    // caller flushes the stream itself); false when the document refused
    // content, ran out of memory or was written out of order, or a write to
    // the stream failed: then the text streamed is incomplete.
    bool finish();
    bool outOfOrder() const;

private:
    // False when the document is over its limit or its text in that form
    // would pass it.
    bool fits(bool indented) const;

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Plain-text access for the host's own code (the command line host and
// tests), so they need not build ACL_Strings.
void writeInteger(JsonObj& obj, const char* key, std::int64_t value);
void writeReal(JsonObj& obj, const char* key, double value);
void writeReal(JsonArray& array, double value);
void writeString(JsonObj& obj, const char* key, const char* value);
void writeString(JsonArray& array, const char* value);
JsonObj* addObject(JsonObj& obj, const char* key);
JsonObj* addObject(JsonArray& array);
JsonArray* addArray(JsonObj& obj, const char* key);
JsonArray* addArray(JsonArray& array);

namespace testing {
// Replaces the host's name rule for the rest of the process (until reset).
void setNameRule(std::function<int(const char*)> rule);
void resetNameRule();
} // namespace testing

} // namespace Halvoran
