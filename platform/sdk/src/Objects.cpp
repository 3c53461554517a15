// The operations of loaded objects: class tests, attribute getters, child
// lists, URI resolution and text content.
#include "LoadedTree.h"
#include "Numbers.h"

#include <new>
#include <string>
#include <vector>

namespace telmur_api {
namespace detail {
namespace {

using telmur60::IdObject;

// An absent attribute gives a default-constructed String and a present one a String built from its
// characters, even when they are empty.
String text(const Object& obj, AttrKey key) {
    const char* value = ObjectBuilder::attribute(obj, key);
    return value ? String(value) : String();
}

// Tests for presence alone: an attribute written with an empty value still counts as 1.
int has(const Object& obj, AttrKey key) {
    return ObjectBuilder::attribute(obj, key) ? 1 : 0;
}

// A number attribute; invalid numbers were made absent while loading.
double number(const Object& obj, AttrKey key) {
    // The 0 set here is what an absent attribute returns, so a caller needs the matching Has
    // method to tell it from a written 0.
    double value = 0;
    if (const char* textValue = ObjectBuilder::attribute(obj, key))
        parseNumber(textValue, value);
    return value;
}

// Walks the direct children in sibling order, never the grandchildren, and appends the matches to
// whatever out already holds. The cast is unchecked, so keep may accept only objects that really
// are a T.
template <typename T, typename Keep> void collect(const Object& obj, Array<T*>& out, Keep keep) {
    for (Object* child = ObjectBuilder::firstChild(obj); child;
         child = ObjectBuilder::nextSibling(*child))
        if (keep(*child))
            out.Append(static_cast<T*>(child));
}

// The token has to be that of T or of a class below it, because collect casts each accepted child
// to T on the strength of this test alone.
template <typename T> void collectSubClass(const Object& obj, Array<T*>& out, ClassToken token) {
    collect(obj, out, [token](const Object& child) { return child.IsSubClass(token) != 0; });
}

// Stops at the first matching direct child; later ones are ignored, and nullptr means there is
// none. As in collect, token and T must belong together.
template <typename T> T* firstOf(const Object& obj, ClassToken token) {
    for (Object* child = ObjectBuilder::firstChild(obj); child;
         child = ObjectBuilder::nextSibling(*child))
        if (child->IsSubClass(token))
            return static_cast<T*>(child);
    return nullptr;
}

std::string describe(const Object& obj) {
    return std::string("<") + obj.GetClassName() + "> at line " + std::to_string(obj.GetLine());
}

// An error of severity 3 about obj, with its line and id.
Result errorAbout(const Object& obj, int code, std::string&& message) {
    // Taken as a local copy so that it can be moved into the Error below. An object without an id,
    // or with an empty one, is reported with a default String and is then found by its line.
    String id = obj.GetId();
    Result result;
    result.AddError(Error(code, eError, String(std::move(message)), obj.GetLine(),
                          id.HasText() && id.Length() > 0 ? std::move(id) : String()));
    return result;
}

// The id that a URI of the form "#id" names (XML white space around it aside);
// false for any other URI.
bool idOfUri(const char* uri, std::string_view& id) {
    // uri must not be null, since a string_view is made from it; settleUris checks that before
    // calling. The resulting id points into the characters of uri and is valid only as long as
    // they are.
    std::string_view reference = trimXmlSpace(uri);
    if (reference.empty() || reference.front() != '#')
        return false;
    // For " #a1 " the id is "a1". A lone "#" also returns true, with an empty id, and is left to
    // the index lookup to settle.
    id = reference.substr(1);
    return true;
}

// The element a URI names: OK with an empty handle for no URI or an empty one,
// code 10 for an id that no element has, code 11 for anything but "#id".
// settled is where the URI's target is kept (see LoadedTree::settleUris).
Result resolveUri(const Object& from, const char* uri, const std::uint32_t* settled,
                  Handle& target) {
    // Cleared before anything can fail, so a caller that reuses a handle never keeps the target of
    // an earlier call.
    target = Handle();
    if (!uri)
        return Result();
    // The quick way: the first request settles the URIs of the whole tree, and from then on a
    // non-zero *settled leads straight to the object. Zero means that no target was recorded, and
    // the steps below find out why.
    if (LoadedTree* tree = ObjectBuilder::tree(from); tree && settled) {
        tree->settleUris();
        if (*settled) {
            target = Handle(ObjectBuilder::atRef(from, *settled), nullptr);
            return Result();
        }
    }
    // What settling left: no URI, or one that names nothing.
    std::string_view reference = trimXmlSpace(uri);
    // A URI of nothing but white space counts as no URI. This test must also come before front(),
    // which is undefined on an empty view.
    if (reference.empty())
        return Result();
    if (reference.front() != '#')
        return errorAbout(from, 11,
                          "URI '" + quoted(reference) + "' is not a reference into this document");
    // The lookup is repeated here because a zero does not prove that the id is unknown: settling
    // may have stopped early for lack of memory. Without a tree there is no index, and the result
    // is code 10 as well.
    LoadedTree* tree = ObjectBuilder::tree(from);
    Object* found = tree ? tree->ids.find(reference.substr(1)) : nullptr;
    if (!found)
        return errorAbout(from, 10,
                          "URI '" + quoted(reference) + "' names no element of the document");
    target = Handle(found, nullptr);
    return Result();
}

int listCount(const Object& obj, int slot) {
    return static_cast<int>(ObjectBuilder::list(obj, slot).count);
}

// Code 9 for an index outside the list.
Result resolveListEntry(const Object& obj, int slot, AttrKey key, int index, Handle& target) {
    // The slot alone picks the list; the key is used only for the attribute's name in the message.
    // Callers must pass a slot and key that belong together, as a mismatch would go unnoticed
    // until an error named the wrong attribute.
    UriList list = ObjectBuilder::list(obj, slot);
    // Indexes are zero-based: with 3 entries 0 to 2 are accepted, while -1 and 3 give code 9. The
    // sign is tested before the cast to unsigned.
    if (index < 0 || static_cast<std::uint32_t>(index) >= list.count) {
        // resolveUri, which otherwise clears the target, is not reached on this path.
        target = Handle();
        return errorAbout(obj, 9,
                          "Entry " + std::to_string(index) + " of '" + attributeName(key) +
                              "' of " + describe(obj) + " does not exist (" +
                              std::to_string(list.count) + " entries)");
    }
    // items and targets() run in parallel, so one index serves for both the URI and the place
    // where its target is kept.
    return resolveUri(obj, list.items[index], list.targets() + index, target);
}

// A single URI attribute of obj.
Result resolveSingle(const Object& obj, AttrKey key, Handle& target) {
    // An absent attribute arrives as a null uri and therefore gives OK with an empty handle. An OK
    // result alone does not mean that there is a target.
    return resolveUri(obj, ObjectBuilder::attribute(obj, key), ObjectBuilder::uriTarget(obj, key),
                      target);
}

// The element's own character data, CDATA sections included.
std::string content(const Object& obj) {
    const char* text = ObjectBuilder::content(obj);
    return text ? std::string(text) : std::string();
}

} // namespace
} // namespace detail

using namespace detail;

// Walks all objects of the tree once, gathers their "#id" URIs in batches and has the index write
// the targets it finds next to the URIs. resolveUri calls this before it reads a target.
void detail::LoadedTree::settleUris() {
    // Threads that ask at the same time wait here until the one pass is done, so none of them
    // reads targets while they are being written. Later calls do nothing.
    std::call_once(urisSettled, [this] {
        constexpr std::size_t kBatch = 256;
        IdIndex::Search batch[kBatch];
        std::size_t n = 0;
        // A URI that is null, has no place for a target or is not of the form "#id" is passed
        // over; resolveUri deals with it when asked.
        auto add = [&](const char* uri, std::uint32_t* target) {
            std::string_view id;
            if (!uri || !target || !idOfUri(uri, id))
                return;
            batch[n++] = {id, target, 0, 0};
            // Emptying the batch as soon as it is full keeps n below kBatch, so the next write to
            // batch[n] stays inside the array.
            if (n == kBatch) {
                ids.findAll(batch, n);
                n = 0;
            }
        };
        // Every object, each root's in document order, with a stack of the next ones (the
        // elements' nesting can be deeper than any call stack).
        try {
            // Filled in reverse because the walk takes objects from the back: the first root is
            // then visited first.
            std::vector<const Object*> next(roots.rbegin(), roots.rend());
            while (!next.empty()) {
                const Object& obj = *next.back();
                next.pop_back();
                // The sibling is pushed before the child so that the child is popped first. For a
                // root with children A and B, where A holds A1, the order is root, A, A1, B. The
                // stack holds at most one waiting sibling per level, so it grows with the nesting
                // and not with the number of children.
                if (const Object* sibling = ObjectBuilder::nextSibling(obj))
                    next.push_back(sibling);
                if (const Object* child = ObjectBuilder::firstChild(obj))
                    next.push_back(child);
                const ClassInfo& info = classInfo(obj.GetClassToken());
                // Skips the attribute loop for classes without URIs. It has to come after the
                // pushes above, or everything below and after such an object would be missed.
                if (info.uriCount + info.listCount == 0)
                    continue;
                // The rules of a class include those inherited from its parent classes, so one
                // loop covers them all.
                for (std::uint8_t a = 0; a < info.attributeCount; ++a) {
                    const AttributeRule& rule = info.attributes[a];
                    if (rule.kind == AttrKind::Uri) {
                        add(ObjectBuilder::attribute(obj, rule.key),
                            ObjectBuilder::uriTarget(obj, rule.key));
                    } else if (rule.kind == AttrKind::UriList) {
                        const UriList list = ObjectBuilder::list(obj, rule.slot);
                        for (std::uint32_t e = 0; e < list.count; ++e)
                            add(list.items[e], list.targets() + e);
                    }
                }
            }
        } catch (const std::bad_alloc&) {
            // What is left unsettled is resolved when asked for, one at a time.
        }
        // Sends off the rest: of 600 URIs, two full batches of 256 went out during the walk and 88
        // remain. It stands after the catch so that URIs gathered before memory ran out are
        // settled too. As the bad_alloc does not leave the lambda, call_once counts the pass as
        // done and does not repeat it.
        ids.findAll(batch, n);
    });
}

// Compares the exact class, unlike IsSubClass. An object with token 0 matches nothing, not even a
// token of 0.
int Object::Is(const ClassToken& token) const {
    return token_ != 0 && token_ == token ? 1 : 0;
}

int Object::IsSubClass(const ClassToken& token) const {
    return token_ != 0 && isSubClass(token_, token) ? 1 : 0;
}

// The attribute is looked up only for classes that can carry an id. Other objects give the same
// default String as an identified one whose id is absent.
String Object::GetId() const {
    return IsSubClass(telmur60::telmurClassIdObject) ? text(*this, kId) : String();
}

// The address of the tree serves as an opaque mark: equal non-null values mean that two objects
// belong to the same loaded tree.
const void* Object::GetFile() const {
    return ObjectBuilder::tree(*this);
}

// The count is that of the whole tree, whichever of its objects is asked, and 0 for an object
// without a tree.
std::uint32_t Object::GetFileObjectCount() const {
    const LoadedTree* tree = ObjectBuilder::tree(*this);
    return tree ? tree->objectCount : 0;
}

const char* Object::GetClassName() const {
    return classInfo(token_).name;
}

// Worked out on request from the element's name by the tree; 0 stands for an object that has none.
int Object::GetLine() const {
    const LoadedTree* tree = ObjectBuilder::tree(*this);
    return tree ? tree->lineAt(ObjectBuilder::name(*this)) : 0;
}

// Parses into a local first, so value keeps what the caller had in it when the content is empty or
// otherwise not a number (code 12).
Result Object::GetContent(double& value) const {
    std::string textValue = content(*this);
    double parsed = 0;
    if (!parseNumber(textValue, parsed))
        return errorAbout(*this, 12,
                          "Content of " + describe(*this) + " is not a number: '" +
                              quoted(trimXmlSpace(textValue)) + "'");
    value = parsed;
    return Result();
}

// Splits the content at XML white space and appends to values only after every entry has been
// read. "1 2.5 x" gives code 12 for entry 3 and leaves values as it was. Entries already in values
// are kept, and content without any numbers is OK and adds none.
Result Object::GetContent(Array<double>& values) const {
    std::string textValue = content(*this);
    std::vector<double> parsed;
    std::string_view rest = textValue;
    while (true) {
        std::size_t begin = 0;
        while (begin < rest.size() && isXmlSpace(rest[begin]))
            ++begin;
        // Reached for empty content as well as for white space after the last entry, neither of
        // which is an error.
        if (begin == rest.size())
            break;
        std::size_t end = begin;
        while (end < rest.size() && !isXmlSpace(rest[end]))
            ++end;
        std::string_view item = rest.substr(begin, end - begin);
        double value = 0;
        // Entries are counted from 1 in the message: with one number already parsed, the failing
        // entry is number 2.
        if (!parseNumber(item, value))
            return errorAbout(*this, 12,
                              "Content of " + describe(*this) +
                                  " is not a list of numbers: entry " +
                                  std::to_string(parsed.size() + 1) + " is '" + quoted(item) + "'");
        parsed.push_back(value);
        // Cuts up to the end of the item; the white space that follows it is skipped at the start
        // of the next round.
        rest.remove_prefix(end);
    }
    // Makes room for the old and new entries together, before the appending starts.
    values.Reserve(static_cast<std::size_t>(values.Size()) + parsed.size());
    for (double value : parsed)
        values.Append(value);
    return Result();
}

} // namespace telmur_api

namespace telmur60 {

using namespace telmur_api;
using namespace telmur_api::detail;

// Uses Is, not IsSubClass, so children of a class derived from DocumentHeader are left out, unlike
// in the lists below.
void Document::GetHeaders(Array<DocumentHeader*>& headers) const {
    collect(*this, headers, [](const Object& c) { return c.Is(telmurClassDocumentHeader) != 0; });
}

void Document::GetStructures(Array<Structure*>& structures) const {
    collectSubClass(*this, structures, telmurClassStructure);
}

void Document::GetStructureRevisions(Array<StructureRevision*>& revisions) const {
    collectSubClass(*this, revisions, telmurClassStructureRevision);
}

void Document::GetViewControls(Array<ViewControl*>& viewControls) const {
    collectSubClass(*this, viewControls, telmurClassViewControl);
}

// Structures and structure revisions are left out even where they count as attribute owners;
// GetStructures and GetStructureRevisions return those.
void Document::GetAttribOwners(Array<AttribOwner*>& owners) const {
    collect(*this, owners, [](const Object& c) {
        return c.IsSubClass(telmurClassAttribOwner) && !c.IsSubClass(telmurClassStructure) &&
               !c.IsSubClass(telmurClassStructureRevision);
    });
}

int ApplicationRef::HasApplication() const {
    return has(*this, kApplication);
}
String ApplicationRef::GetApplication() const {
    return text(*this, kApplication);
}
int ApplicationRef::HasLabel() const {
    return has(*this, kLabel);
}
String ApplicationRef::GetLabel() const {
    return text(*this, kLabel);
}

int UserValue::HasTitle() const {
    return has(*this, kTitle);
}
String UserValue::GetTitle() const {
    return text(*this, kTitle);
}
int UserValue::HasValue() const {
    return has(*this, kValue);
}
String UserValue::GetValue() const {
    return text(*this, kValue);
}

// Slot 0 is the first URI list of the class. The schema tables number the lists of a class in row
// order, inherited ones first, so a new list in a parent class would shift the numbers used here.
int DocumentHeader::NumberOfTraverseRootURIs() const {
    return listCount(*this, 0);
}
// The Configuration argument is unnamed and not used, here and in the other Resolve methods: the
// target does not depend on it.
Result DocumentHeader::ResolveTraverseRootURI(int index, Handle& target, Configuration*) const {
    return resolveListEntry(*this, 0, kTraverseRootRefs, index, target);
}

eTransformationType Transform::GetType() const {
    return eTransformationType(ObjectBuilder::enumAt(*this, 0));
}

int DescriptionObject::HasName() const {
    return has(*this, kName);
}
String DescriptionObject::GetName() const {
    return text(*this, kName);
}
void DescriptionObject::GetApplicationRefs(Array<ApplicationRef*>& refs) const {
    collectSubClass(*this, refs, telmurClassApplicationRef);
}

void UserData::GetUserValues(Array<UserValue*>& values) const {
    collectSubClass(*this, values, telmurClassUserValue);
}

void AttribOwner::GetAttributes(Array<Attribute*>& attributes) const {
    collectSubClass(*this, attributes, telmurClassAttribute);
}

eDriverEnum DriverComponent::GetType() const {
    return eDriverEnum(ObjectBuilder::enumAt(*this, 0));
}
// Slot 1, because the type takes slot 0 in this class. The number has to follow the order of the
// enumeration attributes in the schema rows.
eDegreeOfFreedomEnum DriverComponent::GetDegreeOfFreedom() const {
    return eDegreeOfFreedomEnum(ObjectBuilder::enumAt(*this, 1));
}
int DriverComponent::HasVelocity() const {
    return has(*this, kVelocity);
}
// Gives 0 for an absent velocity as well as for one written as 0; HasVelocity tells them apart.
double DriverComponent::GetVelocity() const {
    return number(*this, kVelocity);
}
int DriverComponent::HasAcceleration() const {
    return has(*this, kAcceleration);
}
double DriverComponent::GetAcceleration() const {
    return number(*this, kAcceleration);
}

void DriverData::GetDriverComponents(Array<DriverComponent*>& components) const {
    collectSubClass(*this, components, telmurClassDriverComponent);
}

int ExternalReference::HasLocation() const {
    return has(*this, kLocation);
}
String ExternalReference::GetLocation() const {
    return text(*this, kLocation);
}
int ExternalReference::HasFormat() const {
    return has(*this, kFormat);
}
String ExternalReference::GetFormat() const {
    return text(*this, kFormat);
}

EntityRef* GDEReference::GetEntityRef() const {
    return firstOf<EntityRef>(*this, telmurClassEntityRef);
}
eGDERelationshipType GDEReference::GetType() const {
    return eGDERelationshipType(ObjectBuilder::enumAt(*this, 0));
}
int GDEReference::HasOccurrenceURI() const {
    return has(*this, kOccurrenceRef);
}
// Without the attribute the result is OK and target is empty, so check HasOccurrenceURI or the
// handle before using it.
Result GDEReference::ResolveOccurrenceURI(Handle& target, Configuration*) const {
    return resolveSingle(*this, kOccurrenceRef, target);
}
int GDEReference::NumberOfPathURIs() const {
    return listCount(*this, 0);
}
Result GDEReference::ResolvePathURI(int index, Handle& target, Configuration*) const {
    return resolveListEntry(*this, 0, kPathRefs, index, target);
}
int GDEReference::HasTargetURI() const {
    return has(*this, kTargetRef);
}
Result GDEReference::ResolveTargetURI(Handle& target, Configuration*) const {
    return resolveSingle(*this, kTargetRef, target);
}

eJointEnum JointData::GetType() const {
    return eJointEnum(ObjectBuilder::enumAt(*this, 0));
}

eMarkerEnum Marker::GetType() const {
    return eMarkerEnum(ObjectBuilder::enumAt(*this, 0));
}
Transform* Marker::GetTransform() const {
    return firstOf<Transform>(*this, telmurClassTransform);
}

RangeWithUnit* JointLimits::GetRangeWithUnit() const {
    return firstOf<RangeWithUnit>(*this, telmurClassRangeWithUnit);
}
// Slot 0 here but slot 1 in DriverComponent: slots are counted per class, so the same kind of
// attribute can have different numbers.
eDegreeOfFreedomEnum JointLimits::GetDegreeOfFreedom() const {
    return eDegreeOfFreedomEnum(ObjectBuilder::enumAt(*this, 0));
}

void PropertyGroup::GetProperties(Array<Property*>& properties) const {
    collectSubClass(*this, properties, telmurClassProperty);
}

int RangeWithUnit::HasLowerLimit() const {
    return has(*this, kLowerLimit);
}
// A missing limit also reads as 0, so HasLowerLimit must be asked before the value is taken as a
// bound.
double RangeWithUnit::GetLowerLimit() const {
    return number(*this, kLowerLimit);
}
int RangeWithUnit::HasUpperLimit() const {
    return has(*this, kUpperLimit);
}
double RangeWithUnit::GetUpperLimit() const {
    return number(*this, kUpperLimit);
}
int RangeWithUnit::HasUnit() const {
    return has(*this, kUnit);
}
String RangeWithUnit::GetUnit() const {
    return text(*this, kUnit);
}

int Managed::HasSubType() const {
    return has(*this, kSubType);
}
String Managed::GetSubType() const {
    return text(*this, kSubType);
}

eConstraintEnum Constraint::GetType() const {
    return eConstraintEnum(ObjectBuilder::enumAt(*this, 0));
}
// Returns nullptr for a constraint that has no such child, which callers have to expect.
JointData* Constraint::GetJointData() const {
    return firstOf<JointData>(*this, telmurClassJointData);
}

int StructureRevision::HasRevision() const {
    return has(*this, kRevision);
}
String StructureRevision::GetRevision() const {
    return text(*this, kRevision);
}
int StructureRevision::HasMasterURI() const {
    return has(*this, kMasterRef);
}
Result StructureRevision::ResolveMasterURI(Handle& target, Configuration*) const {
    return resolveSingle(*this, kMasterRef, target);
}

void StructureRevisionView::GetOccurrences(Array<Occurrence*>& occurrences) const {
    collectSubClass(*this, occurrences, telmurClassOccurrence);
}
int StructureRevisionView::HasRevisionURI() const {
    return has(*this, kRevisionRef);
}
Result StructureRevisionView::ResolveRevisionURI(Handle& target, Configuration*) const {
    return resolveSingle(*this, kRevisionRef, target);
}
int StructureRevisionView::NumberOfInstanceRefs() const {
    return listCount(*this, 0);
}
// Drops the Result and its message: an index outside the list, an unknown id and a URI that is not
// "#id" all end in nullptr, and the caller cannot tell which it was.
IdObject* StructureRevisionView::ResolveInstanceRef(int index, Configuration*) const {
    Handle target;
    if (!resolveListEntry(*this, 0, kInstanceRefs, index, target).Ok())
        return nullptr;
    // Only identified objects are indexed.
    return static_cast<IdObject*>(target.GetObject());
}
// The second URI list of this class; slot 0 holds the instance references above. Count and resolve
// methods must use the same slot, or the indexes would not match.
int StructureRevisionView::NumberOfGdeInstanceURIs() const {
    return listCount(*this, 1);
}
Result StructureRevisionView::ResolveGdeInstanceURI(int index, Handle& target,
                                                    Configuration*) const {
    return resolveListEntry(*this, 1, kGdeInstanceRefs, index, target);
}

void MechanismRevisionView::GetMarkers(Array<Marker*>& markers) const {
    collectSubClass(*this, markers, telmurClassMarker);
}

PropertyGroup* StructureUsage::GetPropertyGroup() const {
    return firstOf<PropertyGroup>(*this, telmurClassPropertyGroup);
}
void StructureUsage::GetReferences(Array<GDEReference*>& references) const {
    // Tested on the object's actual class, so the answer is the same when a constraint instance is
    // reached through a StructureUsage pointer.
    bool targetsApart = IsSubClass(telmurClassConstraintInstance) != 0;
    collect(*this, references, [targetsApart](const Object& c) {
        // Within a constraint instance the target references are kept out of this list, as
        // GetConstraintTargetRefs returns them; elsewhere they pass through to the general test
        // below.
        if (targetsApart && c.IsSubClass(telmurClassConstraintTargetRef))
            return false;
        return c.IsSubClass(telmurClassGDEReference) != 0;
    });
}
int StructureUsage::HasPartURI() const {
    return has(*this, kPartRef);
}
Result StructureUsage::ResolvePartURI(Handle& target, Configuration*) const {
    return resolveSingle(*this, kPartRef, target);
}
int StructureUsage::HasInstancedURI() const {
    return has(*this, kInstancedRef);
}
Result StructureUsage::ResolveInstancedURI(Handle& target, Configuration*) const {
    return resolveSingle(*this, kInstancedRef, target);
}

DriverData* ConstraintInstance::GetDriverData() const {
    return firstOf<DriverData>(*this, telmurClassDriverData);
}
void ConstraintInstance::GetConstraintTargetRefs(Array<ConstraintTargetRef*>& targets) const {
    collectSubClass(*this, targets, telmurClassConstraintTargetRef);
}

// Lists the markers directly under this instance; those nested inside other children are not
// included.
void MechanismInstance::GetMarkers(Array<Marker*>& markers) const {
    collectSubClass(*this, markers, telmurClassMarker);
}

int Occurrence::NumberOfInstanceURIs() const {
    return listCount(*this, 0);
}
// Uses the same key as StructureRevisionView::ResolveInstanceRef but hands on the Result, so a
// failed lookup keeps its code and message.
Result Occurrence::ResolveInstanceURI(int index, Handle& target, Configuration*) const {
    return resolveListEntry(*this, 0, kInstanceRefs, index, target);
}

void MechanismOccurrence::GetMarkers(Array<Marker*>& markers) const {
    collectSubClass(*this, markers, telmurClassMarker);
}

} // namespace telmur60
