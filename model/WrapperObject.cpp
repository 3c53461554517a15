// The root wrapper: a pointer to one SDK object of any class.
#include <telmur/Model.h>

#include "base/StaticStrings.h"

// Keeps only the object's address, so the SDK object must outlive this wrapper and its copies.
TELMURWrapper_Object::TELMURWrapper_Object(telmur_api::Object& object) noexcept
    : m_object(&object) {}

TELMURWrapper_Object::TELMURWrapper_Object(const TELMURWrapper_Object& other) noexcept
    : TELMUR_ObjectBase(other), m_object(other.m_object) {}

TELMURWrapper_Object& TELMURWrapper_Object::operator=(const TELMURWrapper_Object& other) noexcept {
    // Only the pointer is rebound: the base part is not assigned, and self-assignment changes
    // nothing.
    m_object = other.m_object;
    return *this;
}

TELMURWrapper_Object::~TELMURWrapper_Object() = default;

const ACL_String& TELMURWrapper_Object::getObjectTypeName() const {
    // A static string, so the reference stays valid after this wrapper is deleted.
    return TELMUR_Strings::s_Object;
}
