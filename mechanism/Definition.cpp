// Mechanism definitions and part definition elements: construction from the document's
// wrappers, names, markers, JT references and JSON.
#include <telmur/mechanism/Definition.h>

#include <Halvoran/HostAPI.h>

#include "base/StaticStrings.h"
#include "mechanism/MarkerLists.h"

using TELMUR_Naming::getAcceptableName;

namespace {

// The object when it is of the run-time class T (or below), else null.
template <class T, class W> const T* asKindOf(const W* object) {
    // The run-time check has to come first because static_cast verifies nothing. A null object
    // gives null before isKindOf is called.
    return object && object->isKindOf(T::Class()) ? static_cast<const T*>(object) : nullptr;
}

// True when the element is present and has a name (even an empty one).
bool hasNameSet(const TELMURWrapper_DescriptionObject* element) {
    // This asks only whether a name is set, not whether it is usable: getDefinitionName may still
    // pass over a name that counts here.
    return element && element->hasName();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TELMUR_MechanismDefinition
// ---------------------------------------------------------------------------------------------

TELMUR_MechanismDefinition::TELMUR_MechanismDefinition(
    const TELMURWrapper_MechanismRevisionView* view)
    : m_revisionView(nullptr) {
    // A null view is allowed and leaves the definition without revision and master, which the
    // getters answer with null.
    if (view)
        setRevisionView(*view);
}

TELMUR_MechanismDefinition::~TELMUR_MechanismDefinition() = default;

void TELMUR_MechanismDefinition::setRevisionView(const TELMURWrapper_MechanismRevisionView& view) {
    // Only the address is kept, so the view must outlive this definition.
    m_revisionView = &view;
}

const TELMURWrapper_MechanismRevision* TELMUR_MechanismDefinition::getRevision() const noexcept {
    // The revision is looked up on each call and nothing is cached here. A missing view, an
    // unresolved revision or one of another class all give null.
    return m_revisionView
               ? asKindOf<TELMURWrapper_MechanismRevision>(m_revisionView->getResolvedRevision())
               : nullptr;
}

const TELMURWrapper_Mechanism* TELMUR_MechanismDefinition::getMaster() const noexcept {
    const TELMURWrapper_MechanismRevision* revision = getRevision();
    // The master is reached only through the revision, so a master without a revision cannot
    // occur; callers may rely on that.
    return revision ? asKindOf<TELMURWrapper_Mechanism>(revision->getResolvedMaster()) : nullptr;
}

void TELMUR_MechanismDefinition::writeToJson(JsonObj& obj) const {
    TELMUR_ObjectBase::writeToJson(obj);
    // The chain is written from the general to the specific: master, revision, view. A missing
    // link leaves out its key instead of writing an empty object.
    const TELMURWrapper_MechanismRevision* revision = getRevision();
    if (const TELMURWrapper_Mechanism* master = getMaster())
        writeObjectToJson(obj, TELMUR_Strings::s_Master, *master);
    if (revision)
        writeObjectToJson(obj, TELMUR_Strings::s_Revision, *revision);
    if (m_revisionView)
        writeObjectToJson(obj, TELMUR_Strings::s_RevisionView, *m_revisionView);
}

bool TELMUR_MechanismDefinition::hasGivenName() const {
    // For a plain definition the given name is the definition name; a part definition element has
    // its own version that asks its instance first.
    return hasDefinitionGivenName();
}

const ACL_String& TELMUR_MechanismDefinition::getName() const {
    return getDefinitionName();
}

bool TELMUR_MechanismDefinition::hasDefinitionGivenName() const {
    // True does not promise that getDefinitionName returns one of these three names: if
    // getAcceptableName turns each of them into an empty string, the view's ID or the fallback
    // name is returned.
    return hasNameSet(m_revisionView) || hasNameSet(getRevision()) || hasNameSet(getMaster());
}

const ACL_String& TELMUR_MechanismDefinition::getDefinitionName() const {
    // The array order is the priority: the view's name wins over the revision's, and that over the
    // master's. A candidate whose acceptable name is empty does not end the search, so a view with
    // such a name still lets the revision's name through.
    const TELMURWrapper_DescriptionObject* const candidates[] = {m_revisionView, getRevision(),
                                                                 getMaster()};
    for (const TELMURWrapper_DescriptionObject* candidate : candidates)
        if (hasNameSet(candidate)) {
            const ACL_String& name = getAcceptableName(candidate->getName());
            if (!name.isEmpty())
                return name;
        }
    // Only the view's ID stands in for a name, never that of the revision or master. Without a
    // view all three candidates are null as well, and the fallback name is the answer.
    if (m_revisionView) {
        const ACL_String& name = getAcceptableName(m_revisionView->getID());
        if (!name.isEmpty())
            return name;
    }
    return TELMUR_Strings::s_fallbackName;
}

// ---------------------------------------------------------------------------------------------
// TELMUR_MechanismPartDefinitionElement
// ---------------------------------------------------------------------------------------------

TELMUR_MechanismPartDefinitionElement*
TELMUR_MechanismPartDefinitionElement::create(const TELMURWrapper_MechanismInstance& instance) {
    // Without external references the element has an empty JT reference list, and a path collector
    // skips it.
    return create(&instance, ExternalReferences());
}

TELMUR_MechanismPartDefinitionElement*
TELMUR_MechanismPartDefinitionElement::create(const TELMURWrapper_MechanismInstance* instance,
                                              const ExternalReferences& references) {
    // Allocation is separate from construction so that a lack of memory becomes a null result. The
    // caller owns the element; TELMUR_MechanismComponent deletes its elements in its destructor
    // and gives up the whole component when it gets null here.
    void* block = BaseDLL::FastMalloc(sizeof(TELMUR_MechanismPartDefinitionElement));
    return block ? new (block) TELMUR_MechanismPartDefinitionElement(instance, references)
                 : nullptr;
}

TELMUR_MechanismPartDefinitionElement::TELMUR_MechanismPartDefinitionElement(
    const TELMURWrapper_MechanismInstance* instance, const ExternalReferences& references)
    : TELMUR_MechanismDefinition(nullptr), m_instance(instance) {
    // An element known only by its implementation has no instance. It then has no view and no
    // markers, just its JT references.
    if (instance) {
        // A part that is unresolved or not a mechanism revision view leaves the view null; the
        // instance's own markers are still taken.
        const auto* view =
            asKindOf<TELMURWrapper_MechanismRevisionView>(instance->getResolvedPart());
        if (view)
            setRevisionView(*view);
        m_markers =
            TELMUR_PartMarkers(&instance->getMarkers(), view ? &view->getMarkers() : nullptr);
    }
    // Each external reference yields one entry, null included, so that positions are kept: paths
    // are compared entry by entry, and dropping a null would shift the ones after it.
    for (const TELMURWrapper_ExternalReference* reference : references)
        m_jtReferences.push_back(
            reference ? reference->getApplicationRef(TELMUR_Strings::s_JT_property) : nullptr);
    // Computed once the list is complete. It must match the hash() of a path copied from this
    // list, because the collector looks up both kinds of hash in one index; code that changes the
    // list later has to recompute it.
    m_jtPathHash = TELMUR_ApplicationRefPath::hashOf(m_jtReferences.begin(), m_jtReferences.end());
}

TELMUR_MechanismPartDefinitionElement::~TELMUR_MechanismPartDefinitionElement() = default;

void TELMUR_MechanismPartDefinitionElement::getJtReferencePath(
    TELMUR_ApplicationRefPath& path) const {
    // The references go after what the path already holds: with one entry there and two here, room
    // for three is requested. If memory runs out the path ends up shorter, which a caller can tell
    // only by comparing sizes.
    path.reserve(static_cast<unsigned>(path.size() + m_jtReferences.size()));
    for (const TELMURWrapper_ApplicationRef* reference : m_jtReferences)
        path.push_back(reference);
}

bool TELMUR_MechanismPartDefinitionElement::hasMarker(const TELMURWrapper_Marker* marker) const {
    return TELMUR_MarkerLists::contains(m_markers, marker);
}

void TELMUR_MechanismPartDefinitionElement::addAllMarkersExcept(
    const TELMURWrapper_Marker* except, ACL_PointerVector<TELMURWrapper_Marker>& out) const {
    TELMUR_MarkerLists::appendAllExcept(m_markers, except, out);
}

const ACL_String& TELMUR_MechanismPartDefinitionElement::getObjectTypeName() const {
    return TELMUR_Strings::s_MechanismDefinitionElement;
}

void TELMUR_MechanismPartDefinitionElement::writeToJson(JsonObj& obj) const {
    // The definition's keys come first, so the instance, markers and JT references follow master,
    // revision and view.
    TELMUR_MechanismDefinition::writeToJson(obj);
    if (m_instance)
        writeObjectToJson(obj, TELMUR_Strings::s_Instance, *m_instance);
    // Once the host refuses a node it refuses everything after it: the work stops there.
    if (!m_markers.isEmpty()) {
        JsonArray* array = writeEmptyArrayToJson(obj, TELMUR_Strings::s_Markers);
        if (!array)
            return;
        for (const TELMURWrapper_Marker* marker : m_markers)
            if (!writeObjectToJson(*array, *marker))
                return;
    }
    if (!m_jtReferences.isEmpty())
        if (JsonArray* array = writeEmptyArrayToJson(obj, TELMUR_Strings::s_JtReferences))
            for (const TELMURWrapper_ApplicationRef* reference : m_jtReferences) {
                // A null entry still takes a place in the array, as an object added directly
                // through the host, so that [A, null, B] is written as three elements and
                // positions match the path. Having no host counts as a refusal and ends the
                // writing.
                HostAPI* host = TELMUR_hostAPI();
                const bool written = reference ? writeObjectToJson(*array, *reference)
                                               : host && host->addObject(*array);
                if (!written)
                    return;
            }
}

bool TELMUR_MechanismPartDefinitionElement::hasGivenName() const {
    // True implies that there is an instance. TELMUR_MechanismComponent::getName dereferences
    // getInstance() on the strength of this, so the test of m_instance must stay.
    return m_instance && (m_instance->hasName() || hasDefinitionGivenName());
}

const ACL_String& TELMUR_MechanismPartDefinitionElement::getName() const {
    // Without an instance the answer is the empty text, not the fallback name, even though there
    // may be JT references.
    if (!m_instance)
        return TELMUR_Strings::s_emptyText;
    if (m_instance->hasName()) {
        const ACL_String& name = getAcceptableName(m_instance->getName());
        if (!name.isEmpty())
            return name;
    }
    // A name set anywhere in the definition ends the search, even when getDefinitionName has to
    // settle for the view's ID or the fallback name. The instance's ID is used only when view,
    // revision and master have no name set.
    if (hasDefinitionGivenName())
        return getDefinitionName();
    const ACL_String& name = getAcceptableName(m_instance->getID());
    return name.isEmpty() ? TELMUR_Strings::s_fallbackName : name;
}

// ---------------------------------------------------------------------------------------------
// TELMUR_ApplicationRefPath
// ---------------------------------------------------------------------------------------------

TELMUR_ApplicationRefPath::TELMUR_ApplicationRefPath(
    const TELMUR_MechanismPartDefinitionElement* element) {
    // A null element gives an empty path.
    if (element)
        element->getJtReferencePath(*this);
}

bool TELMUR_ApplicationRefPath::operator==(const TELMUR_ApplicationRefPath& other) const {
    return equal(begin(), end(), other.begin(), other.end());
}

bool TELMUR_ApplicationRefPath::equal(const Reference* aBegin, const Reference* aEnd,
                                      const Reference* bBegin, const Reference* bEnd) {
    // Order and length both count: [A, B] equals neither [B, A] nor [A], unless the entries
    // themselves compare equal.
    const std::ptrdiff_t size = aEnd - aBegin;
    if (size != bEnd - bBegin)
        return false;
    if (size == 0)
        return true;
    // The same objects throughout: equal without looking at them.
    bool sameObjects = true;
    // The loop stops at the first pair of different pointers. That does not yet make the paths
    // unequal, since two objects may have equal contents; it only means that the contents must be
    // compared below.
    for (std::ptrdiff_t i = size - 1; i >= 0 && sameObjects; --i)
        sameObjects = aBegin[i] == bBegin[i];
    if (sameObjects)
        return true;
    for (std::ptrdiff_t i = 0; i < size; ++i) {
        const TELMURWrapper_ApplicationRef* a = aBegin[i];
        const TELMURWrapper_ApplicationRef* b = bBegin[i];
        // An absent entry equals only another absent entry; this test also keeps the comparison
        // after it from dereferencing null.
        if (!a || !b) {
            if (a != b)
                return false;
        } else if (!(*a == *b)) {
            return false;
        }
    }
    return true;
}

namespace {

// FNV-1a, 64 bits.
constexpr std::uint64_t kHashSeed = 14695981039346656037ull;
constexpr std::uint64_t kHashPrime = 1099511628211ull;

std::uint64_t mixByte(std::uint64_t h, unsigned char c) noexcept {
    // The product wraps around modulo 2^64, which is well defined for unsigned integers and part
    // of the hash.
    return (h ^ c) * kHashPrime;
}

// An optional string: a presence mark, its bytes and an end mark.
std::uint64_t mixOptional(std::uint64_t h, bool present, const ACL_String& text) noexcept {
    // The presence mark separates an absent string (0, 0xFF) from an empty one (1, 0xFF). The end
    // mark separates application "ab" with label "c" from "a" with "bc", whose characters would
    // otherwise run together in the same order.
    h = mixByte(h, present ? 1 : 0);
    if (present)
        for (const char* p = text.c_str(); *p; ++p)
            h = mixByte(h, static_cast<unsigned char>(*p));
    return mixByte(h, 0xFF);
}

} // namespace

std::uint64_t TELMUR_ApplicationRefPath::hashOf(const Reference* begin,
                                                const Reference* end) noexcept {
    // Equal entries are the same object, both absent, or have equal application and label:
    // hashing the presence and bytes of application and label respects all three.
    std::uint64_t h = kHashSeed;
    // Whatever is mixed in here must also count in the comparison of two references. Otherwise
    // equal paths could get different hashes and the index would miss duplicates. The reverse is
    // harmless: unequal paths may share a hash, because a match is confirmed by equal().
    for (const Reference* at = begin; at != end; ++at) {
        const TELMURWrapper_ApplicationRef* reference = *at;
        // An absent entry adds a single 0 byte, so [null] does not hash like an empty path, which
        // keeps the seed unchanged.
        h = mixByte(h, reference ? 1 : 0);
        if (reference) {
            h = mixOptional(h, reference->hasApplication(), reference->getApplication());
            h = mixOptional(h, reference->hasLabel(), reference->getLabel());
        }
    }
    return h;
}

// ---------------------------------------------------------------------------------------------
// TELMUR_ApplicationRefPathCollector
// ---------------------------------------------------------------------------------------------

TELMUR_ApplicationRefPathCollector::TELMUR_ApplicationRefPathCollector(
    TELMUR_ApplicationRefPathVector& paths)
    : m_paths(&paths), m_scanning(false) {
    // Paths already in the vector are indexed too, so that later additions are compared with them.
    // The vector must outlive the collector and, meanwhile, grow only through it: the index holds
    // positions, which removing or reordering paths would make stale.
    for (int i = 0; i < paths.size(); ++i)
        index(static_cast<std::uint32_t>(i), paths[static_cast<std::size_t>(i)].hash());
}

TELMUR_ApplicationRefPathCollector::~TELMUR_ApplicationRefPathCollector() = default;

bool TELMUR_ApplicationRefPathCollector::add(TELMUR_ApplicationRefPath path) {
    // The hash is taken before the path is moved away. Unlike the overload for elements, this one
    // accepts an empty path.
    const std::uint64_t h = path.hash();
    if (holdsEqual(path, h))
        return false;
    // The size before appending is the position of the new path: with three paths held it becomes
    // number 3. It is indexed only after the append succeeded, so that the index never points past
    // the end. False therefore means either a duplicate or a lack of memory.
    const int position = m_paths->size();
    if (!m_paths->emplace_back(static_cast<TELMUR_ApplicationRefPath&&>(path)))
        return false;
    index(static_cast<std::uint32_t>(position), h);
    return true;
}

bool TELMUR_ApplicationRefPathCollector::add(const TELMUR_MechanismPartDefinitionElement& element) {
    // Without this test an element with no JT references would contribute an empty path.
    if (!element.hasJtReferences())
        return false;
    // Compared in place with the element's own list and its hash: a path is copied only when
    // it is new.
    const TELMUR_MechanismPartDefinitionElement::JtReferences& references =
        element.getJtReferences();
    const std::uint64_t h = element.getJtReferencePathHash();
    if (holdsEqual(references.begin(), references.end(), h))
        return false;
    TELMUR_ApplicationRefPath path(&element);
    // The hash h belongs to the full list, so a shortened path must not be indexed under it. The
    // other overload hashes what was copied, say two of three references, and checks that for
    // duplicates again.
    if (path.size() != references.size()) // memory ran out: what was copied is the path
        return add(static_cast<TELMUR_ApplicationRefPath&&>(path));
    const int position = m_paths->size();
    if (!m_paths->emplace_back(static_cast<TELMUR_ApplicationRefPath&&>(path)))
        return false;
    index(static_cast<std::uint32_t>(position), h);
    return true;
}

bool TELMUR_ApplicationRefPathCollector::holdsEqual(const TELMUR_ApplicationRefPath& path,
                                                    std::uint64_t hash) const {
    return holdsEqual(path.begin(), path.end(), hash);
}

bool TELMUR_ApplicationRefPathCollector::holdsEqual(const Reference* begin, const Reference* end,
                                                    std::uint64_t hash) const {
    const TELMUR_ApplicationRefPathVector& paths = *m_paths;
    const auto equal = [&](const TELMUR_ApplicationRefPath& held) {
        return TELMUR_ApplicationRefPath::equal(held.begin(), held.end(), begin, end);
    };
    // In scanning mode the hash is ignored and every held path is compared, which gives the same
    // answer as the index at a cost that grows with the number of paths.
    if (m_scanning) {
        for (int i = paths.size() - 1; i >= 0; --i)
            if (equal(paths[static_cast<std::size_t>(i)]))
                return true;
        return false;
    }
    // A shared hash alone does not make a duplicate; the held path at the stored position must
    // also be equal.
    return m_index.find(hash, [&](std::uint32_t i) { return equal(paths[i]); }) != nullptr;
}

void TELMUR_ApplicationRefPathCollector::index(std::uint32_t position, std::uint64_t hash) {
    if (m_scanning)
        return;
    // After a failed insert the index lacks one path and could no longer rule out duplicates. It
    // is therefore given up as a whole, and the collector scans for the rest of its life: nothing
    // sets m_scanning back to false.
    if (!m_index.insert(hash, position)) {
        m_index.clear();
        m_scanning = true;
    }
}

const ACL_String& TELMUR_ApplicationRefPath::getLabel(int i) const noexcept {
    // The position i is not checked here and must lie within the path. An absent entry and a null
    // label both give the shared empty text, so callers need not tell them apart.
    const TELMURWrapper_ApplicationRef* reference = (*this)[i];
    return reference && !reference->getLabel().isNull() ? reference->getLabel()
                                                        : TELMUR_Strings::s_emptyText;
}
