#include "model/model_release_hook.h"

namespace {
// Constant-initialised, so a hook registered during static initialisation of
// another file is never overwritten afterwards.
constinit model_release_hook registered_hook = nullptr;
} // namespace

void set_model_release_hook(model_release_hook hook) {
    registered_hook = hook;
}

void notify_model_released(const flumo_model* released) {
    if (registered_hook != nullptr) {
        registered_hook(released);
    }
}
