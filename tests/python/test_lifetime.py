"""What Python holds keeps its owners alive, and never reaches freed memory."""
import gc
import weakref

import pytest

import pyflumo


def collected(reference):
    gc.collect()
    return reference() is None


def item_with_table(fixtures):
    return fixtures.make_component(12, "VALVE", "VLV1", "Valve", "V12", pyflumo.physical, "VALVE", "Valve")


# Each way of reaching a property or table from an item that Python owns:
# what is returned keeps the item alive, and the item goes with it.
REACHED_FROM_AN_ITEM = [
    ("get_property", lambda item: item.get_property("Action table")),
    ("get_all_properties", lambda item: item.get_all_properties()[0]),
    ("iterator", lambda item: next(iter(item))[1]),
    ("iterator itself", lambda item: iter(item)),
    ("get_table", lambda item: item.get_property("Action table").get_table()),
]


@pytest.mark.parametrize("how, reach", REACHED_FROM_AN_ITEM, ids=[case[0] for case in REACHED_FROM_AN_ITEM])
def test_what_an_item_hands_out_keeps_it_alive(fixtures, how, reach):
    item = item_with_table(fixtures)
    item_ref = weakref.ref(item)
    reached = reach(item)
    del item
    assert not collected(item_ref)
    repr(reached)
    del reached
    assert collected(item_ref)


def test_a_table_keeps_the_chain_up_to_its_item(fixtures):
    item = item_with_table(fixtures)
    prop = item.get_property("Action table")
    item_ref, prop_ref = weakref.ref(item), weakref.ref(prop)
    table = prop.get_table()
    del item, prop
    assert not collected(item_ref) and not collected(prop_ref)
    table.set_float_column("Time", [0.0, 1.0])
    assert item_ref().is_modified()
    del table
    assert collected(prop_ref) and collected(item_ref)


def test_a_list_of_properties_holds_its_item_while_an_element_lives(fixtures):
    item = item_with_table(fixtures)
    item_ref = weakref.ref(item)
    properties = item.get_all_properties()
    last = properties[-1]
    del item, properties
    assert not collected(item_ref)
    assert last.get_description() == "Valve position"
    del last
    assert collected(item_ref)


# Each way of reaching one network item from another: the result keeps the
# item it came from alive, and that item the network that owns it.
REACHED_IN_A_NETWORK = [
    ("get_connected_node", lambda n: n.pipe.get_connected_node(1)),
    ("get_connected_sigline", lambda n: n.valve.get_connected_sigline(3, True)[0]),
    ("get_connected_components", lambda n: n.first_node.get_connected_components()[1]),
    ("get_input_component", lambda n: n.line.get_input_component()),
    ("get_output_component", lambda n: n.line.get_output_component()),
    ("property of a node", lambda n: n.second_node.get_property("Head")),
]


@pytest.mark.parametrize("how, reach", REACHED_IN_A_NETWORK, ids=[case[0] for case in REACHED_IN_A_NETWORK])
def test_what_a_network_item_hands_out_keeps_the_network_alive(fixtures, how, reach):
    network = fixtures.Network()
    network_ref = weakref.ref(network)
    reached = reach(network)
    del network
    assert not collected(network_ref)
    repr(reached)
    assert reached.get_key() > 0 if isinstance(reached, pyflumo.FlumoItem) else reached.has_series()
    del reached
    assert collected(network_ref)


def test_dropping_a_python_made_item_frees_it():
    item = pyflumo.FlumoItem(7, "Pipe", "PIPE1", "Pipe", "P1", pyflumo.physical, "Pipe")
    item_ref = weakref.ref(item)
    del item
    assert collected(item_ref)


def test_an_output_dropped_under_a_held_property_reads_as_not_loaded(fixtures, pipe):
    prop = pipe.get_property("Head")
    output = fixtures.make_output([[1.0, 2.0]])
    fixtures.bind_output(prop, output, 0, 0)
    assert prop.get_series() == [1.0, 2.0]
    del pipe, output
    gc.collect()
    with pytest.raises(RuntimeError, match="^Data is not loaded yet, please load data first$"):
        prop.get_series()
    with pytest.raises(RuntimeError, match="^Data not loaded$"):
        prop.get_extr_max()


# What the model may do to a pipe, joined to another pipe at a node, while
# Python holds the pipe, the node, and the pipe's properties and tables.
MODEL_ACTIONS = [
    ("delete the pipe", lambda f, model, pipe, node: f.delete_component(model, pipe)),
    ("delete the node", lambda f, model, pipe, node: f.delete_node(model, node)),
    ("retype the pipe", lambda f, model, pipe, node: f.change_comp_type(model, pipe.get_complete_name_spec(), "Tee piece")),
    ("close", lambda f, model, pipe, node: f.close(model)),
    ("destroy", lambda f, model, pipe, node: None),
]


@pytest.mark.parametrize("action, act", MODEL_ACTIONS, ids=[case[0] for case in MODEL_ACTIONS])
def test_references_outlive_what_the_model_does(fixtures, case_path, sample_bin, action, act):
    model = pyflumo.FlumoModel(case_path, sample_bin)
    pipe = fixtures.add_component(model, "Pipe", [0.0, 0.0])
    other = fixtures.add_component(model, "Pipe", [1.0, 0.0])
    node = fixtures.connect(model, pipe, 1, other, 1)
    assert pipe.get_connected_node(1) is node
    properties = pipe.get_all_properties()
    tables = [prop.get_table() for prop in properties if prop.has_table()]
    assert tables
    name = pipe.get_complete_name_spec()
    model_ref = weakref.ref(model)
    act(fixtures, model, pipe, node)
    del model, other
    gc.collect()
    assert model_ref() is not None

    pipe.set_comment("still here")
    assert (pipe.get_complete_name_spec(), pipe.get_comment()) == (name, "still here")
    assert [prop.get_description() for prop in properties] == [d for d, _ in pipe]
    for table in tables:
        table.set_float_column(table.get_descriptions()[0], [1.0])
    assert repr(node).startswith("<FlumoNode '")
    node.get_connected_components()
    del pipe, node, properties, tables, table
    assert collected(model_ref)
