// One loaded file: the root handles the SDK produced, owned until destruction.
#include <telmur/SDK.h>

#include "base/LiveUses.h"

// Loads a file into an array of root handles that lives as long as the object, and offers root 0
// as a document when it is the only root. getDocument() checks nothing itself, so isDocument()
// must have returned true first.
TELMUR_Data::TELMUR_Data(const char* fileName, telmur_api::Result* result)
    : m_roots(new telmur_api::Array<telmur_api::Handle>()) {
    telmur_api::Result loaded = TELMUR_Core::loadFile(fileName, *m_roots);
    if (result)
        *result = std::move(loaded);
}

TELMUR_Data::~TELMUR_Data() {
    if (isDocument())
        TELMUR_LiveUses::expectUnused(
            &getDocument(),
            "data deleted while a document made from it lives: delete the document first");
    // Roots go last to first, and before the array that holds their handles.
    for (int i = m_roots->Size(); i > 0; --i)
        (*m_roots)[i - 1].Destroy();
    delete m_roots;
}

bool TELMUR_Data::isDocument() const {
    if (m_roots->Size() != 1)
        return false;
    const telmur_api::Object* root = (*m_roots)[0].GetObject();
    return root && root->Is(telmur60::telmurClassDocument);
}

telmur60::Document& TELMUR_Data::getDocument() const {
    return *static_cast<telmur60::Document*>((*m_roots)[0].GetObject());
}
