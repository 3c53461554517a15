// Container library: the host class library's vectors and hash tables, compiled into the loader.
// One header per family; this one gathers them.
#pragma once

#include <telmur/Module.h>
#include <telmur/containers/Buffer.h>
#include <telmur/containers/BufferedScalarVector.h>
#include <telmur/containers/FlatHashMap.h>
#include <telmur/containers/HashTable.h>
#include <telmur/containers/PositionTree.h>
#include <telmur/containers/RangeIndex.h>
#include <telmur/containers/ScalarVector.h>
#include <telmur/containers/ValueVector.h>

// ---------------------------------------------------------------------------------------------
// The exported instantiation: the vector of JT application references that
// TELMUR_ApplicationRefPath is built on. Compiled once in the loader (containers/).
// ---------------------------------------------------------------------------------------------
class TELMURWrapper_ApplicationRef;
extern template class ACL_ScalarVector<const TELMURWrapper_ApplicationRef*>;
extern template class ACL_PointerVector<const TELMURWrapper_ApplicationRef>;
