"""Checks, inside the environment a pyflumo wheel went into, that the module
and its sample bin directory stand on their own.

    python installed_module_check.py SOURCE_TREE

Fails when the module is imported from anywhere but the environment's
site-packages, when a library of its own stands at the top of site-packages,
when the process maps a file from SOURCE_TREE (the repository and its build
trees), when a library the module loads comes from anywhere but the module's
own folder, when the sample bin directory lacks a file, when an installed
program or library names a run path that is not relative to itself, or when
ldd finds a library that one of them needs missing, or takes liblz4 or
libsqlite3 from outside the environment (the wheel holds them, or they are
linked in).
"""
import os
import subprocess
import sys
import sysconfig

import pyflumo

OWN_LIBRARIES = ("libflumo.so", "libvexis.so", "libcomponent_calc.so", "libflumo_engine_native.so")
BIN_FILES = ("flumodef.dat", "untitled.hyi", "steady.exe", "unsteady.exe")


def mapped_files():
    with open("/proc/self/maps") as maps:
        return {fields[5] for fields in (line.rstrip("\n").split(maxsplit=5) for line in maps)
                if len(fields) == 6 and fields[5].startswith("/")}


def run_path_entries(path):
    dynamic = subprocess.run(["readelf", "-d", path], check=True, capture_output=True, text=True).stdout
    entries = []
    for line in dynamic.splitlines():
        if "(RUNPATH)" in line or "(RPATH)" in line:
            entries += line.split("[", 1)[1].rstrip().rstrip("]").split(":")
    return entries


def needed_libraries(path):
    """(name, resolved path or None) of each library that ldd lists for path."""
    listed = subprocess.run(["ldd", path], check=True, capture_output=True, text=True).stdout
    needed = []
    for line in listed.splitlines():
        name, arrow, found = line.strip().partition(" => ")
        if arrow:
            found = found.split(" (", 1)[0].strip()
            needed.append((name, None if found == "not found" else found))
    return needed


def main():
    source_tree = os.path.realpath(sys.argv[1])
    faults = []
    site = os.path.realpath(sysconfig.get_paths()["platlib"])
    module_path = os.path.realpath(pyflumo.__file__)
    if os.path.dirname(module_path) != site:
        faults.append(f"pyflumo was imported from {module_path}, not from {site}")
    private = os.path.join(site, "pyflumo.libs")

    strays = [name for name in os.listdir(site) if name.startswith("lib") and ".so" in name]
    if strays:
        faults.append(f"libraries at the top of site-packages: {strays}")

    mapped = {os.path.realpath(path) for path in mapped_files()}
    for path in sorted(mapped):
        if path == source_tree or path.startswith(source_tree + os.sep):
            faults.append(f"the process maps {path} from the source tree")
    for name in OWN_LIBRARIES:
        wanted = os.path.join(private, name)
        if wanted not in mapped:
            faults.append(f"{name} is not loaded from {private}")

    bin_dir = os.path.join(sys.prefix, "share", "flumo", "bin")
    for name in BIN_FILES:
        if not os.path.isfile(os.path.join(bin_dir, name)):
            faults.append(f"the sample bin directory {bin_dir} lacks {name}")
    for name in ("steady.exe", "unsteady.exe"):
        path = os.path.join(bin_dir, name)
        if os.path.isfile(path) and not os.access(path, os.X_OK):
            faults.append(f"{path} is not executable")

    def listed(directory, endings):
        if not os.path.isdir(directory):
            faults.append(f"{directory} is missing")
            return []
        return [os.path.join(directory, name) for name in os.listdir(directory)
                if name.endswith(endings)]

    installed = [module_path] + listed(private, ".so") + listed(bin_dir, (".exe", ".so"))
    environment = os.path.realpath(sys.prefix)
    for path in installed:
        for entry in run_path_entries(path):
            if not entry.startswith("$ORIGIN"):
                faults.append(f"{path} has the run path {entry}")
        for name, found in needed_libraries(path):
            if found is None:
                faults.append(f"{path} needs {name}, which is not found")
            elif name.startswith(("liblz4", "libsqlite3")) and not os.path.realpath(
                    found).startswith(environment + os.sep):
                faults.append(f"{path} takes {name} from {found}, outside the environment")

    for fault in faults:
        print("installed module:", fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
