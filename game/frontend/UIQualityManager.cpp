/*
 * Creation fills the dropdowns in the order of the lists behind them, so an entry's position
 * doubles as the id that the Set operations look up. The quality level goes to the engine's
 * quality settings, the profile to the post-processing volume, and the two remaining values to the
 * terrain, which is flushed after each change.
 */
#include "frontend/UIQualityManager.h"

namespace horde {

HORDE_REGISTER(UIQualityManager);

void UIQualityManager::on_create() {
  Dropdown& quality_list = *dpQuality.get();
  for (const std::string& name : quality().names()) quality_list.add_entry(name);
  // Made by code, this selection still tells the listeners (SetQuality) unless it changes nothing.
  quality_list.select(static_cast<int>(quality_list.entries.size()) - 1);

  Dropdown& profiles = *dpPostProcessing.get();
  for (std::size_t i = 0; i < volumes.size(); ++i) profiles.add_entry(volumes[i].display_name());
  Dropdown& densities = *dpDetailDensity.get();
  for (const NameValue& d : detailDensities) densities.add_entry(d.name);
  Dropdown& shapes = *dpShapeQuality.get();
  for (const NameValue& s : shapeQualities) shapes.add_entry(s.name);
}

void UIQualityManager::on_update() {
  if (input().pressed(Key::O)) {
    Canvas& panel = *canvas.get();
    panel.enabled = !panel.enabled;
  }
}

void UIQualityManager::SetQuality(int id) { quality().set_level(id, true); }

namespace {
// The lists come from the scene: an index past one ends the step as a missing entry would.
const NameValue& entry(const std::vector<NameValue>& list, int id) {
  // The sign is tested before the cast, since -1 as std::size_t would become a huge index. A list
  // of 3 accepts 0 to 2; an empty list accepts nothing.
  if (id < 0 || static_cast<std::size_t>(id) >= list.size()) {
    throw MissingReference("list of " + std::to_string(list.size()) + " has no entry " + std::to_string(id));
  }
  return list[static_cast<std::size_t>(id)];
}
}  // namespace

void UIQualityManager::SetPostProcessing(int id) {
  if (id < 0) throw MissingReference("no profile " + std::to_string(id));
  postProcessVolume.get()->set_profile(volumes.at(static_cast<std::size_t>(id)));
}

void UIQualityManager::SetDetailDensity(int id) {
  Terrain& t = *terrain.get();
  // entry() throws before the setter runs, so a bad id leaves the terrain as it was.
  t.set_detail_density(entry(detailDensities, id).value);
  t.flush();
}

void UIQualityManager::SetShapeQuality(int id) {
  Terrain& t = *terrain.get();
  t.set_heightmap_pixel_error(entry(shapeQualities, id).value);
  t.flush();
}

}  // namespace horde
