// The document: wraps the top-level elements of a loaded document, runs the resolution pass,
// writes the "Document" JSON and deletes its wrappers.
#include <telmur/Model.h>
#include <telmur/SDK.h>

#include <telmur60.h>

#include "base/LiveUses.h"
#include "base/StaticStrings.h"
#include "model/LiveModels.h"

namespace TELMUR_LiveModels {

bool has(const telmur60::Document* document) noexcept {
    return s_documents.find(document) >= 0;
}

bool add(const telmur60::Document* document) noexcept {
    const int before = s_documents.size();
    s_documents.push_back(document);
    return s_documents.size() > before;
}

void remove(const telmur60::Document* document) noexcept {
    s_documents.removeElement(document);
    if (s_documents.isEmpty())
        s_documents.removeAllFreeBuf();
}

} // namespace TELMUR_LiveModels

namespace {

// Codes of the document's own problems.
constexpr int kSecondModel = 22;
constexpr int kNoMemoryForModel = 23;

void report(telmur_api::Result* result, int code, telmur_api::ErrorSeverity severity,
            const char* message, const telmur60::Document& document) {
    if (result)
        result->AddError(telmur_api::Error(code, severity, telmur_api::String(message),
                                           document.GetLine(), telmur_api::String()));
}

} // namespace

TELMUR_Document::TELMUR_Document(const TELMUR_Data& data, telmur_api::Result* result)
    : m_document(nullptr) {
    // Data without a document gives an empty model rather than a null dereference.
    if (!data.isDocument())
        return;
    const telmur60::Document& sdkDocument = data.getDocument();
    // A second model would share the first one's wrappers through the identity map: checked
    // builds stop here, as at the other lifetime faults; the others refuse it, and it stays
    // empty.
    TELMUR_LiveUses::expectUnused(
        &sdkDocument, "a second model of one loaded document: delete the first model first");
    if (TELMUR_LiveModels::has(&sdkDocument)) {
        report(result, kSecondModel, telmur_api::eError,
               "The loaded document has a model already: this one stays empty (delete the "
               "other model before building a new one).",
               sdkDocument);
        return;
    }
    if (!TELMUR_LiveModels::add(&sdkDocument)) {
        report(result, kNoMemoryForModel, telmur_api::eSevere,
               "Not enough memory to build the document model: it stays empty.", sdkDocument);
        return;
    }
    m_document = &sdkDocument;
    TELMUR_LiveUses::add(m_document);
    // Each list's create gives the most specific class: a mechanism a mechanism wrapper, a
    // mechanism revision a mechanism revision wrapper.
    wrapLists(*m_document, result);

    // Every wrapper and all their children exist now, so one pass settles every reference whose
    // target has a wrapper.
    TELMURWrapper_IdObject::resolveAllReferences(result);
}

TELMUR_Document::~TELMUR_Document() {
    deleteLists();
    if (m_document) {
        TELMUR_LiveUses::remove(m_document);
        TELMUR_LiveModels::remove(m_document);
    }
}

const ACL_String& TELMUR_Document::getObjectTypeName() const {
    return TELMUR_Strings::s_Document;
}

void TELMUR_Document::writeToJson(JsonObj& obj) const {
    TELMUR_ObjectBase::writeToJson(obj);
    writeLists(obj);
}
