// A hook through which a model tells whoever refers to it that it is gone.
// The computation engine registers one, so that it never reaches a model
// that was destroyed; the model itself knows nothing of the engine.
#pragma once

#include "container/flumo_export.h"

class flumo_item;
class flumo_model;

using model_release_hook = void (*)(const flumo_model* released);

// Sets the hook that every model calls from its destructor; nullptr clears it.
void set_model_release_hook(model_release_hook hook);

// Calls the registered hook, when there is one.
void notify_model_released(const flumo_model* released);

// A hook through which a model tells whoever keeps something of one of its
// items that it has let go of the item (deleted, merged away, retyped, or the
// whole network on initialize and the like). It is called while the model
// still holds the item, before the item leaves its network.
using item_release_hook = void (*)(const flumo_model* model, flumo_item& released);

// Sets the hook that every model calls when it lets go of an item; nullptr
// clears it.
FLUMO_API void set_item_release_hook(item_release_hook hook);

// Calls the registered item hook, when there is one.
void notify_item_released(const flumo_model* model, flumo_item& released);
