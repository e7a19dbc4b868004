#!/usr/bin/env python3
"""Prints the coverage of an llvm-cov export (JSON on standard input) per engine folder.

    coverage_report.py ROOT [DEMANGLER]

The share of functions and of lines reached in each of the folders listed below, then the
largest gameplay functions and the largest menu and session functions no run reached, their
names demangled by DEMANGLER (llvm-cxxfilt).
"""
import json
import os
import subprocess
import sys

FOLDERS = ["world", "objects", "mechanisms", "level_loop", "ui", "session", "host"]
GAMEPLAY = {"world", "objects", "mechanisms", "level_loop"}
MENUS = {"ui", "session"}
UNREACHED_SHOWN = 25


def folder_of(path, root):
    rel = os.path.relpath(path, root)
    return rel.split(os.sep)[0] if not rel.startswith("..") else None


def percent(covered, count):
    return 100.0 * covered / count if count else 0.0


def demangled(names, demangler):
    if not demangler or not names:
        return names
    try:
        out = subprocess.run([demangler], input="\n".join(names) + "\n", capture_output=True, text=True,
                             check=True).stdout.splitlines()
    except (OSError, subprocess.CalledProcessError):
        return names
    return out if len(out) == len(names) else names


def main():
    root = os.path.realpath(sys.argv[1])
    demangler = sys.argv[2] if len(sys.argv) > 2 else None
    export = json.load(sys.stdin)["data"][0]

    totals = {f: [0, 0, 0, 0] for f in FOLDERS}  # functions covered, count, lines covered, count
    for entry in export["files"]:
        folder = folder_of(entry["filename"], root)
        if folder not in totals:
            continue
        summary = entry["summary"]
        t = totals[folder]
        t[0] += summary["functions"]["covered"]
        t[1] += summary["functions"]["count"]
        t[2] += summary["lines"]["covered"]
        t[3] += summary["lines"]["count"]

    print(f"{'folder':<12} {'functions':>18} {'lines':>20}")
    whole = [0, 0, 0, 0]
    for folder in FOLDERS:
        t = totals[folder]
        whole = [a + b for a, b in zip(whole, t)]
        print(f"{folder:<12} {t[0]:>6}/{t[1]:<6} {percent(t[0], t[1]):5.1f}% "
              f"{t[2]:>7}/{t[3]:<7} {percent(t[2], t[3]):5.1f}%")
    print(f"{'all seven':<12} {whole[0]:>6}/{whole[1]:<6} {percent(whole[0], whole[1]):5.1f}% "
          f"{whole[2]:>7}/{whole[3]:<7} {percent(whole[2], whole[3]):5.1f}%")

    # A function's instantiations share its place: it is unreached when none of them ran.
    places = {}
    for function in export["functions"]:
        regions = function["regions"]
        if not regions or not function["filenames"]:
            continue
        start, end, file_id = regions[0][0], regions[0][2], regions[0][5]
        path = function["filenames"][file_id]
        folder = folder_of(path, root)
        if folder not in GAMEPLAY | MENUS:
            continue
        key = (os.path.relpath(path, root), start)
        place = places.setdefault(key, {"name": function["name"], "lines": end - start + 1, "count": 0,
                                        "folder": folder})
        place["count"] += function["count"]
    for what, folders in (("gameplay", GAMEPLAY), ("menu and session", MENUS)):
        unreached = sorted(((p["lines"], key, p["name"]) for key, p in places.items()
                            if p["count"] == 0 and p["folder"] in folders),
                           key=lambda u: (-u[0], u[1]))[:UNREACHED_SHOWN]
        names = demangled([u[2].split(":", 1)[-1] for u in unreached], demangler)
        print(f"\nThe {len(unreached)} largest {what} functions no run reached (lines, place, function):")
        for (lines, (path, start), _), name in zip(unreached, names):
            print(f"{lines:>5}  {path}:{start}  {name}")


if __name__ == "__main__":
    main()
