"""The README's Python lines run as written, from the repository's folder."""

import os
import re
import subprocess
import sys

from conftest import SOURCE


def test_the_readme_prints_the_trees():
    with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as readme:
        block = re.search(r"^```python\n(.*?)^```$", readme.read(), re.S | re.M).group(1)
    assert len(block.splitlines()) == 5
    done = subprocess.run([sys.executable, "-c", block], cwd=SOURCE, capture_output=True,
                          text=True, timeout=60, env={**os.environ, "PYTHONWARNINGS": "error"})
    assert done.returncode == 0, done.stderr
    assert done.stdout.splitlines() == ["Pedestal (root)", "  Column revolute",
                                        "    Boom prismatic", "      Wrist revolute",
                                        "        Gripper continuous"]
