#!/usr/bin/env python3
"""Writes the JSON Schema of telmur-import's output, and the tables of docs/json.md that follow
from the schema of the format.

The wrapper classes, their members and every enumeration come from schema/telmur.toml, the one
description of the format (tools/gen_schema.py writes the code from it); the layouts that the
code writes by hand (the transform's matrix, the mechanism analysis, the host's own members) are
described below. The output is docs/telmur-import.schema.json and, in docs/json.md, the parts
between "<!-- BEGIN generated: NAME -->" and "<!-- END generated: NAME -->".

Every object of the schema lists its members and allows no other ("additionalProperties":
false), so a member that the code writes and the schema lacks fails the validation of the
output (tests/json/test_output_schema.py).

Usage: tools/gen_json_schema.py            write both files
       tools/gen_json_schema.py --check    exit status 1 when either differs from what it writes
"""

import argparse
import json
import os
import re
import sys
import tomllib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TOML = os.path.join(ROOT, "schema", "telmur.toml")
SCHEMA_FILE = os.path.join(ROOT, "docs", "telmur-import.schema.json")
DOC_FILE = os.path.join(ROOT, "docs", "json.md")

# The enumerations that the JSON writes, with where.
WRITTEN_ENUMS = {
    "JointType": "JointData, the links of \"Kinematics\"",
    "DegreeOfFreedom": "JointLimits, DriverComponent, \"Limits\" and \"Driver\" of \"Kinematics\"",
    "DriverType": "DriverComponent, \"Driver\" of \"Kinematics\"",
    "MarkerType": "Marker",
    "RelationshipType": "GDEReference (and ConstraintTargetRef)",
    "ConstraintType": "Constraint",
    "TransformationType": "Transform",
}


def capitalised(name):
    return name[0].upper() + name[1:]


def ref(name):
    return {"$ref": f"#/$defs/{name}"}


def any_of(cls):
    """An object of the class or of a class below it."""
    return ref(f"{cls}-or-below")


REAL = {"$ref": "#/$defs/real"}
STRING = {"type": "string"}
INTEGER = {"type": "integer"}
REFERENCE = {
    "type": "string",
    "description": "the target's id; \"?\" while the reference is unresolved",
}
REFERENCE_LIST = {
    "type": "array",
    "minItems": 1,
    "items": {
        "type": "string",
        "description": "the target's id; \"?\" unresolved, \"-\" absent",
    },
}
MATRIX = {
    "type": "array",
    "description": "4 rows of 4 reals; the translation in the last row",
    "minItems": 4,
    "maxItems": 4,
    "items": {"type": "array", "minItems": 4, "maxItems": 4, "items": REAL},
}


def keyed(item, what):
    return {
        "type": "object",
        "description": f"{what}, keyed by their ids",
        "minProperties": 1,
        "additionalProperties": item,
    }


def listed(item, what, empty=False):
    schema = {"type": "array", "description": what, "items": item}
    if not empty:
        schema["minItems"] = 1
    return schema


class Member:
    """One JSON member of an object: its key, its schema, when it is written, for people."""

    def __init__(self, key, schema, when, kind, required=False):
        self.key = key
        self.schema = schema
        self.when = when
        self.kind = kind
        self.required = required


class ClassDef:
    def __init__(self, name, base, members, doc=""):
        self.name = name
        self.base = base
        self.members = members  # own members, in the order written
        self.doc = doc


def wrapper_member(member):
    kind = member["kind"]
    name = member["name"]
    key = member.get("json", capitalised(name))
    cls = member.get("class")
    if kind == "text":
        return Member(key, STRING, "when the element has it", "string")
    if kind == "number":
        when = "when the element has it"
        if member.get("zero_is_none"):
            when += " and it is not 0"
        return Member(key, REAL, when, "real")
    if kind == "enum":
        return Member(key, ref(f"enum-{member['enum']}"), "always", f"integer ({member['enum']})",
                      required=True)
    if kind == "child":
        return Member(key, any_of(cls), "when the element has one", f"object ({cls})")
    if kind == "children":
        return Member(key, keyed(any_of(cls), f"{cls} objects"), "when there is at least one",
                      f"object of {cls} objects keyed by id")
    if kind == "values":
        always = member.get("always", False)
        return Member(key, listed(any_of(cls), f"{cls} objects", empty=always),
                      "always (possibly empty)" if always else "when there is at least one",
                      f"array of {cls} objects", required=always)
    if kind == "reference":
        return Member(key, REFERENCE, "when the element gives the reference (\"?\" unresolved)",
                      "string (id)")
    if kind == "references":
        return Member(key, REFERENCE_LIST, "when there is at least one entry",
                      "array of strings (ids, \"?\", \"-\")")
    raise SystemExit(f"gen_json_schema.py: member kind '{kind}' of {name} is not known")


def wrapper_classes(toml):
    classes = {}
    for name, table in toml["class"].items():
        members = {m["name"]: m for m in table.get("members", [])}
        order = table.get("json", [m["name"] for m in table.get("members", [])])
        own = [wrapper_member(members[m]) for m in order]
        base = table.get("base")
        classes[name] = ClassDef(name, None if base == "TELMUR_ObjectBase" else base, own)
    # The transform writes its members by hand: its kind, then what the kind needs.
    classes["Transform"].members = [
        Member("TransformType", ref("enum-TransformationType"), "always", "integer "
               "(TransformationType)", required=True),
        Member("Transform", {
            "description": "by TransformType: a real (uniform scaling), 4 rows of 4 reals "
                           "(matrix), 3 reals x y z (translation); none for the identity",
            "anyOf": [REAL, MATRIX, {"type": "array", "minItems": 3, "maxItems": 3,
                                     "items": REAL}],
        }, "unless TransformType is 0 (identity)", "real, matrix or 3 reals"),
    ]
    return classes


def analysis_classes():
    """The mechanism analysis's objects, written by hand in mechanism/."""
    definition = [
        Member("Master", any_of("Structure"), "when the definition has a master",
               "object (Structure)"),
        Member("Revision", any_of("StructureRevision"), "when it has a revision",
               "object (StructureRevision)"),
        Member("RevisionView", any_of("StructureRevisionView"), "when it has a revision view",
               "object (StructureRevisionView)"),
    ]
    markers = listed(any_of("Marker"), "Marker objects")
    jt = {"anyOf": [any_of("ApplicationRef"), {"type": "object", "maxProperties": 0}],
          "description": "an ApplicationRef object; {} for an entry without one"}
    link_own = [
        Member("EntranceMarker", STRING, "unless the link is a root", "string (marker id)"),
        Member("Constraint", STRING, "when the link has a constraint",
               "string (constraint instance id)"),
        Member("BindingMarker", STRING, "when the link has a constraint", "string (marker id)"),
        Member("Children", listed(ref("MechanismLink"), "MechanismLink objects"),
               "when the link has child links", "array of MechanismLink objects"),
        Member("ExitMarkers", listed(STRING, "marker ids"),
               "before resolution, when it has exit markers", "array of strings (marker ids)"),
        Member("JtReferences", listed(listed(STRING, "the labels of one path; \"\" for an "
                                                     "entry without label", empty=True),
                                      "the JT reference paths of the link's subtree",
                                      empty=True),
               "always (possibly empty)", "array of arrays of strings", required=True),
    ]
    return {
        "MechanismDefinition": ClassDef("MechanismDefinition", None, definition),
        "MechanismDefinitionElement": ClassDef("MechanismDefinitionElement",
                                               "MechanismDefinition", [
            Member("Instance", any_of("Instance"), "when the element has an instance",
                   "object (Instance)"),
            Member("Markers", markers, "when the element has markers", "array of Marker objects"),
            Member("JtReferences", listed(jt, "the JT references of the part"),
                   "when the part has JT references", "array of ApplicationRef objects"),
        ]),
        "MechanismComponent": ClassDef("MechanismComponent", None, [
            Member("Occurrence", STRING, "when the component has an occurrence",
                   "string (occurrence id)"),
            Member("DefinitionElements", listed(ref("MechanismDefinitionElement"),
                                                "MechanismDefinitionElement objects"),
                   "when there is at least one", "array of MechanismDefinitionElement objects"),
            Member("Markers", markers, "when the occurrence has markers",
                   "array of Marker objects"),
        ]),
        "MechanismConstraint": ClassDef("MechanismConstraint", None, [
            Member("Instance", any_of("ConstraintInstance"), "when there is an instance",
                   "object (ConstraintInstance)"),
            Member("Master", any_of("Constraint"), "when the instance names a constraint",
                   "object (Constraint)"),
            Member("Markers", markers, "when the constraint has markers",
                   "array of Marker objects"),
        ]),
        "MechanismLink": ClassDef("MechanismLink", None, link_own),
        "MechanismRoot": ClassDef("MechanismRoot", "MechanismDefinition", [
            Member("Components", listed(ref("MechanismComponent"), "MechanismComponent objects"),
                   "when there is at least one", "array of MechanismComponent objects"),
            Member("Constraints", listed(ref("MechanismConstraint"),
                                         "MechanismConstraint objects"),
                   "when there is at least one", "array of MechanismConstraint objects"),
            Member("Hierarchies", listed(ref("MechanismLink"), "MechanismLink objects"),
                   "when there is at least one", "array of MechanismLink objects"),
        ]),
        "Document": ClassDef("Document", None, [
            Member(key, keyed(any_of(cls), f"{cls} objects"), "when the list is not empty",
                   f"object of {cls} objects keyed by id")
            for key, cls in [("Headers", "DocumentHeader"), ("AttribOwners", "AttribOwner"),
                             ("Structures", "Structure"),
                             ("StructureRevisions", "StructureRevision"),
                             ("ViewControls", "ViewControl")]
        ]),
    }


def host_definitions():
    """telmur-import's own objects: the top level, a diagnostic, an error, a link of
    "Kinematics"."""
    diagnostic = [
        Member("Code", INTEGER, "always", "integer", required=True),
        Member("Severity", {"type": "integer", "minimum": 1, "maximum": 5}, "always",
               "integer: 1 note, 2 warning, 3 error, 4 severe, 5 fatal", required=True),
        Member("Message", STRING, "always", "string", required=True),
        Member("Line", {"type": "integer", "minimum": 1}, "when the line is known",
               "integer (from 1)"),
        Member("Element", STRING, "when the element concerned has an id", "string (id)"),
    ]
    error = [
        Member("ErrorCode", INTEGER, "always", "integer: the code of the most severe error",
               required=True),
        Member("Message", STRING, "always", "string: its message", required=True),
    ]
    limits = [
        Member("DegreeOfFreedom", ref("enum-DegreeOfFreedom"), "always",
               "integer (DegreeOfFreedom)", required=True),
        Member("LowerLimit", REAL, "when the range has it", "real"),
        Member("UpperLimit", REAL, "when the range has it", "real"),
        Member("Unit", STRING, "when the range gives a unit", "string, as written"),
    ]
    driver = [
        Member("DriverType", ref("enum-DriverType"), "always", "integer (DriverType)",
               required=True),
        Member("DegreeOfFreedom", ref("enum-DegreeOfFreedom"), "always",
               "integer (DegreeOfFreedom)", required=True),
        Member("Velocity", REAL, "when the driver has one (not 0)", "real"),
        Member("Acceleration", REAL, "when the driver has one (not 0)", "real"),
    ]
    link = [
        Member("Name", STRING, "always", "string: the link's name (the host's naming rule)",
               required=True),
        Member("Occurrence", STRING, "when the component's occurrence has an id",
               "string (occurrence id)"),
        Member("JointType", ref("enum-JointType"), "always", "integer (JointType; 6 for a root)",
               required=True),
        Member("Limits", ref("KinematicsLimits"), "when the joint has joint limits", "object"),
        Member("Driver", ref("KinematicsDriver"), "when the joint has a constant driver",
               "object"),
        Member("EntranceTransform", MATRIX, "when the entrance marker has a transform",
               "4 rows of 4 reals"),
        Member("BindingTransform", MATRIX, "when the binding marker has a transform",
               "4 rows of 4 reals"),
        Member("Children", listed(ref("KinematicsLink"), "the child links"),
               "when the link has children", "array of links"),
    ]
    top = [
        Member("File", STRING, "always", "string: FILE as given (- for standard input)",
               required=True),
        Member("Error", ref("Error"), "when the load failed", "object"),
        Member("Diagnostics", listed(ref("Diagnostic"), "every diagnostic, in report order"),
               "when there is at least one", "array of objects"),
        Member("Document", ref("Document"), "when the file holds a document (not with "
               "--no-document)", "object (Document)"),
        Member("PotentialHierarchyRoots", listed(STRING, "the candidate roots' names"),
               "when the analysis ran and found candidates", "array of strings"),
        Member("MechanismRoot", ref("MechanismRoot"), "when the analysis built a root",
               "object (MechanismRoot)"),
        Member("JtReferencePaths", listed(listed(STRING, "the labels of one path; \"\" for an "
                                                         "entry without label", empty=True),
                                          "the JT reference paths of all hierarchies"),
               "when the root has at least one path", "array of arrays of strings"),
        Member("Kinematics", listed(ref("KinematicsLink"), "one root link per hierarchy"),
               "when \"MechanismRoot\" is written", "array of links"),
    ]
    return {"Diagnostic": diagnostic, "Error": error, "KinematicsLimits": limits,
            "KinematicsDriver": driver, "KinematicsLink": link, "top": top}


def all_members(classes, name):
    chain = []
    while name:
        chain.append(classes[name])
        name = classes[name].base
    members = []
    for cls in reversed(chain):
        members.extend(cls.members)
    return members


def object_schema(members, class_type=None, description=None):
    properties = {}
    required = []
    if class_type:
        properties["ClassType"] = {"const": class_type}
        required.append("ClassType")
    for m in members:
        properties[m.key] = m.schema
        if m.required:
            required.append(m.key)
    schema = {"type": "object"}
    if description:
        schema["description"] = description
    schema["properties"] = properties
    schema["required"] = required
    schema["additionalProperties"] = False
    return schema


def enum_rows(toml, name):
    for e in toml["enum"]:
        if e["name"] == name:
            rows = []
            for row in e["rows"]:
                if len(row) == 4:
                    rows.append((row[1], row[3], row[2]))
                elif e.get("sdk"):
                    rows.append((row[1], row[2], row[2]))
                else:
                    rows.append((row[1], row[2], None))
            return e, rows
    raise SystemExit(f"gen_json_schema.py: no enumeration {name} in schema/telmur.toml")


def build_schema(toml):
    classes = wrapper_classes(toml)
    analysis = analysis_classes()
    classes.update(analysis)
    host = host_definitions()
    defs = {"real": {"type": ["number", "null"],
                     "description": "a real; null for a value that is not finite"}}
    for name in WRITTEN_ENUMS:
        e, rows = enum_rows(toml, name)
        defs[f"enum-{name}"] = {
            "type": "integer",
            "description": f"{name}: " + ", ".join(f"{n} {h}" for n, h, _ in rows),
            "enum": [n for n, _, _ in rows],
        }
    below = {name: [name] for name in classes}
    for name in classes:
        base = classes[name].base
        while base:
            below[base].append(name)
            base = classes[base].base
    for name in sorted(classes):
        if name == "MechanismDefinition":
            continue  # never written on its own: its members are its subclasses'
        defs[name] = object_schema(all_members(classes, name), class_type=name)
        if len(below[name]) > 1:
            defs[f"{name}-or-below"] = {"anyOf": [ref(n) for n in sorted(below[name])]}
        else:
            defs[f"{name}-or-below"] = ref(name)
    for name in ["Diagnostic", "Error", "KinematicsLimits", "KinematicsDriver", "KinematicsLink"]:
        defs[name] = object_schema(host[name])
    schema = {
        "$schema": "https://json-schema.org/draft/2020-12/schema",
        "$id": "https://telmur.example/telmur-import.schema.json",
        "title": "The output of telmur-import",
        "description": "Generated by tools/gen_json_schema.py from schema/telmur.toml; "
                       "docs/json.md describes every member.",
    }
    schema.update(object_schema(host["top"]))
    schema["$defs"] = defs
    return schema, classes, host


def markdown_members(members, class_type=None):
    lines = ["| member | type | present |", "|---|---|---|"]
    if class_type:
        lines.append(f"| \"ClassType\" | string: \"{class_type}\" | always, first |")
    for m in members:
        lines.append(f"| \"{m.key}\" | {m.kind} | {m.when} |")
    return "\n".join(lines)


def generated_sections(toml, classes, host):
    sections = {}
    parts = []
    for name, where in WRITTEN_ENUMS.items():
        e, rows = enum_rows(toml, name)
        parts.append(f"### {name}\n\nWritten in {where}.\n")
        has_literal = any(lit is not None for _, _, lit in rows)
        if has_literal:
            parts.append("| number | name | in the document |\n|---|---|---|")
            for n, human, literal in rows:
                parts.append(f"| {n} | {human} | {('`' + literal + '`') if literal else '—'} |")
        else:
            parts.append("| number | name |\n|---|---|")
            for n, human, _ in rows:
                parts.append(f"| {n} | {human} |")
        parts.append("")
    sections["enumerations"] = "\n".join(parts).rstrip() + "\n"

    parts = []
    wrapper_names = [n for n in toml["class"]]
    for name in wrapper_names:
        cls = classes[name]
        base = cls.base
        parts.append(f"#### {name}\n")
        where = f"Below {base}" if cls.base else "The root of the wrapper classes"
        if cls.members:
            parts.append(where + ".\n")
            parts.append(markdown_members(cls.members) + "\n")
        else:
            parts.append(where + "; no members of its own.\n")
    sections["wrappers"] = "\n".join(parts).rstrip() + "\n"

    parts = []
    for name in ["MechanismDefinition", "MechanismDefinitionElement", "MechanismComponent",
                 "MechanismConstraint", "MechanismLink", "MechanismRoot"]:
        cls = classes[name]
        parts.append(f"#### {name}\n")
        if name == "MechanismDefinition":
            parts.append("Not written on its own: the members that a definition element and "
                         "the root write first (after \"ClassType\").\n")
            parts.append(markdown_members(cls.members) + "\n")
            continue
        if cls.base:
            parts.append(f"\"ClassType\": \"{name}\" first, then the members of {cls.base}, "
                         "then:\n")
            parts.append(markdown_members(cls.members) + "\n")
        else:
            parts.append(markdown_members(cls.members, class_type=name) + "\n")
    sections["analysis"] = "\n".join(parts).rstrip() + "\n"

    sections["top"] = markdown_members(host["top"]) + "\n"
    sections["diagnostic"] = markdown_members(host["Diagnostic"]) + "\n"
    sections["error"] = markdown_members(host["Error"]) + "\n"
    sections["document"] = markdown_members(classes["Document"].members, "Document") + "\n"
    parts = [markdown_members(host["KinematicsLink"]), "", "\"Limits\":", "",
             markdown_members(host["KinematicsLimits"]), "", "\"Driver\":", "",
             markdown_members(host["KinematicsDriver"])]
    sections["kinematics"] = "\n".join(parts) + "\n"
    return sections


def fill_doc(text, sections):
    for name, body in sections.items():
        pattern = re.compile(r"(<!-- BEGIN generated: " + re.escape(name) + r" -->\n)(.*?)"
                             r"(<!-- END generated: " + re.escape(name) + r" -->)", re.S)
        if not pattern.search(text):
            raise SystemExit(f"gen_json_schema.py: docs/json.md has no section '{name}'")
        text = pattern.sub(lambda m: m.group(1) + body + m.group(3), text)
    return text


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="compare instead of writing")
    args = parser.parse_args()
    with open(TOML, "rb") as f:
        toml = tomllib.load(f)
    schema, classes, host = build_schema(toml)
    schema_text = json.dumps(schema, indent=2) + "\n"
    with open(DOC_FILE, encoding="utf-8") as f:
        doc_text = f.read()
    new_doc = fill_doc(doc_text, generated_sections(toml, classes, host))
    outputs = {SCHEMA_FILE: schema_text, DOC_FILE: new_doc}
    differ = []
    for path, text in outputs.items():
        old = None
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                old = f.read()
        if old == text:
            continue
        if args.check:
            differ.append(os.path.relpath(path, ROOT))
        else:
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
    if differ:
        print("gen_json_schema.py: not what schema/telmur.toml gives now (run "
              "tools/gen_json_schema.py): " + ", ".join(differ), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
