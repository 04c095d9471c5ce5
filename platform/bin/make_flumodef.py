#!/usr/bin/env python3
"""Writes flumodef.json, the fixture text of the sample definition database.

The database is kept here as Python tables because its array elements (250
class sorts, 10 choice texts, 16 channels per cell) make the JSON long and
repetitive; run this script after a change and commit both files:

    python3 platform/bin/make_flumodef.py > platform/bin/flumodef.json
"""
import json
import sys

MAX_SORTS = 250
MAX_TOGGLES = 10
MAX_CHANNELS = 16
MAX_POINTS = 4


def padded(values, count, blank):
    return list(values) + [blank] * (count - len(values))


# Element definitions, file-wide: name -> (type, width or None, value count).
ELEMENTS = [
    ("Class_name", "C", 8, 1), ("N_sorts", "I", None, 1), ("Class_sorts", "C", 8, MAX_SORTS),
    ("Table_type_key", "C", 8, 1), ("Table_descr", "C", 16, 2), ("Max_points_req", "I", None, 1),
    ("Min_points_req", "I", None, 1), ("Max_value2", "R", None, 2), ("Min_value2", "R", None, 2),
    ("Table_unit_dim", "C", 12, 2), ("Column_type_key", "C", 8, 1), ("Column_descr", "C", 16, 1),
    ("Max_value", "R", None, 1), ("Min_value", "R", None, 1), ("Column_unit_dim", "C", 12, 1),
    ("Unit_dimension", "C", 12, 1), ("Unit_descr", "C", 16, 1), ("Unit_factor", "R", None, 1),
    ("Unit_key", "C", 8, 1), ("Quantity_symbol", "C", 1, 1), ("Quantity_name", "C", 30, 1),
    ("HYO_postfix", "C", 11, 1), ("Type_name", "C", 48, 1), ("Comp_contrl_code", "I", None, 1),
    ("Convert2key", "C", 8, 1), ("Default_mask", "C", 10, 1), ("Name_prefix", "C", 8, 1),
    ("H_node_count", "I", None, 1), ("Comp_type", "C", 8, 1), ("Ctrl_input_type", "C", 8, 1),
    ("Glob_core_quant", "C", 8, MAX_POINTS), ("Glob_rest_quant", "C", 8, MAX_POINTS),
    ("Glob_outp_quant", "C", 16, 1), ("Related_his", "C", 30, 1),
    ("N_input_chanl", "I", None, 1), ("N_output_chanl", "I", None, 1),
    ("Chanl_in_type", "C", 8, MAX_CHANNELS), ("Chanl_out_type", "C", 8, MAX_CHANNELS),
    ("Chanl_in_maxsign", "I", None, MAX_CHANNELS), ("Chanl_in_minsign", "I", None, MAX_CHANNELS),
    ("N_cis", "I", None, 1), ("Node_core_quant", "C", 8, 1), ("Node_outp_quant", "C", 16, 1),
    ("N_nis", "I", None, 1), ("Spec_descr", "C", 30, 1), ("Spec_descr_short", "C", 3, 1),
    ("Comp_sp_inp_fld", "C", 1, 1), ("Toggle_fields", "C", 16, MAX_TOGGLES),
    ("N_toggle_fields", "I", None, 1), ("Default_value", "R", None, 1),
    ("List_dependency", "C", 30, 1), ("View_list_mask", "I", None, 1), ("View_mask", "I", None, 1),
    ("Input_type_code", "C", 1, 1), ("Comp_spec_code", "C", 1, 1),
]
BLANKS = {"C": "", "I": 0, "R": 0.0}

INPUT_RECORD = ["Spec_descr", "Spec_descr_short", "Comp_sp_inp_fld", "Unit_dimension",
                "Table_type_key", "Toggle_fields", "N_toggle_fields", "Min_value", "Max_value",
                "Default_value", "List_dependency", "View_list_mask", "View_mask",
                "Input_type_code"]
OUTPUT_RECORD = ["Spec_descr", "Spec_descr_short", "Comp_sp_inp_fld", "Unit_dimension"]
GEN_ELEMENTS = ["Type_name", "Class_name", "Comp_contrl_code", "Convert2key", "Default_mask",
                "Name_prefix", "H_node_count", "Comp_type", "Ctrl_input_type", "Glob_core_quant",
                "Glob_rest_quant", "Glob_outp_quant", "Related_his", "Table_type_key"]
CTR_HEADER = ["Type_name", "Class_name", "Name_prefix", "Convert2key", "Default_mask",
              "N_input_chanl", "N_output_chanl", "Chanl_in_type", "Chanl_out_type",
              "Chanl_in_maxsign", "Chanl_in_minsign", "N_cis"]
NOD_HEADER = ["Type_name", "Class_name", "Name_prefix", "Convert2key", "Default_mask",
              "Node_core_quant", "Node_outp_quant", "N_nis"]

CELLS = {
    "HAVAIL_CELL": ["Class_name", "N_sorts", "Class_sorts"],
    "CAVAIL_CELL": ["Class_name"],
    "TABTYPE_CELL": ["Table_type_key", "Table_descr", "Max_points_req", "Min_points_req",
                     "Max_value2", "Min_value2", "Table_unit_dim"],
    "NUMCOL_CELL": ["Column_type_key", "Column_descr", "Max_points_req", "Min_points_req",
                    "Max_value", "Min_value", "Column_unit_dim"],
    "CHARCOL_CELL": ["Column_type_key", "Column_descr", "Max_points_req", "Min_points_req"],
    "UNIT_CELL": ["Unit_dimension", "Unit_descr", "Unit_factor", "Unit_key"],
    "UNITGRP_CELL": ["Unit_dimension", "Unit_key"],
    "QUANT_CELL": ["Quantity_symbol", "Quantity_name", "HYO_postfix", "Unit_dimension"],
    "GEN_CELL": GEN_ELEMENTS,
    "HIS_CELL": INPUT_RECORD + ["Comp_spec_code"],
    "OUT_CELL": OUTPUT_RECORD,
    "CTR_CELL": CTR_HEADER + INPUT_RECORD,
    "NOD_CELL": NOD_HEADER + INPUT_RECORD,
}

# ---------------------------------------------------------------- units
# dimension -> [(description, factor, key)]
UNITS = {
    "acceleration": [("m/s2", 1.0, "ACC_SI"), ("ft/s2", 3.28084, "ACC_FT")],
    "pressure_abs": [("Pa", 1.0, "PAB_PA"), ("bar abs", 1.0e-5, "PAB_BAR"),
                     ("psia", 1.450377e-4, "PAB_PSI")],
    "pressure": [("Pa", 1.0, "PRS_PA"), ("bar", 1.0e-5, "PRS_BAR"), ("psi", 1.450377e-4, "PRS_PSI")],
    "temperature": [("degC", 1.0, "TMP_C"), ("degF", 1.8, "TMP_F")],
    "time": [("s", 1.0, "TIM_S"), ("min", 1.0 / 60.0, "TIM_MIN")],
    "dimless": [("-", 1.0, "DML_1"), ("%", 100.0, "DML_PCT")],
    "height": [("m", 1.0, "HGT_M"), ("ft", 3.28084, "HGT_FT")],
    "length": [("m", 1.0, "LEN_M"), ("ft", 3.28084, "LEN_FT"), ("km", 1.0e-3, "LEN_KM")],
    "discharge": [("m3/s", 1.0, "DIS_SI"), ("l/s", 1000.0, "DIS_LS"), ("m3/h", 3600.0, "DIS_M3H"),
                  ("ft3/s", 35.31467, "DIS_CFS"), ("USgpm", 15850.32, "DIS_GPM")],
    "velocity": [("m/s", 1.0, "VEL_SI"), ("ft/s", 3.28084, "VEL_FT")],
    "density": [("kg/m3", 1.0, "DEN_SI"), ("lb/ft3", 0.0624280, "DEN_LB")],
    "stress": [("Pa", 1.0, "STR_PA"), ("MPa", 1.0e-6, "STR_MPA"), ("psi", 1.450377e-4, "STR_PSI")],
    "viscosity": [("m2/s", 1.0, "VIS_SI"), ("cSt", 1.0e6, "VIS_CST"), ("ft2/s", 10.76391, "VIS_FT")],
    "specifc_heat": [("J/kgK", 1.0, "SPH_SI"), ("Btu/lbF", 2.388459e-4, "SPH_BTU")],
    "pipe th.cond": [("W/mK", 1.0, "PTC_SI"), ("Btu/hftF", 0.5778, "PTC_BTU")],
    "volume": [("m3", 1.0, "VOL_SI"), ("ft3", 35.31467, "VOL_FT")],
}
# unit system -> the key of the unit of each dimension; a missing dimension
# takes the system's fallback.
UNIT_SYSTEMS = {
    "UNIT_GROUP_SI": {},
    "UNIT_GROUP_UK": {"acceleration": "ACC_FT", "pressure_abs": "PAB_PSI", "pressure": "PRS_PSI",
                      "temperature": "TMP_F", "height": "HGT_FT", "length": "LEN_FT",
                      "discharge": "DIS_CFS", "velocity": "VEL_FT", "density": "DEN_LB",
                      "stress": "STR_PSI", "viscosity": "VIS_FT", "specifc_heat": "SPH_BTU",
                      "pipe th.cond": "PTC_BTU", "volume": "VOL_FT"},
    "UNIT_GROUP_US": {"acceleration": "ACC_FT", "pressure_abs": "PAB_PSI", "pressure": "PRS_PSI",
                      "temperature": "TMP_F", "height": "HGT_FT", "length": "LEN_FT",
                      "discharge": "DIS_GPM", "velocity": "VEL_FT", "density": "DEN_LB",
                      "stress": "STR_PSI", "viscosity": "VIS_FT", "specifc_heat": "SPH_BTU",
                      "pipe th.cond": "PTC_BTU", "volume": "VOL_FT"},
    "UNIT_GROUP_HY": {"pressure_abs": "PAB_BAR", "pressure": "PRS_BAR", "discharge": "DIS_M3H",
                      "stress": "STR_MPA", "viscosity": "VIS_CST", "dimless": "DML_PCT"},
    "UNIT_GROUP_USER": {"discharge": "DIS_LS", "pressure": "PRS_BAR", "length": "LEN_KM",
                        "time": "TIM_MIN"},
}

# symbol, name, output postfix, unit dimension. The quantity with a blank
# symbol comes last, so that a sensor's first choice is a real quantity.
QUANTITIES = [
    ("H", "Head", "HEAD", "height"),
    ("Q", "Discharge", "DISCH", "discharge"),
    ("P", "Pressure", "PRESS", "pressure"),
    ("V", "Velocity", "VELOC", "velocity"),
    ("T", "Temperature", "TEMP", "temperature"),
    ("Z", "Salt concentration", "SALT", "dimless"),
    ("C", "Composition", "COMPOS", "dimless"),
    ("", "Time", "TIME", "time"),
]

# key, two column descriptions, max and min rows, max and min values, units
TABLE_TYPES = [
    ("ACT_POS", ("Time", "Position"), 500, 2, (1.0e6, 1.0), (0.0, 0.0), ("time", "dimless")),
    ("SETP_T", ("Time", "Setpoint"), 500, 2, (1.0e6, 1.0e6), (0.0, -1.0e6), ("time", "dimless")),
    ("PROF_XH", ("X-distance", "Height"), 1000, 2, (1.0e7, 1.0e4), (-1.0e7, -1.0e4),
     ("length", "height")),
    ("RES_LVL", ("Time", "Level"), 500, 2, (1.0e6, 1.0e4), (0.0, -1.0e4), ("time", "height")),
]
# key, description, max and min rows, max and min value, unit
NUMCOLUMN_TYPES = [
    ("PROF_S", "S-distance", 1000, 2, 1.0e7, 0.0, "length"),
    ("PROF_XA", "X-abs", 1000, 2, 1.0e7, -1.0e7, "length"),
    ("PROF_YA", "Y-abs", 1000, 2, 1.0e7, -1.0e7, "length"),
    ("PROF_ZA", "Z-abs", 1000, 2, 1.0e4, -1.0e4, "height"),
    ("PROF_XD", "X-diff", 1000, 2, 1.0e7, -1.0e7, "length"),
    ("PROF_YD", "Y-diff", 1000, 2, 1.0e7, -1.0e7, "length"),
    ("PROF_ZD", "Z-diff", 1000, 2, 1.0e4, -1.0e4, "height"),
    ("SUPPLY", "Supply fraction", 20, 1, 1.0, 0.0, "dimless"),
]
# key, description, max and min rows
CHARCOLUMN_TYPES = [("SPECNAME", "Species name", 20, 1)]

# ---------------------------------------------------------------- records
ENGINEERING = 1  # view mask bit of the engineering mode
TRANSIENT = 4  # view mask bit of the transient mode
CONTROL = 16  # view mask bit of control use
ALL_MODES = ENGINEERING | TRANSIENT


def rec(descr, short, letter, unit="dimless", table="", toggles=(), minimum=0.0, maximum=1.0e6,
        default=-999.0, depends="NoDependency", view_list=0, view=ALL_MODES, input_type="M",
        code="C"):
    """One input record; code is the specification code of a physical input."""
    return {"Spec_descr": descr, "Spec_descr_short": short, "Comp_sp_inp_fld": letter,
            "Unit_dimension": unit, "Table_type_key": table,
            "Toggle_fields": padded(toggles, MAX_TOGGLES, ""), "N_toggle_fields": len(toggles),
            "Min_value": minimum, "Max_value": maximum, "Default_value": default,
            "List_dependency": depends, "View_list_mask": view_list, "View_mask": view,
            "Input_type_code": input_type, "Comp_spec_code": code}


def out(descr, short, unit="dimless", letter="R"):
    return {"Spec_descr": descr, "Spec_descr_short": short, "Comp_sp_inp_fld": letter,
            "Unit_dimension": unit}


def profile_records():
    columns = [("PROF_S", "PS"), ("PROF_XA", "PXA"), ("PROF_YA", "PYA"), ("PROF_ZA", "PZA"),
               ("PROF_XD", "PXD"), ("PROF_YD", "PYD"), ("PROF_ZD", "PZD")]
    # The first record makes the table property with its x/y pair; the later
    # records of the same description add one column each.
    first = rec("Profile", "PRF", "T", "length", table="PROF_XH", default=0.0,
                depends="Geometry input", view_list=0b1110)
    return [first] + [rec("Profile", short, "N", "length", table=key, default=0.0,
                          depends="Geometry input", view_list=0b1110) for key, short in columns]


# Physical types: key -> general data and records.
PHYSICAL = {
    "PIPE1": {
        "gen": dict(Type_name="Pipe", Class_name="PIPE", Comp_contrl_code=0, Convert2key="",
                    Default_mask="", Name_prefix="Pipe", H_node_count=2, Comp_type="PIPE",
                    Ctrl_input_type="", Glob_core_quant=["HQ", "HQ"],
                    Glob_rest_quant=["PC", "PC"], Glob_outp_quant="HQP", Related_his="None",
                    Table_type_key=""),
        "common": [
            rec("Geometry input", "GI", "C", toggles=("Length", "l-h", "xyz", "xyz dif"),
                default=1.0),
            rec("Length", "L", "R", "length", default=-999.0, depends="Geometry input",
                view_list=0b0001),
            rec("Cross section", "CS", "C", toggles=("Circle", "Rectangle"), default=1.0),
            rec("Inner diameter", "D", "R", "length", depends="Cross section", view_list=0b01),
            rec("Inner width", "W", "R", "length", depends="Cross section", view_list=0b10),
            rec("Inner height", "HI", "R", "length", depends="Cross section", view_list=0b10),
            rec("Fillet size", "FS", "R", "length", default=0.0, depends="Cross section",
                view_list=0b10),
            rec("Wall roughness", "K", "R", "length", default=1.0e-4, maximum=1.0),
            rec("Wave speed mode", "WSM", "C", toggles=("Calculated", "Specified"), default=1.0,
                view=TRANSIENT),
            rec("Specified wave speed", "WS", "R", "velocity", maximum=1.0e4,
                depends="Wave speed mode", view_list=0b10, view=TRANSIENT),
        ] + profile_records(),
        "operational": [
            rec("Initial discharge", "Q0", "R", "discharge", minimum=-1.0e6, default=0.0,
                input_type="J", code="O"),
        ],
        "hcs": [out("Pipe element count", "NE"), out("Wave speed", "A", "velocity")],
        "hos": [out("Flow velocity", "VF", "velocity"), out("Friction loss", "HF", "height")],
        "hov": [out("Travel time", "TT", "time")],
    },
    "PIPE0": {
        "gen": dict(Type_name="Pipe (old input)", Class_name="PIPE", Comp_contrl_code=0,
                    Convert2key="PIPE1", Default_mask="X", Name_prefix="Pipe", H_node_count=2,
                    Comp_type="PIPE", Ctrl_input_type="", Glob_core_quant=["HQ", "HQ"],
                    Glob_rest_quant=["", ""], Glob_outp_quant="HQ", Related_his="None",
                    Table_type_key=""),
        "common": [rec("Length", "L", "R", "length"),
                   rec("Inner diameter", "D", "R", "length")],
        "operational": [], "hcs": [], "hos": [], "hov": [],
    },
    "RES1": {
        "gen": dict(Type_name="Reservoir", Class_name="RESERV", Comp_contrl_code=0,
                    Convert2key="", Default_mask="", Name_prefix="Res", H_node_count=1,
                    Comp_type="RESERV", Ctrl_input_type="", Glob_core_quant=["HQ"],
                    Glob_rest_quant=["P"], Glob_outp_quant="HQP", Related_his="Level mode",
                    Table_type_key="RES_LVL"),
        "common": [rec("Bottom level", "BL", "R", "height", minimum=-1.0e4, maximum=1.0e4)],
        "operational": [
            rec("Level mode", "LM", "C", toggles=("Constant", "Time series"), default=1.0,
                code="O"),
            rec("Water level", "WL", "R", "height", minimum=-1.0e4, maximum=1.0e4, code="O"),
        ],
        "hcs": [], "hos": [out("Level", "LV", "height")], "hov": [],
    },
    "VLV1": {
        "gen": dict(Type_name="Control valve", Class_name="VALVE", Comp_contrl_code=-1,
                    Convert2key="", Default_mask="", Name_prefix="Valve", H_node_count=2,
                    Comp_type="VALVE", Ctrl_input_type="signal", Glob_core_quant=["HQ", "HQ"],
                    Glob_rest_quant=["P", "P"], Glob_outp_quant="HQP",
                    Related_his="Initial position", Table_type_key="ACT_POS"),
        "common": [
            rec("Inner diameter", "D", "R", "length"),
            rec("Valve characteristic", "VC", "C",
                toggles=("Linear", "Equal percentage", "Quick opening"), default=1.0),
        ],
        "operational": [
            rec("Initial position", "P0", "R", maximum=1.0, default=1.0, code="O"),
            rec("Closing time", "TC", "R", "time", view=TRANSIENT, code="O"),
            rec("Control mode", "CM", "C", toggles=("Action table", "Controller"), default=1.0,
                view=TRANSIENT, code="O"),
        ],
        "hcs": [], "hos": [out("Valve position", "VP"), out("Head loss", "HL", "height")],
        "hov": [],
    },
    "TNK1_MS2": {
        "gen": dict(Type_name="Multi species supplier tank", Class_name="TANK",
                    Comp_contrl_code=0, Convert2key="", Default_mask="", Name_prefix="Tank",
                    H_node_count=1, Comp_type="TANK", Ctrl_input_type="",
                    Glob_core_quant=["HQ"], Glob_rest_quant=["C"], Glob_outp_quant="HQ",
                    Related_his="None", Table_type_key=""),
        "common": [
            rec("Tank level", "TL", "R", "height", minimum=-1.0e4, maximum=1.0e4),
            rec("Species names", "SN", "S", table="SPECNAME", default=0.0),
            rec("Supply fractions", "SF", "N", table="SUPPLY", default=0.0),
        ],
        "operational": [], "hcs": [], "hos": [out("Tank volume", "TV", "volume")], "hov": [],
    },
    "TEE1": {
        "gen": dict(Type_name="Tee piece", Class_name="JUNCT", Comp_contrl_code=0,
                    Convert2key="", Default_mask="", Name_prefix="Tee", H_node_count=3,
                    Comp_type="TEE", Ctrl_input_type="", Glob_core_quant=["HQ", "HQ", "HQ"],
                    Glob_rest_quant=["", "", ""], Glob_outp_quant="HQ", Related_his="None",
                    Table_type_key=""),
        "common": [rec("Inner diameter", "D", "R", "length"),
                   rec("Loss coefficient", "KL", "R", default=0.0, maximum=100.0)],
        "operational": [], "hcs": [], "hos": [], "hov": [],
    },
    "CROSS1": {
        "gen": dict(Type_name="Cross piece", Class_name="JUNCT", Comp_contrl_code=0,
                    Convert2key="", Default_mask="", Name_prefix="Cross", H_node_count=4,
                    Comp_type="CROSS", Ctrl_input_type="",
                    Glob_core_quant=["HQ", "HQ", "HQ", "HQ"], Glob_rest_quant=["", "", "", ""],
                    Glob_outp_quant="HQ", Related_his="None", Table_type_key=""),
        "common": [rec("Inner diameter", "D", "R", "length"),
                   rec("Loss coefficient", "KL", "R", default=0.0, maximum=100.0)],
        "operational": [], "hcs": [], "hos": [], "hov": [],
    },
    "LEAK1": {
        "gen": dict(Type_name="Leak", Class_name="SPECIAL", Comp_contrl_code=0, Convert2key="",
                    Default_mask="P", Name_prefix="Leak", H_node_count=1, Comp_type="LEAK",
                    Ctrl_input_type="", Glob_core_quant=["HQ"], Glob_rest_quant=[""],
                    Glob_outp_quant="HQ", Related_his="", Table_type_key=""),
        "common": [rec("Leak area", "LA", "R", "length")],
        "operational": [], "hcs": [], "hos": [], "hov": [],
    },
    "SYS1": {
        "gen": dict(Type_name="System boundary", Class_name="SPECIAL", Comp_contrl_code=0,
                    Convert2key="", Default_mask="S", Name_prefix="Bound", H_node_count=1,
                    Comp_type="BOUND", Ctrl_input_type="", Glob_core_quant=["HQ"],
                    Glob_rest_quant=[""], Glob_outp_quant="HQ", Related_his="",
                    Table_type_key=""),
        "common": [rec("Boundary head", "BH", "R", "height", minimum=-1.0e4, maximum=1.0e4)],
        "operational": [], "hcs": [], "hos": [], "hov": [],
    },
    # Route tracing takes a supplier for an end of a route.
    "SUPPL1": {
        "gen": dict(Type_name="Supplier", Class_name="SPECIAL", Comp_contrl_code=0,
                    Convert2key="", Default_mask="", Name_prefix="Supply", H_node_count=1,
                    Comp_type="SUPPLIER", Ctrl_input_type="", Glob_core_quant=["HQ"],
                    Glob_rest_quant=[""], Glob_outp_quant="HQ", Related_his="",
                    Table_type_key=""),
        "common": [rec("Supply head", "SPH", "R", "height", minimum=-1.0e4, maximum=1.0e4)],
        "operational": [], "hcs": [], "hos": [], "hov": [],
    },
}
# Physical classes in offering order; a class without sorts is allowed.
PHYSICAL_CLASSES = [
    ("PIPE", ["PIPE1", "PIPE0"]),
    ("RESERV", ["RES1"]),
    ("VALVE", ["VLV1"]),
    ("TANK", ["TNK1_MS2"]),
    ("JUNCT", ["TEE1", "CROSS1"]),
    ("SPARE", []),
    ("SPECIAL", ["LEAK1", "SYS1", "SUPPL1"]),
]


def ctrl_rec(*args, **kwargs):
    kwargs.setdefault("view", CONTROL)
    return rec(*args, **kwargs)


# Control types: key -> header, input records, outputs.
CONTROL_TYPES = {
    "SENSOR": {
        "head": dict(Type_name="Sensor", Class_name="SENSOR", Name_prefix="Sensor",
                     Convert2key="", Default_mask="", inputs=[("sensor", 1, 1)],
                     outputs=["signal"]),
        "inputs": [ctrl_rec("Quantity", "QU", "C", default=0.0),
                   ctrl_rec("Meas location", "ML", "R", "length", default=0.0)],
        "cos": [out("Measured value", "MV")], "cov": [],
    },
    "PIDCTRL": {
        "head": dict(Type_name="PID controller", Class_name="CTRL", Name_prefix="PID",
                     Convert2key="", Default_mask="",
                     inputs=[("signal", 1, 1), ("signal", 1, 0), ("signal", 2, 0)],
                     outputs=["signal"]),
        "inputs": [
            ctrl_rec("Gain", "KP", "R", minimum=-1.0e6, default=1.0),
            ctrl_rec("Integration time", "TI", "R", "time"),
            ctrl_rec("Derivative time", "TD", "R", "time", default=0.0),
            ctrl_rec("Output minimum", "OMN", "R", minimum=-1.0e6, default=0.0),
            ctrl_rec("Output maximum", "OMX", "R", minimum=-1.0e6, default=1.0),
            ctrl_rec("Setpoint mode", "SPM", "C", toggles=("Constant", "Table", "Input channel"),
                     default=1.0),
            ctrl_rec("Setpoint table", "SPT", "T", table="SETP_T", default=0.0,
                     depends="Setpoint mode", view_list=0b010),
        ],
        "cos": [out("Control error", "ER"), out("Integral part", "IP")],
        "cov": [out("Final output", "FO")],
    },
    "SIGSPLIT": {
        "head": dict(Type_name="Signal splitter", Class_name="CTRL", Name_prefix="Split",
                     Convert2key="", Default_mask="", inputs=[("signal", 1, 1)],
                     outputs=["signal", "signal", "signal"]),
        "inputs": [ctrl_rec("Factor 1", "F1", "R", minimum=-1.0e6, default=1.0),
                   ctrl_rec("Factor 2", "F2", "R", minimum=-1.0e6, default=1.0),
                   ctrl_rec("Factor 3", "F3", "R", minimum=-1.0e6, default=1.0)],
        "cos": [], "cov": [],
    },
}

NODE_TYPES = {
    "HNODE": {
        "head": dict(Type_name="Hydraulic node", Class_name="NODE", Name_prefix="Node",
                     Convert2key="", Default_mask="", Node_core_quant="HQ",
                     Node_outp_quant="HPC"),
        "inputs": [rec("Elevation", "EL", "R", "height", minimum=-1.0e4, maximum=1.0e4,
                       default=0.0),
                   rec("Demand", "DM", "R", "discharge", minimum=-1.0e6, default=0.0,
                       input_type="J")],
        "nos": [out("Cavity volume", "CV", "volume")], "nov": [out("Steady head", "SH", "height")],
    },
    "HEATNODE": {
        "head": dict(Type_name="Heat node", Class_name="NODE", Name_prefix="HNode",
                     Convert2key="", Default_mask="", Node_core_quant="T", Node_outp_quant="T"),
        "inputs": [rec("Initial temperature", "T0", "R", "temperature", minimum=-273.15,
                       maximum=1.0e4, default=20.0)],
        "nos": [], "nov": [],
    },
    "ZNODE": {
        "head": dict(Type_name="Zoutlek node", Class_name="NODE", Name_prefix="ZNode",
                     Convert2key="", Default_mask="", Node_core_quant="Z", Node_outp_quant="Z"),
        "inputs": [rec("Salt load", "SL", "R", maximum=1.0, default=0.0)],
        "nos": [], "nov": [],
    },
}


# ---------------------------------------------------------------- writing
def columns_of(rows, names):
    return {name: [row[name] for row in rows] for name in names}


def group(name, cell, rows, attributes=None):
    entry = {"name": name, "cell": cell, "dims": [0], "attributes": attributes or {}}
    if rows:
        entry["data"] = columns_of(rows, CELLS[cell])
    return entry


def physical_groups(key, t):
    gen = dict(t["gen"])
    gen["Glob_core_quant"] = padded(gen["Glob_core_quant"], MAX_POINTS, "")
    gen["Glob_rest_quant"] = padded(gen["Glob_rest_quant"], MAX_POINTS, "")
    his = t["common"] + t["operational"]
    return [
        group(key + "_GEN", "GEN_CELL", [gen]),
        group(key + "_HIS", "HIS_CELL", his,
              {"N_his_com": len(t["common"]), "N_his_ope": len(t["operational"])}),
        group(key + "_HCS", "OUT_CELL", t["hcs"], {"N_hydr_calc_spec": len(t["hcs"])}),
        group(key + "_HOS", "OUT_CELL", t["hos"], {"N_hydr_out_specs": len(t["hos"])}),
        group(key + "_HOV", "OUT_CELL", t["hov"], {"N_hydr_out_specs": len(t["hov"])}),
    ]


def blank_record_row(names):
    return {name: padded([], count, BLANKS[kind]) if count > 1 else BLANKS[kind]
            for name, kind, _, count in ELEMENTS if name in names}


def control_groups(key, t):
    head = dict(t["head"])
    inputs, outputs = head.pop("inputs"), head.pop("outputs")
    head.update(N_input_chanl=len(inputs), N_output_chanl=len(outputs),
                Chanl_in_type=padded([c[0] for c in inputs], MAX_CHANNELS, ""),
                Chanl_out_type=padded(outputs, MAX_CHANNELS, ""),
                Chanl_in_maxsign=padded([c[1] for c in inputs], MAX_CHANNELS, 0),
                Chanl_in_minsign=padded([c[2] for c in inputs], MAX_CHANNELS, 0),
                N_cis=len(t["inputs"]))
    rows = [dict(r) for r in t["inputs"]] or [blank_record_row(INPUT_RECORD)]
    rows[0].update(head)
    for row in rows[1:]:
        row.update(blank_record_row(CTR_HEADER))
    return [
        group(key + "_CTR", "CTR_CELL", rows, {"N_ctr_specs": len(t["inputs"])}),
        group(key + "_COS", "OUT_CELL", t["cos"], {"N_ctr_out_specs": len(t["cos"])}),
        group(key + "_COV", "OUT_CELL", t["cov"], {"N_ctr_out_specs": len(t["cov"])}),
    ]


def node_groups(key, t):
    head = dict(t["head"], N_nis=len(t["inputs"]))
    rows = [dict(r) for r in t["inputs"]] or [blank_record_row(INPUT_RECORD)]
    rows[0].update(head)
    for row in rows[1:]:
        row.update(blank_record_row(NOD_HEADER))
    return [
        group(key + "_NOD", "NOD_CELL", rows, {"N_hydr_inp_specs": len(t["inputs"])}),
        group(key + "_NOS", "OUT_CELL", t["nos"], {"N_hydr_out_specs": len(t["nos"])}),
        group(key + "_NOV", "OUT_CELL", t["nov"], {"N_hydr_out_specs": len(t["nov"])}),
    ]


def unit_groups():
    table = [{"Unit_dimension": dim, "Unit_descr": d, "Unit_factor": f, "Unit_key": k}
             for dim, units in UNITS.items() for d, f, k in units]
    groups = [group("UNIT_TABLE", "UNIT_CELL", table, {"N_avail_units": len(table)})]
    for name, choice in UNIT_SYSTEMS.items():
        rows = [{"Unit_dimension": dim, "Unit_key": choice.get(dim, units[0][2])}
                for dim, units in UNITS.items()]
        groups.append(group(name, "UNITGRP_CELL", rows, {"N_avail_units": len(rows)}))
    return groups


def shared_groups():
    classes = [{"Class_name": name, "N_sorts": len(sorts),
                "Class_sorts": padded(sorts, MAX_SORTS, "")} for name, sorts in PHYSICAL_CLASSES]
    tables = [{"Table_type_key": k, "Table_descr": list(d), "Max_points_req": mx,
               "Min_points_req": mn, "Max_value2": list(vmax), "Min_value2": list(vmin),
               "Table_unit_dim": list(u)} for k, d, mx, mn, vmax, vmin, u in TABLE_TYPES]
    numcols = [{"Column_type_key": k, "Column_descr": d, "Max_points_req": mx,
                "Min_points_req": mn, "Max_value": vmax, "Min_value": vmin,
                "Column_unit_dim": u} for k, d, mx, mn, vmax, vmin, u in NUMCOLUMN_TYPES]
    charcols = [{"Column_type_key": k, "Column_descr": d, "Max_points_req": mx,
                 "Min_points_req": mn} for k, d, mx, mn in CHARCOLUMN_TYPES]
    quants = [{"Quantity_symbol": s, "Quantity_name": n, "HYO_postfix": p, "Unit_dimension": u}
              for s, n, p, u in QUANTITIES]
    return [
        group("H_COMP_AVAILABLE", "HAVAIL_CELL", classes, {"N_avail_H_class": len(classes)}),
        group("C_COMP_AVAILABLE", "CAVAIL_CELL", [{"Class_name": k} for k in CONTROL_TYPES],
              {"N_avail_C_class": len(CONTROL_TYPES)}),
        group("H_NODE_AVAILABLE", "CAVAIL_CELL", [{"Class_name": k} for k in NODE_TYPES],
              {"N_avail_N_class": len(NODE_TYPES)}),
        group("TABLE_TYPES", "TABTYPE_CELL", tables, {"N_table_types": len(tables)}),
        group("NUMCOLUMN_TYPES", "NUMCOL_CELL", numcols, {"N_column_types": len(numcols)}),
        group("CHARCOLUMN_TYPES", "CHARCOL_CELL", charcols, {"N_column_types": len(charcols)}),
        group("GLOBAL_QUANTITIE", "QUANT_CELL", quants, {"N_avail_quants": len(quants)}),
    ] + unit_groups()


def database():
    elements = []
    for name, kind, width, count in ELEMENTS:
        e = {"name": name, "type": kind}
        if kind == "C":
            e["width"] = width
        if count > 1:
            e["dims"] = [count]
        elements.append(e)
    groups = shared_groups()
    for key, t in PHYSICAL.items():
        groups += physical_groups(key, t)
    for key, t in CONTROL_TYPES.items():
        groups += control_groups(key, t)
    for key, t in NODE_TYPES.items():
        groups += node_groups(key, t)
    cells = [{"name": n, "elements": e} for n, e in CELLS.items()]
    return {"elements": elements, "cells": cells, "groups": groups}


def compact(value, depth=0):
    """JSON text with one line per group entry and element, values inline."""
    pad = " " * depth
    inline = json.dumps(value)
    if len(inline) + depth <= 100:
        return pad + inline
    if isinstance(value, dict):
        items = [pad + " " + json.dumps(k) + ": " + compact(v, depth + 1).lstrip()
                 for k, v in value.items()]
        return pad + "{\n" + ",\n".join(items) + "\n" + pad + "}"
    if isinstance(value, list) and any(isinstance(v, dict) for v in value):
        return pad + "[\n" + ",\n".join(compact(v, depth + 1) for v in value) + "\n" + pad + "]"
    return pad + json.dumps(value)


def main():
    sys.stdout.write(compact(database()) + "\n")


if __name__ == "__main__":
    main()
