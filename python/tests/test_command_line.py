"""The module's texts are the command line's: the JSON of every example, indented and compact,
its diagnostics, and the URDF, SDF, MJCF, SVG and HTML exports, byte for byte."""

import json
import os
import warnings

import pytest

import telmur

from conftest import EXAMPLES, example, run_import

DOCUMENTS = sorted(name for name in os.listdir(EXAMPLES) if name.endswith(".xml"))


@pytest.mark.parametrize("name", DOCUMENTS)
def test_json_and_diagnostics_as_telmur_import(name):
    path = example(name)
    status, indented, _ = run_import("-q", path)
    _, compact, _ = run_import("-q", "--compact", path)
    assert status in (0, 4)
    with telmur.load(path) as doc:
        assert doc.json() == indented
        assert doc.json(compact=True) == compact
        expected = json.loads(compact).get("Diagnostics", [])
        got = [{"Code": d.code, "Severity": d.severity, "Message": d.message,
                **({"Line": d.line} if d.line is not None else {}),
                **({"Element": d.element} if d.element is not None else {})}
               for d in doc.diagnostics]
        assert got == expected
        assert doc.ok == all(d["Severity"] < 3 for d in expected)


@pytest.mark.parametrize("name,view", [("robot-arm.xml", None), ("gripper-arm.xml", None),
                                       ("free-chain.xml", None), ("competing-roots.xml", None),
                                       ("welding-cell.xml", "positioner-view"),
                                       ("closed-loop.xml", None)])
def test_exports_as_telmur_import(name, view, tmp_path):
    path = example(name)
    out = tmp_path / "out"
    args = ["-o", os.devnull, "--urdf", str(out / "urdf"), "--sdf", str(out / "m.sdf"),
            "--mjcf", str(out / "m.xml"), "--svg", str(out / "m.svg"), "--html",
            str(out / "m.html"), "--mesh-ext", "stl", "--mesh-prefix", "meshes/"]
    if view:
        args += ["--view", view]
    out.mkdir()
    status, _, err = run_import(*args, path)
    assert status == 0, err
    with telmur.load(path) as doc, warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        mechanism = doc.mechanism(view=view)
        options = {"mesh_ext": "stl", "mesh_prefix": "meshes/"}
        urdf = mechanism.to_urdf(**options)
        on_disk = sorted(os.listdir(out / "urdf")) if (out / "urdf").exists() else []
        assert sorted(urdf) == on_disk
        for file, text in urdf.items():
            assert text == (out / "urdf" / file).read_text(encoding="utf-8")
        assert mechanism.to_sdf(**options) == (out / "m.sdf").read_text(encoding="utf-8")
        assert mechanism.to_mjcf(**options) == (out / "m.xml").read_text(encoding="utf-8")
        assert mechanism.to_svg(**options) == (out / "m.svg").read_text(encoding="utf-8")
        assert mechanism.to_html(folder=str(out), **options) == \
            (out / "m.html").read_text(encoding="utf-8")
    # What the SDF cannot say is warned about as the command line does.
    said = [line.split(": warning: ", 1)[1] for line in err.splitlines()
            if line.startswith(str(out / "m.sdf") + ": warning: ")]
    warned = [str(w.message).split(": ", 1)[1] for w in caught
              if issubclass(w.category, telmur.ExportWarning) and str(w.message).startswith("sdf: ")]
    assert warned == said


def test_json_of_names_beyond_ascii(write):
    from conftest import MECHANISM
    path = write(MECHANISM.replace("NAME", "Gelenk-\u00fc \U0001f916"))
    with telmur.load(path) as doc:
        for options, compact in ((["-q"], False), (["-q", "--compact"], True)):
            _, expected, _ = run_import(*options, path)
            assert "\u00fc" in expected
            assert doc.json(compact=compact) == expected
