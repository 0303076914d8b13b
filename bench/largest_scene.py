#!/usr/bin/env python3
"""Writes the largest scene the loader's bounds accept, every bound reached at once, with a
build.json beside it, for measuring the runtime's peak memory on it:

    bench/largest_scene.py /tmp/largest
    HORDE_CONTENT=/tmp/largest /usr/bin/time -v build/release/horde run --scene 0 --frames 1

or in one step, in a private scratch folder removed afterwards:

    bench/largest_scene.py --measure build/release/horde [--frames F]

which prints `largest_scene bytes=.. objects=.. load_and_run_s=.. peak_rss_mib=..` (the peak of
the horde process alone). A failure prints one line and exits 1 (2 for a bad command line).

The bounds are those of content/README.md ("Bounds"), each at its limit: the scene's text with
its include, objects, components, particles, rigid bodies and the pairs of them overlapping at
the start, terrains, the clips' seconds (a 600 s WAV file and a synthesised clip) and the
synthesiser's voice time, crowd agents and the navigation bake; the figure goes in the closing note of a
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
STOREYS = 4                         # 4 surfaces two cell heights apart over every cell, each
                                    # box's top and bottom counted: the stacked-surfaces budget
FLOORS = 7                          # three storeys twice: 14.7 M of the 16.8 M covered-cells budget
                                    # (an eighth floor box would cover 2.1 M more)
AGENT_HEIGHT = CELL_HEIGHT          # a cell of headroom: every floor stays walkable
MAX_OBJECTS, MAX_COMPONENTS = 10000, 20000
AGENTS = 4096
EFFECTS, PARTICLES = 50, 10000      # 500000 maxParticles together
FIELD = 1024                        # height field samples per side
RIGID_BODIES = 4096
PILE = 181                          # bodies at one point: 16290 overlapping pairs, the bound 16384
TERRAINS, TERRAIN_SIDE = 4, 513     # 1052676 terrain samples together
WAV_SECONDS, WAV_RATE = 600, 44100  # stereo: the longest clip at the rate kept, 106 MB
SYNTH_SECONDS = 299.5               # sounding voice time, the bound 300 s
SYNTH_LENGTH = 599.5                # the clips come to 1199.5 s, the bound 1200 s
CLIP_LAYERS = 256


def write_wav(path, seconds, rate, channels):
    """A 16-bit PCM WAV file of silence, its data left sparse."""
    data = int(seconds * rate) * 2 * channels
    header = (b"RIFF" + (36 + data).to_bytes(4, "little") + b"WAVEfmt " + (16).to_bytes(4, "little") +
              (1).to_bytes(2, "little") + channels.to_bytes(2, "little") + rate.to_bytes(4, "little") +
              (rate * 2 * channels).to_bytes(4, "little") + (2 * channels).to_bytes(2, "little") +
              (16).to_bytes(2, "little") + b"data" + data.to_bytes(4, "little"))
    with open(path, "wb") as f:
        f.write(header)
        f.truncate(len(header) + data)


def main(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    objects, components = [], 0

    def add(obj):
        nonlocal components
        objects.append(obj)
        components += len(obj.get("components", []))

    # Stacked floors two cell heights apart, with room for the agent between them: every span is
    # walkable, so the bake's filters walk every neighbour's stack. Floors come twice at one height,
    # which adds to the cells the triangles cover but not to the stacks.
    for i in range(FLOORS):
        add({"name": f"Floor{i}", "position": [0, (i % STOREYS) * 2 * CELL_HEIGHT, 0],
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
    for i in range(TERRAINS):
        add({"name": f"Hills{i}", "position": [i * 300.0, -30, 0],
             "components": [{"type": "Terrain", "size": [300, 20, 300], "resolution": TERRAIN_SIDE}]})
    # Rigid bodies to the bound, a pile of them at one point high above the bake's floors.
    for i in range(PILE):
        add({"name": f"Pile{i}", "position": [0, 150, 0],
             "components": [{"type": "Collider", "size": [1, 1, 1]}, {"type": "RigidBody", "mass": 1}]})
    bodies = PILE
    # The rest of the objects: crates touching in rows, bodies to the bound, then plain colliders
    # (left out of the bake, which the floors fill).
    while len(objects) < MAX_OBJECTS - 1:
        i = len(objects)
        comps = [{"type": "Collider", "size": [1, 1, 1], "navigationStatic": False}]
        if bodies < RIGID_BODIES and components + 2 <= MAX_COMPONENTS - 2:
            comps.append({"type": "RigidBody", "mass": 1})
            bodies += 1
        if components + len(comps) > MAX_COMPONENTS - 2:
            comps = []
        add({"name": f"Crate{i}", "position": [(i % 100) - 50, 5 + i // 100, (i // 100) % 100 - 50], "components": comps})
    # The scene's sound: the longest WAV clip, and a synthesised one of the most expensive voice
    # (a sine, a library call a sample, through a swept filter, with vibrato and tremolo) and the
    # most layers a clip may have.
    write_wav(os.path.join(out_dir, "long.wav"), WAV_SECONDS, WAV_RATE, 2)
    tiny = 0.001
    voice = SYNTH_SECONDS - (CLIP_LAYERS - 1) * tiny
    layers = [{"wave": "sine", "freq": 3000, "duration": voice, "vibrato": [5, 1], "tremolo": [3, 0.5],
               "lowpass": 4000, "lowpassEnd": 200}]
    layers += [{"wave": "square", "freq": 440, "duration": tiny, "delay": SYNTH_LENGTH - tiny}] * (CLIP_LAYERS - 1)
    scene = {"name": "largest",
             "settings": {"physics": {"ignoreLayerPairs": [[8, 8]]},
                          "navigation": {"bake": True, "cellSize": CELL, "cellHeight": CELL_HEIGHT,
                                         "agentHeight": AGENT_HEIGHT, "maxAgents": AGENTS}},
             "clips": {"recording": {"wav": "long.wav"}, "storm": {"layers": layers}},
             "objects": objects}
    # The rest of the text, which includes count too, as a mesh collider in a file of its own:
    # numbers cost the parser the most per byte.
    scene["objects"].append({"include": "rocks.json", "name": "Rocks"})
    text = json.dumps(scene, separators=(",", ":"))
    mesh = {"name": "Rocks", "components": [{"type": "Collider", "shape": "mesh", "navigationStatic": False,
                                            "vertices": [], "triangles": []}]}
    room = MAX_FILE - len(text) - 200
    count = room // (len("[0,0,0],") + len("999999,") * 3) - 1

    def rocks():
        mesh["components"][0]["vertices"] = [[i % 7, i % 5, i % 3] for i in range(count)]
        mesh["components"][0]["triangles"] = [(i + k) % count for i in range(count) for k in range(3)]
        return json.dumps({"object": mesh}, separators=(",", ":"))

    included = rocks()
    while len(text) + len(included) > MAX_FILE:
        count = int(count * 0.98)
        included = rocks()
    with open(os.path.join(out_dir, "largest.json"), "w") as f:
        f.write(text)
    with open(os.path.join(out_dir, "rocks.json"), "w") as f:
        f.write(included)
    with open(os.path.join(out_dir, "build.json"), "w") as f:
        json.dump({"scenes": ["largest.json"]}, f)
    size = len(text) + len(included)
    print(f"{out_dir}/largest.json: {size} bytes with rocks.json, {len(objects)} objects, {components + 1} components, "
          f"{bodies} rigid bodies, {count} mesh vertices")
    return size, len(objects)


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
