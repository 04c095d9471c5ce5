"""FlumoTable from Python: columns, data, refusals and the owner's table."""
import pytest

from expected_calls import check_call


@pytest.fixture
def curve(fixtures):
    """A table property with the columns x (float), label (string), y (float)."""
    return fixtures.make_table_property("Curve", [("x", "F"), ("label", "S"), ("y", "F")])


@pytest.fixture
def table(curve):
    return curve.get_table()


# (method, arguments, expected value, or (exception, exact text)) on the new table.
NEW_TABLE = [
    ("get_descriptions", (), ["x", "label", "y"]),
    ("get_table_types", (), ["F", "S", "F"]),
    ("get_key", ("label",), "K2"),
    ("get_key", ("z",), (ValueError, "z not in table")),
    ("get_index", ("y",), 3),
    ("get_index", ("z",), (ValueError, "z not in table")),
    ("has_data", (), False),
    ("has_data", ("x",), False),
    ("has_data", ("z",), (ValueError, "z not in table")),
    ("is_modified", (), False),
    ("get_float_data", (), [[], []]),
    ("get_string_data", (), [[]]),
    ("get_float_column", ("x",), []),
    ("get_float_column", ("label",), (RuntimeError, "label is not a float collumn")),
    ("get_float_column", ("z",), (ValueError, "z not in table")),
    ("get_string_column", ("x",), (RuntimeError, "x is not a string collumn")),
    ("set_float_column", ("label", [1.0]), (RuntimeError, "label is not a float collumn")),
    ("set_string_column", ("y", ["a"]), (RuntimeError, "y is not a string collumn")),
    ("set_float_column", ("z", [1.0]), (ValueError, "z not in table")),
    ("set_float_data", ([[1.0]],), (ValueError, "Table has 2 float columns but only 1 lists were given")),
    ("__repr__", (), "<FlumoTable>"),
]


@pytest.mark.parametrize("method, args, expected", NEW_TABLE)
def test_new_table(table, method, args, expected):
    check_call(table, method, args, expected)
    assert not table.is_modified()


# (setter, arguments, float data, string data) after one change of the new table.
CHANGES = [
    ("set_float_column", ("y", [1, 2.5]), [[], [1.0, 2.5]], [[]]),
    ("set_string_column", ("label", ["a", "b"]), [[], []], [["a", "b"]]),
    ("set_float_data", ([[1.0], [2.0, 3.0]],), [[1.0], [2.0, 3.0]], [[]]),
    ("set_float_data", ([[1.0], [2.0], [3.0]],), [[1.0], [2.0]], [[]]),
    ("set_string_data", ([["p", "q"]],), [[], []], [["p", "q"]]),
]


@pytest.mark.parametrize("setter, args, floats, strings", CHANGES)
def test_changes_mark_the_table_and_its_property(curve, setter, args, floats, strings):
    table = curve.get_table()
    getattr(table, setter)(*args)
    assert table.get_float_data() == floats
    assert table.get_string_data() == strings
    assert table.has_data()
    assert table.is_modified()
    assert curve.get_table().get_float_data() == floats


def test_clear_table_keeps_the_columns(table):
    table.set_float_data([[1.0, 2.0], [3.0, 4.0]])
    table.set_string_column("label", ["a", "b"])
    table.clear_table()
    assert table.get_descriptions() == ["x", "label", "y"]
    assert table.get_float_data() == [[], []]
    assert table.get_string_data() == [[]]
    assert not table.has_data()
    assert table.is_modified()


@pytest.mark.parametrize(
    "method, args",
    [
        ("set_float_column", ("x", ["1"])),
        ("set_float_column", ("x", 1.0)),
        ("set_string_column", ("label", [1])),
        ("set_float_data", ([1.0, 2.0],)),
        ("get_key", (None,)),
    ],
)
def test_arguments_of_the_wrong_type_are_a_type_error(table, method, args):
    with pytest.raises(TypeError):
        getattr(table, method)(*args)
    assert not table.is_modified()


def test_the_table_of_an_items_property_is_the_items_own(pipe):
    assert not pipe.is_modified()
    table = pipe.get_property("Profile").get_table()
    assert pipe.get_property("Profile").get_table() is table
    table.set_float_column("Height", [1.0, 2.0])
    assert pipe.get_property("Profile").get_table().get_float_column("Height") == [1.0, 2.0]
    assert pipe.is_modified()


def test_the_sample_profile_table_has_float_columns_only(pipe):
    table = pipe.get_property("Profile").get_table()
    assert table.get_table_types() == ["F"] * len(table.get_descriptions())
    assert table.get_descriptions()[:2] == ["X-distance", "Height"]
