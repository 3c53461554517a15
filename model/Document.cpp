// The document: wraps the top-level elements of a loaded document, runs the resolution pass,
// writes the "Document" JSON and deletes its wrappers.
#include <telmur/Model.h>
#include <telmur/SDK.h>
#include <telmur/Wrappers.h>

#include <telmur60.h>

#include "model/OwnedLists.h"
#include "module/LiveUses.h"
#include "module/StaticStrings.h"

using TELMUR_OwnedLists::deleteAll;
using TELMUR_OwnedLists::wrapAll;

TELMUR_Document::TELMUR_Document(const TELMUR_Data& data, telmur_api::Result* result)
    : m_document(nullptr) {
    // Data without a document gives an empty model rather than a null dereference.
    if (!data.isDocument())
        return;
    m_document = &data.getDocument();
    TELMUR_LiveUses::add(m_document);
    const telmur60::Document& document = *m_document;

    // Each list's create gives the most specific class: a mechanism a mechanism wrapper, a
    // mechanism revision a mechanism revision wrapper.
    wrapAll(m_headers, document, &telmur60::Document::GetHeaders, result);
    wrapAll(m_attribOwners, document, &telmur60::Document::GetAttribOwners, result);
    wrapAll(m_structures, document, &telmur60::Document::GetStructures, result);
    wrapAll(m_structureRevisions, document, &telmur60::Document::GetStructureRevisions, result);
    wrapAll(m_viewControls, document, &telmur60::Document::GetViewControls, result);

    // Every wrapper and all their children exist now, so one pass settles every reference whose
    // target has a wrapper.
    TELMURWrapper_IdObject::resolveAllReferences(result);
}

TELMUR_Document::~TELMUR_Document() {
    deleteAll(m_headers);
    deleteAll(m_attribOwners);
    deleteAll(m_structures);
    deleteAll(m_structureRevisions);
    deleteAll(m_viewControls);
    if (m_document)
        TELMUR_LiveUses::remove(m_document);
}

const ACL_String& TELMUR_Document::getObjectTypeName() const {
    return TELMUR_Strings::s_Document;
}

void TELMUR_Document::writeToJson(JsonObj& obj) const {
    TELMUR_ObjectBase::writeToJson(obj);
    TELMURWrapper_IdObject::writeIdObjectsToJson(obj, TELMUR_Strings::s_Headers, m_headers);
    TELMURWrapper_IdObject::writeIdObjectsToJson(obj, TELMUR_Strings::s_AttribOwners,
                                                 m_attribOwners);
    TELMURWrapper_IdObject::writeIdObjectsToJson(obj, TELMUR_Strings::s_Structures, m_structures);
    TELMURWrapper_IdObject::writeIdObjectsToJson(obj, TELMUR_Strings::s_StructureRevisions,
                                                 m_structureRevisions);
    TELMURWrapper_IdObject::writeIdObjectsToJson(obj, TELMUR_Strings::s_ViewControls,
                                                 m_viewControls);
}
