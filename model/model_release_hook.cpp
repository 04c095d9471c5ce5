#include "model/model_release_hook.h"

namespace {
// Constant-initialised, so a hook registered during static initialisation of
// another file is never overwritten afterwards.
constinit model_release_hook registered_hook = nullptr;
constinit item_release_hook registered_item_hook = nullptr;
} // namespace

void set_model_release_hook(model_release_hook hook) {
    registered_hook = hook;
}

void notify_model_released(const flumo_model* released) {
    if (registered_hook != nullptr) {
        registered_hook(released);
    }
}

void set_item_release_hook(item_release_hook hook) {
    registered_item_hook = hook;
}

void notify_item_released(const flumo_model* model, flumo_item& released) {
    if (registered_item_hook != nullptr) {
        registered_item_hook(model, released);
    }
}
