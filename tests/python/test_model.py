"""The model from Python: construction, refusals, iteration and lifetime."""
import gc
import os
import weakref

import pytest

import pyflumo


def test_model_shows_its_case_path(case_path, sample_bin):
    model = pyflumo.FlumoModel(case_path, sample_bin)
    assert repr(model) == "<FlumoModel object: " + case_path + ">"


def test_bin_directory_without_definitions_is_a_value_error(case_path, tmp_path):
    empty_bin = str(tmp_path / "empty_bin")
    os.mkdir(empty_bin)
    expected = "Not a valid Flumo bin directory,  flumodef.dat not found: " + empty_bin + "/flumodef.dat"
    with pytest.raises(ValueError) as refused:
        pyflumo.FlumoModel(case_path, empty_bin)
    assert str(refused.value) == expected


def test_iterating_a_template_case_yields_nothing(case_path, sample_bin):
    model = pyflumo.FlumoModel(case_path, sample_bin)
    assert list(model) == []
    assert list(iter(model)) == []


def test_iterator_keeps_its_model_alive(case_path, sample_bin):
    model = pyflumo.FlumoModel(case_path, sample_bin)
    model_ref = weakref.ref(model)
    iterator = iter(model)
    del model
    gc.collect()
    assert model_ref() is not None
    assert list(iterator) == []
    del iterator
    gc.collect()
    assert model_ref() is None


def _editable_model(case_path, sample_bin):
    """A model on which components can be added and deleted from Python."""
    model = pyflumo.FlumoModel(case_path, sample_bin)
    for method in ("add_component", "delete_component", "get_possible_phys_comp_type"):
        if not hasattr(model, method):
            pytest.skip("editing is not bound in this build")
    try:
        model.delete_component(model.add_component(model.get_possible_phys_comp_type()[0], [0.0, 0.0]))
    except RuntimeError as failure:
        if "not available yet" in str(failure):
            pytest.skip(str(failure))
        raise
    return model


def test_editing_while_iterating_runs_over_a_snapshot(case_path, sample_bin):
    model = _editable_model(case_path, sample_bin)
    type_name = model.get_possible_phys_comp_type()[0]
    added = [model.add_component(type_name, [float(i), 0.0]) for i in range(3)]
    keys = sorted(key for key, _ in model)
    assert len(keys) == 3

    seen = []
    for key, component in model:
        seen.append(key)
        if len(seen) == 1:
            # Deleting the last one and adding a new one while iterating.
            model.delete_component(added[2])
            model.add_component(type_name, [9.0, 9.0])
    assert seen == keys[:2]
    # The deleted component is still a valid object for Python.
    assert repr(added[2]).startswith("<FlumoComponent '")


def test_component_keeps_model_alive(case_path, sample_bin):
    model = _editable_model(case_path, sample_bin)
    type_name = model.get_possible_phys_comp_type()[0]
    component = model.add_component(type_name, [0.0, 0.0])
    model_ref = weakref.ref(model)
    del model
    gc.collect()
    assert model_ref() is not None
    assert repr(component).startswith("<FlumoComponent '")
    del component
    gc.collect()
    assert model_ref() is None


def test_yielded_component_keeps_iterator_and_model_alive(case_path, sample_bin):
    model = _editable_model(case_path, sample_bin)
    type_name = model.get_possible_phys_comp_type()[0]
    model.add_component(type_name, [0.0, 0.0])
    model_ref = weakref.ref(model)
    key, component = next(iter(model))
    del model
    gc.collect()
    assert model_ref() is not None
    assert key.startswith("H") and len(key) == 8
    assert list(component) != []
    del component
    gc.collect()
    assert model_ref() is None
