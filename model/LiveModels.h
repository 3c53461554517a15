// The loaded documents that have a live TELMUR_Document. The identity map is shared by the whole
// process and finds the wrapper registered first, so a second model of one loaded document would
// resolve its references to the first model's wrappers and dangle once the first is deleted: a
// document has at most one model at a time.
//
// A few models live at once, so a plain list of their SDK documents serves; its buffer is given
// back when the last model goes.
#pragma once

#include <telmur/Containers.h>

namespace telmur60 {
class Document;
}

namespace TELMUR_LiveModels {

// The SDK documents with a live model, in the order their models were made. Defined with the
// other process-wide tables in module/StaticInit.cpp.
extern ACL_ScalarVector<const telmur60::Document*> s_documents;

// True while the document has a live model.
bool has(const telmur60::Document* document) noexcept;
// Records a new model of the document; false when memory ran out.
bool add(const telmur60::Document* document) noexcept;
// Forgets the model of the document; the buffer goes with the last one.
void remove(const telmur60::Document* document) noexcept;

} // namespace TELMUR_LiveModels
