import os
import shutil

import pytest


@pytest.fixture
def sample_bin():
    """The sample bin directory, with its trailing '/'."""
    return os.environ["FLUMO_SAMPLE_BIN"]


@pytest.fixture
def case_path(sample_bin, tmp_path):
    """A fresh case: a copy of the sample bin directory's template case."""
    path = tmp_path / "case.hyi"
    shutil.copyfile(os.path.join(sample_bin, "untitled.hyi"), path)
    return str(path)
