// TELMUR_Base: the type tests every run-time class inherits.
#include <telmur/Module.h>

#include <cstring>

// Answers class questions from the record that getClass() gives: exact membership by comparing
// record pointers or names, kinship by a masked code or a walk up the base records.
TELMUR_Base::~TELMUR_Base() = default;

const char* TELMUR_Base::getClassName() const {
    return getClass()->className;
}

const char* TELMUR_Base::getFriendlyClassName() const {
    return getClass()->friendlyName;
}

bool TELMUR_Base::isMemberOf(const HCLRuntimeClass* record) const {
    return record != nullptr && getClass() == record;
}

bool TELMUR_Base::isMemberOf(const char* className) const {
    const char* own = getClass()->className;
    return className != nullptr && own != nullptr && std::strcmp(own, className) == 0;
}

// The mask picks which bits of the own code must match: mask 0xFF00 with code 0x1200 accepts
// 0x1234.
bool TELMUR_Base::isKindOf(const HCLRuntimeClass* record) const {
    return record != nullptr && (getClass()->classCode & record->classMask) == record->classCode;
}

bool TELMUR_Base::isKindOf(const char* className) const {
    if (className == nullptr)
        return false;
    // Starts at the object's own record, so a class is a kind of itself.
    for (const HCLRuntimeClass* record = getClass(); record != nullptr;
         record = record->baseClass) {
        if (record->className != nullptr && std::strcmp(record->className, className) == 0)
            return true;
    }
    return false;
}
