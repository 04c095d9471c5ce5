// Opens a case through the installed class interface, adds a pipe with a
// comment, a keyword and a length, saves, and reads the case back with a
// second model. Usage: case_round_trip <case.hyi> <bin directory>
#include <iostream>
#include <string>

#include "model/flumo_model.h"

namespace {

int fail(const std::string& what) {
    std::cerr << "case_round_trip: " << what << "\n";
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        return fail("usage: case_round_trip <case.hyi> <bin directory>");
    }
    const std::string case_path = argv[1];
    const std::string bin_dir = argv[2];
    try {
        std::string spec;
        {
            flumo_model model(case_path, bin_dir);
            flumo_component& pipe = model.add_component("Pipe", {10.0f, 20.0f}, "Feed");
            pipe.set_comment("installed");
            pipe.add_keyword("main");
            pipe.get_property("Length").set_scalar(250.0f);
            spec = pipe.get_complete_name_spec();
            model.save_model_input();
        }
        flumo_model reopened(case_path, bin_dir);
        flumo_component& pipe = reopened.get_component(spec);
        if (pipe.get_comment() != "installed") {
            return fail("comment read back as '" + pipe.get_comment() + "'");
        }
        if (!pipe.has_keyword("main")) {
            return fail("keyword not read back");
        }
        if (pipe.get_property("Length").get_scalar_float() != 250.0f) {
            return fail("length read back as " +
                        std::to_string(pipe.get_property("Length").get_scalar_float()));
        }
        if (reopened.get_all_components_str().size() != 1) {
            return fail("the case holds more than the one pipe");
        }
        std::cout << spec << " read back\n";
        return 0;
    } catch (const std::exception& failure) {
        return fail(failure.what());
    }
}
