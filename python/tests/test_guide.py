"""The usage guide's example host (docs/example/example.cpp) in Python: load, diagnostics,
the analysis of the document or of a chosen view with the candidates reversed, why there is no
root, and each tree with its joints, limits and JT files. The lines asserted are those CI checks
of the C++ program."""

import telmur

from conftest import example


def link_line(link, depth):
    """As the example's printLink: "  Slide: translational joint positioner-j1, x from 0 to
    1.2, JT cell/positioner-slide.jt"."""
    joint = link.joint
    line = f"{'  ' * depth}{link.name}: {joint.type if joint else 'unset'} joint"
    if joint:
        line += f" {joint.id}"
        limits = joint.limits
        if limits:
            line += f", {limits.dof}"
            if limits.lower is not None and limits.upper is not None:
                line += f" from {limits.lower:g} to {limits.upper:g}"
    for path in link.jt_files:
        for label in path:
            line += f", JT {label}"
    return line


def walk(link, depth=0):
    """Each link before its children, first child first, without recursion."""
    stack = [(link, depth)]
    while stack:
        link, depth = stack.pop()
        yield link, depth
        stack.extend((child, depth + 1) for child in reversed(link.children))


def tour(path, view=None):
    lines = []
    with telmur.load(path) as doc:
        for d in doc.diagnostics:
            lines.append(f"{path}:{d.line or ''}: {d.message} [code {d.code}]")
        mechanism = doc.mechanism(view=view, reverse=True)
        if not mechanism.ok:
            lines.append(f"no mechanism root: {mechanism.status}")
            lines.extend(f"  choose a view: {v}" for v in mechanism.views
                         if mechanism.status == "several mechanism views")
            lines.extend(f"  {reason.message}" for reason in mechanism.reasons)
            return lines
        lines.append(f"mechanism {mechanism.name}: {len(mechanism.hierarchies)} hierarchies")
        for hierarchy in mechanism.hierarchies:
            lines.extend(link_line(link, depth) for link, depth in walk(hierarchy))
    return lines


def test_the_guide_on_the_gripper_arm():
    lines = tour(example("gripper-arm.xml"))
    assert "mechanism Pick_arm: 1 hierarchies" in lines
    assert lines[lines.index("mechanism Pick_arm: 1 hierarchies") + 1].startswith(
        "Pedestal: unset joint")


def test_the_guide_on_a_chosen_view():
    lines = tour(example("welding-cell.xml"), view="positioner-view")
    assert "  Slide: translational joint positioner-j1, x from 0 to 1.2, " \
           "JT cell/positioner-slide.jt" in lines


def test_the_guide_says_why_there_is_no_root():
    lines = tour(example("closed-loop.xml"))
    why = lines.index("no mechanism root: no hierarchy")
    assert any("could not be built" in line for line in lines[why:]), lines
    several = tour(example("welding-cell.xml"))
    why = several.index("no mechanism root: several mechanism views")
    assert several[why + 1:why + 3] == ["  choose a view: robot-view",
                                        "  choose a view: positioner-view"]
