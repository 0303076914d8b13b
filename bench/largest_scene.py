#!/usr/bin/env python3
"""Writes the largest scene the loader's bounds accept, every bound reached at once, with a
build.json beside it, for measuring the runtime's peak memory on it:

    bench/largest_scene.py /tmp/largest
    HORDE_CONTENT=/tmp/largest /usr/bin/time -v build/release/horde run --scene 0 --frames 1

The bounds are those of content/README.md ("Bounds"); the figure goes in the closing note of a
change to them, never in a test.
"""
import json
import os
import sys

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


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "build/largest")
