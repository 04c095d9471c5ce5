// A small network of every kind of item a case stores: two joined pipes,
// and a sensor on a signal line into a controller.
#pragma once

#include "model/flumo_model.h"

// Builds the network into the model's case and saves it.
inline void build_and_save_small_network(flumo_model& model) {
    flumo_component& first = model.add_component("Pipe", {0.0f, 0.0f}, "First");
    flumo_component& second = model.add_component("Pipe", {10.0f, 0.0f}, "Second");
    model.connect(first, 2, second, 1);
    flumo_component& controller = model.add_component("PID controller", {5.0f, 5.0f});
    flumo_component& sensor = model.add_component("Sensor", {5.0f, 2.0f});
    model.connect(sensor, 1, controller, 1);
    model.save_model_input();
}
