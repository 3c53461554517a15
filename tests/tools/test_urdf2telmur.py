"""tools/urdf2telmur.py on small URDF robots: what the document holds (frames, axes, limits,
dynamics, mesh placements), the one warning per kind of what it cannot hold, and bad input.
Each document is also loaded by telmur-import (TELMUR_IMPORT), the real reader of the format."""

import json
import math
import os
import subprocess
import sys
import xml.etree.ElementTree as ET

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
CONVERTER = os.path.join(SOURCE, "tools", "urdf2telmur.py")
sys.path.insert(0, os.path.dirname(CONVERTER))
import urdf2telmur  # noqa: E402

NS = {"t": "urn:telmur:schema:6.0"}

# An arm: a base with a fixed base_link and a sensor frame, a revolute joint about -x, a
# continuous joint with effort and velocity, a prismatic slide, a revolute joint whose limit
# has no bounds, and a tool0 on a chain of two fixed joints. Two links of the base cluster have
# masses; the hand has a mesh away from its origin, scaled; and things a document cannot hold.
ARM = """<?xml version="1.0"?>
<robot name="arm">
  <material name="grey"><color rgba="0.5 0.5 0.5 1"/></material>
  <link name="base">
    <inertial><origin xyz="1 0 0"/><mass value="1"/>
      <inertia ixx="0" ixy="0" ixz="0" iyy="0" iyz="0" izz="0"/></inertial>
    <visual><geometry><mesh filename="package://arm/meshes/base.dae"/></geometry></visual>
    <collision><geometry><box size="1 1 1"/></geometry></collision>
  </link>
  <link name="base_link">
    <inertial><origin xyz="0 0 0" rpy="0 0 1.5707963267948966"/><mass value="2"/>
      <inertia ixx="1" ixy="0" ixz="0" iyy="2" iyz="0" izz="3"/></inertial>
    <visual><geometry><box size="1 1 1"/></geometry><material name="grey"/></visual>
  </link>
  <link name="imu"/>
  <link name="shoulder"/>
  <link name="upper"/>
  <link name="slider"/>
  <link name="hand">
    <visual><origin xyz="0 0 0.1" rpy="0 1.5707963267948966 0"/>
      <geometry><mesh filename="meshes/hand.stl" scale="0.001 0.001 0.001"/></geometry></visual>
  </link>
  <link name="flange"/>
  <link name="tool0"/>
  <joint name="base_joint" type="fixed"><origin xyz="-1 0 0"/>
    <parent link="base"/><child link="base_link"/></joint>
  <joint name="imu_joint" type="fixed"><origin xyz="0 0.1 0.2" rpy="0.1 0.2 0.3"/>
    <parent link="base_link"/><child link="imu"/></joint>
  <joint name="turn" type="revolute"><origin xyz="0 0 0.5"/><axis xyz="-1 0 0"/>
    <parent link="base"/><child link="shoulder"/>
    <limit lower="-1" upper="2" effort="87" velocity="2.5"/>
    <dynamics damping="0.1"/></joint>
  <joint name="spin" type="continuous"><origin xyz="0 0 0.3" rpy="0 0.5 0"/><axis xyz="0 1 1"/>
    <parent link="shoulder"/><child link="upper"/><limit effort="12" velocity="3"/></joint>
  <joint name="slide" type="prismatic"><origin xyz="0 0.2 0"/><axis xyz="0 0 1"/>
    <parent link="upper"/><child link="slider"/><limit lower="0" upper="0.4" effort="150" velocity="0.2"/>
    <safety_controller k_velocity="1"/></joint>
  <joint name="wrist" type="revolute"><origin xyz="0 0 0.1"/><axis xyz="0 0 1"/>
    <parent link="slider"/><child link="hand"/><limit effort="0" velocity="0"/>
    <mimic joint="turn" multiplier="1"/></joint>
  <joint name="flange_joint" type="fixed"><origin xyz="0 0 0.05"/>
    <parent link="hand"/><child link="flange"/></joint>
  <joint name="tool_joint" type="fixed"><origin xyz="0 0 0.05" rpy="0 0 3.141592653589793"/>
    <parent link="flange"/><child link="tool0"/></joint>
  <transmission name="t1"><joint name="turn"/></transmission>
  <gazebo reference="base"/>
</robot>
"""


def write(tmp_path, text, name="robot.urdf"):
    path = tmp_path / name
    path.write_text(text)
    return str(path)


def run(*args):
    return subprocess.run([sys.executable, CONVERTER, *args], capture_output=True, text=True)


def convert(tmp_path, text):
    """The document's root element and the converter's standard error."""
    out = tmp_path / "doc.xml"
    ran = run(write(tmp_path, text), "-o", str(out))
    assert ran.returncode == 0, ran.stderr
    return ET.parse(out).getroot(), ran.stderr, out.read_text()


def user_values(el):
    return {v.get("title"): v.get("value") for v in el.findall("t:UserData/t:UserValue", NS)}


def matrix(marker):
    """A marker's general4 transform as a column-vector 4x4 (the content is its transpose)."""
    t = marker.find("t:Transform", NS)
    if t is None:
        return urdf2telmur.identity()
    v = [float(x) for x in t.text.split()]
    return [[v[4 * c + r] for c in range(4)] for r in range(4)]


def close(a, b, tolerance=1e-12):
    return len(a) == len(b) and all(abs(x - y) <= tolerance for x, y in zip(a, b))


def flat(m):
    return [m[r][c] for r in range(4) for c in range(4)]


def numbers(text, count):
    parts = text.split()
    return [float(x) for x in parts[:count]], " ".join(parts[count:])


@pytest.fixture(scope="module")
def arm(tmp_path_factory):
    return convert(tmp_path_factory.mktemp("arm"), ARM)


def test_links_on_fixed_joints_become_frames_of_their_cluster(arm):
    doc, _, _ = arm
    occurrences = {o.get("name"): o for o in doc.iterfind(".//t:MechanismOccurrence", NS)}
    assert list(occurrences) == ["base", "shoulder", "upper", "slider", "hand"]
    frames = {}
    for occ in occurrences.values():
        for marker in occ.findall("t:Marker", NS):
            if "joint" in user_values(marker):
                frames[marker.get("name")] = (occ.get("name"), marker)
    assert {n: (o, user_values(m)["joint"]) for n, (o, m) in frames.items()} == {
        "base_link": ("base", "base_joint"), "imu": ("base", "imu_joint"),
        "flange": ("hand", "flange_joint"), "tool0": ("hand", "tool_joint")}
    # Each frame is its link's pose in the cluster's topmost link, through the chain of fixed
    # joints.
    p = urdf2telmur.pose
    imu = urdf2telmur.matmul(p([-1, 0, 0], [0, 0, 0]), p([0, 0.1, 0.2], [0.1, 0.2, 0.3]))
    assert close(flat(matrix(frames["imu"][1])), flat(imu))
    tool = urdf2telmur.matmul(p([0, 0, 0.05], [0, 0, 0]), p([0, 0, 0.05], [0, 0, math.pi]))
    assert close(flat(matrix(frames["tool0"][1])), flat(tool))
    # No constraint targets a frame.
    targets = {r.get("targetRef")[1:] for r in doc.iterfind(".//t:ConstraintTargetRef", NS)}
    assert not targets & {m.get("id") for _, m in frames.values()}


def joint_parts(doc, name):
    instance = next(i for i in doc.iterfind("t:ConstraintInstance", NS) if i.get("name") == name)
    markers = {m.get("id"): m for m in doc.iterfind(".//t:Marker", NS)}
    refs = [markers[r.get("targetRef")[1:]] for r in instance.findall("t:ConstraintTargetRef", NS)]
    constraint = next(c for c in doc.iterfind("t:Constraint", NS) if "#" + c.get("id") == instance.get("instancedRef"))
    return instance, constraint.find("t:JointData", NS).get("type"), refs


@pytest.mark.parametrize("name, literal, origin, axis", [
    ("turn", "revolute", ([0, 0, 0.5], [0, 0, 0]), [-1, 0, 0]),
    ("spin", "revolute", ([0, 0, 0.3], [0, 0.5, 0]), [0, 1 / math.sqrt(2), 1 / math.sqrt(2)]),
    ("slide", "translational", ([0, 0.2, 0], [0, 0, 0]), [0, 0, 1]),
])
def test_joint_markers_carry_the_axis_by_default(arm, name, literal, origin, axis):
    doc, _, _ = arm
    _, kind, (parent, child) = joint_parts(doc, name)
    assert kind == literal
    assert parent.get("name") == child.get("name") == name
    # The parent marker is the joint origin turned by R, the child marker R: its z is the axis
    # in the child link, and parent * inverse(child) is the URDF origin.
    m, c = matrix(parent), matrix(child)
    assert close([c[k][2] for k in range(3)], axis)
    inverse = [[c[k][r] for k in range(3)] + [0.0] for r in range(3)] + [[0.0, 0.0, 0.0, 1.0]]
    assert close(flat(urdf2telmur.matmul(m, inverse)), flat(urdf2telmur.pose(*origin)))


@pytest.mark.parametrize("name, bounds, values", [
    ("turn", {"lowerLimit": "-1", "upperLimit": "2", "unit": "rad"}, {"effort": "87 N m", "velocity": "2.5 rad/s"}),
    ("spin", None, {"effort": "12 N m", "velocity": "3 rad/s"}),
    ("slide", {"lowerLimit": "0", "upperLimit": "0.4", "unit": "m"}, {"effort": "150 N", "velocity": "0.2 m/s"}),
    # A limit without bounds stays one: the joint is not made continuous.
    ("wrist", {"unit": "rad"}, {"effort": "0 N m", "velocity": "0 rad/s"}),
])
def test_limits_effort_and_velocity(arm, name, bounds, values):
    doc, _, _ = arm
    instance, _, _ = joint_parts(doc, name)
    limits = instance.find("t:PropertyGroup/t:JointLimits", NS)
    if bounds is None:
        assert limits is None
    else:
        assert limits.get("degreeOfFreedom") == ("z" if name == "slide" else "rz")
        assert limits.find("t:RangeWithUnit", NS).attrib == bounds
    assert user_values(instance) == values


def test_a_cluster_carries_the_combined_mass_centre_and_inertia(arm):
    doc, _, _ = arm
    occurrences = {o.get("name"): o for o in doc.iterfind(".//t:MechanismOccurrence", NS)}
    values = user_values(occurrences["base"])
    assert values["mass"] == "3 kg"
    # 1 kg at x = 1 (no inertia of its own) and 2 kg at x = -1 whose tensor diag(1, 2, 3) is
    # turned a quarter about z: diag(2, 1, 3). Centre of mass at x = -1/3; each point mass adds
    # m d^2 to iyy and izz.
    com, unit = numbers(values["com"], 3)
    assert unit == "m" and close(com, [-1 / 3, 0, 0])
    inertia, unit = numbers(values["inertia"], 6)
    shift = 1 * (4 / 3) ** 2 + 2 * (2 / 3) ** 2
    assert unit == "kg m^2" and close(inertia, [2, 0, 0, 1 + shift, 0, 3 + shift])
    # Clusters without any inertial carry no mass at all.
    assert user_values(occurrences["shoulder"]) == {}


def test_meshes_carry_their_placement_and_scale(arm):
    doc, _, _ = arm
    refs = {e.get("location"): user_values(e) for e in doc.iterfind("t:ExternalReference", NS)}
    assert refs["base.jt"] == {}
    placed = refs["hand.jt"]
    origin, _ = numbers(placed["origin"], 6)
    assert close(origin, [0, 0, 0.1, 0, math.pi / 2, 0])
    assert placed["scale"] == "0.001 0.001 0.001"


def test_one_warning_per_kind_with_its_count(arm):
    _, err, text = arm
    warnings = [line.split(": warning: ", 1)[1] for line in err.splitlines()]
    assert sorted(warnings) == sorted([
        "2 materials (colours and textures) left out",
        "1 collision element left out",
        "1 visual primitive shape (box, cylinder, sphere, capsule) left out",
        "1 joint dynamics (damping, friction) left out",
        "1 safety controller left out",
        "1 mimic relation (joint wrist) left out: each such joint moves on its own",
        "1 transmission left out",
        "1 Gazebo extension left out",
        "1 visual mesh away from its link's origin or scaled: the placement is the user data "
        "\"origin\" and \"scale\" of its external reference, which the robotics exports of "
        "telmur-import do not read (they draw every mesh at its link's origin, unscaled)",
    ])
    for line in err.splitlines():
        assert line.startswith("urdf2telmur: ") and ".urdf: warning: " in line
    # The same sentences head the document.
    header = text[:text.index("<Document")]
    for warning in warnings:
        assert warning + "." in header


def test_every_document_loads_without_diagnostics(arm, tmp_path):
    tool = os.environ.get("TELMUR_IMPORT")
    if not tool:
        pytest.skip("TELMUR_IMPORT names no telmur-import")
    out = tmp_path / "doc.xml"
    assert run(write(tmp_path, ARM), "-o", str(out)).returncode == 0
    ran = subprocess.run([tool, "--compact", "--no-document", str(out)], capture_output=True, text=True)
    assert ran.returncode == 0, ran.stderr
    result = json.loads(ran.stdout)
    assert "Diagnostics" not in result
    # The base hierarchy reaches the hand; the planar and floating kinds are not in ARM.
    names = []
    stack = list(result["Kinematics"])
    while stack:
        link = stack.pop()
        names.append(link["Name"])
        stack.extend(link.get("Children", []))
    assert sorted(names) == ["base", "hand", "shoulder", "slider", "upper"]


def test_planar_and_floating_joints_are_said(tmp_path):
    text = """<robot name="r"><link name="a"/><link name="b"/><link name="c"/>
      <joint name="p" type="planar"><parent link="a"/><child link="b"/></joint>
      <joint name="f" type="floating"><parent link="a"/><child link="c"/></joint></robot>"""
    _, err, _ = convert(tmp_path, text)
    assert "1 planar joint (p) written as planar joints, which the mechanism analysis does not follow: " \
           "the links below them are in no hierarchy" in err
    assert "1 floating joint (f) left out: the links below them are in no hierarchy" in err


def test_copies_keep_frames_and_dynamics_apart(tmp_path):
    out = tmp_path / "doc.xml"
    assert run(write(tmp_path, ARM), "-o", str(out), "--copies", "2").returncode == 0
    doc = ET.parse(out).getroot()
    names = [m.get("name") for m in doc.iterfind(".//t:Marker", NS) if "joint" in user_values(m)]
    assert sorted(names) == sorted(n + s for n in ("base_link", "imu", "flange", "tool0") for s in ("_1", "_2"))


@pytest.mark.parametrize("text, line, message", [
    ("<robot name='r'><link name='a'>\n</robot>", 2, "XML error: mismatched tag"),
    ("<!DOCTYPE r [<!ENTITY e 'x'>]>\n<robot name='r'/>", 1, "declares the entity 'e'"),
    ("<robot name='r'>\n<link name='a'><inertial><mass value='-2'/></inertial></link></robot>", 2,
     "link 'a': the mass -2.0 is negative"),
    ("<robot name='r'><link name='a'/><link name='b'/>\n<joint name='j' type='revolute'>"
     "<origin xyz='0 nan 0'/><parent link='a'/><child link='b'/></joint></robot>", 2,
     "joint 'j': 'nan' is not a finite number"),
    ("<robot name='r'><link name='a'/><link name='b'/>\n<joint name='j' type='revolute'>"
     "<axis xyz='0 0 0'/><parent link='a'/><child link='b'/></joint></robot>", 2, "joint axis of length zero"),
    ("<robot name='r'><link name='a'/>\n<joint name='j' type='fixed'><parent link='a'/>"
     "<child link='z'/></joint></robot>", 2, "joint 'j' names unknown link 'z'"),
    ("<robot name='r'><link name='a'/><link name='b'/>\n<joint name='j' type='fixed'>"
     "<origin xyz='1 2'/><parent link='a'/><child link='b'/></joint></robot>", 2, "expected 3 numbers"),
    ("<robot name='r'><link name='a'/><link name='b'/>\n<joint name='j' type='ball'>"
     "<parent link='a'/><child link='b'/></joint></robot>", 2, "unknown type 'ball'"),
])
def test_bad_input_names_the_line_and_leaves_no_file(tmp_path, text, line, message):
    path = write(tmp_path, text)
    out = tmp_path / "out.xml"
    ran = run(path, "-o", str(out))
    assert ran.returncode == 1
    assert ran.stderr.startswith(f"urdf2telmur: {path}:{line}: error: "), ran.stderr
    assert message in ran.stderr
    assert sorted(os.listdir(tmp_path)) == ["robot.urdf"]
