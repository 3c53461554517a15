// telmur-fuzz-load: every input is loaded by the SDK; whatever loads is walked
// through every getter, list, URI resolution and content read, then freed.
// Under ASan and UBSan any crash, leak or undefined behaviour is a finding.
#include "FuzzInput.h"

#include "telmur60.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace telmur60;
using telmur_api::Array;
using telmur_api::Handle;
using telmur_api::Object;

// Serves twice: it is part of the input file's name and the prefix of each failure message.
const char* const kTarget = "telmur-fuzz-load";

// Aborts through the shared helper, so the checks below need no return after a failure.
[[noreturn]] void fail(const char* what) {
    telmur_fuzz::fail(kTarget, what);
}

// Visits objects without recursion: getters append children to the work list.
class Walker {
public:
    // The root must not be null, because it is dereferenced unchecked. Nested objects use heap
    // space in the list instead of stack. No record is kept of visited objects: one that is
    // reached by two getters is visited twice, and the loop ends only because children do not lead
    // back to their parents.
    void walk(Object* root) {
        work_.push_back(root);
        while (!work_.empty()) {
            Object* obj = work_.back();
            // Popped before the visit, which pushes children onto the same vector; popping
            // afterwards would drop the last child instead of this object.
            work_.pop_back();
            visit(*obj);
        }
    }

private:
    // Only the pointers are copied, so the caller's array may go out of scope while its objects
    // wait in the list.
    template <typename T> void take(const Array<T*>& children) {
        for (T* child : children) {
            if (!child)
                fail("an array getter gave a null object");
            work_.push_back(child);
        }
    }
    // For getters of a single child, where null means that the child is absent; in a list, take()
    // treats null as a finding.
    void takeOne(Object* child) {
        if (child)
            work_.push_back(child);
    }
    // A resolved target must be an object of the same file; it is checked, not walked.
    void check(const telmur_api::Result& result, const Handle& target) {
        // A success that gives no object is accepted; only an object whose class token is 0 is a
        // finding.
        if (result.Ok() && target.GetObject() && target->GetClassToken() == 0)
            fail("a URI resolved to an object of no class");
        // Callers reuse one handle for many resolutions, so this also catches a failing call that
        // leaves the previous call's target in place.
        if (!result.Ok() && target.GetObject())
            fail("a failed resolution left an object in the handle");
    }

    // Narrows the class step by step, from getters every object has to those of one class. The
    // casts are static and unchecked, so each relies on the class test just before it; moving a
    // cast out of its branch would be undefined behaviour.
    void visit(Object& obj) {
        (void)obj.GetId();
        (void)obj.GetLine();
        (void)obj.GetClassName();
        // Both numeric reads are tried on every object, whatever its content, so text that is not
        // a number goes through the conversion too. Failing is a valid outcome, hence the ignored
        // results.
        double number = 0;
        (void)obj.GetContent(number);
        Array<double> numbers;
        (void)obj.GetContent(numbers);
        // Shared by all the resolutions of this visit, including those in the two functions
        // further down.
        Handle target;

        if (obj.Is(telmurClassDocument)) {
            auto& d = static_cast<Document&>(obj);
            Array<DocumentHeader*> headers;
            Array<Structure*> structures;
            Array<StructureRevision*> revisions;
            Array<ViewControl*> viewControls;
            Array<AttribOwner*> owners;
            d.GetHeaders(headers);
            d.GetStructures(structures);
            d.GetStructureRevisions(revisions);
            d.GetViewControls(viewControls);
            d.GetAttribOwners(owners);
            // The work list is last in, first out, so the owners queued last are visited first,
            // starting with the last of them.
            take(headers);
            take(structures);
            take(revisions);
            take(viewControls);
            take(owners);
            return;
        }
        if (obj.Is(telmurClassApplicationRef)) {
            auto& a = static_cast<ApplicationRef&>(obj);
            (void)a.GetApplication();
            (void)a.GetLabel();
            return;
        }
        if (obj.Is(telmurClassUserValue)) {
            auto& v = static_cast<UserValue&>(obj);
            (void)v.GetTitle();
            (void)v.GetValue();
            return;
        }
        if (obj.Is(telmurClassDocumentHeader)) {
            auto& h = static_cast<DocumentHeader&>(obj);
            // Runs one past each end on purpose: with 2 URIs, i takes -1, 0, 1 and 2, and with
            // none it takes -1 and 0. The invalid indices must be survived, and if they are
            // refused, check() wants the handle empty.
            for (int i = -1; i <= h.NumberOfTraverseRootURIs(); ++i)
                check(h.ResolveTraverseRootURI(i, target, nullptr), target);
            return;
        }
        if (obj.Is(telmurClassTransform)) {
            (void)static_cast<Transform&>(obj).GetType();
            return;
        }
        if (!obj.IsSubClass(telmurClassDescriptionObject))
            return;
        auto& description = static_cast<DescriptionObject&>(obj);
        (void)description.GetName();
        Array<ApplicationRef*> appRefs;
        description.GetApplicationRefs(appRefs);
        take(appRefs);
        // Does not return, unlike the branches above, so the object still goes through the
        // attribute owner test that follows.
        if (obj.Is(telmurClassUserData)) {
            Array<UserValue*> values;
            static_cast<UserData&>(obj).GetUserValues(values);
            take(values);
        }
        if (!obj.IsSubClass(telmurClassAttribOwner))
            return;
        Array<Attribute*> attributes;
        static_cast<AttribOwner&>(obj).GetAttributes(attributes);
        take(attributes);
        visitAttribOwner(obj, target);
    }

    // At most one branch runs. The attributes are already queued by the caller, so a class that
    // matches no branch needs nothing more.
    void visitAttribOwner(Object& obj, Handle& target) {
        if (obj.Is(telmurClassDriverComponent)) {
            auto& c = static_cast<DriverComponent&>(obj);
            (void)c.GetType();
            (void)c.GetDegreeOfFreedom();
            (void)c.GetVelocity();
            (void)c.GetAcceleration();
        } else if (obj.Is(telmurClassDriverData)) {
            Array<DriverComponent*> components;
            static_cast<DriverData&>(obj).GetDriverComponents(components);
            take(components);
        } else if (obj.Is(telmurClassExternalReference)) {
            (void)static_cast<ExternalReference&>(obj).GetLocation();
            (void)static_cast<ExternalReference&>(obj).GetFormat();
        } else if (obj.IsSubClass(telmurClassGDEReference)) {
            auto& r = static_cast<GDEReference&>(obj);
            takeOne(r.GetEntityRef());
            (void)r.GetType();
            check(r.ResolveOccurrenceURI(target, nullptr), target);
            check(r.ResolveTargetURI(target, nullptr), target);
            // Same deliberate overrun as for the header's URIs: an empty path is still asked for
            // entries -1 and 0.
            for (int i = -1; i <= r.NumberOfPathURIs(); ++i)
                check(r.ResolvePathURI(i, target, nullptr), target);
        } else if (obj.Is(telmurClassJointData)) {
            (void)static_cast<JointData&>(obj).GetType();
        } else if (obj.Is(telmurClassMarker)) {
            (void)static_cast<Marker&>(obj).GetType();
            takeOne(static_cast<Marker&>(obj).GetTransform());
        } else if (obj.Is(telmurClassJointLimits)) {
            takeOne(static_cast<JointLimits&>(obj).GetRangeWithUnit());
            (void)static_cast<JointLimits&>(obj).GetDegreeOfFreedom();
        } else if (obj.Is(telmurClassPropertyGroup)) {
            Array<Property*> properties;
            static_cast<PropertyGroup&>(obj).GetProperties(properties);
            take(properties);
        } else if (obj.Is(telmurClassRangeWithUnit)) {
            auto& r = static_cast<RangeWithUnit&>(obj);
            (void)r.GetLowerLimit();
            (void)r.GetUpperLimit();
            (void)r.GetUnit();
        } else if (obj.IsSubClass(telmurClassManaged)) {
            visitManaged(obj, target);
        }
    }

    // Reached only for subclasses of Managed, which the first cast depends on.
    void visitManaged(Object& obj, Handle& target) {
        (void)static_cast<Managed&>(obj).GetSubType();
        if (obj.Is(telmurClassConstraint)) {
            (void)static_cast<Constraint&>(obj).GetType();
            takeOne(static_cast<Constraint&>(obj).GetJointData());
        } else if (obj.IsSubClass(telmurClassStructureRevision)) {
            auto& r = static_cast<StructureRevision&>(obj);
            (void)r.GetRevision();
            check(r.ResolveMasterURI(target, nullptr), target);
        } else if (obj.IsSubClass(telmurClassStructureRevisionView)) {
            auto& v = static_cast<StructureRevisionView&>(obj);
            Array<Occurrence*> occurrences;
            v.GetOccurrences(occurrences);
            take(occurrences);
            check(v.ResolveRevisionURI(target, nullptr), target);
            // This call fills no handle, so there is nothing to check; the out-of-range indices
            // only have to return normally.
            for (int i = -1; i <= v.NumberOfInstanceRefs(); ++i)
                (void)v.ResolveInstanceRef(i, nullptr);
            for (int i = -1; i <= v.NumberOfGdeInstanceURIs(); ++i)
                check(v.ResolveGdeInstanceURI(i, target, nullptr), target);
            // Nested in the view branch because a mechanism view needs both the general view
            // getters and its own markers; as a later else-if it would never be reached.
            if (obj.Is(telmurClassMechanismRevisionView)) {
                Array<Marker*> markers;
                static_cast<MechanismRevisionView&>(obj).GetMarkers(markers);
                take(markers);
            }
        } else if (obj.IsSubClass(telmurClassStructureUsage)) {
            auto& u = static_cast<StructureUsage&>(obj);
            takeOne(u.GetPropertyGroup());
            Array<GDEReference*> references;
            u.GetReferences(references);
            take(references);
            check(u.ResolvePartURI(target, nullptr), target);
            check(u.ResolveInstancedURI(target, nullptr), target);
            // Filled by the two mechanism classes below and left empty for other usages, for which
            // the final take() does nothing.
            Array<Marker*> markers;
            if (obj.Is(telmurClassConstraintInstance)) {
                takeOne(static_cast<ConstraintInstance&>(obj).GetDriverData());
                Array<ConstraintTargetRef*> targets;
                static_cast<ConstraintInstance&>(obj).GetConstraintTargetRefs(targets);
                take(targets);
            } else if (obj.Is(telmurClassMechanismInstance)) {
                static_cast<MechanismInstance&>(obj).GetMarkers(markers);
            } else if (obj.IsSubClass(telmurClassOccurrence)) {
                auto& o = static_cast<Occurrence&>(obj);
                for (int i = -1; i <= o.NumberOfInstanceURIs(); ++i)
                    check(o.ResolveInstanceURI(i, target, nullptr), target);
                if (obj.Is(telmurClassMechanismOccurrence))
                    static_cast<MechanismOccurrence&>(obj).GetMarkers(markers);
            }
            take(markers);
        }
    }

    // Does not own the objects, which must stay alive until walk() returns. It is empty again
    // after each walk, so one walker serves all roots.
    std::vector<Object*> work_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A file that cannot be written says nothing about the SDK, so the input is skipped and not
    // reported.
    if (!telmur_fuzz::writeInput(telmur_fuzz::inputPath(kTarget), data, size))
        return 0;
    Array<Handle> roots;
    telmur_api::Result result = telmur_api::Load(
        telmur_api::String(telmur_fuzz::inputPath(kTarget)), telmur_api::Configuration(), roots);
    // Only this direction is checked: a successful load without roots passes.
    if (!result.Ok() && roots.Size() != 0)
        fail("a failed load gave roots");
    // Checked for successful loads too, since they may carry errors of lower severity.
    for (int i = 0; i < result.NumberOfErrors(); ++i)
        if (!result.GetError(i)->GetMessage().HasText())
            fail("an error without a message");
    Walker walker;
    for (Handle& root : roots)
        walker.walk(root.GetObject());
    // Frees the roots only after all walks are done, because the walker works with raw pointers
    // into them. Counts down from the last: with 3 roots it destroys 2, 1, then 0.
    for (int i = roots.Size(); i > 0; --i)
        roots[i - 1].Destroy();
    // The return value is the same for every input; findings are reported by aborting or by the
    // sanitizers.
    return 0;
}
