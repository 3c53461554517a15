// The document: wraps the top-level elements of a loaded document, runs the resolution pass,
// writes the "Document" JSON and deletes its wrappers.
#include <telmur/Model.h>
#include <telmur/SDK.h>
#include <telmur/Wrappers.h>

#include <telmur60.h>

#include "model/OwnedLists.h"
#include "module/StaticStrings.h"

namespace {

// Appends an owned wrapper; one that cannot be allocated, or for which the list cannot grow, is
// not appended (and, in the second case, deleted again).
using TELMUR_OwnedLists::append;
using TELMUR_OwnedLists::deleteAll;

} // namespace

TELMUR_Document::TELMUR_Document(const TELMUR_Data& data, telmur_api::Result* result)
    : m_document(nullptr) {
    // Data without a document gives an empty model rather than a null dereference.
    if (!data.isDocument())
        return;
    m_document = &data.getDocument();
    const telmur60::Document& document = *m_document;

    // Each SDK list lives in a temporary array until its wrappers exist.
    {
        telmur_api::Array<telmur60::DocumentHeader*> headers;
        document.GetHeaders(headers);
        for (telmur60::DocumentHeader* header : headers)
            if (header)
                append(m_headers, TELMURWrapper_DocumentHeader::create(*header, result));
    }
    {
        telmur_api::Array<telmur60::AttribOwner*> owners;
        document.GetAttribOwners(owners);
        for (telmur60::AttribOwner* owner : owners)
            if (owner)
                append(m_attribOwners, TELMURWrapper_AttribOwner::create(*owner, result));
    }
    {
        // A mechanism gets a mechanism wrapper, any other structure a structure wrapper.
        telmur_api::Array<telmur60::Structure*> structures;
        document.GetStructures(structures);
        for (telmur60::Structure* structure : structures)
            if (structure)
                append(m_structures, TELMURWrapper_Structure::create(*structure, result));
    }
    {
        telmur_api::Array<telmur60::StructureRevision*> revisions;
        document.GetStructureRevisions(revisions);
        for (telmur60::StructureRevision* revision : revisions)
            if (revision)
                append(m_structureRevisions,
                       TELMURWrapper_StructureRevision::create(*revision, result));
    }
    {
        telmur_api::Array<telmur60::ViewControl*> viewControls;
        document.GetViewControls(viewControls);
        for (telmur60::ViewControl* viewControl : viewControls)
            if (viewControl)
                append(m_viewControls, TELMURWrapper_ViewControl::create(*viewControl, result));
    }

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
