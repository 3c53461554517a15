// The exported vector instantiation: the list of JT application references that
// TELMUR_ApplicationRefPath derives from. Hosts use these compiled members instead of their own.
#include <telmur/Containers.h>

template class ACL_ScalarVector<const TELMURWrapper_ApplicationRef*>;
template class ACL_PointerVector<const TELMURWrapper_ApplicationRef>;
