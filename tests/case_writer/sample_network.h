// A small network of every item kind, with texts, keywords, positions,
// values, choices, tables of each column type and both kinds of sensor link.
#pragma once

#include "model/flumo_model.h"

struct sample_network {
    flumo_component* pipe = nullptr;
    flumo_component* reservoir = nullptr;
    flumo_component* tee = nullptr;
    flumo_component* tank = nullptr;
    flumo_component* node_sensor = nullptr; // measures a node
    flumo_component* line_sensor = nullptr; // measures the pipe through a line
    flumo_component* controller = nullptr;
    flumo_node* upstream = nullptr;
    flumo_node* downstream = nullptr;
    flumo_node* branch = nullptr;
};

sample_network build_sample_network(flumo_model& model);

// The first entry of a sensor's quantity list that the measured item has as
// a property of its own (or with " 1" appended), chosen as the quantity.
void choose_measurable_quantity(flumo_component& sensor, flumo_item& measured);
