// Product-structure wrappers of usages, what has behaviour: the implementation references of a
// usage. The rest of the classes follows from the schema
// (wrappers/generated/ProductStructureUsage.cpp).
#include <telmur/wrappers/ProductStructureUsage.h>

#include <telmur/wrappers/DesignElements.h>

// Appends to the caller's vector without clearing it, so results of several usages can be gathered
// in one. Null entries and references of other types are skipped. The pointers stay owned by this
// usage and dangle once it is destroyed.
void TELMURWrapper_StructureUsage::addImplementationReferences(
    ACL_BufferedScalarVector<const TELMURWrapper_GDEReference*, 1>& references) const {
    for (const TELMURWrapper_GDEReference* reference : m_references)
        if (reference && reference->getType() == TELMURWrapper_GDEReference::Implementation)
            references.push_back(reference);
}
