"""Every robot of the URDF corpus, converted by tools/urdf2telmur.py and loaded by the module:
each link's pose computed here with NumPy from the module's joint origins and axes equals the
one PyKDL (Debian's python3-pykdl) computes from the original URDF, at zero and at 20 random
joint positions, within 1e-8; and the module's URDF is the command line's."""

import math
import os
import random
import subprocess
import sys
import warnings
import xml.etree.ElementTree as ET

import numpy as np
import pytest
import PyKDL as kdl

import telmur

from conftest import CONVERTER, CORPUS, run_import

ROBOTS = ["ur5", "panda", "kinova", "baxter", "pr2", "romeo", "icub", "solo12", "anymal_c",
          "allegro_right_hand", "double_pendulum", "triathlete", "t12"]
TOLERANCE = 1e-8
ROUNDS = 20


def numbers(text, default):
    return [float(v) for v in text.split()] if text else default


class KdlRobot:
    """The original URDF as kdl_parser builds its tree: each joint a KDL joint at its origin,
    with its axis in the parent's frame."""

    def __init__(self, path):
        root = ET.parse(path).getroot()
        joints = root.findall("joint")
        children = {j.find("child").get("link") for j in joints}
        self.root = next(l.get("name") for l in root.findall("link")
                         if l.get("name") not in children)
        self.tree = kdl.Tree(self.root)
        self.movable = []  # (name, prismatic, lower, upper or None)
        pending = {}
        for j in joints:
            pending.setdefault(j.find("parent").get("link"), []).append(j)
        stack = [self.root]
        while stack:
            parent = stack.pop()
            for j in pending.get(parent, []):
                origin = j.find("origin")
                xyz = numbers(origin.get("xyz") if origin is not None else None, [0, 0, 0])
                rpy = numbers(origin.get("rpy") if origin is not None else None, [0, 0, 0])
                frame = kdl.Frame(kdl.Rotation.RPY(*rpy), kdl.Vector(*xyz))
                axis_element = j.find("axis")
                axis = kdl.Vector(*numbers(axis_element.get("xyz") if axis_element is not None
                                           else None, [1, 0, 0]))
                kind = j.get("type")
                name = j.get("name")
                if kind in ("revolute", "continuous", "prismatic"):
                    prismatic = kind == "prismatic"
                    joint = kdl.Joint(name, frame.p, frame.M * axis,
                                      kdl.Joint.TransAxis if prismatic else kdl.Joint.RotAxis)
                    limit = j.find("limit")
                    bounds = None
                    if kind != "continuous" and limit is not None:
                        bounds = (float(limit.get("lower", 0)), float(limit.get("upper", 0)))
                    self.movable.append((name, prismatic, bounds))
                else:
                    joint = kdl.Joint(name, kdl.Joint.Fixed)
                child = j.find("child").get("link")
                self.tree.addSegment(kdl.Segment(child, joint, frame), parent)
                stack.append(child)

    def pose(self, link, q):
        """The link's pose relative to the root link, the named joints at q (the rest at 0)."""
        chain = self.tree.getChain(self.root, link)
        positions = kdl.JntArray(chain.getNrOfJoints())
        index = 0
        for s in range(chain.getNrOfSegments()):
            joint = chain.getSegment(s).getJoint()
            if joint.getTypeName() not in ("None", "Fixed"):
                positions[index] = q.get(joint.getName(), 0.0)
                index += 1
        frame = kdl.Frame()
        assert kdl.ChainFkSolverPos_recursive(chain).JntToCart(positions, frame) >= 0
        m = np.eye(4)
        for i in range(3):
            m[i, 3] = frame.p[i]
            for k in range(3):
                m[i, k] = frame.M[i, k]
        return m

    def random_positions(self, rng):
        q = {}
        for name, prismatic, bounds in self.movable:
            low, high = (-0.5, 0.5) if prismatic else (-math.pi, math.pi)
            if bounds and bounds[0] <= bounds[1]:
                low, high = bounds
            q[name] = rng.uniform(low, high)
        return q


def motion(joint, q):
    """The joint's motion: a turn about its axis (Rodrigues) or a slide along it."""
    m = np.eye(4)
    axis = joint.axis
    if joint.kind == "prismatic":
        m[:3, 3] = axis * q
        return m
    k = np.array([[0, -axis[2], axis[1]], [axis[2], 0, -axis[0]], [-axis[1], axis[0], 0]])
    m[:3, :3] = np.eye(3) + math.sin(q) * k + (1 - math.cos(q)) * (k @ k)
    return m


def link_poses(root, q):
    """Every link's pose relative to the root link, by the document's names."""
    poses = {}
    stack = [(root, np.eye(4))]
    while stack:
        link, pose = stack.pop()
        poses[link.document_name] = pose
        for child in link.children:
            joint = child.joint
            moved = pose @ joint.origin
            if joint.kind != "fixed":
                moved = moved @ motion(joint, q.get(joint.name, 0.0))
            stack.append((child, moved))
    return poses


@pytest.fixture(scope="module")
def converted(tmp_path_factory):
    folder = tmp_path_factory.mktemp("corpus")
    documents = {}
    for robot in ROBOTS:
        out = folder / f"{robot}.xml"
        subprocess.run([sys.executable, CONVERTER, os.path.join(CORPUS, f"{robot}.urdf"), "-o",
                        str(out)], check=True, capture_output=True, timeout=120)
        documents[robot] = str(out)
    return documents


@pytest.mark.parametrize("robot", ROBOTS)
def test_link_poses_are_kdls(robot, converted):
    original = KdlRobot(os.path.join(CORPUS, f"{robot}.urdf"))
    with telmur.load(converted[robot]) as doc:
        mechanism = doc.mechanism()
        assert mechanism.ok, mechanism.status
        (root,) = mechanism.hierarchies
        names = set()
        stack = [root]
        while stack:
            link = stack.pop()
            if link.joint and link.joint.kind != "fixed":
                names.add(link.joint.name)
                assert link.joint.origin.shape == (4, 4) and link.joint.axis.shape == (3,)
            stack.extend(link.children)
        assert names == {name for name, _, _ in original.movable}

        rng = random.Random(20270104)
        for round_ in range(ROUNDS + 1):
            q = {} if round_ == 0 else original.random_positions(rng)
            for name, pose in link_poses(root, q).items():
                expected = original.pose(name, q)
                assert np.abs(pose - expected).max() < TOLERANCE, (robot, name, round_)

        # The URDF is the command line's.
        status, _, err = run_import("-q", "-o", os.devnull, "--urdf",
                                    os.path.join(os.path.dirname(converted[robot]), robot),
                                    converted[robot])
        assert status == 0, err
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", telmur.ExportWarning)
            urdf = mechanism.to_urdf()
        for file, text in urdf.items():
            with open(os.path.join(os.path.dirname(converted[robot]), robot, file),
                      encoding="utf-8") as written:
                assert text == written.read()
