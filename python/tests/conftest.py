"""Shared paths and fixtures of the module's tests: the repository, telmur-import (the command
line the module must agree with) and small documents written inline."""

import os
import subprocess

import pytest

SOURCE = os.environ.get("TELMUR_SOURCE_DIR") or os.path.dirname(
    os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
EXAMPLES = os.path.join(SOURCE, "examples")
CORPUS = os.path.join(SOURCE, "tests", "data", "urdf")
CONVERTER = os.path.join(SOURCE, "tools", "urdf2telmur.py")
IMPORT = os.environ.get("TELMUR_IMPORT", "telmur-import")


def example(name):
    return os.path.join(EXAMPLES, name)


def run_import(*args):
    """telmur-import with the arguments: (status, stdout, stderr)."""
    done = subprocess.run([IMPORT, *args], capture_output=True, text=True, timeout=120)
    return done.returncode, done.stdout, done.stderr


# A base held by a fixed joint and an arm on a revolute joint; NAME is the arm's name.
MECHANISM = """<?xml version="1.0" encoding="UTF-8"?>
<Document xmlns="urn:telmur:schema:6.0">
  <DocumentHeader id="h1" traverseRootRefs="#view"/>
  <MechanismRevisionView id="view" name="Cell" gdeInstanceRefs="#j1 #fix">
    <MechanismOccurrence id="o-base" name="Base">
      <Marker id="mk-world" type="baseFrame"/>
      <Marker id="mk-b1" type="referenceFrame"><Transform type="translate">0 0 0.4</Transform></Marker>
    </MechanismOccurrence>
    <MechanismOccurrence id="o-arm" name="NAME">
      <Marker id="mk-l1" type="referenceFrame"/>
    </MechanismOccurrence>
  </MechanismRevisionView>
  <Constraint id="rev-joint" type="joint"><JointData type="revolute"/></Constraint>
  <Constraint id="fix-joint" type="joint"><JointData type="fixed"/></Constraint>
  <ConstraintInstance id="j1" name="Shoulder" instancedRef="#rev-joint">
    <ConstraintTargetRef id="j1-parent" targetRef="#mk-b1"/>
    <ConstraintTargetRef id="j1-child" targetRef="#mk-l1"/>
  </ConstraintInstance>
  <ConstraintInstance id="fix" instancedRef="#fix-joint">
    <ConstraintTargetRef id="fix-world" targetRef="#mk-world"/>
  </ConstraintInstance>
</Document>
"""


@pytest.fixture
def write(tmp_path):
    """Writes a document into the test's folder and answers its path."""
    def write_file(text, name="doc.xml"):
        path = tmp_path / name
        path.write_text(text, encoding="utf-8")
        return str(path)
    return write_file
