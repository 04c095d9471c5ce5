"""FlumoProperty from Python: values, choices, output and its overloads."""
import types

import pytest

import pyflumo
from expected_calls import check_call

NOT_LOADED = "Data is not loaded yet, please load data first"
OUTSIDE = "Element not within total number of elements"

# (method, arguments, expected value, or (exception, exact text)).
DEFAULT_PROPERTY = [
    ("get_scalar_float", (), (RuntimeError, "not available has no input yet")),
    ("get_scalar_str", (), ""),
    ("get_description", (), "not available"),
    ("get_unit_factor", (), 0.0),
    ("get_series", (), (RuntimeError, NOT_LOADED)),
    ("get_series", (0,), (RuntimeError, NOT_LOADED)),
    ("get_series", (1,), (RuntimeError, OUTSIDE)),
    ("get_series_pipe", (), (RuntimeError, "not available does not belong to a pipe")),
    ("has_scalar", (), False),
    ("has_table", (), False),
    ("has_series", (), False),
    ("is_glo_quant", (), False),
    ("get_list_item", (1,), ""),
    ("get_number_of_elements", (), 0),
    ("get_table", (), (RuntimeError, "not available is not a table")),
    ("get_extr_min", (), (RuntimeError, "Data not loaded")),
    ("get_extr_min", (-1,), (RuntimeError, OUTSIDE)),
    ("get_extr_max", (0,), (RuntimeError, "Data not loaded")),
    ("get_extr_tmin", (), (RuntimeError, "Data not loaded")),
    ("get_extr_tmax", (1,), (RuntimeError, OUTSIDE)),
    ("get_extr_min_pipe", (), (RuntimeError, "Data not loaded")),
    ("get_extr_max_pipe", (), (RuntimeError, "Data not loaded")),
    ("get_extr_tmin_pipe", (), (RuntimeError, "Data not loaded")),
    ("get_extr_tmax_pipe", (), (RuntimeError, "Data not loaded")),
    ("is_input", (), False),
    ("get_unit_dim", (), "."),
    ("get_spec_status", (), False),
    ("get_species_number", (), 0),
]


@pytest.mark.parametrize("method, args, expected", DEFAULT_PROPERTY)
def test_default_property(method, args, expected):
    check_call(pyflumo.FlumoProperty(), method, args, expected)


@pytest.fixture
def length(fixtures):
    """An input of kind HIS with default -999 and minimum 1."""
    return fixtures.make_property("Length", "N", "HIS", -999.0, 1.0, [])


@pytest.fixture
def choice(fixtures):
    """A choice input of kind HIS among "Circle", "Rectangle" and "Oval"."""
    return fixtures.make_property("Cross section", "C", "HIS", 0.0, 0.0, ["Circle", "Rectangle", "Oval"])


# (value given to set_scalar, scalar afterwards); an int goes to the float overload.
@pytest.mark.parametrize("value, stored", [(5, 5.0), (2.5, 2.5), (1, 1.0), (-999, -999.0), (1e6, 1e6)])
def test_set_scalar_on_a_numeric_input(length, value, stored):
    length.set_scalar(value)
    assert length.get_scalar_float() == stored
    assert type(length.get_scalar_float()) is float
    assert length.get_spec_status()


def test_set_scalar_below_the_minimum_is_refused(length):
    with pytest.raises(RuntimeError, match="^Length value below minimum value$"):
        length.set_scalar(0.5)
    assert not length.get_spec_status()


def test_text_on_a_numeric_input_changes_nothing(length):
    length.set_scalar("5")
    assert not length.get_spec_status()
    length.set_scalar(7)
    length.set_scalar("5")
    assert length.get_scalar_float() == 7.0


@pytest.mark.parametrize(
    "text, position, selected",
    [("Rectangle", 2.0, "Rectangle"), ("Oval", 3.0, "Oval"), ("oval", 1.0, "Circle"), ("", 1.0, "Circle")],
)
def test_set_scalar_with_text_selects_a_choice(choice, text, position, selected):
    choice.set_scalar(text)
    assert choice.get_scalar_float() == position
    assert choice.get_scalar_str() == selected


@pytest.mark.parametrize("position, item", [(0, ""), (1, "Circle"), (3, "Oval"), (4, ""), (-1, "")])
def test_list_items_count_from_one(choice, position, item):
    assert choice.get_list_item(position) == item


@pytest.mark.parametrize("value", [None, [1.0], object()])
def test_set_scalar_refuses_other_types(length, value):
    with pytest.raises(TypeError):
        length.set_scalar(value)


@pytest.fixture
def head(fixtures, pipe):
    """The pipe's element-wise "Head" with two elements, bound to an output
    record: the whole-property series at row 3, element e at row e."""
    fixtures.set_num_elements(pipe, 2)
    prop = pipe.get_property("Head")
    output = fixtures.make_output([[1.0, 2.0], [3.0, 4.0], [5.0, 6.0], [7.0, 8.0]])
    fixtures.bind_output(prop, output, 3, 0)
    return types.SimpleNamespace(prop=prop, output=output)


BOUND_OUTPUT = [
    ("get_series", (), [7.0, 8.0]),
    ("get_series", (0,), [1.0, 2.0]),
    ("get_series", (2,), [5.0, 6.0]),
    ("get_series", (3,), (RuntimeError, OUTSIDE)),
    ("get_series_pipe", (), [[1.0, 2.0], [3.0, 4.0], [5.0, 6.0]]),
    ("get_number_of_elements", (), 2),
    ("get_extr_min", (), 1.0),
    ("get_extr_min", (1,), 11.0),
    ("get_extr_max", (), 2.0),
    ("get_extr_max", (2,), 22.0),
    ("get_extr_tmin", (), 3.0),
    ("get_extr_tmin", (1,), 13.0),
    ("get_extr_tmax", (), 4.0),
    ("get_extr_tmax", (2,), 24.0),
    ("get_extr_tmax", (-1,), (RuntimeError, OUTSIDE)),
    ("get_extr_min_pipe", (), [1.0, 11.0, 21.0]),
    ("get_extr_max_pipe", (), [2.0, 12.0, 22.0]),
    ("get_extr_tmin_pipe", (), [3.0, 13.0, 23.0]),
    ("get_extr_tmax_pipe", (), [4.0, 14.0, 24.0]),
    ("has_series", (), True),
    ("is_glo_quant", (), True),
    ("has_scalar", (), False),
    ("get_unit_dim", (), "height"),
]


@pytest.mark.parametrize("method, args, expected", BOUND_OUTPUT)
def test_output_of_a_bound_pipe_property(head, method, args, expected):
    check_call(head.prop, method, args, expected)


@pytest.mark.parametrize("method", ["get_series", "get_series_pipe", "get_extr_min", "get_extr_tmax_pipe"])
def test_output_ends_with_its_record(head, method):
    prop = head.prop
    getattr(prop, method)()
    # Dropping the record is what a reload or a close of the output does.
    del head.output
    with pytest.raises(RuntimeError, match="^(Data is not loaded yet, please load data first|Data not loaded)$"):
        getattr(prop, method)()


def test_returned_lists_are_copies(head):
    prop = head.prop
    series = prop.get_series()
    series[0] = -1.0
    assert prop.get_series() == [7.0, 8.0]


def test_species_number_of_a_composition(pipe):
    assert pipe.get_property("Composition 3").get_species_number() == 3
