#!/usr/bin/env python3
"""Every #include of the product code against the layer table: a folder may
include its own headers and those of the folders below it, never one above
or beside it. Run as check_layers.py ROOT; prints each offending include as
FILE:LINE and exits 1, or exits 0 when the tree holds its layers."""

import pathlib
import re
import sys

# Each room and the rooms it may reach (its own headers always). Keep in step
# with the table of docs/design.md and the libraries of CMakeLists.txt.
LAYERS = {
    "platform/errors": set(),
    "platform/text": set(),
    "platform/files": {"platform/text", "platform/errors"},
    "platform/terminal": {"platform/files", "platform/text", "platform/errors"},
    "platform/printer": {"platform/files", "platform/text", "platform/errors"},
    "songfile": {"platform/files", "platform/text", "platform/errors"},
    "configuration": {"platform/files", "platform/text", "platform/errors"},
    "interchange": {"songfile", "platform/files", "platform/text", "platform/errors"},
    "usecases": {"interchange", "configuration", "songfile", "platform/files", "platform/text",
                 "platform/errors"},
    "quavedit": {"usecases", "songfile", "configuration", "platform/files", "platform/text",
                 "platform/errors", "platform/terminal", "platform/printer"},
    "quavsongs": {"usecases", "interchange", "configuration", "songfile", "platform/files",
                  "platform/text", "platform/errors"},
    # The web editor is started by quavsongs serve and takes its options and
    # output sinks from the command line's folder.
    "web": {"quavsongs", "usecases", "interchange", "configuration", "songfile", "platform/files",
            "platform/text", "platform/errors"},
}

# Headers the build generates (build/generated/): the build puts them on the
# include path of platform/files and everything that links it.
GENERATED = {"quav_platform_config.h", "quav_version.h"}
BELOW_GENERATED = {"platform/errors", "platform/text", "platform/terminal"}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def room_of(relative):
    """The room a path inside the tree belongs to, or None outside every room."""
    best = None
    for room in LAYERS:
        if relative == room or relative.startswith(room + "/"):
            if best is None or len(room) > len(best):
                best = room
    return best


def reachable(room):
    """The rooms `room` may include, itself among them."""
    return LAYERS[room] | {room}


def check(root):
    problems = []
    for path in sorted(root.rglob("*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        relative = path.relative_to(root).as_posix()
        room = room_of(relative)
        if room is None:
            continue
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = match.group(2)
            if target in GENERATED:
                if room in BELOW_GENERATED:
                    problems.append(f"{relative}:{number}: {room} may not include the generated "
                                    f"{target}")
                continue
            # A relative include is judged by the file it names.
            if match.group(1) == '"' and (target.startswith(".") or "/" not in target):
                resolved = (path.parent / target).resolve()
                try:
                    target = resolved.relative_to(root.resolve()).as_posix()
                except ValueError:
                    problems.append(f"{relative}:{number}: includes {match.group(2)}, outside the tree")
                    continue
                if "/" not in match.group(2) and not resolved.exists():
                    continue  # a system header spelt with quotes
            target_room = room_of(target)
            if target_room is None:
                continue  # the standard library, POSIX, Boost
            if target_room not in reachable(room):
                problems.append(f"{relative}:{number}: {room} may not include {match.group(2)} "
                                f"({target_room} is not below it)")
    return problems


def main():
    if len(sys.argv) != 2:
        print("usage: check_layers.py ROOT", file=sys.stderr)
        return 2
    problems = check(pathlib.Path(sys.argv[1]))
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
