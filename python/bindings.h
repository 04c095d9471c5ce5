// The registration of each bound type, one function per type, called by the
// module definition in registration order: first the classes themselves, then
// the methods of each.
#pragma once

#include <pybind11/pybind11.h>

// Before the container conversions, so that they use it for their texts.
#include "python/text_caster.h"

#include <pybind11/stl.h>

#include <memory>

#include "computation/flumo_engine.h"
#include "items/flumo_component.h"
#include "items/flumo_item.h"
#include "items/flumo_node.h"
#include "items/flumo_property.h"
#include "items/flumo_sig_line.h"
#include "items/flumo_table.h"
#include "model/flumo_model.h"

// The class objects of the module, in registration order. All of them are
// made before any method is bound, so that every signature names the Python
// class of what a method takes or returns, not its C++ class.
struct pyflumo_classes {
    pybind11::classh<flumo_item> item;
    pybind11::classh<flumo_property> property;
    pybind11::classh<flumo_component, flumo_item> component;
    pybind11::class_<flumo_table> table;
    pybind11::classh<flumo_node, flumo_item> node;
    pybind11::classh<flumo_sig_line, flumo_item> sig_line;
    pybind11::class_<flumo_model> model;
    // Python never destroys the engine: destroying it would finalise the
    // computation and leave the process without its one engine.
    pybind11::class_<flumo_engine, std::unique_ptr<flumo_engine, pybind11::nodelete>> engine;
};

void bind_flumo_type(pybind11::module_& module);
void bind_flumo_item(decltype(pyflumo_classes::item)& item_class);
void bind_flumo_property(decltype(pyflumo_classes::property)& property_class);
void bind_flumo_component(decltype(pyflumo_classes::component)& component_class);
void bind_flumo_table(decltype(pyflumo_classes::table)& table_class);
void bind_flumo_node(decltype(pyflumo_classes::node)& node_class);
void bind_flumo_sig_line(decltype(pyflumo_classes::sig_line)& sig_line_class);
void bind_flumo_model(decltype(pyflumo_classes::model)& model_class);
void bind_flumo_engine(decltype(pyflumo_classes::engine)& engine_class);
