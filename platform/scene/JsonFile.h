#pragma once
// Reading the files a scene names: the scene file, the files it includes, its clips' WAV files,
// its shaders, and the build's list of scenes. Every one is read by read_content_file.
//
// A JSON file the player may have edited: a scene file or the build's list of scenes.
// Everything the JSON library could throw, and every shape it would accept silently (a key twice
// in one object keeps the last) or only at the cost of deep recursion later (its dump and its
// comparisons recurse once per nesting level), is refused here with the file and the place named;
// so is a NUL character in any string or key (a name, a tag or a path would stop there).

#include <cstddef>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "scene/Fields.h"

namespace horde {

/// A scene file larger than this is refused before it is read: the parsed tree costs several
/// times the text, and the largest shipped level is under 50 KB.
inline constexpr std::uintmax_t kMaxSceneFileBytes = 8u << 20;
/// Arrays and objects nested deeper than this are refused while parsing.
inline constexpr std::size_t kMaxJsonNesting = 128;  // room for the deepest hierarchy a scene may have

/// Reads `file` whole. Only a regular file of at most `max_bytes` is read: a folder, a device
/// (/dev/zero), a pipe or a socket is refused without blocking, and so is a path the system
/// cannot follow (a loop of symbolic links, a name too long). Throws SceneLoadError naming
/// `context` and what is wrong; where the context is the file that names this one (a clip's
/// WAV file, a shader), `quoted` is the name it gives, and messages quote it.
std::string read_content_file(const std::filesystem::path& file, std::uintmax_t max_bytes, const LoadContext& context,
                              const std::string& quoted = {});

/// What the system says about a path it could not follow or open, in words for a message.
std::string path_problem(const std::error_code& error);

/// Parses `file` strictly. `context` names the file in messages; a fault inside the scene's
/// object tree names the object (by its "name", else its place) and the field. Throws
/// SceneLoadError.
nlohmann::json read_json_file(const std::filesystem::path& file, const LoadContext& context);

/// The same checks on text already in memory.
nlohmann::json parse_json_text(const std::string& text, const LoadContext& context);

}  // namespace horde
