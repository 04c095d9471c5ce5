"""FlumoModel and its case files from Python: saving, closing, reloading and
re-initialising, new cases, the modified flag, model-level properties and
their template file, modes, recalculation, validation and the upgrade."""
import gc
import os

import pytest

import pyflumo
from model_comparison import assert_matches_reopened
from model_network import build_network

NETWORK_COMPONENTS = ["Res Upstream", "Pipe Feed", "Valve Main", "Pipe Outlet", "Res Downstream", "Sensor Flow", "PID Flow"]


def reopened(model):
    return pyflumo.FlumoModel(model.get_case_path(), model.get_flumobin())


def test_saved_network_is_read_back(net):
    net.feed.get_property("Length").set_scalar(250.0)
    net.model.save_model_input()
    again = reopened(net.model)
    assert again.get_all_components_str() == NETWORK_COMPONENTS
    assert again.get_all_nodes_str() == net.model.get_all_nodes_str()
    assert again.get_component("Pipe Feed").get_property("Length").get_scalar_float() == 250.0


# Ways of bringing the model back to what its case file holds, after a change
# that was not saved.
RELOADS = [
    ("initialize", lambda model: model.initialize(model.get_case_path())),
    ("close then reload_input", lambda model: (model.close(), model.reload_input())),
]


@pytest.mark.parametrize("how, reload", RELOADS, ids=[row[0] for row in RELOADS])
def test_reload_gives_back_the_saved_values(net, how, reload):
    length = net.feed.get_property("Length")
    length.set_scalar(250.0)
    net.model.save_model_input()
    length.set_scalar(300.0)
    reload(net.model)
    assert net.model.get_all_components_str() == NETWORK_COMPONENTS
    assert net.model.get_component("Pipe Feed").get_property("Length").get_scalar_float() == 250.0


def table_of(item):
    return [prop for _, prop in item if prop.has_table()][0].get_table()


@pytest.mark.parametrize("fixture", ["built", "reopened"])
@pytest.mark.parametrize("stored", [False, True], ids=["saved empty", "saved with values"])
def test_reload_input_gives_back_a_table_as_saved(net, fixture, stored):
    # A table changed after the save: reload_input gives back what the file
    # holds, values or none, and a save after it stores the same.
    model = net.model
    if fixture == "reopened":
        model.save_model_input()
        model = reopened(model)
    table = table_of(model.get_component("Valve Main"))
    columns = table.get_descriptions()
    saved = [1.0, 2.0, 3.0] if stored else []
    for column in columns:
        if stored:
            table.set_float_column(column, saved)
    model.save_model_input()
    for column in columns:
        table.set_float_column(column, [7.0, 8.0])
    model.reload_input()
    for found in (model, reopened(model)):
        again = table_of(found.get_component("Valve Main"))
        assert [again.get_float_column(column) for column in columns] == [saved] * len(columns)
    assert_matches_reopened(model, input_reloaded=True)


def test_initialize_on_another_case_and_new_case_over_this_one(net, sample_bin, tmp_path):
    net.model.save_model_input()
    first = net.model.get_case_path()
    second = str(tmp_path / "second.hyi")
    pyflumo.FlumoEngine.create_new_flumo_case(second, sample_bin)
    gc.collect()
    net.model.initialize(second)
    assert net.model.get_case_path() == second and net.model.get_all_components_str() == []
    net.model.initialize(first)
    assert net.model.get_all_components_str() == NETWORK_COMPONENTS
    net.model.new_flumo_case(first)
    assert net.model.get_all_components_str() == [] and not net.model.is_modified()
    assert reopened(net.model).get_all_components_str() == []


def test_new_case_in_a_missing_directory_is_refused(model, tmp_path):
    path = str(tmp_path / "missing" / "x.hyi")
    with pytest.raises(ValueError) as refused:
        model.new_flumo_case(path)
    assert str(refused.value) == "Directory of case file doesn't exist: " + path


# Every path a caller gives, with a NUL in it: the file system would see the
# path cut there, so each is refused before anything is opened or deleted.
NUL_PATH_CALLS = [
    ("case path", lambda model, bad: pyflumo.FlumoModel(bad, model.get_flumobin())),
    ("bin directory", lambda model, bad: pyflumo.FlumoModel(model.get_case_path(), bad)),
    ("initialize", lambda model, bad: model.initialize(bad)),
    ("new case", lambda model, bad: model.new_flumo_case(bad)),
    ("template file", lambda model, bad: model.add_data_from_template_file(bad)),
    ("engine's new case", lambda model, bad: pyflumo.FlumoEngine.create_new_flumo_case(bad, model.get_flumobin())),
]


@pytest.mark.parametrize("call", [c[1] for c in NUL_PATH_CALLS], ids=[c[0] for c in NUL_PATH_CALLS])
def test_a_nul_in_a_path_argument_is_refused(model, call):
    bad = model.get_case_path() + "\0x.hyi"
    with pytest.raises(ValueError, match="NUL"):
        call(model, bad)
    assert os.path.exists(model.get_case_path())


def test_items_held_across_a_reload_stay_usable(net):
    """What Python holds of a model outlives the objects a reload replaces."""
    net.model.save_model_input()
    density = net.model.get_property("Density")
    transient = net.model.get_property("Transient mode")
    file_density, file_transient = density.get_scalar_float(), transient.get_scalar_float()
    density.set_scalar(file_density + 1.0)
    transient.set_scalar(1.0 - file_transient)
    net.model.initialize(net.model.get_case_path())
    assert density.get_description() == "Density"
    assert density.get_scalar_float() == pytest.approx(file_density + 1.0)
    assert transient.get_scalar_float() == 1.0 - file_transient
    assert net.model.get_property("Density").get_scalar_float() == pytest.approx(file_density)
    assert net.model.get_property("Transient mode").get_scalar_float() == file_transient
    assert net.feed.get_complete_name_spec() == "Pipe Feed"
    assert net.model.get_component("Pipe Feed") is not net.feed


def test_modified_flag(model):
    assert not model.is_modified()
    model.set_modified(True)
    assert model.is_modified()
    model.set_modified(False)
    assert not model.is_modified()
    model.add_component("Pipe", [0.0, 0.0])
    assert model.is_modified()
    model.save_model_input()
    assert not model.is_modified()


def test_save_after_close_opens_the_case_again(net):
    net.model.close()
    net.feed.get_property("Length").set_scalar(75.0)
    net.model.save_model_input()
    assert reopened(net.model).get_component("Pipe Feed").get_property("Length").get_scalar_float() == 75.0


def test_save_of_a_case_whose_file_went_is_a_container_failure(model):
    model.close()
    os.remove(model.get_case_path())
    model.add_component("Pipe", [0.0, 0.0])
    with pytest.raises(RuntimeError, match="^Error: .*case.hyi does not exist$"):
        model.save_model_input()


def test_template_file_sets_model_level_values(model, tmp_path):
    path = tmp_path / "globals.txt"
    path.write_text("Density\t1001.5\nTime step\t0.25\nPipe length\t12\n")
    model.add_data_from_template_file(str(path))
    assert model.get_property("Density").get_scalar_float() == 1001.5
    assert model.get_property("Time step").get_scalar_float() == 0.25
    missing = str(tmp_path / "missing.txt")
    with pytest.raises(ValueError) as refused:
        model.add_data_from_template_file(missing)
    assert str(refused.value) == missing + " does not exit"


def test_transient_mode(model):
    model.switch_to_transient_mode()
    assert model.get_property("Transient mode").get_scalar_float() == 1.0
    assert model.get_property("Engineering mode").get_scalar_float() == 0.0
    model.save_model_input()
    assert reopened(model).get_property("Transient mode").get_scalar_float() == 1.0


def test_recalculation_fills_calculated_specifications(model):
    pipe = model.add_component("Pipe", [0.0, 0.0])
    pipe.get_property("Length").set_scalar(100.0)
    pipe.get_property("Inner diameter").set_scalar(0.5)
    wave_speed = pipe.get_property("Wave speed")
    assert wave_speed.get_scalar_float() <= 0.0
    model.re_calculate_hcs()
    assert wave_speed.get_scalar_float() > 0.0


def test_validation_of_connections_and_inputs(net):
    model = net.model
    assert model.validate_connectivity() == {}
    loose_pipe = model.add_component("Pipe", [0.0, 0.0], "Loose")
    loose_node = model.add_node("Hydraulic node", [0.0, 0.0])
    model.disconnect(net.controller, 1, True)
    assert model.validate_connectivity() == {
        "Pipe Loose": [1, 2],
        loose_node.get_complete_name_spec(): [0],
        "PID Flow": [1],
    }
    missing = model.validate_model_input()
    assert missing["Pipe Feed"] == ["Inner diameter", "Length"]
    net.feed.get_property("Length").set_scalar(100.0)
    net.feed.get_property("Inner diameter").set_scalar(0.3)
    assert "Pipe Feed" not in model.validate_model_input()
    assert model.validate_model_input()["Pipe Loose"] == ["Inner diameter", "Length"]


def test_upgrade_of_an_older_case(fixtures, net, tmp_path):
    net.model.save_model_input()
    case_path = net.model.get_case_path()
    fixtures.write_case_text(case_path, "FLUMO", "Date_time_hyf", 17, "2020-JAN-01 00:00")
    model = pyflumo.FlumoModel(case_path, net.model.get_flumobin())
    feed = model.get_component("Pipe Feed")
    density = model.get_property("Density")
    model.upgrade_model()
    assert model.get_all_components_str() == NETWORK_COMPONENTS
    assert model.get_component("Pipe Feed") is not feed
    # What Python held of the old case is still there.
    assert feed.get_complete_name_spec() == "Pipe Feed"
    assert density.get_description() == "Density"
    assert reopened(model).get_all_components_str() == NETWORK_COMPONENTS


def test_upgrade_of_a_current_case_changes_nothing(net):
    net.model.save_model_input()
    feed = net.model.get_component("Pipe Feed")
    net.model.upgrade_model()
    assert net.model.get_component("Pipe Feed") is feed


def test_upgrade_without_its_case_file_is_a_container_failure(model):
    model.close()
    os.remove(model.get_case_path())
    with pytest.raises(RuntimeError, match="^Error: .*case.hyi does not exist$"):
        model.upgrade_model()


def pipe_on(model, saved_first):
    """A pipe Line in the model, built in memory or saved and opened again;
    gives the model and the pipe."""
    model.add_component("Pipe", [0.0, 0.0], "Line")
    if saved_first:
        model.save_model_input()
        model = pyflumo.FlumoModel(model.get_case_path(), model.get_flumobin())
    return model, model.get_component("Pipe Line")


def list_items(prop):
    items = []
    while prop.get_list_item(len(items) + 1):
        items.append(prop.get_list_item(len(items) + 1))
    return items


# The scalar of a choice names the item at its position, its fraction
# dropped: (label, the scalar from the number of items, the position of the
# item chosen, 0 for none).
CHOICE_SCALARS = [
    ("whole", lambda n: 2.0, 2),
    ("fraction", lambda n: 2.7, 2),
    ("just below the next", lambda n: 1.999, 1),
    ("fraction of the last", lambda n: n + 0.5, "last"),
    ("beyond the last", lambda n: n + 1.0, 0),
]


@pytest.mark.parametrize("saved_first", [False, True], ids=["built", "reopened"])
@pytest.mark.parametrize("label, scalar, position", CHOICE_SCALARS, ids=[row[0] for row in CHOICE_SCALARS])
def test_a_choice_names_the_item_at_its_scalar_fraction_dropped(model, saved_first, label, scalar, position):
    model, pipe = pipe_on(model, saved_first)
    choice = pipe.get_property("Geometry input")
    items = list_items(choice)
    assert len(items) >= 2
    choice.set_scalar(scalar(len(items)))
    position = len(items) if position == "last" else position
    chosen = items[position - 1] if position else ""
    assert choice.get_scalar_str() == chosen
    model.save_model_input()
    assert reopened(model).get_component("Pipe Line").get_property("Geometry input").get_scalar_str() == chosen


@pytest.mark.parametrize("saved_first", [False, True], ids=["built", "reopened"])
def test_a_text_longer_than_its_cell_is_refused_with_the_writers_text(model, saved_first):
    model.add_component("Multi species supplier tank", [0.0, 0.0], "T")
    if saved_first:
        model.save_model_input()
        model = pyflumo.FlumoModel(model.get_case_path(), model.get_flumobin())
    table = model.get_component("Tank T").get_property("Species names").get_table()
    column = table.get_descriptions()[0]
    table.set_string_column(column, ["x" * 61])
    with pytest.raises(RuntimeError) as refused:
        model.save_model_input()
    assert str(refused.value) == "write_string_elements(): error during strncpy_s"
    table.set_string_column(column, ["x" * 60])
    model.save_model_input()
    assert reopened(model).get_component("Tank T").get_property("Species names").get_table().get_string_column(
        column) == ["x" * 60]
