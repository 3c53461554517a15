// The exported instantiations of CrossReference.
#include <telmur/Model.h>

// Instantiates the cross-reference template explicitly for seven wrapper types, so that the
// compiler generates its members here for each of them.
template class CrossReference<TELMURWrapper_AttribOwner>;
template class CrossReference<TELMURWrapper_GDEInstance>;
template class CrossReference<TELMURWrapper_IdObject>;
template class CrossReference<TELMURWrapper_Instance>;
template class CrossReference<TELMURWrapper_Managed>;
template class CrossReference<TELMURWrapper_Structure>;
template class CrossReference<TELMURWrapper_StructureRevision>;
