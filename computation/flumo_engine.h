// The process-wide driver of the computation engine library: binds one case
// model at a time, loads its case into the library, computes the steady
// state and then the unsteady computation one time step per call, and gets
// and sets values by component and property name in between.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "container/flumo_export.h"
#include "items/flumo_class_tag.h"

class flumo_component;
class flumo_model;

// The library's handles of one component and of the properties asked for.
struct flumo_comp_handles {
    int comp_handle = -999;
    std::map<std::string, int> prop_handles;
};

class FLUMO_API flumo_engine {
  public:
    static const std::string _object_name;
    static constexpr std::uint64_t class_tag = flumo_fnv1a_64(flumo_class_names::engine);

    // The one engine of the process, created on the first call.
    static flumo_engine* get_instance();

    // A copy refers to the same model and starts with a copy of the handle
    // cache; only the process-wide instance finalises the library when it
    // goes.
    flumo_engine(const flumo_engine& other) = default;
    flumo_engine& operator=(const flumo_engine&) = delete;
    ~flumo_engine();

    void initialize_engine(flumo_model& model);
    void run_steady();
    void run_time_step();
    void finish_unsteady();
    void close_engine();

    double get_value(const std::string& spec, const std::string& property);
    double get_value(flumo_component& component, const std::string& property);
    void set_value(std::string& spec, std::string& property, double value);
    void set_value(flumo_component& component, std::string& property, double value);
    std::vector<double> get_vector(const std::string& spec, const std::string& property);
    std::vector<double> get_vector(flumo_component& component, const std::string& property);

    double get_start_time();
    double get_end_time();
    double get_delta_t();
    double get_current_time();

    std::uint64_t flm_get_hash();

    // The model the engine is bound to, or null: lets a binding keep that
    // model alive for as long as the engine refers to it.
    flumo_model* get_bound_model() const { return model; }
    // Called by a model that is destroyed: the process-wide engine no
    // longer refers to it. A case it had loaded stays loaded until the
    // engine is closed or bound again.
    static void forget_model(const flumo_model* destroyed);

  private:
    // Gives tests access to the engine's state.
    friend struct flumo_engine_test_access;

    flumo_engine() = default;

    // Refuses another model while a case is loaded.
    void check_binding(const flumo_model& bound) const;
    // The steps of initialize_engine after the save: end the computation of
    // a case still loaded, bind the model and load its case into the
    // library.
    void load_case(flumo_model& bound);
    // The handles of a component and one of its properties, from the cache
    // or asked of the library and kept.
    const flumo_comp_handles& handles(const std::string& spec, const std::string& property);
    int get_comp_handle(const std::string& spec);
    int get_prop_handle(int component_handle, const std::string& property);
    void require_model() const;

    std::uint64_t hash = class_tag;
    bool initialized = false;
    bool steady_run = false;
    int time_step = 0;
    std::string case_path;
    std::string bin_dir;
    bool steady_finalised = false;
    flumo_model* model = nullptr;
    std::map<std::string, flumo_comp_handles> handle_cache;

    static flumo_engine* instance;
};
