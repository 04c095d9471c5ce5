// A hook through which a model tells whoever refers to it that it is gone.
// The computation engine registers one, so that it never reaches a model
// that was destroyed; the model itself knows nothing of the engine.
#pragma once

class flumo_model;

using model_release_hook = void (*)(const flumo_model* released);

// Sets the hook that every model calls from its destructor; nullptr clears it.
void set_model_release_hook(model_release_hook hook);

// Calls the registered hook, when there is one.
void notify_model_released(const flumo_model* released);
