// TELMUR_ObjectBase: "ClassType" and the JSON operations, each one call of the
// host's API.
#include <telmur/Model.h>

#include <Halvoran/HostAPI.h>

#include "base/StaticStrings.h"

// Turns model objects into JSON by passing each value to the host's API. A nested object is
// written by adding an empty child to its parent and then letting the value's writeToJson fill
// that child, so a whole model is written depth first. The host is fetched anew on each call;
// without one, the scalar writers write nothing and the others return null or false.
TELMUR_ObjectBase::~TELMUR_ObjectBase() = default;

void TELMUR_ObjectBase::writeToJson(JsonObj& obj) const {
    // Derived writers such as TELMUR_Document's call this before adding their own members, so the
    // type name goes in first.
    writeStringToJson(obj, TELMUR_Strings::s_ClassType, getObjectTypeName());
}

JsonObj* TELMUR_ObjectBase::writeEmptyObjectToJson(JsonObj& obj, const ACL_String& key) {
    HostAPI* host = TELMUR_hostAPI();
    // Null means that nothing was added, so callers must check the result before writing into it.
    return host ? host->addObject(obj, key) : nullptr;
}

JsonArray* TELMUR_ObjectBase::writeEmptyArrayToJson(JsonObj& obj, const ACL_String& key) {
    HostAPI* host = TELMUR_hostAPI();
    return host ? host->addArray(obj, key) : nullptr;
}

JsonArray* TELMUR_ObjectBase::writeEmptyArrayToJson(JsonArray& array) {
    HostAPI* host = TELMUR_hostAPI();
    return host ? host->addArray(array) : nullptr;
}

void TELMUR_ObjectBase::writeIntegerToJson(JsonObj& obj, const ACL_String& key,
                                           std::int64_t value) {
    // With no host the value is dropped, and the void return gives the caller no sign of it.
    if (HostAPI* host = TELMUR_hostAPI())
        host->writeInteger(obj, key, value);
}

void TELMUR_ObjectBase::writeRealToJson(JsonObj& obj, const ACL_String& key, double value) {
    if (HostAPI* host = TELMUR_hostAPI())
        host->writeReal(obj, key, value);
}

void TELMUR_ObjectBase::writeRealToJson(JsonArray& array, double value) {
    if (HostAPI* host = TELMUR_hostAPI())
        host->writeReal(array, value);
}

void TELMUR_ObjectBase::writeStringToJson(JsonObj& obj, const ACL_String& key,
                                          const ACL_String& value) {
    if (HostAPI* host = TELMUR_hostAPI())
        host->writeString(obj, key, value);
}

void TELMUR_ObjectBase::writeStringToJson(JsonArray& array, const ACL_String& value) {
    if (HostAPI* host = TELMUR_hostAPI())
        host->writeString(array, value);
}

bool TELMUR_ObjectBase::writeObjectToJson(JsonObj& obj, const ACL_String& key,
                                          const TELMUR_ObjectBase& value) {
    JsonObj* child = writeEmptyObjectToJson(obj, key);
    if (child)
        value.writeToJson(*child);
    // True says only that the child was added; a member dropped while filling it does not show
    // here.
    return child != nullptr;
}

bool TELMUR_ObjectBase::writeObjectToJson(JsonArray& array, const TELMUR_ObjectBase& value) {
    HostAPI* host = TELMUR_hostAPI();
    // A missing host and a failed addObject both leave child null, so the value is skipped.
    JsonObj* child = host ? host->addObject(array) : nullptr;
    if (child)
        value.writeToJson(*child);
    return child != nullptr;
}
