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


# ----- What a model lets go of ------------------------------------------------
# Each way a model lets go of items while Python holds them: the setup gives
# the items to hold and the action that lets go of them.


def let_go_by_initialize(net, fixtures):
    model = net.model
    return [net.feed, net.nodes[1], net.lines[0]], lambda: model.initialize(model.get_case_path())


def let_go_by_new_case(net, fixtures):
    model = net.model
    return [net.feed, net.nodes[1], net.lines[0]], lambda: model.new_flumo_case(model.get_case_path())


def let_go_by_upgrade(net, fixtures):
    model = net.model
    model.save_model_input()
    model.close()
    fixtures.write_case_text(model.get_case_path(), "FLUMO", "Date_time_hyf", 17, "2020-JAN-01 00:00")
    model.initialize(model.get_case_path())
    return [model.get_component("Pipe Feed"), model.get_component("Valve Main")], model.upgrade_model


def let_go_by_delete(net, fixtures):
    def act():
        net.model.delete_component(net.feed)
        net.model.delete_node(net.nodes[3])
        net.model.delete_sig_line(net.lines[2])

    return [net.feed, net.nodes[3], net.lines[2]], act


def let_go_by_merge(net, fixtures):
    from test_model_editing import joined_pipes

    a, b, shared = joined_pipes(net.model)
    return [b, shared], lambda: net.model.merge_pipes(a, b, 0)


def let_go_by_retype(net, fixtures):
    def act():
        net.model.change_comp_type("Pipe Feed", "Tee piece")
        net.model.change_node_type(net.nodes[2].get_complete_name_spec(), "Heat node")

    return [net.feed, net.nodes[2]], act


LETTING_GO = [
    ("initialize", let_go_by_initialize),
    ("new case", let_go_by_new_case),
    ("upgrade", let_go_by_upgrade),
    ("delete", let_go_by_delete),
    ("merge", let_go_by_merge),
    ("retype", let_go_by_retype),
]


def refuse(model, item):
    """The model takes the item for none of its own: it does not exist there
    (a refusal thrown as plain text reaches Python as an unknown exception)."""
    if isinstance(item, pyflumo.FlumoComponent):
        with pytest.raises(ValueError, match="does not exist in model$"):
            model.change_component_name(item, "again")
    elif isinstance(item, pyflumo.FlumoNode):
        with pytest.raises(RuntimeError, match="^Caught an unknown exception!$"):
            model.delete_node(item)
    else:
        with pytest.raises(RuntimeError, match="^Caught an unknown exception!$"):
            model.delete_sig_line(item)
    return True


def read_everything(item):
    """Reads the item with its joints, properties and tables; returns what it read."""
    seen = [repr(item), item.get_complete_name_spec(), item.get_key_as_string()]
    if isinstance(item, pyflumo.FlumoComponent):
        for point in range(1, item.get_number_of_connnect_points() + 1):
            if item.is_node_connected(point):
                seen.append(repr(item.get_connected_node(point)))
    elif isinstance(item, pyflumo.FlumoNode):
        seen.extend(repr(component) for component in item.get_connected_components())
    else:
        seen.extend(repr(end) for end in (item.get_input_component(), item.get_output_component()))
    for description, prop in item:
        seen.append(description)
        if prop.has_table():
            seen.append(prop.get_table().get_descriptions())
    return seen


def use_all(items, tables, density):
    for item in items:
        item.set_comment("still here")
        read_everything(item)
    for table in tables:
        column = table.get_descriptions()[0]
        table.set_float_column(column, [1.0, 2.0])
        assert table.get_float_column(column) == [1.0, 2.0]
    density.set_scalar(999.0)


@pytest.mark.parametrize("how, setup", LETTING_GO, ids=[case[0] for case in LETTING_GO])
def test_what_python_holds_outlives_what_its_model_lets_go(fixtures, case_path, sample_bin, how, setup):
    from model_network import build_network

    model = pyflumo.FlumoModel(case_path, sample_bin)
    net = build_network(model)
    items, act = setup(net, fixtures)
    density = model.get_property("Density")
    tables = [prop.get_table() for item in items for _, prop in item if prop.has_table()]
    properties = [prop for item in items for prop in item.get_all_properties()[:1]]
    names = [item.get_complete_name_spec() for item in items]
    descriptions = [prop.get_description() for prop in properties]
    item_refs = [weakref.ref(item) for item in items]
    act()
    gc.collect()

    # Held, they are whole, and the model refuses them as none of its own.
    assert [item.get_complete_name_spec() for item in items] == names
    assert [refuse(model, item) for item in items]
    use_all(items, tables, density)
    assert [prop.get_description() for prop in properties] == descriptions
    model.get_all_components()
    model.validate_connectivity()

    # Without the model and the network they keep working, and go when dropped.
    model_ref = weakref.ref(model)
    del model, net, act
    gc.collect()
    use_all(items, tables, density)
    assert [item.get_comment() for item in items] == ["still here"] * len(items)
    assert density.get_scalar_float() == 999.0
    del items, properties, tables, density
    assert all([collected(ref) for ref in item_refs])
    assert collected(model_ref)
