"""FlumoModel's queries from Python on the network of model_network.py: the
lists and lookups by name spec and keyword, the existence tests, the type
lists, units and the model's plain accessors."""
import gc
import re
import weakref

import pytest

import pyflumo
from expected_calls import check_call

ALL_COMPONENTS = ["Res Upstream", "Pipe Feed", "Valve Main", "Pipe Outlet", "Res Downstream", "Sensor Flow", "PID Flow"]


@pytest.fixture
def tagged(net):
    """The network with the keyword "junction" on its second node and
    "control" on the line into the valve."""
    net.nodes[1].add_keyword("junction")
    net.lines[2].add_keyword("control")
    return net


# (method, arguments, expected value, or (exception, exact text)).
PLAIN_QUERIES = [
    ("get_all_components_str", (), ALL_COMPONENTS),
    ("get_all_nodes_str", (), ["Node N6", "Node N7", "Node N8", "Node N9"]),
    ("get_all_signal_lines_str", (), ["Signal S12", "Signal S13", "Signal S14"]),
    ("get_components_name_with_keyword", ("line",), ["Pipe Feed", "Pipe Outlet"]),
    ("get_components_name_with_keyword", ("junction",), []),
    ("get_node_names_with_keyword", ("junction",), ["Node N7"]),
    ("get_node_names_with_keyword", ("line",), []),
    ("get_signal_line_names_with_keyword", ("control",), ["Signal S14"]),
    ("component_exists", ("PID Flow",), True),
    ("component_exists", ("Pipe Nowhere",), False),
    ("node_exists", ("Node N7",), True),
    ("node_exists", ("Node N99",), False),
    ("sig_line_exists", ("Signal S12",), True),
    ("sig_line_exists", ("Signal S99",), False),
    ("get_number_of_species", (), 0),
    ("get_current_dim", ("pressure",), "Pa"),
    ("get_current_dim", ("nothing",), (ValueError, "nothing does not exist")),
    ("get_component", ("Pipe Nowhere",), (ValueError, "Pipe Nowheredoes not exist in FlumoModel object")),
    ("get_node", ("Node N99",), (ValueError, "Node N99does not exist in FlumoModel object")),
    ("get_signal_line", ("Signal S99",), (ValueError, "Signal S99 not found")),
    ("get_property", ("Nothing",), (ValueError, "Nothing does not exist in FlumoModel object")),
    ("get_time_steps", (), (RuntimeError, "Output data not loaded")),
]


@pytest.mark.parametrize("method, args, expected", PLAIN_QUERIES)
def test_plain_queries(tagged, method, args, expected):
    check_call(tagged.model, method, args, expected)


def items(net, names):
    """The network's items of the names; "nodes" and "lines" name whole lists."""
    found = []
    for name in names:
        attribute, _, index = name.partition("[")
        value = getattr(net, attribute)
        if index:
            value = value[int(index.rstrip("]"))]
        found.extend(value if isinstance(value, list) else [value])
    return found


# (method, arguments, the network's items expected, in order).
ITEM_QUERIES = [
    ("get_component", ("Pipe Feed",), ["feed"]),
    ("get_component", ("PID Flow",), ["controller"]),
    ("get_node", ("Node N7",), ["nodes[1]"]),
    ("get_signal_line", ("Signal S14",), ["lines[2]"]),
    ("get_all_components", (), ["upstream", "feed", "valve", "outlet", "downstream", "sensor", "controller"]),
    ("get_all_pipes", (), ["feed", "outlet"]),
    ("get_all_nodes", (), ["nodes"]),
    ("get_all_signal_lines", (), ["lines"]),
    ("get_components_with_keyword", ("line",), ["feed", "outlet"]),
    ("get_nodes_with_keyword", ("junction",), ["nodes[1]"]),
    ("get_signal_lines_with_keyword", ("control",), ["lines[2]"]),
]
ITEM_QUERY_IDS = [f"{method}{args}" for method, args, _ in ITEM_QUERIES]


def as_list(result):
    return result if isinstance(result, list) else [result]


@pytest.mark.parametrize("method, args, names", ITEM_QUERIES, ids=ITEM_QUERY_IDS)
def test_item_queries_give_the_models_own_objects(tagged, method, args, names):
    result = as_list(getattr(tagged.model, method)(*args))
    expected = items(tagged, names)
    assert len(result) == len(expected)
    for got, wanted in zip(result, expected):
        assert got is wanted
    # A change through the result is the model's.
    result[0].set_comment("seen")
    assert expected[0].get_comment() == "seen"


@pytest.mark.parametrize("method, args, names", ITEM_QUERIES, ids=ITEM_QUERY_IDS)
def test_what_a_query_returns_keeps_the_model_alive(case_path, sample_bin, method, args, names):
    from model_network import build_network

    net = build_network(pyflumo.FlumoModel(case_path, sample_bin))
    net.nodes[1].add_keyword("junction")
    net.lines[2].add_keyword("control")
    result = as_list(getattr(net.model, method)(*args))
    specs = [item.get_complete_name_spec() for item in result]
    model_ref = weakref.ref(net.model)
    del net
    gc.collect()
    assert model_ref() is not None
    # Dropping the elements one at a time destroys nothing the others need.
    while len(result) > 1:
        result.pop(0)
        gc.collect()
        assert result[-1].get_complete_name_spec() == specs[len(specs) - 1]
    assert model_ref().get_all_components_str() == ALL_COMPONENTS
    del result
    gc.collect()
    assert model_ref() is None


# An item object and its name spec answer the same through their own
# overloads, before and after the item is deleted.
EXISTENCE = [
    ("component_exists", "feed", "delete_component"),
    ("component_exists", "controller", "delete_component"),
    ("node_exists", "nodes[1]", "delete_node"),
    ("sig_line_exists", "lines[0]", "delete_sig_line"),
]


@pytest.mark.parametrize("method, name, delete", EXISTENCE, ids=[row[1] for row in EXISTENCE])
def test_existence_of_an_object_and_of_its_name_spec(net, method, name, delete):
    (item,) = items(net, [name])
    spec = item.get_complete_name_spec()
    exists = getattr(net.model, method)
    assert exists(item) is True and exists(spec) is True
    getattr(net.model, delete)(item)
    assert exists(item) is False and exists(spec) is False


def test_existence_refuses_an_object_of_the_wrong_kind(net):
    with pytest.raises(TypeError):
        net.model.node_exists(net.feed)
    with pytest.raises(TypeError):
        net.model.sig_line_exists(net.nodes[0])


# Every offered type can be added by its name.
OFFERED_TYPES = [
    ("get_possible_phys_comp_type", "add_component", "Pipe", pyflumo.FlumoComponent),
    ("get_possible_ctrl_comp_type", "add_component", "PID controller", pyflumo.FlumoComponent),
    ("get_possible_node_type", "add_node", "Hydraulic node", pyflumo.FlumoNode),
]


@pytest.mark.parametrize("offered, add, known, made_class", OFFERED_TYPES, ids=[row[0] for row in OFFERED_TYPES])
def test_offered_types_can_be_added(model, offered, add, known, made_class):
    type_names = getattr(model, offered)()
    assert known in type_names
    for type_name in type_names:
        made = getattr(model, add)(type_name, [0.0, 0.0])
        assert type(made) is made_class
        assert made.get_type_name() == type_name


def test_plain_accessors(model, case_path, sample_bin):
    assert model.get_flumobin() == sample_bin
    assert model.get_case_path() == case_path
    # The version is the one of the programs that the last save recorded.
    assert model.get_flumo_version() == ""
    model.save_model_input()
    assert re.fullmatch(r"\d+(\.\d+)+", model.get_flumo_version())
    assert model.get_num_time_steps() > 0


def test_unit_si_replaces_another_system(fixtures, case_path, sample_bin):
    fixtures.write_case_text(case_path, "CASE_INFORMATION", "Unit_group", 16, "UNIT_GROUP_UK")
    model = pyflumo.FlumoModel(case_path, sample_bin)
    length = model.add_component("Pipe", [0.0, 0.0]).get_property("Length")
    uk_unit, uk_factor = model.get_current_dim("length"), length.get_unit_factor()
    model.switch_to_unit_SI()
    assert (model.get_current_dim("length"), length.get_unit_factor()) == ("m", 1.0)
    assert uk_unit != "m" and uk_factor != 1.0
