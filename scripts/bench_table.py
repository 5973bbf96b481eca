"""Turns the JSON of morvane_benchmarks into one table: each operation ("op/NAME[/SIZE]") beside
its same-work baseline ("base/NAME[/SIZE]"), by the medians of their repetitions.

    python3 scripts/bench_table.py [--markdown] [FILE]
"""
import json
import sys


def nanoseconds(run):
    scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[run.get("time_unit", "ns")]
    return run["real_time"] * scale


def shown(ns):
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if ns >= scale:
            return f"{ns / scale:.3g} {unit}"
    return f"{ns:.3g} ns"


def medians_of(report):
    medians = {}
    for run in report["benchmarks"]:
        if run.get("run_type") == "aggregate" and run.get("aggregate_name") != "median":
            continue
        side, _, rest = run["run_name"].partition("/")
        name, _, size = rest.rpartition("/")
        if not size.isdigit():
            name, size = rest, ""
        medians[(side, name, size)] = nanoseconds(run)
    return medians


def rows_of(medians):
    rows = []
    order = sorted((key for key in medians if key[0] == "op"),
                   key=lambda key: (key[1], int(key[2] or 0)))
    for side, name, size in order:
        time = medians[(side, name, size)]
        base = medians.get(("base", name, size))
        ratio = f"{time / base:.2f}" if base else "-"
        over = f"{time - base:+.1f}" if base else "-"
        rows.append((name, size, shown(time), shown(base) if base else "-", ratio, over))
    return rows


HEADER = ("benchmark", "size", "time", "baseline", "ratio", "over (ns)")


def print_plain(rows):
    widths = [max(len(row[i]) for row in rows + [HEADER]) for i in range(len(HEADER))]

    def line(row):
        return "  ".join(cell.ljust(width) if i == 0 else cell.rjust(width)
                         for i, (cell, width) in enumerate(zip(row, widths)))

    print(line(HEADER))
    print("  ".join("-" * width for width in widths))
    for row in rows:
        print(line(row))


def print_markdown(rows):
    print("| " + " | ".join(HEADER) + " |")
    print("|---|" + "---:|" * (len(HEADER) - 1))
    for row in rows:
        print("| " + " | ".join(row) + " |")


def main(arguments):
    markdown = "--markdown" in arguments
    files = [a for a in arguments if a != "--markdown"]
    path = files[0] if files else "build/linux-i686-bench/benchmarks.json"
    with open(path, encoding="utf-8") as file:
        report = json.load(file)
    rows = rows_of(medians_of(report))
    (print_markdown if markdown else print_plain)(rows)
    context = report.get("context", {})
    repetitions = next((run.get("repetitions") for run in report["benchmarks"]), "?")
    print(f"\nmedians of {repetitions} repetitions; {context.get('num_cpus', '?')}-CPU host "
          f"{context.get('host_name', '?')}, {context.get('date', '?')}; load average "
          f"{', '.join(f'{load:.1f}' for load in context.get('load_avg', []))}")


if __name__ == "__main__":
    main(sys.argv[1:])
