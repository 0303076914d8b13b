#!/usr/bin/env python3
"""Writes the largest scene the loader's bounds accept, every bound reached at once, with a
build.json beside it, for measuring the runtime's peak memory on it:

    bench/largest_scene.py /tmp/largest
    HORDE_CONTENT=/tmp/largest /usr/bin/time -v build/release/horde run --scene 0 --frames 1

or in one step, in a private scratch folder removed afterwards:

    bench/largest_scene.py --measure build/release/horde [--frames F]

which prints `largest_scene bytes=.. objects=.. load_and_run_s=.. peak_rss_mib=..` (the peak of
the horde process alone). A failure prints one line and exits 1 (2 for a bad command line).

The bounds are those of content/README.md ("Bounds"); the figure goes in the closing note of a
change to them, never in a test.
"""
import json
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time

MAX_FILE = 8 << 20
CELL, CELL_HEIGHT = 0.3, 0.2
SIDE = 1024 * CELL - 0.01          # 1024 x 1024 cells: the bake's cell budget
LAYERS = 16                         # x 16 cell heights: the voxel budget
MAX_OBJECTS, MAX_COMPONENTS = 10000, 20000
AGENTS = 4096
EFFECTS, PARTICLES = 50, 10000      # 500000 maxParticles together
FIELD = 1024                        # height field samples per side


def main(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    objects, components = [], 0

    def add(obj):
        nonlocal components
        objects.append(obj)
        components += len(obj.get("components", []))

    # Stacked floors two cell heights apart: the most spans a column of the bake can hold.
    floors = LAYERS // 2
    for i in range(floors):
        add({"name": f"Floor{i}", "position": [0, i * 2 * CELL_HEIGHT, 0],
             "components": [{"type": "Collider", "size": [SIDE, CELL_HEIGHT * 0.5, SIDE]}]})
    add({"name": "Hills", "position": [-SIDE / 2, 0, -SIDE / 2],
         "components": [{"type": "Collider", "shape": "heightField", "rows": FIELD, "columns": FIELD,
                         "cellSize": SIDE / FIELD, "navigationStatic": False, "heights": [0] * (FIELD * FIELD)}]})
    for i in range(EFFECTS):
        add({"name": f"Sparks{i}", "components": [{"type": "ParticleEffect", "maxParticles": PARTICLES,
                                                   "burst": PARTICLES, "rate": 10000, "playOnStart": True,
                                                   "looping": True, "duration": 1, "lifetimeMin": 5, "lifetimeMax": 5}]})
    for i in range(AGENTS):
        add({"name": f"Walker{i}", "position": [(i % 64) * 4 - 128, 1, (i // 64) * 4 - 128],
             "components": [{"type": "NavigationAgent", "radius": 2},
                            {"type": "Collider", "shape": "capsule", "radius": 0.4, "height": 1.8, "layer": 8}]})
    # The rest of the objects, with the rest of the components: bodies and their colliders.
    while len(objects) < MAX_OBJECTS - 1:
        i = len(objects)
        comps = [{"type": "Collider", "size": [1, 1, 1]}]
        if components + 2 <= MAX_COMPONENTS - 2:
            comps.append({"type": "RigidBody", "mass": 1})
        if components + len(comps) > MAX_COMPONENTS - 2:
            comps = []
        add({"name": f"Crate{i}", "position": [(i % 100) - 50, 5 + i // 100, (i // 100) % 100 - 50], "components": comps})
    scene = {"name": "largest",
             "settings": {"physics": {"ignoreLayerPairs": [[8, 8]]},
                          "navigation": {"bake": True, "cellSize": CELL, "cellHeight": CELL_HEIGHT, "maxAgents": AGENTS}},
             # Two clips of 600 s: the scene's sound budget.
             "clips": {f"song{i}": {"tempo": 60, "tracks": [{"notes": "A4:600"}]} for i in range(2)},
             "objects": objects}
    text = json.dumps(scene, separators=(",", ":"))
    # The file's remaining bytes as a mesh collider: numbers cost the parser the most per byte.
    mesh = {"name": "Rocks", "components": [{"type": "Collider", "shape": "mesh", "navigationStatic": False,
                                            "vertices": [], "triangles": []}]}
    room = MAX_FILE - len(text) - 200
    count = room // (len("[0,0,0],") + len("999999,") * 3) - 1
    mesh["components"][0]["vertices"] = [[i % 7, i % 5, i % 3] for i in range(count)]
    mesh["components"][0]["triangles"] = [(i + k) % count for i in range(count) for k in range(3)]
    scene["objects"].append(mesh)
    text = json.dumps(scene, separators=(",", ":"))
    while len(text) > MAX_FILE:
        count = int(count * 0.98)
        mesh["components"][0]["vertices"] = mesh["components"][0]["vertices"][:count]
        mesh["components"][0]["triangles"] = [(i + k) % count for i in range(count) for k in range(3)]
        text = json.dumps(scene, separators=(",", ":"))
    with open(os.path.join(out_dir, "largest.json"), "w") as f:
        f.write(text)
    with open(os.path.join(out_dir, "build.json"), "w") as f:
        json.dump({"scenes": ["largest.json"]}, f)
    print(f"{out_dir}/largest.json: {len(text)} bytes, {len(objects)} objects, {components + 1} components, "
          f"{count} mesh vertices")
    return len(text), len(objects)


def measure(exe, frames):
    """Writes the scene into a fresh scratch folder, runs it, and removes the folder."""
    scratch = tempfile.mkdtemp(prefix="horde-bench-largest-")
    try:
        size, objects = main(scratch)
        env = dict(os.environ, HORDE_CONTENT=scratch)
        start = time.monotonic()
        # Only this child is waited for here, so the children's peak is the horde process's own.
        done = subprocess.run([exe, "run", "--scene", "0", "--frames", str(frames)], env=env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        seconds = time.monotonic() - start
        if done.returncode != 0:
            last = (done.stderr.strip().splitlines() or ["no message"])[-1]
            raise RuntimeError(f"{exe} exited with status {done.returncode}: {last}")
        peak_mib = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024.0
        print(f"largest_scene bytes={size} objects={objects} frames={frames} load_and_run_s={seconds:.2f} "
              f"peak_rss_mib={peak_mib:.1f}")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def cli(argv):
    if len(argv) >= 2 and argv[0] == "--measure":
        frames = 1
        if len(argv) == 4 and argv[2] == "--frames" and argv[3].isdigit() and 1 <= int(argv[3]) <= 100000:
            frames = int(argv[3])
        elif len(argv) != 2:
            print("usage: largest_scene.py DIR | --measure HORDE [--frames F]", file=sys.stderr)
            return 2
        if not os.access(argv[1], os.X_OK) or os.path.isdir(argv[1]):
            print(f"largest_scene.py: {argv[1]} is not an executable file", file=sys.stderr)
            return 2
        measure(argv[1], frames)
        return 0
    if len(argv) > 1 or (argv and argv[0].startswith("-")):
        print("usage: largest_scene.py DIR | --measure HORDE [--frames F]", file=sys.stderr)
        return 2
    main(argv[0] if argv else "build/largest")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(cli(sys.argv[1:]))
    except Exception as e:  # one line, whatever went wrong
        print(f"largest_scene.py: {' '.join(str(e).split())}", file=sys.stderr)
        sys.exit(1)
