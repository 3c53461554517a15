// The exported vector instantiation: the list of JT application references that
// TELMUR_ApplicationRefPath derives from. Hosts use these compiled members instead of their own.
#include <telmur/Containers.h>

#include <type_traits>

template class ACL_ScalarVector<const TELMURWrapper_ApplicationRef*>;
template class ACL_PointerVector<const TELMURWrapper_ApplicationRef>;

// The layout that hosts compiled against the class library expect: data, size, capacity, and
// nothing else (the element access base is empty).
static_assert(sizeof(ACL_ScalarVector<const TELMURWrapper_ApplicationRef*>) == 16);
static_assert(std::is_standard_layout_v<ACL_ScalarVector<const TELMURWrapper_ApplicationRef*>>);
static_assert(sizeof(ACL_Vector<ACL_String>) == 16 && sizeof(ACL_StringVector) == 16);
