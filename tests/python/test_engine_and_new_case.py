"""FlumoEngine from Python: the one engine, the model it keeps alive, a
stepped computation, and the making of a new case."""
import gc
import os
import weakref

import pytest

import pyflumo

Engine = pyflumo.FlumoEngine


def small_network(model):
    """Reservoir, pipe, reservoir; returns the pipe."""
    upstream = model.add_component("Reservoir", [0.0, 0.0])
    pipe = model.add_component("Pipe", [1.0, 0.0], "Line")
    downstream = model.add_component("Reservoir", [2.0, 0.0])
    model.connect(upstream, 1, pipe, 1)
    model.connect(pipe, 2, downstream, 1)
    pipe.get_property("Length").set_scalar(100.0)
    pipe.get_property("Inner diameter").set_scalar(0.2)
    return pipe


def test_one_engine_shown_as_itself():
    assert Engine.get_instance() is Engine.get_instance()
    assert repr(Engine.get_instance()) == "<FlumoEngine object>"
    with pytest.raises(TypeError):
        Engine()
    assert "Creates a new Flumo case" in Engine.create_new_flumo_case.__doc__


@pytest.mark.parametrize("on_instance", [False, True])
def test_new_case_is_a_fresh_model_owned_by_python(sample_bin, tmp_path, on_instance):
    case_path = str(tmp_path / "fresh.hyi")
    owner = Engine.get_instance() if on_instance else Engine
    model = owner.create_new_flumo_case(case_path, sample_bin)
    assert isinstance(model, pyflumo.FlumoModel)
    assert os.path.exists(case_path)
    assert model.get_all_components() == [] and not model.is_modified()
    model_ref = weakref.ref(model)
    del model
    gc.collect()
    assert model_ref() is None


def test_failed_new_case_prints_its_text_and_gives_none(sample_bin, tmp_path, capfd):
    empty_bin = tmp_path / "empty_bin"
    empty_bin.mkdir()
    missing_dir_case = str(tmp_path / "missing" / "case.hyi")
    cases = [
        (str(tmp_path / "a.hyi"), str(empty_bin),
         "Not a valid Flumo bin directory,  flumodef.dat not found: " + str(empty_bin) + "/flumodef.dat"),
        (missing_dir_case, sample_bin, "Directory of case file doesn't exist: " + missing_dir_case),
    ]
    for case_path, bin_dir, text in cases:
        assert Engine.create_new_flumo_case(case_path, bin_dir) is None
        assert capfd.readouterr().err == text + "\n"


def test_stepped_computation_through_the_engine(case_path, sample_bin):
    model = pyflumo.FlumoModel(case_path, sample_bin)
    pipe = small_network(model)
    engine = Engine.get_instance()
    engine.initialize_engine(model)
    try:
        engine.run_steady()
        assert isinstance(engine.get_value("Pipe Line", "Length"), float)
        assert engine.get_value(pipe, "Length") == engine.get_value("Pipe Line", "Length")
        engine.set_value("Pipe Line", "Length", 120.0)
        assert engine.get_value(pipe, "Length") == pytest.approx(120.0)
        engine.set_value(pipe, "Length", 130.0)
        assert engine.get_value("Pipe Line", "Length") == pytest.approx(130.0)
        assert engine.get_vector("Pipe Line", "Length") == engine.get_vector(pipe, "Length")
        start = engine.get_current_time()
        engine.run_time_step()
        assert engine.get_current_time() == pytest.approx(start + engine.get_delta_t())
        assert engine.get_start_time() <= engine.get_end_time()
        engine.finish_unsteady()
        with pytest.raises(ValueError, match="^Pipe Nowhere"):
            engine.get_value("Pipe Nowhere", "Length")
    finally:
        engine.close_engine()
    with pytest.raises(RuntimeError, match="^Model not initiliased$"):
        engine.run_time_step()


def test_engine_keeps_its_model_alive_until_another_is_bound(case_path, sample_bin, tmp_path):
    engine = Engine.get_instance()
    first = pyflumo.FlumoModel(case_path, sample_bin)
    small_network(first)
    first_ref = weakref.ref(first)
    engine.initialize_engine(first)
    engine.close_engine()
    del first
    gc.collect()
    # Closed, the engine still refers to the model (get_value looks it up).
    assert first_ref() is not None
    second = Engine.create_new_flumo_case(str(tmp_path / "second.hyi"), sample_bin)
    small_network(second)
    engine.initialize_engine(second)
    engine.close_engine()
    gc.collect()
    assert first_ref() is None


def test_route_is_a_tuple_of_components_and_directions(case_path, sample_bin):
    model = pyflumo.FlumoModel(case_path, sample_bin)
    pipe = small_network(model)
    pipe.add_keyword("route")
    components, directions = model.get_route("route")
    assert components == [pipe] and components[0] is pipe
    assert len(directions) == 1
    with pytest.raises(ValueError):
        model.get_route("nothing carries this")
