"""Ownership as Python people expect it: what a document made keeps the document alive; once it
is closed (close(), a with block, or loading the next document) every use raises ClosedError
and nothing crashes; a file that does not load raises LoadError with its file and line; names
do not depend on the documents loaded before."""

import gc
import os

import numpy as np
import pytest

import telmur

from conftest import MECHANISM, example, run_import


def test_objects_keep_their_document_alive():
    mechanism = telmur.load(example("robot-arm.xml")).mechanism()
    (root,) = mechanism.hierarchies
    gc.collect()
    shoulder = root.children[0]
    assert shoulder.joint.name == "Axis 1"
    assert shoulder.parent.name == root.name
    np.testing.assert_allclose(shoulder.joint.origin[:3, 3], [0, 0, 0.29])
    link = shoulder
    del mechanism, root, shoulder
    gc.collect()
    assert link.joint.limits.unit == "rad"


def uses(doc):
    """Every kind of object a document gives, and a use of each."""
    mechanism = doc.mechanism()
    other = doc.mechanism(reverse=True)
    root = mechanism.hierarchies[0]
    joint = root.children[0].joint
    return [
        ("document json", lambda: doc.json()),
        ("document diagnostics", lambda: doc.diagnostics),
        ("document mechanism", lambda: doc.mechanism()),
        ("mechanism status", lambda: mechanism.status),
        ("mechanism hierarchies", lambda: mechanism.hierarchies),
        ("mechanism urdf", lambda: mechanism.to_urdf()),
        ("reordered mechanism", lambda: other.hierarchies),
        ("link name", lambda: root.name),
        ("link children", lambda: root.children),
        ("link markers", lambda: root.markers),
        ("joint origin", lambda: joint.origin),
        ("joint limits", lambda: joint.limits),
    ]


@pytest.mark.parametrize("how", ["close", "with", "next load"])
def test_use_after_the_document_is_gone_raises(how):
    if how == "with":
        with telmur.load(example("robot-arm.xml")) as doc:
            calls = uses(doc)
    else:
        doc = telmur.load(example("robot-arm.xml"))
        calls = uses(doc)
        if how == "close":
            doc.close()
        else:
            telmur.load(example("free-chain.xml"))
    assert doc.closed
    for what, call in calls:
        with pytest.raises(telmur.ClosedError) as raised:
            call()
        assert "robot-arm.xml" in str(raised.value), what
        if how == "next load":
            assert "one document at a time" in str(raised.value), what
    doc.close()  # a second close does nothing


def test_the_next_document_works_after_the_first_is_closed():
    first = telmur.load(example("robot-arm.xml"))
    second = telmur.load(example("gripper-arm.xml"))
    assert first.closed and not second.closed
    assert second.mechanism().name == "Pick_arm"


@pytest.mark.parametrize("text,line,code,words", [
    ("<Document xmlns='urn:telmur:schema:6.0'>\n<Mechanism id='m'>\n</Document>", 3, 3,
     "XML error at line 3"),
    ("", 1, 3, "XML error"),
    ("<Mechanism id='a'/><Mechanism id='b'/>", 1, 30, "fragment"),
])
def test_a_file_that_does_not_load_raises_with_its_line(write, text, line, code, words):
    path = write(text)
    with pytest.raises(telmur.LoadError) as raised:
        telmur.load(path)
    error = raised.value
    assert (error.filename, error.line, error.code) == (path, line, code)
    assert words in error.message
    assert str(error).startswith(f"{path}:{line}: ")
    assert any(d.code == code for d in error.diagnostics)


def test_a_missing_file_raises():
    with pytest.raises(telmur.LoadError) as raised:
        telmur.load("no/such/file.xml")
    assert raised.value.code == 1 and "Cannot open" in raised.value.message
    with pytest.raises(ValueError):
        telmur.load(example("robot-arm.xml") + "\0.txt")


def test_file_names_that_are_not_utf8(tmp_path):
    name = os.fsdecode(b"arm-\xff.xml")
    path = tmp_path / name
    path.write_bytes(open(example("robot-arm.xml"), "rb").read())
    with telmur.load(path) as doc:
        assert doc.file == str(path)
        assert doc.mechanism().name == "IRB120"


def test_diagnostics_carry_line_and_element(write):
    doc = telmur.load(write(MECHANISM.replace("NAME", "Arm").replace('targetRef="#mk-l1"',
                                                                     'targetRef="#nowhere"')))
    (unresolved,) = [d for d in doc.diagnostics if d.code == 10]
    assert unresolved.severity == 3 and unresolved.line == 17
    assert "#nowhere" in unresolved.message
    assert not doc.ok


def test_names_do_not_depend_on_the_documents_loaded_before(write):
    # The host refuses both names; the library's cache of variants ignores case, so without a
    # fresh cache the second document would be given the first one's "Arm_1".
    first = write(MECHANISM.replace("NAME", "Arm-1"), "first.xml")
    second = write(MECHANISM.replace("NAME", "ARM-1"), "second.xml")
    assert telmur.load(first).mechanism().hierarchies[0].children[0].name == "Arm_1"
    doc = telmur.load(second)
    assert doc.mechanism().hierarchies[0].children[0].name == "ARM_1"
    _, expected, _ = run_import("-q", second)
    assert doc.json() == expected


def test_reordering_and_views():
    doc = telmur.load(example("competing-roots.xml"))
    assert doc.mechanism().candidates == ["LeftStand", "RightStand"]
    assert doc.mechanism().hierarchies[0].document_name == "RightStand"
    assert doc.mechanism(prefer=["LeftStand"]).hierarchies[0].document_name == "LeftStand"
    unknown = doc.mechanism(defer=["Nobody"])
    assert any(r.code == 38 for r in unknown.reasons)
    missing = doc.mechanism(view="no-such-view")
    assert not missing.ok and missing.hierarchies == []
    with pytest.raises(ValueError):
        missing.to_sdf()
