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

// A JSON document owned by the host: a root object and every node below it.
// Nodes never move once handed out.
class JsonDocument {
public:
    JsonDocument();
    ~JsonDocument();
    JsonDocument(const JsonDocument&) = delete;
    JsonDocument& operator=(const JsonDocument&) = delete;

    JsonObj& root();
    // Writes the document as text, indented by two spaces per level (up to 32
    // levels; deeper values at the indentation of level 32) or on one line,
    // with no line end after it; false when the stream reports an error.
    bool write(std::FILE* out, bool indented) const;
    // The same text as a string (empty if the document cannot be written).
    std::string toString(bool indented) const;

private:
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
