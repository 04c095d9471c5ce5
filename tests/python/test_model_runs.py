"""FlumoModel's computation runs from Python against the stand-in programs of
the sample bin directory: steady and unsteady runs, the time axis, the
output readers, and the messages of the programs. A stand-in takes its
directives from the control file beside the case (x.hyi -> x.standin)."""
import types

import pytest

import pyflumo


@pytest.fixture
def line(model):
    """Reservoir Up - node - pipe Line, with the pipe's length and diameter."""
    up = model.add_component("Reservoir", [0.0, 0.0], "Up")
    pipe = model.add_component("Pipe", [1.0, 0.0], "Line")
    node = model.connect(up, 1, pipe, 1)
    pipe.get_property("Length").set_scalar(100.0)
    pipe.get_property("Inner diameter").set_scalar(0.2)
    return types.SimpleNamespace(model=model, up=up, pipe=pipe, node=node)


def control(model, text):
    """Writes the stand-in programs' directives for the model's case."""
    with open(model.get_case_path()[:-3] + "standin", "w") as file:
        file.write(text)


# Each reader binds the series of what it reads: (label, reader, target).
OUTPUT_READERS = [
    ("read_component_output", "read_component_output", lambda n: n.pipe, lambda n: n.pipe.get_property("Discharge 1")),
    ("read_node_output", "read_node_output", lambda n: n.node, lambda n: n.node.get_property("Head")),
    ("read_prop_output", "read_prop_output", lambda n: n.pipe.get_property("Head 2"), lambda n: n.pipe.get_property("Head 2")),
    ("reload_output", "reload_output", None, lambda n: n.up.get_property("Level")),
]


@pytest.mark.parametrize("label, reader, target, watched", OUTPUT_READERS, ids=[row[0] for row in OUTPUT_READERS])
def test_output_readers_bind_the_series_of_the_last_run(line, label, reader, target, watched):
    line.model.run_steady()
    assert line.model.get_time_steps() == [0.0]
    again = pyflumo.FlumoModel(line.model.get_case_path(), line.model.get_flumobin())
    reopened = types.SimpleNamespace(
        model=again,
        up=again.get_component("Res Up"),
        pipe=again.get_component("Pipe Line"),
        node=again.get_node(line.node.get_complete_name_spec()),
    )
    prop = watched(reopened)
    with pytest.raises(RuntimeError, match="^Data is not loaded yet, please load data first$"):
        prop.get_series()
    args = () if target is None else (target(reopened),)
    getattr(again, reader)(*args)
    # The same row as the model that ran reads.
    line.model.reload_output()
    assert prop.get_series() == watched(line).get_series()
    assert len(prop.get_series()) == 1 and prop.get_series()[0] > 0.0


def test_reload_output_without_an_output_file_is_refused(line):
    with pytest.raises(RuntimeError) as refused:
        line.model.reload_output()
    assert str(refused.value) == (
        "Flumo output file doesn't exist, run steady and/or unsteady computations to create simulation output"
    )


def test_steady_run_saves_first_and_reads_its_messages(line):
    control(line.model, f"steady message {line.pipe.get_key_as_string()} W Low flow\n")
    line.model.run_steady()
    assert (line.pipe.get_messages(), line.pipe.get_message_type()) == (["Low flow"], ["W"])
    reopened = pyflumo.FlumoModel(line.model.get_case_path(), line.model.get_flumobin())
    pipe = reopened.get_component("Pipe Line")
    # The steady run saved the network; opening the case loads its messages.
    assert pipe.get_messages() == ["Low flow"]
    # Messages are loaded once per model: loading again repeats none.
    reopened.load_steady_messages()
    reopened.load_unsteady_messages()
    assert pipe.get_messages() == ["Low flow"]


def test_failed_program_raises_its_exit_code(line):
    control(line.model, "steady exit 3\n")
    with pytest.raises(RuntimeError) as refused:
        line.model.run_steady()
    assert str(refused.value) == "Process exit code: 3\n "
    # The case stays usable.
    line.model.add_component("Pipe", [5.0, 0.0], "After")
    line.model.save_model_input()


def test_unsteady_run_after_the_steady_one(line):
    with pytest.raises(RuntimeError, match="^Model is not set to transient mode$"):
        line.model.run_unsteady()
    line.model.switch_to_transient_mode()
    control(line.model, f"unsteady message {line.pipe.get_key_as_string()} W Surge\n")
    line.model.run_unsteady()
    assert len(line.model.get_time_steps()) > 1
    assert line.pipe.get_messages() == ["Surge"]
    line.model.read_component_output(line.pipe)
    assert len(line.pipe.get_property("Discharge 1").get_series()) == len(line.model.get_time_steps())


def test_unsteady_run_names_the_steady_error(line):
    line.model.switch_to_transient_mode()
    control(line.model, f"steady message {line.pipe.get_key_as_string()} E Too short\n")
    with pytest.raises(RuntimeError) as refused:
        line.model.run_unsteady()
    assert str(refused.value) == "Steady error in component: Pipe LineToo short"


def test_messages_need_an_output_file(line):
    for loader in (line.model.load_steady_messages, line.model.load_unsteady_messages):
        with pytest.raises(RuntimeError, match="case.hyo"):
            loader()


def species_network(model):
    """Two multi-species tanks (two species) on the pipe Line, and the pipe
    Spur on its own."""
    one = model.add_component("Multi species supplier tank", [0.0, 0.0], "One")
    pipe = model.add_component("Pipe", [1.0, 0.0], "Line")
    two = model.add_component("Multi species supplier tank", [2.0, 0.0], "Two")
    model.connect(one, 1, pipe, 1)
    model.connect(pipe, 2, two, 1)
    model.add_component("Pipe", [3.0, 0.0], "Spur")
    for name in ("Pipe Line", "Pipe Spur"):
        model.get_component(name).get_property("Length").set_scalar(100.0)
        model.get_component(name).get_property("Inner diameter").set_scalar(0.2)
    return model


def species_rows(model):
    """What each quantity of a species after the first reads, by component
    and description: its series, or the refusal."""
    rows = {}
    for component in model.get_all_components():
        for prop in component.get_all_properties():
            if not 2 <= prop.get_species_number() <= model.get_number_of_species():
                continue
            try:
                read = prop.get_series_pipe() if prop.get_number_of_elements() > 0 else prop.get_series()
            except RuntimeError as refused:
                read = str(refused)
            rows[(component.get_complete_name_spec(), prop.get_description())] = read
    return rows


# Edits before a run that change the rows of a species block: (label, edit).
SPECIES_EDITS = [
    ("none", lambda model: None),
    ("pipe added", lambda model: model.add_component("Pipe", [4.0, 0.0], "More")),
    ("pipe deleted", lambda model: model.delete_component(model.get_component("Pipe Spur"))),
    ("pipe retyped", lambda model: model.change_comp_type("Pipe Spur", "Reservoir")),
]


@pytest.mark.parametrize("reopened", [False, True], ids=["built", "reopened"])
@pytest.mark.parametrize("label, edit", SPECIES_EDITS, ids=[row[0] for row in SPECIES_EDITS])
def test_a_run_binds_the_species_rows_of_the_reopened_case(model, reopened, label, edit):
    species_network(model)
    if reopened:
        model.save_model_input()
        model = pyflumo.FlumoModel(model.get_case_path(), model.get_flumobin())
    edit(model)
    model.run_steady()
    ran = species_rows(model)
    assert ran and any(not isinstance(read, str) for read in ran.values())
    again = pyflumo.FlumoModel(model.get_case_path(), model.get_flumobin())
    again.reload_output()
    assert species_rows(again) == ran
