// The registration of each bound type, one function per type, called by the
// module definition in registration order.
#pragma once

#include <pybind11/pybind11.h>

// Before the container conversions, so that they use it for their texts.
#include "python/text_caster.h"

#include <pybind11/stl.h>

void bind_flumo_type(pybind11::module_& module);
void bind_flumo_item(pybind11::module_& module);
void bind_flumo_property(pybind11::module_& module);
void bind_flumo_component(pybind11::module_& module);
void bind_flumo_table(pybind11::module_& module);
void bind_flumo_node(pybind11::module_& module);
void bind_flumo_sig_line(pybind11::module_& module);
void bind_flumo_model(pybind11::module_& module);
void bind_flumo_engine(pybind11::module_& module);
