"""The TELMUR loader for Python: load a document, read its diagnostics and JSON, run the
mechanism analysis, walk its kinematic trees, and export them as URDF, SDF, MJCF, SVG or a 3D
page, with the same results as telmur-import.

    import telmur
    with telmur.load("examples/robot-arm.xml") as doc:
        for tree in doc.mechanism().hierarchies:
            ...

The library keeps process-wide state (its identity map, its name cache, its reference
resolution), so one document is open at a time: loading a document closes the one loaded
before. Every object made from a document keeps it alive; once it is closed (close(), the end
of a with block, or the next load), using any of them raises ClosedError, never crashes.
Call from one thread at a time (the module never releases the GIL).
"""

import os

from ._core import (ClosedError, Diagnostic, Document, Driver, ExportWarning, Joint, Limits,
                    Link, Marker, Mechanism)
from . import _core

__all__ = ["load", "Error", "LoadError", "ClosedError", "ExportWarning", "Document",
           "Diagnostic", "Mechanism", "Link", "Joint", "Limits", "Driver", "Marker"]


class Error(Exception):
    """Base of the errors this module raises for a file (ClosedError is a ValueError)."""


class LoadError(Error):
    """The file cannot be read, is not well-formed XML, or holds no document.

    filename, line (None when unknown), code and message are those of the worst diagnostic;
    diagnostics holds them all."""

    def __init__(self, filename, line, code, message, diagnostics):
        place = filename if line is None else f"{filename}:{line}"
        super().__init__(f"{place}: {message} [code {code}]")
        self.filename = filename
        self.line = line
        self.code = code
        self.message = message
        self.diagnostics = diagnostics


def load(path):
    """Loads a document file as telmur-import does; raises LoadError when it cannot. The
    document opened before is closed."""
    file = os.fsdecode(path)
    if "\0" in file:
        raise ValueError("embedded null byte in the file name")
    document = _core.load(os.fsencode(file))
    if document.load_ok and document.is_document:
        return document
    diagnostics = document.diagnostics
    document.close()
    worst = max(diagnostics, key=lambda d: d.severity, default=None)
    if worst is None:
        raise LoadError(file, None, 0, "the file could not be loaded", diagnostics)
    # The first of the most severe, as the load result's own code and message.
    worst = next(d for d in diagnostics if d.severity == worst.severity)
    raise LoadError(file, worst.line, worst.code, worst.message, diagnostics)
