// Damaged scene and build files, one row per kind of damage that used to abort, crash, block or
// run out of memory: each ends in a refusal that names the file, the object and the field (or
// the bound), and a refused load asked for in the middle of play leaves the running scene playing.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/Navigation.h"
#include "scene/Fields.h"
#include "support/CoreRuntime.h"
#include "support/TempDir.h"

namespace horde::testing {
namespace {

// Lists one scene, so build index 0, the index the table's test opens, is content/scene.json.
constexpr const char* kBuild = R"({"scenes": ["scene.json"]})";

// Rows fill this aggregate by position, so the order of the fields is part of the table's format:
// a new field belongs at the end, with a default. A row that needs only `prepare` must still spell
// out kBuild and two empty lists to reach it.
struct BadInput {
  const char* kind;
  // An empty string here also means no file is written, which suits rows whose build file or build
  // entry is itself the damage.
  std::string scene;                  // content/scene.json, build index 0
  // Each part is searched for on its own, so every one must occur in the message but their order
  // is not checked.
  std::vector<std::string> expected;  // the file's name, then parts of the message
  std::string build = kBuild;         // content/build.json; "" leaves it out
  std::vector<std::string> folders;   // made in content/ before the runtime starts
  std::vector<std::pair<std::string, std::string>> files;  // more files in content/: name, text
  // Runs after the folders and the files above are made and before build.json and scene.json are
  // written; it gets the content folder's path. Rows that leave it out hold an empty function,
  // which the test checks for before calling.
  std::function<void(const std::filesystem::path&)> prepare = {};  // links, pipes, WAV files
};

// Wraps object text into a whole scene. The text may also be several objects already joined by
// commas, as many() returns them.
std::string one(const std::string& object) { return R"({"objects": [)" + object + "]}"; }

// Brackets are balanced, so the text is well-formed JSON and depth is all that is wrong with it:
// nested(2, "1") gives [[1]].
std::string nested(int depth, const std::string& inner) {
  return std::string(static_cast<std::size_t>(depth), '[') + inner + std::string(static_cast<std::size_t>(depth), ']');
}

// Builds from the innermost object outwards, each round wrapping the text so far as the only child
// of the next level up. hierarchy(2) gives Level1 with the child Level2. With 40 levels, Level32
// is the deepest one allowed, so its 'children' field is the one the refusal has to name.
std::string hierarchy(int depth) {
  std::string s = R"({"name": "Level)" + std::to_string(depth) + "\"}";
  for (int i = depth - 1; i >= 1; --i) s = R"({"name": "Level)" + std::to_string(i) + R"(", "children": [)" + s + "]}";
  return one(s);
}

// `fields` is spliced in as raw JSON after a comma, so it must hold at least one field. The result
// is a bare object, without the scene around it, so that several can be joined with ", " or passed
// to navigation().
std::string collider(const std::string& name, const std::string& fields) {
  return R"({"name": ")" + name + R"(", "components": [{"type": "Collider", )" + fields + "}]}";
}

// Like collider(), needs at least one field and returns a bare object. The name is fixed, which is
// why the rows built from it expect 'Sparks' in the message.
std::string effect(const std::string& fields) {
  return R"({"name": "Sparks", "components": [{"type": "ParticleEffect", )" + fields + "}]}";
}

// Returns a whole scene, so it is not wrapped in one(). `settings` follows a comma and must not be
// empty. The default object has no components, which leaves the settings as the only thing a row
// can be refused for.
std::string navigation(const std::string& settings, const std::string& objects = R"({"name": "Anchor"})") {
  return R"({"settings": {"navigation": {"bake": true, )" + settings + R"(}}, "objects": [)" + objects + "]}";
}

// A 16-bit PCM WAV file of silence: the header says what it holds, the data is zeros.
void write_wav(const std::filesystem::path& file, std::uint32_t rate, int channels, double seconds) {
  // The product is taken in double and then truncated, so fractions of a second work: 0.1 s at
  // 44100 Hz is 4410 frames.
  const auto frames = static_cast<std::uint32_t>(seconds * rate);
  // Two bytes for each sample of each channel: 700 s of mono at 8000 Hz is 5,600,000 frames and
  // 11,200,000 bytes. The count is 32 bits wide, as is the size field in the header, so a longer
  // or wider file has to stay below 4 GiB.
  const std::uint32_t data = frames * 2u * static_cast<std::uint32_t>(channels);
  std::ofstream out(file, std::ios::binary);
  // WAV numbers are little-endian. Writing them byte by byte, low byte first, gives the same file
  // whatever the byte order of the machine.
  auto u16 = [&](std::uint32_t v) { out.put(char(v & 0xFF)).put(char((v >> 8) & 0xFF)); };
  auto u32 = [&](std::uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  // The comma operator runs its operands from left to right, which keeps the header fields in
  // order. The RIFF size leaves out its own 8 bytes, hence 36 + data for a file of 44 + data; 16
  // is the length of the format block and the 1 after it means PCM.
  out.write("RIFF", 4), u32(36 + data), out.write("WAVEfmt ", 8), u32(16), u16(1), u16(channels), u32(rate);
  // Bytes per second, then bytes per frame, then bits per sample. For 8000 Hz mono these are
  // 16000, 2 and 16.
  u32(rate * 2 * channels), u16(2 * channels), u16(16), out.write("data", 4), u32(data);
  out.close();
  // Growing the file fills it with zeros, which are silent samples, so none has to be written. It
  // comes after the close, when the 44 header bytes have left the stream's buffer.
  std::filesystem::resize_file(file, 44 + data);
}

// The name goes into the JSON as it stands, so a JSON escape in it is decoded by the loader: that
// is how the nul-in-wav row gets a NUL into a path. The clip is called boom, which the expected
// 'clips.boom.wav' relies on.
std::string wav_clip(const std::string& file) {
  return R"({"clips": {"boom": {"wav": ")" + file + R"("}}, "objects": []})";
}

// At tempo 60 a beat lasts one second, so the note's length is also its length in seconds and the
// totals can be added up by eye: two copies of tune(200) make 400 s, past the 300 s allowed.
std::string tune(int seconds) {
  return R"({"tempo": 60, "tracks": [{"wave": "sine", "notes": "A4:)" + std::to_string(seconds) + R"("}]})";
}

// `count` objects named PREFIX0.., each with `components`, two units apart along x from the
// origin, or all at x = -10.
std::string many(int count, const std::string& prefix, const std::string& components, bool at_one_point = false) {
  // Returns a bare list with no comma at either end, so callers can join it to other objects. The
  // shared point at x = -10 lies off the row, which starts at 0 and grows upwards, so a pile and a
  // row can stand in one scene without touching the pile's count of overlapping pairs.
  std::string objects;
  for (int i = 0; i < count; ++i) {
    // The number in the name lets a row state exactly which object crosses a limit: with 4096
    // bodies allowed, Box0 to Box4095 fit and Box4096 is named.
    objects += std::string(i ? ", " : "") + R"({"name": ")" + prefix + std::to_string(i) + R"(", "position": [)" +
               std::to_string(at_one_point ? -10 : i * 2) + R"(, 0, 0], "components": [)" + components + "]}";
  }
  return objects;
}

// `count` square floors `side` units wide, `rise` units above one another.
std::string floors(int count, int side, double rise) {
  // A bare list like many()'s. A rise of 0 puts all the floors at one height, while 1.0 makes
  // storeys. At a cell size of 0.3, a side of 300 is 1000 cells, so the grid holds 1,000,000 cells
  // and stays under the 1048576 of the grid budget; the refusal then has to come from a later
  // budget.
  std::string objects;
  for (int i = 0; i < count; ++i) {
    objects += std::string(i ? ", " : "") + R"({"name": "Floor)" + std::to_string(i) + R"(", "position": [0, )" +
               std::to_string(i * rise) + R"(, 0], "components": [{"type": "Collider", "size": [)" +
               std::to_string(side) + ", 0.1, " + std::to_string(side) + "]}]}";
  }
  return objects;
}

// `count` entries including `file` under names P0, P1, ...
std::string includes(int count, const std::string& file) {
  // Unlike many() and floors(), this closes the list into a whole scene. Each copy gets its own
  // name, so the message can tell which one went over: with 10000 particles a copy, P0 to P49
  // reach 500000 and P50 is refused.
  std::string objects;
  for (int i = 0; i < count; ++i) {
    objects += std::string(i ? ", " : "") + R"({"include": ")" + file + R"(", "name": "P)" + std::to_string(i) + "\"}";
  }
  return one(objects);
}

// Each row should break one rule and keep clear of those checked before it, or a different refusal
// answers and the expected parts are not found. Where a total is limited, the row names the first
// object past it. Two included copies of pauses.json show how: one copy holds two clips of 598 + 1
// = 599 s, 1198 s in all, so the 1200 s limit is crossed at P1's first clip, clips.a.
std::vector<BadInput> cases() {
  // The odd numbers among the rows are chosen for what 32 bits make of them. 4294967304 is 2^32 +
  // 8 and would pass as layer 8 once narrowed; 65536 rows by 65536 columns is 2^32 samples, which
  // narrows to 0. The terrain row counts 513 x 513 = 263169 samples each, so four reach the
  // 1052676 the message names and the fifth, Hills4, is refused.
  return {
      // JSON the library cannot hold, or would take silently.
      {"number-too-large",
       one(R"({"name": "Crate", "position": [1e400, 0, 0]})"),
       {"scene.json", "object 'Crate'", "field 'position[0]'", "too large"}},
      {"duplicate-key",
       one(R"({"name": "Crate", "active": true, "active": false})"),
       {"scene.json", "object 'Crate'", "field 'active'", "appears twice"}},
      {"deep-nesting-in-a-field",
       one(R"({"name": "Crate", "scale": )" + nested(5000, "1") + "}"),
       {"scene.json", "object 'Crate'", "field 'scale", "nested more than 128"}},
      {"deep-hierarchy", hierarchy(40), {"scene.json", "object 'Level32'", "field 'children'", "deeper than 32"}},
      // The build file and its entries.
      {"build-entry-is-a-folder", "", {"level", "is a directory"}, R"({"scenes": ["level"]})", {"level"}},
      {"build-file-is-a-folder", "", {"build.json", "is a directory"}, "", {"build.json"}},
      {"build-unknown-key",
       one(R"({"name": "Crate"})"),
       {"build.json", "unknown build field 'scene'"},
       R"({"scenes": ["scene.json"], "scene": 1})"},
      {"build-empty-list", "", {"build.json", "field 'scenes'", "empty"}, R"({"scenes": []})"},
      // Values of the wrong type, or past a float's range, inside arrays.
      {"wrong-type-in-vertices",
       one(collider("Ground", R"("shape": "mesh", "vertices": [[0, 0, 0], "up", [1, 0, 0]], "triangles": [0, 1, 2])")),
       {"scene.json", "object 'Ground'", "components[0] (Collider).vertices[1]", "expected [x, y, z]"}},
      {"float-past-range",
       one(collider("Crate", R"("size": [1e39, 1, 1])")),
       {"scene.json", "object 'Crate'", "components[0] (Collider).size", "past a 32-bit float's range"}},
      {"nan-note",
       R"({"clips": {"tune": {"tempo": 120, "tracks": [{"notes": "A4:nan"}]}}, "objects": []})",
       {"scene.json", "field 'clips.tune.tracks[0].notes'", "bad length in 'A4:nan'"}},
      // Sizes that would allocate without bound: the message names the bound.
      {"max-particles",
       one(effect(R"("maxParticles": 100000000)")),
       {"scene.json", "object 'Sparks'", "components[0] (ParticleEffect).maxParticles", "at most 10000"}},
      {"feedback-health-fields",
       one(R"({"name": "Watcher", "components": [{"type": "Feedback", "targetHealth": ["a", "b", "c", "d", "e", "f", "g", "h", "i"]}]})"),
       {"scene.json", "object 'Watcher'", "targetHealth", "at most 8"}},
      {"scene-particles",
       [] {
         // The first object is written apart so that each one in the loop can start with a comma.
         // E0 to E49 use up 50 x 10000 = 500000 particles, so E50 is the first one over, although
         // the scene goes on to E59.
         std::string objects = R"({"name": "E0", "components": [{"type": "ParticleEffect", "maxParticles": 10000}]})";
         for (int i = 1; i < 60; ++i) {
           objects += R"(, {"name": "E)" + std::to_string(i) +
                      R"(", "components": [{"type": "ParticleEffect", "maxParticles": 10000}]})";
         }
         return one(objects);
       }(),
       {"scene.json", "object 'E50'", "500000 maxParticles together"}},
      {"max-agents",
       navigation(R"("maxAgents": 100000000)"),
       {"scene.json", "field 'settings.navigation.maxAgents'", "1 to 4096"}},
      {"height-field-side",
       one(collider("Hills", R"("shape": "heightField", "rows": 100000, "columns": 100000)")),
       {"scene.json", "object 'Hills'", "components[0] (Collider).rows", "at most 1024"}},
      {"tiny-navigation-cell",
       navigation(R"("cellSize": 0.0001)"),
       {"scene.json", "field 'settings.navigation.cellSize'", "0.05 to 10"}},
      {"navigation-grid-budget",
       navigation(R"("cellSize": 0.1)", collider("Floor", R"("size": [900, 1, 900])")),
       {"scene.json", "field 'settings.navigation.cellSize'", "budget of 1048576 cells"}},
      {"navigation-voxel-budget",
       navigation(R"("cellSize": 0.3)",
                  collider("Floor", R"("size": [100, 1, 100])") + ", " +
                      R"({"name": "Roof", "position": [0, 200, 0], "components": [{"type": "Collider"}]})"),
       {"scene.json", "field 'settings.navigation.cellSize'", "budget of 16777216 voxels"}},
      // Inside the grid and voxel budgets, each past a budget of the bake's work: nine floors at one
      // height over a million cells, a hundred storeys over a small yard.
      {"navigation-covered-budget",
       navigation(R"("cellSize": 0.3)", floors(9, 300, 0.0)),
       {"scene.json", "field 'settings.navigation.cellSize'", "cover more than 16777216 cells"}},
      {"navigation-stack-budget",
       navigation(R"("cellSize": 0.3)", floors(100, 20, 1.0)),
       {"scene.json", "field 'settings.navigation.cellSize'", "stack up to", "budget of 16777216"}},
      {"long-collider",
       one(collider("Wall", R"("size": [50000, 3, 1])")),
       {"scene.json", "object 'Wall'", "components[0] (Collider).size", "each at most 1000 units"}},
      {"too-many-objects",
       [] {
         // O0 and the 10000 from the loop make 10001 objects, one more than allowed, and the last
         // of them, O10000, is the one named.
         std::string objects = R"({"name": "O0"})";
         for (int i = 1; i <= 10000; ++i) objects += R"(, {"name": "O)" + std::to_string(i) + "\"}";
         return one(objects);
       }(),
       {"scene.json", "object 'O10000'", "more than 10000 objects"}},
      {"file-too-large",
       one(R"({"name": "Crate", "tag": ")" + std::string(9u << 20, 'x') + "\"}"),
       {"scene.json", "8388608 bytes"}},
      // Values that would reach an assertion inside a library.
      {"agent-radius",
       one(R"({"name": "Walker", "components": [{"type": "NavigationAgent", "radius": 5}]})"),
       {"scene.json", "object 'Walker'", "components[0] (NavigationAgent).radius", "at most 2 units"}},
      // Integers that wrap.
      {"layer-wraps",
       one(collider("Crate", R"("layer": 4294967304)")),
       {"scene.json", "object 'Crate'", "components[0] (Collider).layer", "out of range"}},
      {"layer-pair-wraps",
       R"({"settings": {"physics": {"ignoreLayerPairs": [[4294967304, 0]]}}, "objects": []})",
       {"scene.json", "field 'settings.physics.ignoreLayerPairs'", "layers 0 to 31"}},
      {"height-field-product",
       one(collider("Hills", R"("shape": "heightField", "rows": 65536, "columns": 65536)")),
       {"scene.json", "object 'Hills'", "components[0] (Collider).rows", "at most 1024"}},
      // Refused as the rest of the loader already refuses.
      {"animation-target",
       one(R"({"name": "Door", "components": [{"type": "AnimationComponent",
             "states": {"open": {"length": 1, "tracks": [{"target": "Ghost"}]}}}]})"),
       {"scene.json", "object 'Door'", "states.open.tracks[0].target", "no object named 'Ghost'"}},
      {"reference-unknown-key",
       one(R"({"name": "Crate", "behaviours": [{"class": "CoreProbe", "fields": {"other": {"object": "Crate", "indx": 0}}}]})"),
       {"scene.json", "object 'Crate'", "field 'CoreProbe.other'", "unknown reference key 'indx'"}},
      {"particle-colour",
       one(effect(R"("startColour": [2, 0, 0, 1])")),
       {"scene.json", "object 'Sparks'", "components[0] (ParticleEffect).startColour", "between 0 and 1"}},

      // A clip's WAV file is read like a scene file: nothing blocks, nothing reads without end.
      {"wav-is-a-folder", wav_clip("sounds"), {"scene.json", "clips.boom.wav", "'sounds'", "is a directory"}, kBuild,
       {"sounds"}},
      {"wav-dev-zero", wav_clip("/dev/zero"), {"scene.json", "clips.boom.wav", "'/dev/zero'", "not a regular file"}},
      {"wav-dev-urandom", wav_clip("/dev/urandom"), {"scene.json", "clips.boom.wav", "not a regular file"}},
      {"wav-fifo",
       wav_clip("pipe.wav"),
       {"scene.json", "clips.boom.wav", "'pipe.wav'", "not a regular file"},
       kBuild,
       {},
       {},
       [](const std::filesystem::path& dir) { ::mkfifo((dir / "pipe.wav").c_str(), 0600); }},
      {"wav-proc-self-mem", wav_clip("/proc/self/mem"), {"scene.json", "clips.boom.wav", "cannot read the file"}},
      {"wav-missing", wav_clip("gone.wav"), {"scene.json", "clips.boom.wav", "'gone.wav'", "no such file"}},
      {"wav-too-large",
       wav_clip("huge.wav"),
       {"scene.json", "clips.boom.wav", "134217728 bytes"},
       kBuild,
       {},
       {},
       [](const std::filesystem::path& dir) {
         // The temporary stream is destroyed at the end of this statement, which closes the file
         // before the next line resizes it. The new size is 134217729 bytes, a single byte past
         // the limit.
         std::ofstream(dir / "huge.wav") << "RIFF";
         std::filesystem::resize_file(dir / "huge.wav", (128u << 20) + 1);  // sparse: nothing written
       }},
      // The header is checked before anything is allocated: at 1 Hz, 200 KB asked for 4.4e9 samples.
      {"wav-1-hz",
       wav_clip("slow.wav"),
       {"scene.json", "clips.boom.wav", "'slow.wav'", "sample rate of 1 Hz", "8000 to 192000"},
       kBuild,
       {},
       {},
       [](const std::filesystem::path& dir) { write_wav(dir / "slow.wav", 1, 1, 100000); }},
      {"wav-700-s",
       wav_clip("long.wav"),
       {"scene.json", "clips.boom.wav", "700 s long", "600 s at most"},
       kBuild,
       {},
       {},
       [](const std::filesystem::path& dir) { write_wav(dir / "long.wav", 8000, 1, 700); }},
      {"wav-six-channels",
       wav_clip("wide.wav"),
       {"scene.json", "clips.boom.wav", "6 channels"},
       kBuild,
       {},
       {},
       [](const std::filesystem::path& dir) { write_wav(dir / "wide.wav", 44100, 6, 0.1); }},
      {"shader-is-a-fifo",
       one(R"({"name": "Look", "components": [{"type": "Shader", "file": "pipe.frag"}]})"),
       {"scene.json", "object 'Look'", "(Shader).file", "'pipe.frag'", "not a regular file"},
       kBuild,
       {},
       {},
       [](const std::filesystem::path& dir) { ::mkfifo((dir / "pipe.frag").c_str(), 0600); }},

      // Include paths the system cannot follow name the including file and the include.
      {"include-symlink-loop",
       one(R"({"include": "loop.json", "name": "Rig"})"),
       {"scene.json", "object 'Rig'", "field 'include'", "'loop.json'", "loop of symbolic links"},
       kBuild,
       {},
       {},
       [](const std::filesystem::path& dir) { std::filesystem::create_symlink("loop.json", dir / "loop.json"); }},
      {"include-name-256",
       one(R"({"include": ")" + std::string(256, 'r') + R"(.json", "name": "Rig"})"),
       {"scene.json", "object 'Rig'", "field 'include'", "longer than the system allows"}},
      {"include-name-1-mib",
       one(R"({"include": ")" + std::string(1u << 20, 'r') + R"(", "name": "Rig"})"),
       {"scene.json", "object 'Rig'", "field 'include'", "bytes cut", "longer than the system allows"}},
      {"include-nul",
       one(R"({"name": "Rig", "include": "rig.json\u0000junk"})"),
       {"scene.json", "object 'Rig'", "field 'include'", "NUL character"},
       kBuild,
       {},
       {{"rig.json", R"({"object": {"name": "Rig"}})"}}},
      {"include-is-a-fifo",
       one(R"({"include": "pipe.json", "name": "Rig"})"),
       {"pipe.json (included by ", "scene.json, object 'Rig')", "not a regular file"},
       kBuild,
       {},
       {},
       [](const std::filesystem::path& dir) { ::mkfifo((dir / "pipe.json").c_str(), 0600); }},

      // The scene's totals count every copy an include makes.
      {"clip-seconds-over-includes",
       includes(60, "pauses.json"),
       {"pauses.json (included by ", "scene.json, object 'P1')", "clips.a", "1200 s of sound together"},
       kBuild,
       {},
       {{"pauses.json", R"({"clips": {"a": {"layers": [{"delay": 598, "duration": 1}]},
                                     "b": {"layers": [{"delay": 598, "duration": 1}]}}, "object": {"name": "S"}})"}}},
      {"clip-voices-over-includes",
       includes(60, "song.json"),
       {"song.json (included by ", "scene.json, object 'P1')", "clips.a", "300 s of layers and notes"},
       kBuild,
       {},
       {{"song.json", R"({"clips": {"a": )" + tune(200) + R"(}, "object": {"name": "S"}})"}}},
      {"particles-over-includes",
       includes(51, "sparks.json"),
       {"scene.json", "object 'P50'", "500000 maxParticles together"},
       kBuild,
       {},
       {{"sparks.json", R"({"object": {"name": "S", "components": [{"type": "ParticleEffect", "maxParticles": 10000}]}})"}}},
      {"objects-over-includes",
       includes(10001, "crate.json"),
       {"crate.json (included by ", "scene.json, object 'P10000')", "more than 10000 objects"},
       kBuild,
       {},
       {{"crate.json", R"({"object": {"name": "Crate"}})"}}},
      {"text-over-includes",
       includes(2, "padded.json"),
       {"padded.json (included by ", "scene.json, object 'P1')", "8388608 bytes together"},
       kBuild,
       {},
       {{"padded.json", R"({"object": {"name": "Pad"}})" + std::string(5u << 20, ' ')}}},

      // Costs that grow with the scene: each bound is named.
      {"boxes-stacked-at-one-point",
       one(many(2000, "Box", R"({"type": "Collider"}, {"type": "RigidBody"})", true)),
       {"scene.json", "object 'Box", "more than 16384 pairs where the scene starts"}},
      {"rigid-bodies",
       one(many(4097, "Box", R"({"type": "RigidBody"})")),
       {"scene.json", "object 'Box4096'", "more than 4096 rigid bodies"}},
      {"clip-layers",
       [] {
         // At 600 s each, these layers are far over the limit on seconds as well. Expecting the
         // count in the message pins down that the number of layers is checked first.
         std::string layers;
         for (int i = 0; i < 1000; ++i) layers += std::string(i ? ", " : "") + R"({"duration": 600})";
         return R"({"clips": {"drone": {"layers": [)" + layers + R"(]}}, "objects": []})";
       }(),
       {"scene.json", "field 'clips.drone'", "1000 layers", "256 at most"}},
      {"clip-voices",
       R"({"clips": {"drone": {"layers": [{"duration": 500}, {"duration": 500}, {"duration": 500}]}}, "objects": []})",
       {"scene.json", "field 'clips.drone'", "more than 300 s of layers and notes"}},
      {"terrains", one(many(1000, "Hills", R"({"type": "Terrain", "resolution": 17})")),
       {"scene.json", "object 'Hills16'", "more than 16 terrains"}},
      {"terrain-samples", one(many(5, "Hills", R"({"type": "Terrain", "resolution": 513})")),
       {"scene.json", "object 'Hills4'", "1052676 samples"}},
      {"terrain-size", one(R"({"name": "Hills", "components": [{"type": "Terrain", "size": [1e30, 28, 300]}]})"),
       {"scene.json", "object 'Hills'", "(Terrain).size", "each at most 6000 m"}},

      // Text echoed from the file is escaped and cut; NUL never reaches a name, a tag or a path.
      {"control-characters",
       one(R"({"name": "Bad\u001b[31m\nName", "components": [{"type": "Glow\r\u0007"}]})"),
       {"scene.json", "object 'Bad\\x1b[31m\\nName'", "unknown component type 'Glow\\r\\x07'"}},
      {"seven-million-character-key",
       one(R"({"name": "Crate", ")" + std::string(7000000, 'k') + R"(": 1})"),
       {"scene.json", "object 'Crate'", "unknown object field 'kkk", "bytes cut"}},
      {"nul-in-name",
       one(R"({"name": "Cr\u0000ate"})"),
       {"scene.json", "field 'name'", "NUL character"}},
      {"nul-in-tag",
       one(R"({"name": "Crate", "tag": "Pla\u0000yer"})"),
       {"scene.json", "object 'Crate'", "field 'tag'", "NUL character"}},
      {"nul-in-wav", wav_clip("boom.wav\\u0000x"), {"scene.json", "clips.boom.wav", "NUL character"}},
  };
}

// Runs the table. Only a SceneLoadError counts as a refusal: an exception of another type leaves
// the test body, fails the test and skips the rows that remain.
TEST(BadInput, EveryKindIsRefusedWithTheFileTheObjectAndTheFieldNamed) {
  for (const BadInput& c : cases()) {
    // Adds the row's kind to every failure reported in this round of the loop, since all rows
    // share the same checks.
    SCOPED_TRACE(c.kind);
    // Made anew for each row, so no row sees another's files, and declared outside the try so that
    // it outlives the runtime reading from it.
    const TempDir content("horde-bad-input");
    // Folders come first. One of them may take the very name build.json, which is why that row
    // leaves its build text empty: the write below would otherwise aim at a folder.
    for (const auto& folder : c.folders) std::filesystem::create_directory(content.file(folder));
    for (const auto& [name, text] : c.files) content.write(name, text);
    // Calling an empty std::function throws, so rows without a preparation are skipped here.
    if (c.prepare) c.prepare(content.path());
    if (!c.build.empty()) content.write("build.json", c.build);
    if (!c.scene.empty()) content.write("scene.json", c.scene);
    try {
      // Constructed inside the try because a refusal counts whether it comes from here or from
      // opening the scene.
      Runtime runtime(RuntimeOptions{content.path(), 1, false});
      runtime.open_scene(0);
      // Reached only when nothing was thrown. It records the failure without leaving the loop, so
      // the remaining rows still run.
      ADD_FAILURE() << "loaded";
    } catch (const SceneLoadError& e) {
      const std::string message = e.what();
      // Matters most for the rows with a key of seven million characters and an include of 1 MiB,
      // whose text would otherwise swell the message.
      EXPECT_LT(message.size(), 600u) << "a message quotes at most a little of the file";
      for (const auto& part : c.expected) EXPECT_NE(message.find(part), std::string::npos) << message;
      // Where char is signed, the bytes of UTF-8 letters are negative and would count as below
      // 0x20; the first comparison lets them through.
      for (char ch : message) EXPECT_FALSE(ch >= 0 && ch < 0x20) << "a control character reaches the terminal";
    }
  }
}

// The largest values the bounds allow still load: the bounds refuse damage, not designs.
TEST(BadInput, TheBoundsThemselvesAreAccepted) {
  // 1024 x 1024 zeros with commas between them come to 2,097,151 characters, which leaves the
  // scene file well below its own limit of 8388608 bytes.
  std::string heights;
  for (int i = 0; i < 1024 * 1024; ++i) heights += i ? ",0" : "0";
  // Puts several limits into one scene: 4096 agents, a collider 1000 units long, a height field of
  // 1024 by 1024, 10000 particles and colour parts of exactly 1.
  auto rt = open_text(
      navigation(R"("maxAgents": 4096)", collider("Floor", R"("size": [1000, 1, 20])") + ", " +
                                             collider("Hills", R"("shape": "heightField", "rows": 1024, "columns": 1024,
                                         "cellSize": 0.5, "navigationStatic": false, "heights": [)" +
                                                                   heights + "]") +
                                             ", " + effect(R"("maxParticles": 10000, "startColour": [1, 1, 1, 1])")),
      "bounds.json");
  run_frames(*rt, 1);
  // Shows that the navigation bake went through with these values and produced a mesh, beyond the
  // scene merely being accepted.
  EXPECT_TRUE(rt->scene()->navigation().has_mesh());
}

// The scene-wide totals at their limits, includes' copies counted: 600 s from a WAV file and
// 296 s synthesised by two copies of an included file, a clip of 256 layers, 4096 rigid bodies of which
// 181 share one point (16290 overlapping pairs), four terrains of 513 x 513 samples.
TEST(BadInput, TheSceneWideTotalsAtTheirLimitsLoad) {
  const TempDir content("horde-bad-input");
  content.write("build.json", kBuild);
  // Exactly the 600 s a single WAV file may last; the 700 s row in the table covers the other
  // side.
  write_wav(content.file("long.wav"), 8000, 1, 600);
  // Included twice below, so its 148 s count as 296 s. Together with the short layers that follow,
  // this has to stay under the 300 s allowed for layers and notes.
  content.write("songs.json", R"({"clips": {"a": )" + tune(148) + R"(}, "object": {"name": "S"}})");
  std::string layers;
  // 256 is the most layers a clip may have. At 0.01 s each they add only 2.56 s, for 298.56 s in
  // all; longer ones would break the limit on seconds instead.
  for (int i = 0; i < 256; ++i) layers += std::string(i ? ", " : "") + R"({"duration": 0.01})";
  const std::string body = R"({"type": "Collider"}, {"type": "RigidBody"})";
  // 3915 boxes in a row and 181 in a pile make 4096 bodies. The pile gives 181 x 180 / 2 = 16290
  // pairs, under the limit of 16384, while one more box would give 16471. The numbers depend on
  // one another, so moving a box from the row to the pile breaks the test.
  content.write("scene.json", R"({"clips": {"long": {"wav": "long.wav"}, "blips": {"layers": [)" + layers +
                                  R"(]}}, "objects": [)" + many(4096 - 181, "Box", body) + ", " +
                                  many(181, "Pile", body, true) + ", " +
                                  many(4, "Hills", R"({"type": "Terrain", "resolution": 513})") + R"(, {"include":
                                  "songs.json", "name": "S0"}, {"include": "songs.json", "name": "S1"}]})");
  Runtime runtime(RuntimeOptions{content.path(), 1, false});
  runtime.open_scene(0);
  run_frames(runtime, 1);
  // The 4096 bodies, the four terrains and one object for each of the two includes: nothing was
  // dropped to fit the limits.
  EXPECT_EQ(runtime.scene()->objects().size(), 4096u + 4u + 2u);
}

// What a message echoes reaches a terminal: nothing in it may act there or break the line.
TEST(BadInput, EchoedTextIsEscapedAndCut) {
  // Pairs of raw text and what should be shown. The row with a NUL gives its length, 7, because a
  // string built from a plain literal would end at the NUL and test nothing.
  const std::pair<std::string, std::string> escapes[] = {
      {"line\nbreak\r\t", "line\\nbreak\\r\\t"},
      {"\x1b[2J\x07", "\\x1b[2J\\x07"},
      {"csi \xc2\x9b 31m", "csi \\xc2\\x9b 31m"},  // U+009B, a one-character escape sequence
      {"bad \xff\xc3", "bad \\xff\\xc3"},             // not UTF-8
      {"Zombi\xc3\xa9 \xe2\x9c\x93", "Zombi\xc3\xa9 \xe2\x9c\x93"},  // UTF-8 letters stay
      {std::string("nul\0end", 7), "nul\\x00end"},
  };
  // 300 is longer than every text in the table, so nothing is cut and escaping is tested by
  // itself.
  for (const auto& [text, shown] : escapes) EXPECT_EQ(printable(text, 300), shown);

  // 1000 letters of two bytes each, so a cut at an arbitrary byte can land in the middle of one.
  std::string accents;
  for (int i = 0; i < 1000; ++i) accents += "\xc3\xa9";
  const std::string cut = printable(accents + "END", 300);
  EXPECT_LT(cut.size(), 340u);
  // The text is 2003 bytes and 1702 are cut, so 301 are kept, one over the limit asked for.
  // Keeping exactly 300 would leave 297 bytes beside END, an odd number and so half a letter.
  EXPECT_NE(cut.find("[... 1702 bytes cut ...]"), std::string::npos) << cut;
  // Half a letter is not valid UTF-8 and would be shown as an \x escape, as in the table above, so
  // finding none proves that both edges fall between letters.
  EXPECT_EQ(cut.find("\\x"), std::string::npos) << "a cut never splits a character: " << cut;
  // The end of the text survives as well as its beginning; the cut is taken from the middle.
  EXPECT_EQ(cut.substr(cut.size() - 3), "END");
}

// Opens a good scene, asks for a damaged one between frames and checks that the first carries on
// as the same object, with no update lost or repeated.
TEST(BadInput, ARefusedLevelLoadInTheMiddleOfPlayLeavesTheSceneRunning) {
  const TempDir content("horde-bad-input");
  content.write("build.json", R"({"scenes": ["running.json", "damaged.json"]})");
  std::filesystem::copy_file(core_fixtures() / "lifecycle.json", content.file("running.json"));
  content.write("damaged.json", one(R"({"name": "Crate", "position": [1e400, 0, 0]})"));
  Runtime runtime(RuntimeOptions{content.path(), 1, false});
  journal().clear();
  runtime.open_scene(0);
  // Kept only to compare addresses later: an equal pointer shows that the scene was left in place.
  Scene* running = runtime.scene();
  run_frames(runtime, 2);
  // The baseline, read after two frames and before the load is requested.
  const int before = behaviour_on<CoreProbe>(runtime, "Root").updates;

  // As a menu button or the level controller asks: applied at the end of the frame.
  runtime.load_scene(1);
  // The request is served only once this frame has been played, so the running scene still gets
  // its update here. The refusal is not thrown out of the frame but kept in last_load_error().
  run_frames(runtime, 1);
  // An assertion that ends the test, because the next line dereferences the value.
  ASSERT_TRUE(runtime.last_load_error());
  EXPECT_NE(runtime.last_load_error()->find("damaged.json"), std::string::npos);
  EXPECT_EQ(runtime.scene(), running);
  EXPECT_EQ(runtime.active_scene_index(), 0);
  run_frames(runtime, 3);
  // One update from the frame in which the load was refused and three from the frames after it. A
  // skipped frame would give fewer, and a probe started afresh would have lost its earlier count.
  EXPECT_EQ(behaviour_on<CoreProbe>(runtime, "Root").updates, before + 4);
}

}  // namespace
}  // namespace horde::testing
