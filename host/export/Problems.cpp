// The words of the exports' problems: one sentence per kind, made from its parts.
#include "Problems.h"

#include "Text.h"

namespace telmur_export {

namespace {

// Takes a part by position and gives an empty string past the end of the list, so the wording code
// can ask for a part without checking how many the problem carries.
std::string text(const Problem& p, std::size_t i) {
    return i < p.texts.size() ? p.texts[i] : std::string();
}

// A missing number reads as 0, which a sentence can't tell from a real 0. Where a number picks the
// wording, as in HierarchyNotBuilt, leaving it out picks the zero branch.
double value(const Problem& p, std::size_t i) {
    return i < p.numbers.size() ? p.numbers[i] : 0;
}

// "the mass", "the origin of the mesh "ext"", ...
std::string quantityName(const Problem& p) {
    // The two mesh quantities take the mesh's name from text 1, because the value kinds in
    // describe quote the offending value from text 0. A problem about a mesh therefore needs both
    // texts, in that order.
    switch (p.quantity) {
    case Quantity::Mass:
        return "the mass";
    case Quantity::CentreOfMass:
        return "the centre of mass";
    case Quantity::Inertia:
        return "the inertia";
    case Quantity::RevoluteEffort:
    // Joint types share the words "effort" and "velocity"; the difference shows only through
    // siUnit, N m against N and rad/s against m/s.
    case Quantity::TranslationalEffort:
        return "the effort";
    case Quantity::RevoluteVelocity:
    case Quantity::TranslationalVelocity:
        return "the velocity";
    case Quantity::MeshOrigin:
        return "the origin of the mesh " + quoted(text(p, 1));
    case Quantity::MeshScale:
        return "the scale of the mesh " + quoted(text(p, 1));
    }
    // Reached only when the quantity matches no case; the sentence stays readable without naming
    // it.
    return "the value";
}

// The units a quantity's numbers are taken in.
const char* siUnit(Quantity quantity) {
    // The words must read well after both "numbers of" and "taken as", the two places where
    // describe puts them. They are string literals, so the returned pointer stays valid.
    switch (quantity) {
    case Quantity::Mass:
        return "kilograms";
    case Quantity::CentreOfMass:
        return "metres";
    case Quantity::Inertia:
        return "kg m^2";
    case Quantity::RevoluteEffort:
        return "N m";
    case Quantity::TranslationalEffort:
        return "N";
    case Quantity::RevoluteVelocity:
        return "rad/s";
    case Quantity::TranslationalVelocity:
        return "m/s";
    case Quantity::MeshOrigin:
        return "metres and radians";
    case Quantity::MeshScale:
        return "factors";
    }
    return "";
}

// Gives the clause that follows the colon in the value and inertia kinds: what the export does
// instead. It has no leading space or full stop.
std::string fallbackText(const Problem& p) {
    switch (p.fallback) {
    case Fallback::NotGiven:
        return "the export takes the mass as not given";
    case Fallback::ComponentOrigin:
        return "the component's origin is used";
    case Fallback::DefaultInertia:
        // The mass must be the last number, because other numbers may come before it: three
        // moments and then the mass make four numbers, so index 3 is read. With no numbers, size()
        // - 1 wraps to the largest std::size_t, which value() finds out of range and answers with
        // 0.
        return "the default for " + number(value(p, p.numbers.size() - 1)) +
               " kg (a sphere of water) is used";
    case Fallback::LeftOut:
        return "left out";
    case Fallback::MeshAtOrigin:
        return "the mesh is placed at its component's origin";
    case Fallback::MeshNotScaled:
        return "the mesh is not scaled";
    }
    return "left out";
}

// Text 0 is the marker's role and text 1 its name. The trailing space lets the caller append its
// verb directly.
std::string markerPrefix(const Problem& p) {
    return "the " + text(p, 0) + " marker " + quoted(text(p, 1)) + " ";
}

// The principal moments always sit in numbers 0 to 2, so anything else an inertia problem carries,
// such as the mass for the default, has to come after them.
std::string moments(const Problem& p) {
    return numbers({value(p, 0), value(p, 1), value(p, 2)});
}

} // namespace

// Each case fixes the meaning and order of the texts and numbers for its kind, so code that fills
// a Problem must follow the same layout. A wrong order doesn't fail; it yields a sentence with its
// parts swapped.
std::string describe(const Problem& p) {
    using Kind = Problem::Kind;
    switch (p.kind) {
    case Kind::TransformNotFinite:
        // The role is tested as well as printed: exactly "frame" says the frame is left out, and
        // any other role says the link is placed at identity. Rewording the role where the problem
        // is made would change the stated consequence.
        return markerPrefix(p) + "has numbers that are not finite: " +
               (text(p, 0) == "frame" ? "the frame is left out" : "the link is placed at identity");
    case Kind::TransformScaled:
        return markerPrefix(p) + "scales or shears: only its nearest rotation is kept";
    case Kind::TransformMirrored:
        return markerPrefix(p) + "mirrors: its rotation is left out";
    case Kind::TransformProjective:
        return markerPrefix(p) + "has a perspective part: it is left out";
    case Kind::JointTypeUnsupported:
        return "the joint type " + text(p, 0) +
               " is neither revolute nor translational: written "
               "as fixed";
    case Kind::LimitsDoNotFit:
        return "the limits of degree of freedom " + text(p, 0) + " do not fit a " + text(p, 1) +
               " joint: left out";
    case Kind::DriverDoesNotFit:
        return "the driver's degree of freedom " + text(p, 0) + " does not fit a " + text(p, 1) +
               " joint: left out";
    case Kind::DriverSecondDof:
        // Text 0 is the driver's degree of freedom and text 1 the one in the limits. The limits
        // win, which is why text 1 appears twice.
        return "the driver moves " + text(p, 0) + " but the limits name " + text(p, 1) +
               ": the joint moves " + text(p, 1) +
               ", the driver's second degree of freedom is lost";
    case Kind::LimitUnitUnknown:
        return "the limit unit " + quoted(text(p, 0)) + " is unknown for a " + text(p, 1) +
               " joint: the numbers are kept as they are";
    case Kind::LowerAboveUpper:
        return "the lower limit " + number(value(p, 0)) + " lies above the upper limit " +
               number(value(p, 1)) + ": the limits are left out";
    case Kind::LimitsNotFinite:
        return "the limits are not finite in radians or metres: left out";
    case Kind::DriverAcceleration:
        return "the driver's acceleration " + number(value(p, 0)) + " is left out";
    case Kind::DriverType:
        return "the driver type " + text(p, 0) + " is left out";
    case Kind::OtherDriver:
        return "the driver " + quoted(text(p, 0)) + " of type " + text(p, 1) + " (" + text(p, 2) +
               ") is left out";
    case Kind::ValueNotNumbers: {
        // Number 0 is how many numbers were expected, not how many were found: 1 gives "is not a
        // number of kilograms" for a mass, 3 gives "is not 3 numbers of metres" for a centre of
        // mass.
        const double count = value(p, 0);
        return quantityName(p) + " " + quoted(text(p, 0)) + " is not " +
               (count == 1 ? std::string("a number") : number(count) + " numbers") + " of " +
               siUnit(p.quantity) + ": " + fallbackText(p);
    }
    case Kind::ValueUnitUnknown:
        // No fallback is named here because the value is kept; only its unit is replaced by the
        // one from siUnit.
        return quantityName(p) + " unit " + quoted(text(p, 0)) +
               " is unknown: the numbers are taken as " + siUnit(p.quantity);
    case Kind::ValueNotFinite:
        return quantityName(p) + " " + quoted(text(p, 0)) +
               " holds numbers that are not finite: " + fallbackText(p);
    case Kind::ValueNotPositive:
        return quantityName(p) + " " + quoted(text(p, 0)) + " is not positive: " + fallbackText(p);
    case Kind::ValueNegative:
        return quantityName(p) + " " + quoted(text(p, 0)) + " is negative: " + fallbackText(p);
    case Kind::InertiaNotPositiveDefinite:
        return "the inertia " + quoted(text(p, 0)) +
               " is not positive definite (principal moments " + moments(p) +
               "): " + fallbackText(p);
    case Kind::InertiaTriangle:
        return "the inertia " + quoted(text(p, 0)) +
               " breaks the triangle inequality (principal moments " + moments(p) +
               "): " + fallbackText(p);
    case Kind::InertiaWithoutMass:
        return "a centre of mass or inertia without a mass is left out";
    case Kind::CentreOfMassOutOfRange:
        return "the centre of mass lies beyond the range of numbers in the link's frame: the mass "
               "is left out";
    case Kind::OriginOutOfRange:
        return "the joint's origin, the product of the markers' transforms, lies beyond the range "
               "of numbers: the link is placed at identity";
    case Kind::FrameOutOfRange:
        return "the frame marker " + quoted(text(p, 0)) +
               " lies beyond the range of numbers in the link's frame: left out";
    case Kind::MeshOutOfRange:
        return "the mesh " + quoted(text(p, 0)) +
               " lies beyond the range of numbers in the link's frame: it is placed at the "
               "component's origin";
    case Kind::SharedFrames:
        return number(value(p, 0)) + " frame markers of a part that " + number(value(p, 1)) +
               " components place are written once, with " + quoted(text(p, 0));
    case Kind::HierarchyNotBuilt:
        // Number 0 serves as a flag: nonzero blames memory, while zero or a missing number blames
        // the structure of the joints.
        return "the hierarchy rooted at " + quoted(text(p, 0)) +
               (value(p, 0) != 0 ? " could not be built for want of memory"
                                 : " could not be built (a loop, or a joint to a component of "
                                   "another hierarchy)") +
               " and is left out";
    case Kind::ComponentUnplaced:
        // The occurrence is printed when a second text exists, even an empty one, so a component
        // without an occurrence must carry one text only.
        return "the component " + quoted(text(p, 0)) +
               (p.texts.size() > 1 ? " (occurrence " + quoted(text(p, 1)) + ")" : std::string()) +
               " is in no hierarchy and is left out";
    case Kind::JointNotSupported:
        return "the joint " + quoted(text(p, 0)) + " (a joint of type " + text(p, 1) + " with " +
               number(value(p, 0)) + " markers, which no tree follows) is left out";
    case Kind::FixedJointUnused:
        return "the joint " + quoted(text(p, 0)) +
               " (a fixed joint that holds no tree's root) is left out";
    case Kind::JointUnfollowed:
        return "the joint " + quoted(text(p, 0)) +
               " (a joint that no tree follows: it closes a loop or joins a tree left out) is "
               "left out";
    }
    // Reached when the kind matches no case, so a kind added without its own sentence still gives
    // some text.
    return "a problem of the export";
}

// Keeps the order and any repeats, so sentence i belongs to problem i; an empty list gives an
// empty result.
std::vector<std::string> describeAll(const std::vector<Problem>& problems) {
    std::vector<std::string> sentences;
    sentences.reserve(problems.size());
    for (const Problem& problem : problems)
        sentences.push_back(describe(problem));
    return sentences;
}

// Writes the sentence as one string without a line break, so separating several problems is up to
// the caller.
std::ostream& operator<<(std::ostream& out, const Problem& problem) {
    return out << describe(problem);
}

} // namespace telmur_export
