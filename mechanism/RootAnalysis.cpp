// The mechanism analysis as a host runs it: the steps of create, with what was found on the way
// kept for the host (the views looked at, the candidate names, the root even when no tree could
// be built) and the reason when there is no root.
#include <telmur/mechanism/Root.h>

#include <memory>

namespace {

using View = TELMUR_MechanismRoot::View;

const View* asView(const TELMURWrapper_AttribOwner* owner) {
    return owner && owner->isKindOf(View::Class()) ? static_cast<const View*>(owner) : nullptr;
}

} // namespace

TELMUR_MechanismRoot::Analysis::Analysis(const TELMUR_Document& document) {
    analyse(&document, nullptr, nullptr);
}

TELMUR_MechanismRoot::Analysis::Analysis(const TELMUR_Document& document,
                                         const Callback& callback) {
    analyse(&document, nullptr, &callback);
}

TELMUR_MechanismRoot::Analysis::Analysis(const View& view) {
    analyse(nullptr, &view, nullptr);
}

TELMUR_MechanismRoot::Analysis::Analysis(const View& view, const Callback& callback) {
    analyse(nullptr, &view, &callback);
}

TELMUR_MechanismRoot::Analysis::~Analysis() {
    delete m_root;
}

TELMUR_MechanismRoot* TELMUR_MechanismRoot::Analysis::releaseRoot() noexcept {
    return std::exchange(m_root, nullptr);
}

void TELMUR_MechanismRoot::Analysis::analyse(const TELMUR_Document* document, const View* view,
                                             const Callback* callback) {
    m_status = Status::OutOfMemory;
    if (document) {
        if (!collectViews(*document, m_views))
            return;
        if (m_views.isEmpty()) {
            m_status = Status::NoMechanismView;
            return;
        }
        if (m_views.size() > 1) {
            m_status = Status::SeveralMechanismViews;
            return;
        }
        view = m_views[0];
    } else {
        m_views.push_back(view);
        if (m_views.isEmpty())
            return;
    }
    // Held here while the callback runs, so that a callback that throws leaves nothing behind.
    std::unique_ptr<TELMUR_MechanismRoot> root(new TELMUR_MechanismRoot(*view));
    if (!root)
        return;
    // The names are asked in the order found, before the callback asks any of its own.
    for (int i = 0; i < root->m_hierarchies.size(); ++i)
        m_names.push_back(root->hierarchyName(i));
    if (m_names.size() != root->m_hierarchies.size())
        return;
    const bool built = root->complete(callback);
    m_root = root.release();
    if (built) {
        m_status = Status::Built;
        return;
    }
    if (m_root->m_memoryRanOut) {
        // The trees built are not those of the document: none are kept.
        for (int i = 0; i < m_root->m_hierarchies.size(); ++i) {
            m_root->setOutcome(i, CandidateOutcome::OutOfMemory);
            delete m_root->m_hierarchies[i];
        }
        m_root->m_hierarchies.removeAll();
        m_root->m_hierarchyCandidates.removeAll();
        m_status = Status::OutOfMemory;
        return;
    }
    m_status = m_root->m_candidates.isEmpty() ? Status::NoCandidate : Status::NoHierarchy;
}

void TELMUR_MechanismRoot::Analysis::getMechanismViews(const TELMUR_Document& document,
                                                       Views& views) {
    for (const TELMURWrapper_AttribOwner* owner : document.getAttribOwners())
        if (const View* view = asView(owner))
            views.push_back(view);
}

const TELMUR_MechanismRoot::View*
TELMUR_MechanismRoot::Analysis::findMechanismView(const TELMUR_Document& document,
                                                  const ACL_String& id) {
    for (const TELMURWrapper_AttribOwner* owner : document.getAttribOwners())
        if (const View* view = asView(owner))
            if (view->getID() == id)
                return view;
    return nullptr;
}
