// Descriptive wrappers, what has behaviour: the comparison of application references and the
// look-up of a description object's application reference. The rest of the classes follows
// from the schema (wrappers/generated/Descriptive.cpp).
#include <telmur/wrappers/Descriptive.h>

// Equality needs the same class, the same strings present and equal text in those that are
// present. Two references with application "A" and no label are equal; if just one of them has a
// label, the presence test returns false before any text is compared.
bool TELMURWrapper_ApplicationRef::operator==(const TELMURWrapper_ApplicationRef& other) const {
    if (getClass() != other.getClass())
        return false;
    if (hasApplication() != other.hasApplication() || hasLabel() != other.hasLabel())
        return false;
    // Presence is known to match by now, so asking this side is enough, and the getter is not
    // called on a side without an application.
    if (hasApplication() && getApplication() != other.getApplication())
        return false;
    // When this side has no label the other has none either, so nothing is left to compare and the
    // result is true.
    return !hasLabel() || getLabel() == other.getLabel();
}

// Returns the first reference whose application matches; a later duplicate is not reached.
// References without an application are passed over. The pointer leads into this wrapper's own
// list, so it must not be deleted or kept beyond the wrapper's life, and it is null when nothing
// matches.
const TELMURWrapper_ApplicationRef*
TELMURWrapper_DescriptionObject::getApplicationRef(const ACL_String& application) const {
    for (const TELMURWrapper_ApplicationRef& ref : m_applicationRefs)
        if (ref.hasApplication() && ref.getApplication() == application)
            return &ref;
    return nullptr;
}
