"""Each class registers exactly its methods, in their order, with their overloads."""
import re

import pytest

import pyflumo

ITEM_METHODS = [
    "__init__", "__iter__", "get_key", "get_key_as_string", "get_name", "get_name_prefix",
    "get_complete_name_spec", "get_class_sort_key", "get_comp_type", "get_keywords", "get_comment",
    "set_comment", "get_position", "has_keyword", "add_keyword", "remove_keyword", "clear_keywords",
    "is_modified", "set_modified", "is_disused", "set_disused", "contains_property", "get_property",
    "get_class_name", "set_use_action_table", "get_message_type", "get_messages", "get_type_name",
    "get_message_time", "get_all_properties", "get_material_name", "set_material_name", "__repr__",
]

PROPERTY_METHODS = [
    "__init__", "get_scalar_float", "get_scalar_str", "get_description", "get_unit_factor",
    "set_scalar", "get_series", "get_series_pipe", "has_scalar", "has_table", "has_series",
    "is_glo_quant", "get_list_item", "get_number_of_elements", "get_table", "get_extr_min",
    "get_extr_max", "get_extr_tmin", "get_extr_tmax", "get_extr_min_pipe", "get_extr_max_pipe",
    "get_extr_tmin_pipe", "get_extr_tmax_pipe", "is_input", "get_unit_dim", "get_spec_status",
    "get_species_number", "__repr__",
]

TABLE_METHODS = [
    "clear_table", "get_float_data", "set_float_data", "get_string_data",
    "set_string_data", "get_descriptions", "get_table_types", "get_key", "get_float_column",
    "set_float_column", "get_string_column", "set_string_column", "get_index", "has_data",
    "is_modified", "__repr__",
]

COMPONENT_METHODS = [
    "__init__", "get_connected_node", "get_connected_sigline", "get_physcomp_type",
    "get_num_elements", "get_position", "set_position", "set_angle", "is_pipe", "get_connect_point",
    "get_number_of_connnect_points", "is_node_connected", "__repr__",
]

NODE_METHODS = ["__init__", "get_core_quants", "get_connected_components", "__repr__"]

SIG_LINE_METHODS = ["__init__", "get_signal_line_type", "get_input_component", "get_output_component", "__repr__"]

MODEL_METHODS = [
    "__init__", "__iter__", "initialize", "close", "save_model_input", "reload_input",
    "read_component_output", "read_prop_output", "read_node_output", "reload_output", "set_modified",
    "is_modified", "get_component", "get_property", "get_node", "get_signal_line",
    "get_components_name_with_keyword", "get_components_with_keyword", "get_nodes_with_keyword",
    "get_node_names_with_keyword", "get_signal_lines_with_keyword", "get_signal_line_names_with_keyword",
    "get_num_time_steps", "get_route", "get_all_pipes", "get_all_components", "get_all_components_str",
    "get_all_nodes", "get_all_nodes_str", "get_all_signal_lines", "get_all_signal_lines_str",
    "new_flumo_case", "add_component", "add_node", "delete_component", "delete_node", "delete_sig_line",
    "connect", "merge_nodes", "disconnect", "get_flumobin", "get_case_path", "re_calculate_hcs",
    "run_steady", "run_unsteady", "get_time_steps", "copy_all_from_model", "load_steady_messages",
    "load_unsteady_messages", "get_flumo_version", "add_data_from_template_file", "upgrade_model",
    "get_current_dim", "validate_model_input", "validate_connectivity", "split_pipe", "merge_pipes",
    "get_number_of_species", "get_possible_ctrl_comp_type", "get_possible_node_type",
    "get_possible_phys_comp_type", "change_component_name", "change_comp_type", "change_node_type",
    "component_exists", "node_exists", "sig_line_exists", "switch_to_transient_mode", "switch_to_unit_SI",
    "__repr__",
]

ENGINE_METHODS = [
    "get_instance", "initialize_engine", "run_steady", "run_time_step", "finish_unsteady", "close_engine",
    "get_value", "set_value", "get_vector", "get_start_time", "get_end_time", "get_current_time",
    "get_delta_t", "create_new_flumo_case", "__repr__",
]

METHOD_TABLES = [
    (pyflumo.FlumoItem, ITEM_METHODS),
    (pyflumo.FlumoProperty, PROPERTY_METHODS),
    (pyflumo.FlumoTable, TABLE_METHODS),
    (pyflumo.FlumoComponent, COMPONENT_METHODS),
    (pyflumo.FlumoNode, NODE_METHODS),
    (pyflumo.FlumoSignalLine, SIG_LINE_METHODS),
    (pyflumo.FlumoModel, MODEL_METHODS),
    (pyflumo.FlumoEngine, ENGINE_METHODS),
]


def registered_methods(cls):
    """The class's own names in registration order, without pybind11's helpers
    (a class without a constructor gets a slot __init__ that only refuses)."""
    own = vars(cls)
    return [
        name
        for name in own
        if not name.startswith("_")
        or name in ("__iter__", "__repr__")
        or (name == "__init__" and type(own[name]).__name__ != "wrapper_descriptor")
    ]


@pytest.mark.parametrize("cls, methods", METHOD_TABLES, ids=[cls.__name__ for cls, _ in METHOD_TABLES])
def test_methods_are_registered_in_table_order(cls, methods):
    assert registered_methods(cls) == methods


@pytest.mark.parametrize("cls", [pyflumo.FlumoComponent, pyflumo.FlumoNode, pyflumo.FlumoSignalLine])
def test_derived_items_have_every_item_method(cls):
    for name in ITEM_METHODS:
        assert callable(getattr(cls, name)), name


# (class, method, number of bindings); every other method has one.
OVERLOADS = [
    (pyflumo.FlumoProperty, "set_scalar", 2),
    (pyflumo.FlumoProperty, "get_series", 2),
    (pyflumo.FlumoProperty, "get_extr_min", 2),
    (pyflumo.FlumoProperty, "get_extr_max", 2),
    (pyflumo.FlumoProperty, "get_extr_tmin", 2),
    (pyflumo.FlumoProperty, "get_extr_tmax", 2),
    (pyflumo.FlumoTable, "has_data", 2),
    (pyflumo.FlumoModel, "add_component", 3),
    (pyflumo.FlumoModel, "connect", 2),
    (pyflumo.FlumoModel, "disconnect", 2),
    (pyflumo.FlumoModel, "component_exists", 2),
    (pyflumo.FlumoModel, "node_exists", 2),
    (pyflumo.FlumoModel, "sig_line_exists", 2),
    (pyflumo.FlumoEngine, "get_value", 2),
    (pyflumo.FlumoEngine, "set_value", 2),
    (pyflumo.FlumoEngine, "get_vector", 2),
]


def binding_count(method):
    return max(1, len(re.findall(r"^\d+\. ", method.__doc__ or "", flags=re.MULTILINE)))


def test_overloads():
    expected = {(cls, name): count for cls, name, count in OVERLOADS}
    for cls, methods in METHOD_TABLES:
        for name in methods:
            if name.startswith("__"):
                continue
            assert binding_count(vars(cls)[name]) == expected.get((cls, name), 1), (cls.__name__, name)
