"""Random documents in the format, for the tests of the JSON's schema: mechanisms of every joint
type with markers, transforms of every kind, limits with and without units, drivers, shared
instances, JT parts, and the product structure around them, with the faults a real file has
(references to nothing or to the wrong kind of element, bad numbers, unknown elements and
attributes, names the host's rule changes). Each document comes from a seed, so a failure is
found again by its seed."""

import random
from xml.sax.saxutils import quoteattr

JOINTS = ["revolute", "translational", "fixed", "spherical", "constantVelocity",
          "perpendicular", "inline", "inplane", "universal", "atpoint", "parallel", "screw",
          "cylindrical", "orientation", "planar", "hinge"]
DOFS = ["x", "y", "z", "rx", "ry", "rz", "w"]
UNITS = ["deg", "rad", "mm", "m", "inch", ""]
DRIVERS = ["general", "constant", "motor", "harmonic", "servo"]
MARKERS = ["referenceFrame", "toolFrame", "locator", "toolCentrePointFrame", "baseFrame",
           "frame"]
RELATIONS = ["implementation", "implements", "linked", "processVariableValue", "other"]
CONSTRAINTS = ["joint", "rigid", "radius", "angle2D", "equalDirection", "bogus"]
NAMES = ["Base", "World", "arm", "Arm", "link.1", "left-arm", "2nd", "Gripper tool", "Ça va",
         "", "x" * 40, "Root", "tool0", "a&b<c>"]


def pick(rng, values):
    """One of the values; the last, a literal the format does not know, seldom."""
    return rng.choice(values[:-1]) if rng.random() < 0.95 else values[-1]


def number(rng):
    choice = rng.random()
    if choice < 0.02:
        return "1,5"  # not a number: the SDK warns
    if choice < 0.1:
        return str(rng.randint(-3, 3))
    return repr(round(rng.uniform(-4, 4), rng.randint(0, 6)))


def transform(rng):
    kind = pick(rng, ["translate", "rotate", "scale", "general3", "general4", None, "twist"])
    count = {"translate": 3, "rotate": 9, "scale": 1, "general3": 12, "general4": 16,
             None: 16, "twist": 3}[kind]
    if rng.random() < 0.03:
        count = rng.randint(0, 5)  # the wrong count: a transform problem (code 19)
    values = " ".join(number(rng) for _ in range(count))
    type_attr = f' type="{kind}"' if kind else ""
    return f"<Transform{type_attr}>{values}</Transform>"


def attr(name, value):
    return f" {name}={quoteattr(value)}"


def document(seed):
    rng = random.Random(seed)
    out = ['<?xml version="1.0" encoding="UTF-8"?>', '<Document xmlns="urn:telmur:schema:6.0">']
    views = ["view"] + (["view2"] if rng.random() < 0.15 else [])
    if rng.random() < 0.9:
        roots = " ".join("#" + v for v in views)
        if rng.random() < 0.1:
            roots += " #nowhere"
        out.append(f'<DocumentHeader id="h"{attr("traverseRootRefs", roots)}/>')
    out.append(f'<Mechanism id="mech"{attr("name", rng.choice(NAMES))} subType="robot"/>')
    out.append('<MechanismRevision id="rev" revision="A" masterRef="#mech"/>')

    instances = []
    for i in range(rng.randint(0, 2)):
        markers = "".join(f'<Marker id="i{i}m{k}"/>' for k in range(rng.randint(0, 3)))
        instances.append((f"inst{i}", [f"i{i}m{k}" for k in range(markers.count("<Marker"))]))
        out.append(f'<MechanismInstance id="inst{i}"{attr("name", rng.choice(NAMES))} '
                   f'partRef="#part">{markers}</MechanismInstance>')
    externals = []
    all_markers, occurrences = [], []
    for v, view in enumerate(views):
        n = rng.randint(1, 10)
        body = []
        for o in range(n):
            oid = f"o{v}-{o}"
            occurrences.append(oid)
            name = "" if rng.random() < 0.1 else attr("name", rng.choice(NAMES))
            refs = ""
            if instances and rng.random() < 0.3:
                refs = attr("instanceRefs", " ".join("#" + i for i, _ in instances))
            parts = []
            for k in range(rng.choice([0, 1, 2, 2, 3, 4])):
                mid = f"{oid}-m{k}"
                all_markers.append(mid)
                content = transform(rng) if rng.random() < 0.6 else ""
                mtype = attr("type", pick(rng, MARKERS)) if rng.random() < 0.8 else ""
                parts.append(f'<Marker id="{mid}"{mtype}>{content}</Marker>')
            if rng.random() < 0.5:
                ext = f"ext-{oid}"
                label = rng.choice([f"parts/{oid}.jt", None])
                externals.append((ext, label))
                path = "#" + ext + (" #nowhere" if rng.random() < 0.05 else "")
                parts.append(f'<GDEReference id="{oid}-impl" '
                             f'type="{pick(rng, RELATIONS)}"{attr("pathRefs", path)}/>')
            if rng.random() < 0.2:
                parts.append(f'<UserData id="{oid}-ud"><UserValue title="mass" '
                             f'value="{rng.randint(1, 9)} kg"/><UserValue title="note"/>'
                             f'</UserData>')
            if rng.random() < 0.05:
                parts.append(f'<Markr id="{oid}-typo"/>')  # an unknown element: code 4
            body.append(f'<MechanismOccurrence id="{oid}"{name}{refs}>{"".join(parts)}'
                        f'</MechanismOccurrence>')
        if rng.random() < 0.2:
            body.append(f'<Marker id="{view}-tcp" type="toolCentrePointFrame"/>')
            all_markers.append(f"{view}-tcp")
        # Mostly a tree: a fixed joint on the first occurrence, each other one joined to one
        # before it; then joints at random.
        own = [[m for m in all_markers if m.startswith(f"{oid}-")] for oid in
               occurrences[len(occurrences) - n:]]
        joints = []
        if own[0] and rng.random() < 0.8:
            joints.append(fixed_joint(f"j{v}-fix", own[0][0]))
        for o in range(1, n):
            parent = own[rng.randrange(o)]
            if parent and own[o] and rng.random() < 0.85:
                joints.append(tree_joint(rng, f"j{v}-{o}", rng.choice(parent), own[o][0]))
        for j in range(rng.randint(0, 3)):
            joints.append(constraint_instance(rng, f"j{v}-x{j}", all_markers, occurrences))
        gdes = " ".join(ids_of(joints))
        out.append(f'<MechanismRevisionView id="{view}" revisionRef="#rev"'
                   f'{attr("gdeInstanceRefs", gdes)}{attr("name", rng.choice(NAMES))}>'
                   + "".join(body) + "</MechanismRevisionView>")
        out.extend(joints)
    for joint in JOINTS:
        out.append(f'<Constraint id="def-{joint}" type="joint"><JointData type="{joint}"/>'
                   f'</Constraint>')
    out.append(f'<Constraint id="def-plain" type="{pick(rng, CONSTRAINTS)}"/>')
    for ext, label in externals:
        app = f'<ApplicationRef application="JT_property"{attr("label", label)}/>' if label \
            else ""
        out.append(f'<ExternalReference id="{ext}" format="JT">{app}</ExternalReference>')
    out.extend(product_structure(rng))
    if rng.random() < 0.1:
        out.append('<Marker id="dup"/><Marker id="dup"/>')  # a duplicate id: code 6
    out.append("</Document>")
    return "\n".join(out) + "\n"


def ids_of(elements):
    return ["#" + e.split('id="', 1)[1].split('"', 1)[0] for e in elements]


def fixed_joint(jid, marker):
    return (f'<ConstraintInstance id="{jid}" instancedRef="#def-fixed">'
            f'<ConstraintTargetRef id="{jid}-t" targetRef="#{marker}"/></ConstraintInstance>')


def tree_joint(rng, jid, parent, child):
    joint = rng.choice(["revolute", "revolute", "translational"])
    return extras(rng, jid, f' instancedRef="#def-{joint}"',
                  f'<ConstraintTargetRef id="{jid}-a" targetRef="#{parent}"/>'
                  f'<ConstraintTargetRef id="{jid}-b" targetRef="#{child}"/>')


def constraint_instance(rng, jid, markers, occurrences):
    definition = rng.choice([f"def-{j}" for j in JOINTS] * 3 + ["def-plain", "nowhere", None,
                                                                rng.choice(occurrences)])
    ref = attr("instancedRef", "#" + definition) if definition else ""
    targets = []
    for t in range(rng.choice([0, 1, 2, 2, 2, 2, 3])):
        pick = rng.random()
        if pick < 0.8 and markers:
            target = "#" + rng.choice(markers)
        elif pick < 0.9:
            target = "#" + rng.choice(occurrences)
        elif pick < 0.95:
            target = None
        else:
            target = "#missing"
        targets.append(f'<ConstraintTargetRef id="{jid}-t{t}"'
                       f'{attr("targetRef", target) if target else ""}/>')
    return extras(rng, jid, ref, "".join(targets))


def extras(rng, jid, ref, targets):
    """A constraint instance with its limits, driver and name at random."""
    props = ""
    if rng.random() < 0.6:
        limits = []
        for k in range(rng.choice([1, 1, 1, 2])):
            unit = rng.choice(UNITS)
            lower = attr("lowerLimit", number(rng)) if rng.random() < 0.8 else ""
            upper = attr("upperLimit", number(rng)) if rng.random() < 0.8 else ""
            limits.append(f'<JointLimits id="{jid}-l{k}" degreeOfFreedom="{pick(rng, DOFS)}">'
                          f'<RangeWithUnit{lower}{upper}{attr("unit", unit) if unit else ""}/>'
                          f'</JointLimits>')
        props = f'<PropertyGroup id="{jid}-pg">{"".join(limits)}</PropertyGroup>'
    driver = ""
    if rng.random() < 0.5:
        components = []
        for k in range(rng.choice([1, 1, 2])):
            vel = attr("velocity", number(rng)) if rng.random() < 0.7 else ""
            acc = attr("acceleration", number(rng)) if rng.random() < 0.4 else ""
            components.append(f'<DriverComponent id="{jid}-d{k}" type="{pick(rng, DRIVERS)}" '
                              f'degreeOfFreedom="{pick(rng, DOFS)}"{vel}{acc}/>')
        driver = f'<DriverData id="{jid}-dd">{"".join(components)}</DriverData>'
    name = attr("name", rng.choice(NAMES)) if rng.random() < 0.7 else ""
    return f'<ConstraintInstance id="{jid}"{name}{ref}>{driver}{props}{targets}</ConstraintInstance>'


def product_structure(rng):
    """Structures, revisions, views, usages and design elements beside the mechanism."""
    if rng.random() < 0.4:
        return []
    return [
        '<Structure id="part" name="Part"><ApplicationRef application="PLM" label="P-1"/>'
        '<UserData id="part-ud"><UserValue title="material" value="steel"/></UserData>'
        '<Attribute id="part-a" name="colour"/></Structure>',
        '<StructureRevision id="part-a1" revision="B" masterRef="#part"/>',
        '<StructureRevisionView id="part-v" revisionRef="#part-a1" instanceRefs="#use #nowhere"'
        ' gdeInstanceRefs="#gi">'
        '<Occurrence id="use-o" instanceRefs="#use"><GDEReference id="use-o-r" type="linked" '
        'occurrenceRef="#use-o"><LocatorRef id="loc" name="here"/></GDEReference></Occurrence>'
        '</StructureRevisionView>',
        '<Instance id="use" name="Use" partRef="#part" instancedRef="#part"><PropertyGroup '
        'id="use-pg"><Property id="use-p" name="mass"/></PropertyGroup></Instance>',
        f'<GDE id="gde" subType="{rng.choice(["hole", "slot"])}"/>',
        '<GDEInstance id="gi" instancedRef="#gde"/>',
        '<ViewControl id="vc" name="design"/>',
        '<Entity3D id="e3"/>',
    ]
