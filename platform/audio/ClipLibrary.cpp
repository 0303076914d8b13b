#include "audio/ClipLibrary.h"

#include "scene/JsonReader.h"

namespace horde {

std::shared_ptr<const SoundClip> load_clip(const std::string& name, const nlohmann::json& description,
                                           const LoadContext& context, const std::filesystem::path& directory) {
  JsonReader r(description, context, "clip");
  auto clip = std::make_shared<SoundClip>();
  clip->name = name;
  r.read_non_negative("length", clip->length);
  r.finish();
  return clip;
}

}  // namespace horde
