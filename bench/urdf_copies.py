#!/usr/bin/env python3
"""urdf_copies.py ROBOT.urdf K OUT.urdf: K copies of the robot in one URDF, as
urdf2telmur.py --copies K lays them out in a TELMUR document: every link and joint
name suffixed _1 .. _K, each copy's root hung on a common link "array_base" by a
revolute joint "mount_<k>", the copies on a square grid 2 m apart. The benchmarks
read it with urdfdom to compare with telmur-import reading the same robot."""
import math
import sys
import xml.etree.ElementTree as ET


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    source, copies, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    robot = ET.parse(source).getroot()
    links = [e for e in robot if e.tag == "link"]
    joints = [e for e in robot if e.tag == "joint"]
    children = {j.find("child").get("link") for j in joints}
    roots = [l.get("name") for l in links if l.get("name") not in children]
    if len(roots) != 1:
        sys.exit(f"{source}: {len(roots)} root links, one needed")
    result = ET.Element("robot", name=robot.get("name", "robot") + "_array")
    for e in robot:
        if e.tag == "material":
            result.append(e)
    ET.SubElement(result, "link", name="array_base")
    side = max(1, math.ceil(math.sqrt(copies)))
    for k in range(1, copies + 1):
        suffix = f"_{k}"
        for e in links + joints:
            copy = ET.fromstring(ET.tostring(e))
            copy.set("name", copy.get("name") + suffix)
            for tag in ("parent", "child"):
                ref = copy.find(tag)
                if ref is not None:
                    ref.set("link", ref.get("link") + suffix)
            mimic = copy.find("mimic")
            if mimic is not None:
                mimic.set("joint", mimic.get("joint") + suffix)
            result.append(copy)
        x, y = 2.0 * ((k - 1) % side), 2.0 * ((k - 1) // side)
        mount = ET.SubElement(result, "joint", name=f"mount_{k}", type="revolute")
        ET.SubElement(mount, "origin", xyz=f"{x} {y} 0", rpy="0 0 0")
        ET.SubElement(mount, "parent", link="array_base")
        ET.SubElement(mount, "child", link=roots[0] + suffix)
        ET.SubElement(mount, "axis", xyz="0 0 1")
        ET.SubElement(mount, "limit", lower="-3.14", upper="3.14", effort="1", velocity="1")
    ET.ElementTree(result).write(out, encoding="utf-8", xml_declaration=True)


if __name__ == "__main__":
    main()
