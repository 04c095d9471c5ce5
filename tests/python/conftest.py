import os
import shutil

import pytest

import pyflumo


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


@pytest.fixture(scope="session")
def fixtures():
    """The helper module that builds native objects for the tests."""
    module = pytest.importorskip("flumo_fixtures")
    module.load_sample_definitions(os.environ["FLUMO_SAMPLE_BIN"])
    return module


@pytest.fixture
def network(fixtures):
    """A pipe, a valve, a controller and a sensor with two nodes and a line."""
    return fixtures.Network()


@pytest.fixture
def pipe(fixtures):
    """A pipe of the sample type PIPE1, owned by Python."""
    return fixtures.make_component(7, "PIPE", "PIPE1", "Pipe", "P7", pyflumo.physical, "PIPE", "Pipe")


@pytest.fixture
def model(case_path, sample_bin):
    """A model on a fresh case."""
    return pyflumo.FlumoModel(case_path, sample_bin)


@pytest.fixture
def net(model):
    """The network of model_network.py in a fresh case."""
    from model_network import build_network

    return build_network(model)
