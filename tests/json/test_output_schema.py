"""telmur-import's JSON against its schema (docs/telmur-import.schema.json), with Debian's
jsonschema: every example in the ways people run it, the fuzz corpus, every robot of the URDF
corpus, generated chains and trees, and a few hundred random documents. Every object of the
schema allows only the members it lists, so a member that the code writes and the schema (and
docs/json.md, written from the same source) lacks fails here."""

import glob
import json
import os
import subprocess
import sys

import jsonschema
import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
SCHEMA_PATH = os.path.join(SOURCE, "docs", "telmur-import.schema.json")
IMPORT = os.environ.get("TELMUR_IMPORT", os.path.join(SOURCE, "build", "bin", "telmur-import"))
GENERATOR = os.path.join(os.environ.get("TELMUR_GEN_DIR", os.path.dirname(IMPORT)), "telmur-gen")
GENERATOR = GENERATOR if os.access(GENERATOR, os.X_OK) else ""
sys.path.insert(0, HERE)
import random_documents  # noqa: E402

RANDOM_DOCUMENTS = 300


@pytest.fixture(scope="module")
def validator():
    with open(SCHEMA_PATH, encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    return jsonschema.Draft202012Validator(schema)


def imported(path, *options):
    """The JSON of one import (compact, so that deep documents stay small)."""
    run = subprocess.run([IMPORT, "-q", "--compact", *options, path], capture_output=True)
    assert run.returncode in (0, 1, 3), (path, options, run.returncode, run.stderr)
    return json.loads(run.stdout)


def problems(validator, output, limit=5):
    """The first few places where the output breaks the schema, for people."""
    found = []
    for error in validator.iter_errors(output):
        found.append("/".join(str(p) for p in error.absolute_path) + ": " + error.message[:300])
        if len(found) == limit:
            break
    return found


def objects_of(schema, path="#"):
    """Every object schema inside the schema, with where it is."""
    if isinstance(schema, dict):
        if schema.get("type") == "object":
            yield path, schema
        for key, value in schema.items():
            yield from objects_of(value, f"{path}/{key}")
    elif isinstance(schema, list):
        for i, value in enumerate(schema):
            yield from objects_of(value, f"{path}/{i}")


def test_every_object_of_the_schema_lists_its_members(validator):
    """An object that allowed other members would let a member the docs lack pass."""
    loose = [path for path, schema in objects_of(validator.schema)
             if schema.get("additionalProperties", True) is not False
             and "maxProperties" not in schema
             and not isinstance(schema.get("additionalProperties"), dict)]
    assert loose == []


def test_a_member_the_schema_lacks_fails(validator):
    output = imported(os.path.join(SOURCE, "examples", "gripper-arm.xml"), "--strict")
    assert problems(validator, output) == []
    # One unknown member at a time, in objects of each part of the output.
    places = [[], ["Document"], ["Document", "Structures", "arm"],
              ["Document", "AttribOwners", "arm-view", "Occurrences", "occ-column", "Markers",
               "mk-column-foot"],
              ["MechanismRoot"], ["MechanismRoot", "Components", 0],
              ["MechanismRoot", "Hierarchies", 0], ["Kinematics", 0],
              ["Kinematics", 0, "Children", 0, "Limits"]]
    for place in places:
        copy = json.loads(json.dumps(output))
        target = copy
        for step in place:
            target = target[step]
        target["Unknown"] = 1
        assert problems(validator, copy), place
    # So does a member of the wrong type, or an enumeration number the format does not have.
    for member, value in [("JointType", 16), ("Name", 3)]:
        copy = json.loads(json.dumps(output))
        copy["Kinematics"][0][member] = value
        assert problems(validator, copy), member


EXAMPLE_RUNS = [("", []), ("--no-document", ["--no-document"]), ("--reverse", ["--reverse"]),
                ("--no-mechanism", ["--no-mechanism"])]


@pytest.mark.parametrize("example", sorted(glob.glob(os.path.join(SOURCE, "examples", "*.xml"))),
                         ids=os.path.basename)
def test_the_examples(validator, example):
    runs = list(EXAMPLE_RUNS)
    if os.path.basename(example) == "welding-cell.xml":
        runs += [(f"--view {v}", ["--view", v]) for v in ("robot-view", "positioner-view",
                                                           "nope")]
    for name, options in runs:
        assert problems(validator, imported(example, *options)) == [], name


@pytest.mark.parametrize("document", sorted(glob.glob(os.path.join(SOURCE, "fuzz", "corpus",
                                                                   "*"))), ids=os.path.basename)
def test_the_fuzz_corpus(validator, document):
    assert problems(validator, imported(document)) == []


def test_an_unreadable_file(validator, tmp_path):
    bad = tmp_path / "bad.xml"
    bad.write_text("<Document")
    for path in (str(bad), str(tmp_path / "missing.xml")):
        output = imported(path)
        assert "Error" in output
        assert problems(validator, output) == []


@pytest.mark.parametrize("robot", sorted(glob.glob(os.path.join(SOURCE, "tests", "data", "urdf",
                                                                "*.urdf"))),
                         ids=os.path.basename)
def test_the_urdf_corpus(validator, robot, tmp_path):
    document = tmp_path / "robot.xml"
    subprocess.run([sys.executable, os.path.join(SOURCE, "tools", "urdf2telmur.py"), robot,
                    "-o", str(document)], check=True, capture_output=True)
    output = imported(str(document))
    assert "Kinematics" in output
    assert problems(validator, output) == []


@pytest.mark.skipif(not GENERATOR, reason="telmur-gen is not built (TELMUR_BENCH=OFF)")
@pytest.mark.parametrize("shape", [["--chain"], ["--tree"], ["--tree", "--branching", "1"],
                                   ["--chain", "--no-jt"]], ids=" ".join)
def test_generated_documents(validator, shape, tmp_path):
    for count in (1, 2, 40):
        document = tmp_path / f"gen-{count}.xml"
        subprocess.run([GENERATOR, *shape, str(count), str(document)], check=True)
        assert problems(validator, imported(str(document))) == [], count


def test_random_documents(validator, tmp_path):
    built = 0
    for seed in range(RANDOM_DOCUMENTS):
        document = tmp_path / f"random-{seed}.xml"
        document.write_text(random_documents.document(seed), encoding="utf-8")
        output = imported(str(document))
        assert problems(validator, output) == [], f"seed {seed}"
        built += "MechanismRoot" in output
        document.unlink()
    # Most of them hold a mechanism that the analysis builds, so its objects are checked too.
    assert built > RANDOM_DOCUMENTS // 2
