/*
 * The fields hold the dropdowns, the objects their choices act on and the lists of choices;
 * describe() registers them by name together with the four operations. Each operation takes a
 * zero-based position in its list, so the lists and the dropdown entries made from them at
 * creation must keep the same order.
 */
#pragma once
// The graphics quality panel: four dropdown lists (quality level, post-processing profile,
// terrain detail density, terrain shape precision) filled at creation, key O showing and
// hiding the panel, and one apply operation per list.

#include <vector>

#include "frontend/NameValue.h"
#include "platform/Graphics.h"
#include "platform/Registry.h"
#include "platform/Ui.h"

namespace horde {

class UIQualityManager : public Behaviour {
  HORDE_BEHAVIOUR(UIQualityManager)
 public:
  Ref<Canvas> canvas;
  Ref<PostProcessVolume> postProcessVolume;
  // The position here is the id SetPostProcessing takes; reordering the list changes which profile
  // an id means.
  RefList<PostProcessProfile> volumes;
  Ref<Dropdown> dpPostProcessing;
  Ref<Dropdown> dpQuality;
  Ref<Terrain> terrain;
  // Each name becomes a dropdown entry and its value the terrain's detail density:
  // SetDetailDensity(1) applies the second entry's value.
  std::vector<NameValue> detailDensities;
  Ref<Dropdown> dpDetailDensity;
  // Paired the same way, with the value used as the terrain's heightmap pixel error.
  std::vector<NameValue> shapeQualities;
  Ref<Dropdown> dpShapeQuality;

  void SetQuality(int id);
  void SetPostProcessing(int id);
  void SetDetailDensity(int id);
  void SetShapeQuality(int id);

  static void describe(ClassBuilder<UIQualityManager>& c) {
    c.field("canvas", &UIQualityManager::canvas);
    c.field("postProcessVolume", &UIQualityManager::postProcessVolume);
    c.field("volumes", &UIQualityManager::volumes);
    c.field("dpPostProcessing", &UIQualityManager::dpPostProcessing);
    c.field("dpQuality", &UIQualityManager::dpQuality);
    c.field("terrain", &UIQualityManager::terrain);
    c.field("detailDensities", &UIQualityManager::detailDensities);
    c.field("dpDetailDensity", &UIQualityManager::dpDetailDensity);
    c.field("shapeQualities", &UIQualityManager::shapeQualities);
    c.field("dpShapeQuality", &UIQualityManager::dpShapeQuality);
    c.operation("SetQuality", &UIQualityManager::SetQuality);
    c.operation("SetPostProcessing", &UIQualityManager::SetPostProcessing);
    c.operation("SetDetailDensity", &UIQualityManager::SetDetailDensity);
    c.operation("SetShapeQuality", &UIQualityManager::SetShapeQuality);
  }

 private:
  void on_create() override;
  void on_update() override;
};

}  // namespace horde
