"""Edits and saves that would leave a case no save takes: the edit is refused
before anything changes, a refused save names everything it refuses and
leaves the file and the model as they were, and what a save takes comes back
as it is held. Each case runs on a network built in memory and on the same
network saved and opened again."""
import math

import pytest

import pyflumo
from model_comparison import assert_matches_reopened

FIXTURES = ["built", "reopened"]


def opened_again(model):
    """Saves the model and opens its case in a second model."""
    path, bin_dir = model.get_case_path(), model.get_flumobin()
    model.save_model_input()
    model.close()
    return pyflumo.FlumoModel(path, bin_dir)


def on_fixture(model, fixture):
    return opened_again(model) if fixture == "reopened" else model


def value_of(prop):
    if prop.has_table():
        return tuple(tuple(column) for column in prop.get_table().get_float_data())
    if not prop.get_spec_status():
        return None
    if prop.has_scalar():
        return prop.get_scalar_float()
    return prop.get_scalar_str()


def inputs_of(item):
    return {p.get_description(): value_of(p) for p in item.get_all_properties()
            if p.is_input() or p.get_description() == "Quantity"}


def state(model):
    """The network as plain values: items, joints and input values."""
    components = {}
    for name in model.get_all_components_str():
        component = model.get_component(name)
        points = range(1, max(component.get_number_of_connnect_points(), 1) + 1)
        components[name] = (component.get_type_name(),
                            [component.get_connected_node(p).get_complete_name_spec()
                             if component.is_node_connected(p) else None for p in points],
                            inputs_of(component))
    nodes = {}
    for name in model.get_all_nodes_str():
        node = model.get_node(name)
        nodes[name] = (sorted(c.get_complete_name_spec() for c in node.get_connected_components()),
                       inputs_of(node))
    return components, nodes, sorted(model.get_all_signal_lines_str())


def case_file_state(model):
    """What the case file holds, opened in a model of its own."""
    return state(pyflumo.FlumoModel(model.get_case_path(), model.get_flumobin()))


def expect_refused(model, edit, error, text):
    """The edit is refused with the text and changes nothing; the case still saves,
    and the file holds what the model holds after the save."""
    before = state(model)
    with pytest.raises(error) as refused:
        edit(model)
    assert type(refused.value) is error
    assert str(refused.value) == text
    assert state(model) == before
    model.save_model_input()
    assert case_file_state(model) == state(model)


def expect_save_refused(model, error, text):
    """The save is refused with the text: nothing is lost, the model holds what
    it held and the file what it held before."""
    held, in_file = state(model), case_file_state(model)
    with pytest.raises(error) as refused:
        model.save_model_input()
    assert type(refused.value) is error
    assert str(refused.value) == text
    assert state(model) == held
    assert case_file_state(model) == in_file


# ----- Sensors that a save could not write -----------------------------------

def sensor_on_point(model, measured_type, point, quantity=None):
    measured = model.add_component(measured_type, [0.0, 0.0], "M")
    sensor = model.add_component("Sensor", [0.0, 50.0], "S")
    model.connect(measured, point, sensor, 1)
    if quantity is not None:
        sensor.get_property("Quantity").set_scalar(quantity)


def sensor_on_node(model):
    node = model.add_node("Hydraulic node", [0.0, 0.0])
    model.connect(model.add_component("Sensor", [0.0, 50.0], "S"), 1, node)


def free_sensor_beside(measured_type):
    def build(model):
        model.add_component(measured_type, [0.0, 0.0], "M")
        model.add_component("Sensor", [0.0, 50.0], "S")
    return build


def choose(quantity):
    return lambda model: model.get_component("Sensor S").get_property("Quantity").set_scalar(quantity)


def join(point):
    return lambda model: model.connect(model.get_all_components()[0], point,
                                       model.get_component("Sensor S"), 1)


TIME_REFUSED = 'Quantity "Time" cannot be chosen: the item the sensor measures has no property Time'

SENSOR_REFUSALS = [
    ("a supplier as a whole", free_sensor_beside("Supplier"), join(2),
     "Sensor S cannot measure Supply M as a whole: it has no quantity that a sensor can measure"),
    ("a tee piece as a whole", free_sensor_beside("Tee piece"), join(4),
     "Sensor S cannot measure Tee M as a whole: it has no quantity that a sensor can measure"),
    ("Time at a node", sensor_on_node, choose("Time"), TIME_REFUSED),
    ("Time at a node, by its position", sensor_on_node, choose(3.0), TIME_REFUSED),
    ("Time at a pipe's point", lambda m: sensor_on_point(m, "Pipe", 1), choose("Time"), TIME_REFUSED),
    ("a pipe measured as a whole retyped into a tee piece",
     lambda m: sensor_on_point(m, "Pipe", 3, "Discharge"),
     lambda m: m.change_comp_type("Pipe M", "Tee piece"),
     "Cannot change the type of Pipe M to Tee piece: Sensor S would measure it as a whole, "
     "where it has no quantity that a sensor can measure"),
]


@pytest.mark.parametrize("fixture", FIXTURES)
@pytest.mark.parametrize("label, build, edit, text", SENSOR_REFUSALS,
                         ids=[row[0] for row in SENSOR_REFUSALS])
def test_an_edit_that_leaves_a_sensor_unsaveable_is_refused(model, fixture, label, build, edit, text):
    build(model)
    model = on_fixture(model, fixture)
    expect_refused(model, edit, ValueError, text)


def moved_from_pipe_to_node(model):
    sensor = model.get_component("Sensor S")
    model.delete_component(model.get_component("Pipe M"))
    model.connect(sensor, 1, model.add_node("Hydraulic node", [0.0, 0.0]))


SENSOR_CHOICES_KEPT = [
    # The chosen quantity is offered on the new item: it stays chosen.
    ("a pipe's point retyped into a tee piece's", lambda m: sensor_on_point(m, "Pipe", 1, "Discharge"),
     lambda m: m.change_comp_type("Pipe M", "Tee piece"), "Discharge"),
    # Its position would select Time, which a save cannot look up: the
    # first quantity that can be measured is taken.
    ("a pressure at a pipe's point retyped into a tee piece's",
     lambda m: sensor_on_point(m, "Pipe", 1, "Pressure"),
     lambda m: m.change_comp_type("Pipe M", "Tee piece"), "Head"),
    ("a pipe's output moved onto a node", lambda m: sensor_on_point(m, "Pipe", 3, "Friction loss"),
     moved_from_pipe_to_node, "Head"),
    ("a pressure on a node retyped into a heat node",
     lambda m: (sensor_on_node(m), choose("Pressure")(m)),
     lambda m: m.change_node_type(m.get_all_nodes_str()[0], "Heat node"), "Temperature"),
]


@pytest.mark.parametrize("fixture", FIXTURES)
@pytest.mark.parametrize("label, build, edit, chosen", SENSOR_CHOICES_KEPT,
                         ids=[row[0] for row in SENSOR_CHOICES_KEPT])
def test_a_sensor_keeps_a_quantity_that_a_save_can_write(model, fixture, label, build, edit, chosen):
    build(model)
    model = on_fixture(model, fixture)
    edit(model)
    assert model.get_component("Sensor S").get_property("Quantity").get_scalar_str() == chosen
    model.save_model_input()
    assert case_file_state(model) == state(model)


def offered(choice):
    """The entries a choice offers, as far as a sensor's list goes."""
    return [choice.get_list_item(position) for position in range(1, 41)]


MEASURED_PIPES_DELETED = [
    ("a pipe's point", lambda m: sensor_on_point(m, "Pipe", 1, "Head")),
    ("a pipe as a whole", lambda m: sensor_on_point(m, "Pipe", 3, "Friction loss")),
]


@pytest.mark.parametrize("fixture", FIXTURES)
@pytest.mark.parametrize("label, build", MEASURED_PIPES_DELETED,
                         ids=[row[0] for row in MEASURED_PIPES_DELETED])
def test_a_sensor_whose_pipe_is_deleted_measures_nothing_as_its_reopened_case(model, fixture, label, build):
    build(model)
    model = on_fixture(model, fixture)
    model.delete_component(model.get_component("Pipe M"))
    assert model.get_all_signal_lines_str() == []
    # Measuring nothing, it offers what a sensor of its type offers at first.
    fresh = model.add_component("Sensor", [0.0, 90.0], "F")
    quantity = model.get_component("Sensor S").get_property("Quantity")
    assert offered(quantity) == offered(fresh.get_property("Quantity"))
    model.delete_component(fresh)
    assert_matches_reopened(model)
    held = state(model)
    model.save_model_input()
    assert case_file_state(model) == held


# ----- x/y tables whose columns differ in length ------------------------------

def profile_pipe(model):
    pipe = model.add_component("Pipe", [0.0, 0.0], "P")
    pipe.get_property("Geometry input").set_scalar("l-h")
    table = pipe.get_property("Profile").get_table()
    table.set_float_column("X-distance", [0.0, 1.0, 2.0])
    table.set_float_column("Height", [0.0, 1.0, 2.0])
    return pipe


def setpoint_controller(model):
    controller = model.add_component("PID controller", [0.0, 0.0], "C")
    table = controller.get_property("Setpoint table").get_table()
    table.set_float_column("Time", [0.0, 10.0])
    table.set_float_column("Setpoint", [1.0, 2.0])
    return controller


TABLES = [
    ("second column emptied", profile_pipe, "Pipe P", "Profile", [0.0, 1.0, 2.0, 3.0], [],
     "Pipe P, table Profile: the column X-distance holds 4 rows and the column Height 0; "
     "both columns of an x/y table are stored with one row count"),
    ("second column shorter", profile_pipe, "Pipe P", "Profile", [0.0, 1.0, 2.0, 3.0], [0.0, 5.0],
     "Pipe P, table Profile: the column X-distance holds 4 rows and the column Height 2; "
     "both columns of an x/y table are stored with one row count"),
    ("first column emptied", setpoint_controller, "PID C", "Setpoint table", [], [1.0, 2.0],
     "PID C, table Setpoint table: the column Time holds 0 rows and the column Setpoint 2; "
     "both columns of an x/y table are stored with one row count"),
]


@pytest.mark.parametrize("fixture", FIXTURES)
@pytest.mark.parametrize("label, build, name, description, first, second, text", TABLES,
                         ids=[row[0] for row in TABLES])
def test_a_save_refuses_an_x_y_table_whose_columns_differ_in_length(
        model, fixture, label, build, name, description, first, second, text):
    build(model)
    model = on_fixture(model, fixture)
    table = model.get_component(name).get_property(description).get_table()
    first_column, second_column = table.get_descriptions()[:2]
    table.set_float_column(first_column, first)
    table.set_float_column(second_column, second)
    expect_save_refused(model, ValueError, text)
    # Once both columns are as long, the save stores them.
    rows = max(len(first), len(second))
    table.set_float_column(first_column, [float(row) for row in range(rows)])
    table.set_float_column(second_column, [float(row) * 2.0 for row in range(rows)])
    model.save_model_input()
    assert case_file_state(model) == state(model)


# ----- Pipes shorter than the height difference of their nodes ---------------

def length_mode_chain(model):
    """Node 0 m - Pipe A - node 50 m - Pipe B - node 0 m - Pipe C - node 40 m,
    each pipe 100 m long."""
    pipes = [model.add_component("Pipe", [100.0 * i, 0.0], name) for i, name in enumerate("ABC")]
    ends = [model.add_node("Hydraulic node", [100.0 * i, 0.0]) for i in range(4)]
    for node, elevation in zip(ends, [0.0, 50.0, 0.0, 40.0]):
        node.get_property("Elevation").set_scalar(elevation)
    for i, pipe in enumerate(pipes):
        pipe.get_property("Length").set_scalar(100.0)
        model.connect(pipe, 1, ends[i])
        model.connect(pipe, 2, ends[i + 1])


SHORT_PIPES = [
    ("one pipe", {"A": 20.0}, "Pipe A is shorter than the height difference of its nodes"),
    ("two pipes", {"A": 20.0, "B": 30.0, "C": 60.0},
     "Pipe A and Pipe B are shorter than the height difference of their nodes"),
    ("three pipes", {"A": 20.0, "B": 30.0, "C": 39.0},
     "Pipe A, Pipe B and Pipe C are shorter than the height difference of their nodes"),
]


@pytest.mark.parametrize("fixture", FIXTURES)
@pytest.mark.parametrize("label, lengths, text", SHORT_PIPES, ids=[row[0] for row in SHORT_PIPES])
def test_a_save_names_every_pipe_shorter_than_its_rise(model, fixture, label, lengths, text):
    length_mode_chain(model)
    model = on_fixture(model, fixture)
    for name, length in lengths.items():
        model.get_component("Pipe " + name).get_property("Length").set_scalar(length)
    expect_save_refused(model, RuntimeError, text)
    for name in lengths:
        model.get_component("Pipe " + name).get_property("Length").set_scalar(60.0)
    model.save_model_input()
    assert case_file_state(model) == state(model)


def pipe_between_heights(model):
    """A 100 m pipe in "Length" mode from a node 10 m high to one 30 m high,
    with the profile its length gives."""
    pipe = model.add_component("Pipe", [0.0, 0.0], "P")
    pipe.get_property("Length").set_scalar(100.0)
    for point, elevation in [(1, 10.0), (2, 30.0)]:
        node = model.add_node("Hydraulic node", [0.0, 0.0])
        node.get_property("Elevation").set_scalar(elevation)
        model.connect(pipe, point, node)
    table = pipe.get_property("Profile").get_table()
    table.set_float_column("X-distance", [0.0, math.sqrt(100.0 ** 2 - 20.0 ** 2)])
    table.set_float_column("Height", [10.0, 30.0])
    table.set_float_column("S-distance", [0.0, 100.0])


SPLITS = [
    # The cut lies 29.8 m high, one metre before a node now at 0 m.
    ("part after the cut", 2, 99.0, "the part after the cut"),
    # The cut lies 10.2 m high, one metre after a node now at 0 m.
    ("part before the cut", 1, 1.0, "the part before the cut"),
]


@pytest.mark.parametrize("fixture", FIXTURES)
@pytest.mark.parametrize("label, lowered, location, part", SPLITS, ids=[row[0] for row in SPLITS])
def test_a_split_that_would_make_a_pipe_shorter_than_its_rise_is_refused(
        model, fixture, label, lowered, location, part):
    pipe_between_heights(model)
    model = on_fixture(model, fixture)
    pipe = model.get_component("Pipe P")
    pipe.get_connected_node(lowered).get_property("Elevation").set_scalar(0.0)
    text = "Pipe P cannot be split at %g: %s would be shorter than the height difference of its nodes" % (
        location, part)
    expect_refused(model, lambda m: m.split_pipe(pipe, location), ValueError, text)


# ----- Splitting a pipe in "Length" mode whose heights were set by hand ------

def pipe_between(model, elevations):
    """A 100 m pipe in "Length" mode between two nodes of the given elevations
    (None: no elevation)."""
    pipe = model.add_component("Pipe", [0.0, 0.0], "P")
    pipe.get_property("Length").set_scalar(100.0)
    # A single elevation leaves point 1 without a node.
    for point, elevation in zip((1, 2)[2 - len(elevations):], elevations):
        node = model.add_node("Hydraulic node", [0.0, 0.0])
        if elevation is not None:
            node.get_property("Elevation").set_scalar(elevation)
        model.connect(pipe, point, node)


SET_HEIGHTS = [
    ("ends without elevations", (None, None)),
    ("only the far end with an elevation", (None, 30.0)),
    ("both ends with elevations", (10.0, 30.0)),
]


@pytest.mark.parametrize("fixture", FIXTURES)
@pytest.mark.parametrize("label, elevations", SET_HEIGHTS, ids=[row[0] for row in SET_HEIGHTS])
def test_a_split_of_a_pipe_with_heights_set_by_hand_leaves_a_case_that_saves(
        model, fixture, label, elevations):
    pipe_between(model, elevations)
    model = on_fixture(model, fixture)
    pipe = model.get_component("Pipe P")
    # Only the heights of the ends are set: the profile holds no distances.
    pipe.get_property("Profile").get_table().set_float_column("Height", [10.0, 30.0])
    node = model.split_pipe(pipe, 25.0)
    assert node.get_property("Elevation").get_scalar_float() == pytest.approx(15.0)
    held = state(model)
    model.save_model_input()
    assert case_file_state(model) == held
    assert_matches_reopened(model)


@pytest.mark.parametrize("fixture", FIXTURES)
def test_heights_set_alone_on_a_pipe_without_a_first_node_wait_for_their_distances(model, fixture):
    # Without a node at point 1 no profile follows the length: the heights
    # stay without distances through the split, and the save names the pipe
    # until the distances are given.
    pipe_between(model, (None,))
    model = on_fixture(model, fixture)
    pipe = model.get_component("Pipe P")
    pipe.get_property("Profile").get_table().set_float_column("Height", [10.0, 30.0])
    model.split_pipe(pipe, 25.0)
    expect_save_refused(model, ValueError,
                        "Pipe P, table Profile: the column X-distance holds 0 rows and the column Height 2; "
                        "both columns of an x/y table are stored with one row count")
    for name in ("Pipe P", "Pipe P_0"):
        table = model.get_component(name).get_property("Profile").get_table()
        rows = len(table.get_float_column("Height"))
        table.set_float_column("X-distance", [float(row) for row in range(rows)])
    model.save_model_input()
    assert case_file_state(model) == state(model)
    assert_matches_reopened(model)
