"""FlumoItem from Python: getters, setters, keywords, messages, properties and texts."""
import pytest

import pyflumo


def make_item(kind=pyflumo.physical, key=7, name="P1"):
    return pyflumo.FlumoItem(key, "Pipe", "PIPE1", "Pipe", name, kind, "Pipe type")


GETTERS_OF_A_NEW_ITEM = [
    ("get_key", (), 7),
    ("get_key_as_string", (), "H0000007"),
    ("get_name", (), "P1"),
    ("get_name_prefix", (), "Pipe"),
    ("get_complete_name_spec", (), "Pipe P1"),
    ("get_class_sort_key", (), "PIPE1"),
    ("get_comp_type", (), ""),
    ("get_keywords", (), []),
    ("get_comment", (), ""),
    ("get_position", (), [0.0, 0.0]),
    ("has_keyword", ("x",), False),
    ("is_modified", (), False),
    ("is_disused", (), False),
    ("contains_property", ("Length",), False),
    ("get_class_name", (), "Pipe"),
    ("get_message_type", (), []),
    ("get_messages", (), []),
    ("get_type_name", (), "Pipe type"),
    ("get_message_time", (), []),
    ("get_all_properties", (), []),
    ("get_material_name", (), ""),
]


@pytest.mark.parametrize("method, args, expected", GETTERS_OF_A_NEW_ITEM)
def test_getters_of_a_new_item(method, args, expected):
    assert getattr(make_item(), method)(*args) == expected


@pytest.mark.parametrize(
    "kind, key, text",
    [
        (pyflumo.control, 12, "C0000012"),
        (pyflumo.node, 12, "N0000012"),
        (pyflumo.signal_line, 123456789, "S123456789"),
        (pyflumo.node, -999, "Unrefrnc"),
    ],
)
def test_key_as_string(kind, key, text):
    assert make_item(kind, key).get_key_as_string() == text


# (setter, argument, getter, value read back); each setter marks the item modified.
SETTERS = [
    ("set_comment", "a comment", "get_comment", "a comment"),
    ("set_comment", "c" * 50, "get_comment", "c" * 50),
    ("set_disused", True, "is_disused", True),
    ("add_keyword", "main", "get_keywords", ["main"]),
]


@pytest.mark.parametrize("setter, value, getter, expected", SETTERS)
def test_setters_store_and_mark_modified(setter, value, getter, expected):
    item = make_item()
    getattr(item, setter)(value)
    assert getattr(item, getter)() == expected
    assert item.is_modified()


def test_set_modified_sets_the_flag_either_way():
    item = make_item()
    item.set_modified(True)
    assert item.is_modified()
    item.set_modified(False)
    assert not item.is_modified()


def test_keywords_keep_order_and_duplicates():
    item = make_item()
    for keyword in ("a", "b", "a", "c"):
        item.add_keyword(keyword)
    assert item.get_keywords() == ["a", "b", "a", "c"]
    assert item.has_keyword("b") and not item.has_keyword("B")
    item.set_modified(False)
    item.remove_keyword("a")
    assert item.get_keywords() == ["b", "a", "c"]
    item.clear_keywords()
    assert item.get_keywords() == []
    assert not item.is_modified()


def test_keywords_fill_up_to_fifty_characters():
    item = make_item()
    item.add_keyword("k" * 24)
    item.add_keyword("k" * 24)  # (24 + 1) * 2 = 50
    with pytest.raises(RuntimeError, match="^size of keywords exceeds limit of 50 characters$"):
        item.add_keyword("")
    assert len(item.get_keywords()) == 2


# (method, arguments, exception, exact text); a refused call changes nothing.
REFUSALS = [
    ("set_comment", ("c" * 51,), ValueError, "Comment is longer than 50 characters: " + "c" * 51),
    ("remove_keyword", ("gone",), ValueError, "Pipe P1 has no keyword gone"),
    ("get_property", ("Length",), ValueError, "Property doesn't exist: Length"),
    ("set_use_action_table", (True,), RuntimeError, "Component has no action table"),
    ("set_material_name", ("steel",), RuntimeError, "Pipe P1 is not a pipe"),
]


@pytest.mark.parametrize("method, args, error, text", REFUSALS)
def test_refusals(method, args, error, text):
    item = make_item()
    with pytest.raises(error) as refused:
        getattr(item, method)(*args)
    assert str(refused.value) == text
    assert not item.is_modified()
    assert item.get_comment() == ""


@pytest.mark.parametrize(
    "method, args",
    [
        ("set_comment", (5,)),
        ("get_property", (None,)),
        ("has_keyword", ()),
        ("set_disused", ("yes",)),
        ("get_key", (1,)),
    ],
)
def test_arguments_of_the_wrong_type_are_a_type_error(method, args):
    with pytest.raises(TypeError):
        getattr(make_item(), method)(*args)


def test_constructor_takes_positional_arguments_only():
    with pytest.raises(TypeError):
        pyflumo.FlumoItem(key=7)
    with pytest.raises(TypeError):
        pyflumo.FlumoItem(7, "Pipe", "PIPE1", "Pipe", "P1", 0, "Pipe type")


def test_messages_come_in_the_order_added(fixtures):
    item = make_item()
    fixtures.add_message(item, "first", "W", 0.5)
    fixtures.add_message(item, "second", "E", 2.0)
    assert item.get_messages() == ["first", "second"]
    assert item.get_message_type() == ["W", "E"]
    assert item.get_message_time() == [0.5, 2.0]


def test_properties_of_a_sample_component(pipe):
    assert pipe.contains_property("Length")
    length = pipe.get_property("Length")
    assert repr(length) == "<FlumoProperty 'Length'>"
    # The same property object every time, and the one the iterator yields.
    assert pipe.get_property("Length") is length
    described = [property.get_description() for property in pipe.get_all_properties()]
    assert described == [description for description, _ in pipe]
    assert described == sorted(described)
    assert dict(pipe)["Length"] is length


def test_a_property_set_through_python_is_the_items_own(pipe):
    pipe.get_property("Length").set_scalar(120.0)
    assert pipe.get_property("Length").get_scalar_float() == 120.0
    assert pipe.is_modified()


def test_action_table_flag_of_a_valve(network):
    valve = network.valve
    valve.set_use_action_table(True)
    assert valve.is_modified()


def test_disused_item_refuses_output_of_its_properties(pipe):
    pipe.set_disused(True)
    with pytest.raises(RuntimeError, match="^Component is disused$"):
        pipe.get_property("Head").get_series()


# Texts that are not UTF-8 (as a case file may hold them) reach Python as
# str with the bytes escaped, and go back unchanged.
def test_texts_that_are_not_utf8_cross_both_ways():
    item = pyflumo.FlumoItem(7, b"Pipe\xe9", "PIPE1", "Pipe", b"P\xff1", pyflumo.physical, "Pipe")
    name = item.get_name()
    assert name == "P\udcff1"
    assert item.get_complete_name_spec() == "Pipe P\udcff1"
    assert repr(item) == "<Flumoitem 'Pipe P\udcff1'>"
    assert item.get_class_name().encode("utf-8", "surrogateescape") == b"Pipe\xe9"
    item.set_comment(name)
    item.add_keyword(name)
    assert item.has_keyword("P\udcff1")
    assert item.get_keywords() == [name]
    assert item.get_comment().encode("utf-8", "surrogateescape") == b"P\xff1"


def test_texts_of_a_case_file_that_are_not_utf8(fixtures, sample_bin, tmp_path):
    path = str(tmp_path / "texts.hyi")
    fixtures.write_case_with_texts(path, b"P\xe91", b"caf\xe9 \xff")
    model = pyflumo.FlumoModel(path, sample_bin)
    [(key, pipe)] = list(model)
    assert key == "H0000001"
    assert pipe.get_name() == "P\udce91"
    assert pipe.get_comment() == "caf\udce9 \udcff"
    assert repr(pipe) == "<FlumoComponent 'Pipe P\udce91'>"
    pipe.set_comment(pipe.get_name())
    assert pipe.get_comment().encode("utf-8", "surrogateescape") == b"P\xe91"


def test_utf8_texts_count_their_bytes():
    item = make_item()
    item.set_comment("é" * 25)  # 50 bytes
    assert item.get_comment() == "é" * 25
    with pytest.raises(ValueError):
        item.set_comment("é" * 25 + "x")


def test_a_str_with_other_lone_surrogates_fits_no_binding():
    with pytest.raises(TypeError):
        make_item().set_comment("\ud800")
