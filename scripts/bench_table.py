"""Turns the JSON of morvane_benchmarks into one table: each operation ("op/NAME[/SIZE]") beside
its same-work baseline ("base/NAME[/SIZE]"), by the medians of their repetitions."""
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


def main(path):
    with open(path, encoding="utf-8") as file:
        report = json.load(file)
    medians = {}
    for run in report["benchmarks"]:
        if run.get("run_type") == "aggregate" and run.get("aggregate_name") != "median":
            continue
        side, _, rest = run["run_name"].partition("/")
        name, _, size = rest.rpartition("/")
        if not size.isdigit():
            name, size = rest, ""
        medians[(side, name, size)] = nanoseconds(run)

    rows = []
    order = sorted((key for key in medians if key[0] == "op"),
                   key=lambda key: (key[1], int(key[2] or 0)))
    for side, name, size in order:
        time = medians[(side, name, size)]
        base = medians.get(("base", name, size))
        ratio = f"{time / base:.3f}" if base else "-"
        over = f"{time - base:+.1f}" if base else "-"
        rows.append((name, size, shown(time), shown(base) if base else "-", ratio, over))

    header = ("benchmark", "size", "time", "baseline", "ratio", "over (ns)")
    widths = [max(len(row[i]) for row in rows + [header]) for i in range(len(header))]
    line = lambda row: "  ".join(
        cell.ljust(width) if i == 0 else cell.rjust(width)
        for i, (cell, width) in enumerate(zip(row, widths)))
    print(line(header))
    print("  ".join("-" * width for width in widths))
    for row in rows:
        print(line(row))
    context = report.get("context", {})
    print(f"\nmedians of {context.get('num_cpus', '?')}-CPU host {context.get('host_name', '?')}, "
          f"{context.get('date', '?')}; load average {context.get('load_avg', '?')}")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "build/linux-i686-bench/benchmarks.json")
