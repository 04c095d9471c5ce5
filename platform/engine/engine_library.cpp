// The engine library's entry points: the order in which a case is opened,
// computed and closed, the values it holds, the call log and the forced
// results that tests ask for.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine_network.h"
#include "flumo_engine_native_testing.h"

namespace {

// The states of a case, in the order the calls move through them.
enum class engine_state {
    // No network is held in this state, so code that dereferences library().network must first
    // rule it out.
    closed,
    opened,
    loaded,
    steady_data_ready,
    steady_prepared,
    steady_computed,
    steady_finalised,
    unsteady,
    unsteady_finalised,
};

// The one case the process can hold, with the test aids beside it. The network is present in each
// state except closed: FLM_MAIN_INIT fills it before it leaves closed, and FLM_MAIN_FINAL and
// FLM_TEST_RESET empty it. The log and the forced results outlive a case and go only when taken or
// cleared.
struct engine_library {
    engine_state state = engine_state::closed;
    std::optional<engine_network> network;
    int last_time_step = 0;
    std::vector<std::string> call_log;
    std::map<std::string, int> forced_results;
};

engine_library& library() {
    static engine_library instance;
    return instance;
}

// The names FLM_TEST_FORCE_RESULT accepts. They must match the names the entry points pass to
// log_call, or a forced result would be stored but not found.
const char* const entry_points[] = {
    "FLM_MAIN_INIT",      "FLM_LOAD_DATA",    "FLM_STEADY_DATA_INIT",   "FLM_STEADY_COMP_INIT",
    "FLM_STEADY_COMPUTE", "FLM_STEADY_FINAL", "FLM_UNSTEADY_INIT",      "FLM_UNSTEADY_COMPUTE",
    "FLM_UNSTEADY_FINAL", "FLM_MAIN_FINAL",   "FLM_GETCOMPONENTHANDLE", "FLM_GETPROPERTYHANDLE",
    "FLM_GETVALUES",      "FLM_SETVALUES",    "FLM_GETVECTOR",          "FLM_GET_START_TIME",
    "FLM_GET_END_TIME",   "FLM_GET_DELTA_T",  "FLM_GET_CURRENT_TIME"};

// Copies by length because the callers' texts need no terminator. A null pointer becomes the word
// "null", so a call with bad arguments can still be logged.
std::string text_of(const char* text, uint64_t length) {
    return text == nullptr ? std::string("null") : std::string(text, length);
}

std::string number_text(const int* value) {
    return value == nullptr ? std::string("null") : std::to_string(*value);
}

std::string number_text(const double* value) {
    if (value == nullptr) {
        return "null";
    }
    char text[32];
    // Keeps six significant digits, so 0.123456789 is logged as 0.123457; the log is not a source
    // of exact values.
    std::snprintf(text, sizeof text, "%g", *value);
    return text;
}

// Logs the call; when a result was forced for the entry point, takes it.
std::optional<int> log_call(const char* entry_point, const std::string& arguments = {}) {
    engine_library& lib = library();
    lib.call_log.push_back(arguments.empty() ? std::string(entry_point)
                                             : std::string(entry_point) + "(" + arguments + ")");
    const auto forced = lib.forced_results.find(entry_point);
    if (forced == lib.forced_results.end()) {
        return std::nullopt;
    }
    const int result = forced->second;
    // A forced result serves one call. The next call of the same entry point runs normally unless
    // a result is forced again.
    lib.forced_results.erase(forced);
    return result;
}

// Moves from one state to the next, or refuses the call.
int advance(const char* entry_point, engine_state from, engine_state to) {
    // The test is for the presence of a result, not its value, so a forced 0 also returns here.
    // The state does not move then, and the calls that follow still see the old one.
    if (const auto forced = log_call(entry_point)) {
        return *forced;
    }
    engine_library& lib = library();
    // A refused call has already been logged and leaves the state as it was, so the caller can go
    // on with the right call.
    if (lib.state != from) {
        return FLM_OUT_OF_ORDER;
    }
    lib.state = to;
    return 0;
}

bool case_open() {
    return library().state != engine_state::closed;
}

// True from FLM_LOAD_DATA until the case is closed, which includes the finalised states. Values
// can therefore still be read after the computation has ended.
bool data_loaded() {
    const engine_state state = library().state;
    return state != engine_state::closed && state != engine_state::opened;
}

// "/data/case1" gives "case1", and a path without a slash is returned whole. A path that ends in a
// slash gives an empty string.
std::string last_part(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The component and property a value or vector call is about, or the
// result that refuses the call.
int find_property(int* component, int* property, const double* values, const int* count,
                  engine_component** found) {
    // The order of the checks decides which result a call with several faults gets: null arguments
    // first, then the state, then the component (-1), then the property (-2). The pointers must be
    // checked first because the later steps read through them.
    if (component == nullptr || property == nullptr || values == nullptr || count == nullptr) {
        return FLM_REFUSED_ARGUMENT;
    }
    if (!data_loaded()) {
        return FLM_OUT_OF_ORDER;
    }
    // The network is present here, since data_loaded has ruled out the closed state. The pointer
    // handed back through found points into this network and must not be kept beyond the call.
    engine_network& network = *library().network;
    if (!network.has_component(*component)) {
        return -1;
    }
    engine_component& item = network.component(*component);
    if (!item.has_property(*property)) {
        return -2;
    }
    *found = &item;
    return 0;
}

// FLM_GETVALUES (set false) and FLM_SETVALUES (set true).
int exchange_value(const char* entry_point, int* component, int* property, double* value,
                   int* count, bool set) {
    // The value is logged for a set only. For a get it is the output, and what it holds before the
    // call means nothing.
    const std::string arguments = number_text(component) + ", " + number_text(property) + ", " +
                                  (set ? number_text(value) + ", " : std::string()) +
                                  number_text(count);
    if (const auto forced = log_call(entry_point, arguments)) {
        return *forced;
    }
    engine_component* item = nullptr;
    if (const int refused = find_property(component, property, value, count, &item)) {
        return refused;
    }
    // One value is exchanged per call. This check comes after find_property, so an unknown handle
    // is reported ahead of a wrong count.
    if (*count != 1) {
        return FLM_REFUSED_ARGUMENT;
    }
    // Property handles start at 1 and the values at index 0, so handle 3 is values[2].
    double& held = item->values[static_cast<std::size_t>(*property - 1)];
    if (set) {
        held = *value;
    } else {
        *value = held;
    }
    return 0;
}

int get_time(const char* entry_point, int property, double* value) {
    if (const auto forced = log_call(entry_point)) {
        return *forced;
    }
    if (value == nullptr) {
        return FLM_REFUSED_ARGUMENT;
    }
    // An open case is enough here, unlike for the value calls, because the times are read from the
    // case file when the network is built.
    if (!case_open()) {
        return FLM_OUT_OF_ORDER;
    }
    *value = library().network->general_value(property);
    return 0;
}

} // namespace

extern "C" {

int FLM_MAIN_INIT(const char* case_path, const char* bin_dir, const char* bin_dir_again,
                  const char* case_name, uint64_t case_path_length, uint64_t bin_dir_length,
                  uint64_t bin_dir_again_length, uint64_t case_name_length) {
    const std::string path = text_of(case_path, case_path_length);
    const std::string bin = text_of(bin_dir, bin_dir_length);
    const std::string bin_again = text_of(bin_dir_again, bin_dir_again_length);
    const std::string name = text_of(case_name, case_name_length);
    if (const auto forced =
            log_call("FLM_MAIN_INIT", path + ", " + bin + ", " + bin_again + ", " + name)) {
        return *forced;
    }
    engine_library& lib = library();
    if (lib.state != engine_state::closed) {
        return FLM_OUT_OF_ORDER;
    }
    // The directory must be given twice with the same text, and the case name must be the last
    // part of the path: "/data/case1" goes with "case1". The null checks are needed although the
    // texts were copied, because a null argument was copied as the word "null".
    if (case_path == nullptr || bin_dir == nullptr || bin_dir_again == nullptr ||
        case_name == nullptr || bin != bin_again || name != last_part(path)) {
        return FLM_REFUSED_ARGUMENT;
    }
    try {
        // The file name is joined to bin as it stands, so bin must end in a separator. Nothing is
        // assigned when read throws, which leaves the library closed and ready for another
        // FLM_MAIN_INIT.
        lib.network = engine_network::read(path + ".hyi", bin + "flumodef.dat");
    } catch (const std::exception&) {
        return FLM_UNREADABLE_CASE;
    }
    lib.state = engine_state::opened;
    lib.last_time_step = 0;
    return 0;
}

int FLM_LOAD_DATA(void) {
    return advance("FLM_LOAD_DATA", engine_state::opened, engine_state::loaded);
}

int FLM_STEADY_DATA_INIT(void) {
    return advance("FLM_STEADY_DATA_INIT", engine_state::loaded, engine_state::steady_data_ready);
}

int FLM_STEADY_COMP_INIT(void) {
    // A steady state may be computed again before it is finalised.
    if (library().state == engine_state::steady_computed) {
        // The state is looked at before advance because advance accepts a single starting state.
        // Only one of the two calls runs, so the entry point is logged once.
        return advance("FLM_STEADY_COMP_INIT", engine_state::steady_computed,
                       engine_state::steady_prepared);
    }
    return advance("FLM_STEADY_COMP_INIT", engine_state::steady_data_ready,
                   engine_state::steady_prepared);
}

int FLM_STEADY_COMPUTE(void) {
    return advance("FLM_STEADY_COMPUTE", engine_state::steady_prepared,
                   engine_state::steady_computed);
}

int FLM_STEADY_FINAL(void) {
    return advance("FLM_STEADY_FINAL", engine_state::steady_computed,
                   engine_state::steady_finalised);
}

int FLM_UNSTEADY_INIT(void) {
    const int result =
        advance("FLM_UNSTEADY_INIT", engine_state::steady_finalised, engine_state::unsteady);
    engine_library& lib = library();
    // A result of 0 alone does not prove that the state moved, since it may have been forced.
    // Without the check on the state, a forced 0 on a closed library would reach for a network
    // that is not there.
    if (result == 0 && lib.state == engine_state::unsteady) {
        lib.network->general_value(engine_network::current_time) =
            lib.network->general_value(engine_network::start_time);
        lib.last_time_step = 0;
    }
    return result;
}

int FLM_UNSTEADY_COMPUTE(int* time_step) {
    if (const auto forced = log_call("FLM_UNSTEADY_COMPUTE", number_text(time_step))) {
        return *forced;
    }
    engine_library& lib = library();
    if (lib.state != engine_state::unsteady) {
        return FLM_OUT_OF_ORDER;
    }
    // Steps must come in order without gaps or repeats: FLM_UNSTEADY_INIT sets the last step to 0,
    // so the first call must pass 1 and the next 2. A refused step changes neither the counter nor
    // the clock.
    if (time_step == nullptr || *time_step != lib.last_time_step + 1) {
        return FLM_REFUSED_ARGUMENT;
    }
    lib.last_time_step = *time_step;
    // The clock is advanced by the time step held at this moment. With a start time of 10 and a
    // time step of 0.5, step 2 ends at 11. The end time is not compared, so the caller decides
    // when to stop.
    lib.network->general_value(engine_network::current_time) +=
        lib.network->general_value(engine_network::time_step);
    return 0;
}

int FLM_UNSTEADY_FINAL(void) {
    return advance("FLM_UNSTEADY_FINAL", engine_state::unsteady, engine_state::unsteady_finalised);
}

int FLM_MAIN_FINAL(void) {
    if (const auto forced = log_call("FLM_MAIN_FINAL")) {
        return *forced;
    }
    engine_library& lib = library();
    // Closing is accepted from any open state, so a caller can give up a case halfway through the
    // computation.
    if (lib.state == engine_state::closed) {
        return FLM_OUT_OF_ORDER;
    }
    lib.state = engine_state::closed;
    lib.network.reset();
    return 0;
}

int FLM_GETCOMPONENTHANDLE(const char* name_prefix, const char* name, uint64_t name_prefix_length,
                           uint64_t name_length) {
    const std::string prefix = text_of(name_prefix, name_prefix_length);
    const std::string item = text_of(name, name_length);
    if (const auto forced = log_call("FLM_GETCOMPONENTHANDLE", prefix + ", " + item)) {
        return *forced;
    }
    // A closed library and a null argument give the same -1 as an unknown name, so the result
    // alone does not tell them apart.
    if (name_prefix == nullptr || name == nullptr || !case_open()) {
        return -1;
    }
    return library().network->component_handle(prefix, item);
}

int FLM_GETPROPERTYHANDLE(int* component, const char* property, uint64_t property_length) {
    const std::string description = text_of(property, property_length);
    if (const auto forced =
            log_call("FLM_GETPROPERTYHANDLE", number_text(component) + ", " + description)) {
        return *forced;
    }
    if (component == nullptr || property == nullptr || !case_open()) {
        return -1;
    }
    const engine_network& network = *library().network;
    // An unknown component is -3 here but -1 in find_property. The -1 of this call is also what
    // property_handle gives for an unknown description.
    if (!network.has_component(*component)) {
        return -3;
    }
    return network.component(*component).property_handle(description);
}

int FLM_GETVALUES(int* component, int* property, double* value, int* count) {
    return exchange_value("FLM_GETVALUES", component, property, value, count, false);
}

int FLM_SETVALUES(int* component, int* property, double* value, int* count) {
    return exchange_value("FLM_SETVALUES", component, property, value, count, true);
}

int FLM_GETVECTOR(int* component, int* property, double* values, int* count) {
    if (const auto forced =
            log_call("FLM_GETVECTOR", number_text(component) + ", " + number_text(property) + ", " +
                                          number_text(count))) {
        return *forced;
    }
    engine_component* found = nullptr;
    if (const int refused = find_property(component, property, values, count, &found)) {
        return refused;
    }
    const engine_component& item = *found;
    // The vector's length comes from the component's own element count property, so a component
    // without that property has no vectors, whatever property was asked for.
    const int count_handle = item.property_handle(engine_network::element_count_property);
    if (count_handle < 0) {
        return -2;
    }
    const double elements = item.values[static_cast<std::size_t>(count_handle - 1)];
    // A component of n elements has n + 1 points: 10 elements give 11 values. A fraction is
    // dropped first, and an infinite or NaN count is treated as a single point.
    const double wanted = std::isfinite(elements) ? std::trunc(elements) + 1.0 : 1.0;
    // Compared as doubles before the cast below, because a count changed through FLM_SETVALUES may
    // be too large for an int, and such a cast is undefined.
    if (wanted > double(*count)) {
        return -3;
    }
    // A negative element count still gives one value. That raises the size above what was compared
    // before, so the room is checked once more: a *count of 0 passes the first check when wanted
    // is -4 and is refused by the second.
    const int size = wanted < 1.0 ? 1 : static_cast<int>(wanted);
    if (size > *count) {
        return -3;
    }
    const double value = item.values[static_cast<std::size_t>(*property - 1)];
    for (int i = 0; i < size; ++i) {
        // The values rise by 1 per point from the held value: 2003 with three points gives 2003,
        // 2004, 2005. This lets a caller tell both the property and the position from a number.
        values[i] = value + i;
    }
    *count = size;
    return 0;
}

int FLM_GET_START_TIME(double* value) {
    return get_time("FLM_GET_START_TIME", engine_network::start_time, value);
}

int FLM_GET_END_TIME(double* value) {
    return get_time("FLM_GET_END_TIME", engine_network::end_time, value);
}

int FLM_GET_DELTA_T(double* value) {
    return get_time("FLM_GET_DELTA_T", engine_network::time_step, value);
}

int FLM_GET_CURRENT_TIME(double* value) {
    return get_time("FLM_GET_CURRENT_TIME", engine_network::current_time, value);
}

int FLM_TEST_FORCE_RESULT(const char* entry_point, int result) {
    if (entry_point == nullptr) {
        return FLM_REFUSED_ARGUMENT;
    }
    for (const char* known : entry_points) {
        if (std::strcmp(known, entry_point) == 0) {
            // Forcing the same entry point again before it is called replaces the earlier result;
            // results do not queue up.
            library().forced_results[known] = result;
            return 0;
        }
    }
    return FLM_REFUSED_ARGUMENT;
}

size_t FLM_TEST_CALL_LOG(char* buffer, size_t capacity) {
    std::string text;
    for (const std::string& line : library().call_log) {
        text += line;
        text += '\n';
    }
    if (buffer != nullptr && capacity > 0) {
        // Keeps one byte for the terminator: a log of 10 characters and a capacity of 5 copy 4
        // characters and a NUL.
        const size_t copied = text.size() < capacity ? text.size() : capacity - 1;
        std::memcpy(buffer, text.data(), copied);
        buffer[copied] = '\0';
    }
    // The full length without the terminator, even when less was copied. A first call with a null
    // buffer therefore gives the size to allocate, less one byte.
    return text.size();
}

void FLM_TEST_CLEAR_LOG(void) {
    // Forced results and the open case stay as they are; FLM_TEST_RESET clears those too.
    library().call_log.clear();
}

void FLM_TEST_RESET(void) {
    engine_library& lib = library();
    lib.state = engine_state::closed;
    lib.network.reset();
    lib.last_time_step = 0;
    lib.call_log.clear();
    lib.forced_results.clear();
}

} // extern "C"
