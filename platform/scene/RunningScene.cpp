/*
 * Owns the objects of one scene and takes them through creation, copying, the steps of a frame and
 * removal. Objects made before start wait for it; later ones become active at once. Removal has
 * two stages: remove queues an object, and end_frame destroys what is due. Destroying puts null
 * into behaviours_ and watchers_ instead of shortening them, and end_frame closes the gaps.
 * Behaviour hooks run inside guarded. The host supplies the clock, audio and object ids, is held
 * by plain pointer and must outlive the scene.
 */
#include "scene/RunningScene.h"

#include "platform/Camera.h"
#include "platform/ImageEffect.h"
#include "platform/Ui.h"

#include <algorithm>

#include "hooks/SceneObjectAccess.h"
#include "navigation/SceneNavigation.h"
#include "physics/ScenePhysics.h"
#include "platform/Behaviour.h"
#include "platform/Navigation.h"
#include "platform/Physics.h"
#include "platform/Registry.h"
#include "platform/SceneWatcher.h"
#include "platform/SceneObject.h"
#include "scene/Feedback.h"
#include "scene/ImpactSound.h"
#include "scene/InterfaceSounds.h"
#include "scene/SceneHost.h"
#include "scene/SceneSettings.h"
#include "time/RoutineScheduler.h"

namespace horde {

RunningScene::RunningScene(SceneHost& host, int build_index, const SceneSettings& settings)
    : host_(&host),
      build_index_(build_index),
      routines_(std::make_unique<RoutineScheduler>(host.clock())),
      physics_(std::make_unique<ScenePhysics>(*this, settings.physics)),
      navigation_(std::make_unique<SceneNavigation>(*this, settings.navigation)) {}

RunningScene::~RunningScene() {
  // Routines first: their frames may hold pointers into objects.
  routines_->end_all();
  // Going away with the scene disables whatever was running.
  for (auto& o : objects_) {
    // An inactive or removed object is passed over: its behaviours had their on_disable when it
    // was switched off.
    if (!o->active_in_scene_ || o->removed_) continue;
    for (auto& b : o->behaviours_) {
      if (b->created_ && b->enabled_) guarded([&] { b->on_disable(); });
    }
  }
  routines_->end_all();  // in case a disable hook started one
  // Components detach in reverse order of their objects' creation, while physics and navigation
  // still exist. Those two are released after the objects for the same reason: component
  // destructors may still reach them.
  for (auto it = objects_.rbegin(); it != objects_.rend(); ++it) {
    for (auto& c : (*it)->components_) c->on_detach();
  }
  objects_.clear();
  navigation_.reset();
  physics_.reset();
}

Physics& RunningScene::physics() { return *physics_; }
audio::AudioDevice& RunningScene::audio() { return host_->audio(); }
const audio::Listener& RunningScene::listener() const { return host_->listener(); }
void RunningScene::queue_call(const OperationBinding& binding, int argument, bool use_argument, bool record) {
  host_->queue_call(binding, argument, use_argument, record);
}
void RunningScene::note_ui_action(const UiAction& action) { host_->note_ui_action(action); }
Navigation& RunningScene::navigation() { return *navigation_; }

SceneObject& RunningScene::create_object(std::string name) {
  auto object = std::make_shared<SceneObject>(*this, host_->numbering().next_object_id(), std::move(name));
  objects_.push_back(object);
  // Before start the object stays inactive; start then marks and activates it together with the
  // rest.
  if (started_) {
    object->started_ = true;
    object->refresh_active(true);
  }
  return *object;
}

// The order of the passes matters: the objects are marked started before a component attaches,
// navigation is baked once the components are attached, and activation comes last, so what it
// triggers finds the scene complete. Activation is asked of the roots alone.
void RunningScene::start() {
  started_ = true;
  for (auto& o : objects_) o->started_ = true;
  for (auto& o : objects_) {
    for (auto& c : o->components_) c->on_attach();
  }
  navigation_->bake();
  for (auto& o : objects_) {
    if (!o->parent_) o->refresh_active(true);
  }
}

// Returns the first match in creation order, active or not. Removed objects are skipped because
// they stay in objects_ until the end of end_frame.
Ref<SceneObject> RunningScene::find_with_tag(std::string_view tag) const {
  for (const auto& o : objects_) {
    if (!o->removed_ && o->tag_ == tag) return o->ref();
  }
  return {};
}

Ref<SceneObject> RunningScene::find_by_name(std::string_view name) const {
  for (const auto& o : objects_) {
    if (!o->removed_ && o->name_ == name) return o->ref();
  }
  return {};
}

// Both lists hold plain pointers owned by the object; destroy has to null them before the
// behaviour is freed.
void RunningScene::attach_behaviour(Behaviour& behaviour) {
  behaviours_.push_back(&behaviour);
  if (auto* watcher = dynamic_cast<SceneWatcher*>(&behaviour)) watchers_.push_back(watcher);
}

// Watchers -------------------------------------------------------------------------------------

template <class F>
void RunningScene::tell_watchers(F&& hook) {
  // A watcher's own spawns, removals and sounds are not told back: no hook runs inside another.
  if (watchers_.empty() || telling_watchers_) return;
  // The count is fixed before the loop and entries are read by index, since a hook may attach a
  // watcher and make the vector reallocate. A watcher added this way hears from the next event on.
  // A null entry is a destroyed watcher.
  telling_watchers_ = true;
  const std::size_t count = watchers_.size();
  for (std::size_t i = 0; i < count; ++i) {
    SceneWatcher* w = watchers_[i];
    if (w && w->created_ && w->enabled_ && w->object_->active_in_scene_) guarded([&] { hook(*w); });
  }
  telling_watchers_ = false;
}

void RunningScene::sound_played(const SoundSource& source) {
  tell_watchers([&](SceneWatcher& w) { w.on_sound_played(source); });
}

// Components are told of both changes, behaviours of deactivation. Routines end before on_disable
// runs. On activation a behaviour gets nothing here; one not yet created receives on_create in
// run_behaviours.
void RunningScene::on_active_changed(SceneObject& object, bool active) {
  forget_view_camera();
  for (auto& c : object.components_) c->on_active_changed(active);
  if (active) return;
  routines_->end_routines_of(object);
  for (auto& b : object.behaviours_) {
    if (b->created_ && b->enabled_) guarded([&] { b->on_disable(); });
  }
}

// Spawning -------------------------------------------------------------------------------------

SceneObject& RunningScene::clone_tree(const SceneObject& original, SceneObject* parent,
                                      std::vector<std::pair<const SceneObject*, SceneObject*>>& map) {
  // Copies an object and its subtree depth first, but leaves out behaviours: their fields may
  // refer to any object of the subtree, so spawn copies them once map is complete. Parents enter
  // map before their children.
  auto copy = std::make_shared<SceneObject>(*this, host_->numbering().next_object_id(), original.name_);
  SceneObject& c = *copy;
  objects_.push_back(std::move(copy));
  map.emplace_back(&original, &c);
  c.tag_ = original.tag_;
  c.active_self_ = original.active_self_;
  c.local_position_ = original.local_position_;
  c.local_rotation_ = original.local_rotation_;
  c.local_scale_ = original.local_scale_;
  c.parent_ = parent;
  if (parent) parent->children_.push_back(&c);
  for (const auto& component : original.components_) {
    auto clone = component->clone();
    // The clone must be given its new owner before on_attach is called on it.
    clone->object_ = &c;
    c.components_.push_back(std::move(clone));
  }
  for (const SceneObject* child : original.children_) clone_tree(*child, &c, map);
  return c;
}

// The copy has no parent, so position and rotation are world values. The scale is the original's
// local scale; that of the original's parents is not applied.
SceneObject& RunningScene::spawn(const SceneObject& original, Vec3 position, Quat rotation) {
  std::vector<std::pair<const SceneObject*, SceneObject*>> map;
  SceneObject& root = clone_tree(original, nullptr, map);
  root.local_position_ = position;
  root.local_rotation_ = glm::normalize(rotation);

  // Gives the copy's counterpart for an object of the subtree and the object itself for one
  // outside, which copy_ref takes as the sign to leave the reference alone. It captures map by
  // reference and so must not outlive this call.
  detail::Remap remap{[&map](SceneObject* o) -> SceneObject* {
    for (auto& [from, to] : map) {
      if (from == o) return to;
    }
    return o;
  }};
  const auto& registry = ClassRegistry::instance();
  // Every behaviour of the copy exists before any field is copied, so that a reference to a
  // behaviour later in the subtree finds its counterpart.
  for (auto& [from, to] : map) {
    for (const auto& b : from->behaviours_) SceneObjectAccess::add_behaviour(*to, registry.info_of(*b).create());
  }
  for (auto& [from, to] : map) {
    for (std::size_t i = 0; i < from->behaviours_.size(); ++i) {
      Behaviour& original_behaviour = *from->behaviours_[i];
      // Behaviours were added in the original's order, so equal indices are counterparts.
      Behaviour& copy = *to->behaviours_[i];
      for (const FieldInfo& f : registry.info_of(original_behaviour).fields) {
        // Fields of another use keep the value that create gave them; run-time state of the
        // original does not carry over.
        if (f.use == FieldUse::Designer) f.copy(f.address(copy), f.address(original_behaviour), remap);
      }
    }
  }
  for (auto& [from, to] : map) to->started_ = true;
  for (auto& [from, to] : map) {
    for (auto& c : to->components_) c->on_attach();
  }
  root.refresh_active(true);
  // Watchers are told after attaching and activation, but on_create of the new behaviours is still
  // to come, from run_behaviours.
  tell_watchers([&](SceneWatcher& w) { w.on_spawned(original, root); });
  return root;
}

// Removal --------------------------------------------------------------------------------------

void RunningScene::remove(SceneObject& object, double delay) {
  // Asking twice before the frame ends queues the object twice; end_frame skips the second entry
  // because removed_ is set by then.
  if (object.removed_) return;
  tell_watchers([&](SceneWatcher& w) { w.on_removal_asked(object, delay); });
  // Zero or a negative delay means the end of this frame, not at once, so the caller may go on
  // using the object until then.
  if (delay <= 0.0) {
    pending_removals_.push_back(&object);
    return;
  }
  // The comparison is reversed to make a heap with the earliest due time at the front. The weak
  // pointer allows for an object that is gone before its time comes.
  delayed_removals_.push_back({host_->clock().now() + delay, object.weak_from_this()});
  std::push_heap(delayed_removals_.begin(), delayed_removals_.end(),
                 [](const DelayedRemoval& a, const DelayedRemoval& b) { return a.due > b.due; });
}

void RunningScene::apply_due_removals() {
  const double now = host_->clock().now() + 1e-5;  // the routines' slack for float frame times
  auto later = [](const DelayedRemoval& a, const DelayedRemoval& b) { return a.due > b.due; };
  while (!delayed_removals_.empty() && delayed_removals_.front().due <= now) {
    // Moves the earliest entry to the back, where it can be popped. With the slack, a removal due
    // at 2.000005 is applied at time 2.0.
    std::pop_heap(delayed_removals_.begin(), delayed_removals_.end(), later);
    auto target = delayed_removals_.back().target.lock();
    delayed_removals_.pop_back();
    if (target && !target->removed_) pending_removals_.push_back(target.get());
  }
}

void RunningScene::destroy(SceneObject& object) {
  if (object.removed_) return;
  forget_view_camera();
  // Children first: their components may refer to a rigid body up the tree.
  const std::vector<SceneObject*> children = object.children_;
  // A child erases itself from object.children_ while this object is not yet marked removed, so
  // the loop runs over a copy of the list.
  for (SceneObject* child : children) destroy(*child);
  // Set before the hooks run: searches no longer find the object, and a remove call from its
  // on_disable returns at once.
  object.removed_ = true;
  object.refresh_active(false);
  for (auto& c : object.components_) c->on_detach();
  for (auto& b : object.behaviours_) {
    // Null keeps the other entries at their index; end_frame erases the gaps. For a behaviour that
    // is no watcher the cast gives null, and null merely replaces null.
    std::replace(behaviours_.begin(), behaviours_.end(), b.get(), static_cast<Behaviour*>(nullptr));
    std::replace(watchers_.begin(), watchers_.end(), dynamic_cast<SceneWatcher*>(b.get()),
                 static_cast<SceneWatcher*>(nullptr));
  }
  behaviours_dirty_ = true;
  if (object.parent_ && !object.parent_->removed_) std::erase(object.parent_->children_, &object);
}

void RunningScene::end_frame() {
  apply_due_removals();
  if (pending_removals_.empty()) return;
  std::vector<SceneObject*> batch;
  // Swapping first means a removal asked for by a hook during this batch goes into the emptied
  // list and waits for the next end_frame.
  batch.swap(pending_removals_);
  // Keep the objects alive until every removal of the batch is done.
  std::vector<std::shared_ptr<SceneObject>> keep;
  for (SceneObject* o : batch) {
    // A child queued along with its parent may already have been destroyed through the parent.
    if (!o->removed_) {
      keep.push_back(o->shared_from_this());
      destroy(*o);
    }
  }
  std::erase_if(objects_, [](const std::shared_ptr<SceneObject>& o) { return o->removed_; });
  if (behaviours_dirty_) {
    std::erase(behaviours_, static_cast<Behaviour*>(nullptr));
    std::erase(watchers_, static_cast<SceneWatcher*>(nullptr));
    behaviours_dirty_ = false;
  }
}

// The frame ----------------------------------------------------------------------------------

void RunningScene::run_physics(double game_dt) { physics_->advance(game_dt); }

// Two passes, so the behaviours that are due get on_create before the first on_update. Counts are
// fixed per pass: if the third of five behaviours attaches a sixth while being created, the sixth
// gets on_create and its first update in the next call.
void RunningScene::run_behaviours() {
  std::size_t count = behaviours_.size();
  for (std::size_t i = 0; i < count; ++i) {
    Behaviour* b = behaviours_[i];
    if (b && !b->created_ && b->enabled_ && b->object_->active_in_scene_) {
      // Set before the hook, so on_create is not called a second time even if it fails.
      b->created_ = true;
      guarded([b] { b->on_create(); });
    }
  }
  count = behaviours_.size();
  for (std::size_t i = 0; i < count; ++i) {
    Behaviour* b = behaviours_[i];
    if (b && b->created_ && b->enabled_ && b->object_->active_in_scene_) guarded([b] { b->on_update(); });
  }
}

void RunningScene::run_routines() { routines_->resume_due(); }

void RunningScene::run_late_update(float game_dt, float real_dt) {
  navigation_->update(game_dt);
  // Components added during the loop wait for the next frame. Those removed during it leave null,
  // which is skipped and then erased below.
  const std::size_t count = late_update_.size();
  for (std::size_t i = 0; i < count && i < late_update_.size(); ++i) {
    if (late_update_[i]) late_update_[i]->late_update(game_dt, real_dt);
  }
  std::erase(late_update_, static_cast<Component*>(nullptr));
}

void RunningScene::add_late_update(Component& c) {
  if (std::find(late_update_.begin(), late_update_.end(), &c) == late_update_.end()) late_update_.push_back(&c);
}

// Writes null instead of erasing, because a component may remove itself from within its own
// late_update, and erasing would shift the next one past the loop's index.
void RunningScene::remove_late_update(Component& c) {
  std::replace(late_update_.begin(), late_update_.end(), &c, static_cast<Component*>(nullptr));
}

namespace {
// Tells each behaviour of `self` about `other` through `hook`, each under its own guard; the
// list is read by index because a hook may add behaviours.
void tell(SceneObject& self, std::vector<std::unique_ptr<Behaviour>>& behaviours, SceneObject& other,
          void (Behaviour::*hook)(SceneObject&)) {
  // Activity is checked once, before the first hook; an object switched off by one hook still has
  // its remaining behaviours told.
  if (!self.active_in_scene()) return;
  const std::size_t n = behaviours.size();
  for (std::size_t i = 0; i < n; ++i) {
    Behaviour* b = behaviours[i].get();
    guarded([&] { (b->*hook)(other); });
  }
}
}  // namespace

// Both sides hear of the contact, a before b, after the feedback has noted it.
void RunningScene::deliver_trigger_begin(SceneObject& a, SceneObject& b) {
  if (!feedbacks_.empty()) feedbacks_.front()->contact_began(a, b);
  tell(a, a.behaviours_, b, &Behaviour::on_trigger_begin);
  tell(b, b.behaviours_, a, &Behaviour::on_trigger_begin);
}

void RunningScene::ray_met(SceneObject& object) {
  if (!feedbacks_.empty()) feedbacks_.front()->ray_met(object);
}

void RunningScene::effect_played(const SceneObject& object) {
  if (!feedbacks_.empty()) feedbacks_.front()->effect_played(object);
}

const FeedbackState* RunningScene::feedback() const {
  return feedbacks_.empty() ? nullptr : &feedbacks_.front()->state();
}

// Attaching twice has no effect. The front entry is the one in use; the next takes over when it is
// detached.
void RunningScene::attach_feedback(Feedback& feedback) {
  if (std::find(feedbacks_.begin(), feedbacks_.end(), &feedback) == feedbacks_.end()) feedbacks_.push_back(&feedback);
}

void RunningScene::detach_feedback(Feedback& feedback) { std::erase(feedbacks_, &feedback); }

void RunningScene::attach_interface_sounds(InterfaceSounds& sounds) {
  if (std::find(interface_sounds_.begin(), interface_sounds_.end(), &sounds) == interface_sounds_.end())
    interface_sounds_.push_back(&sounds);
}

void RunningScene::detach_interface_sounds(InterfaceSounds& sounds) { std::erase(interface_sounds_, &sounds); }

void RunningScene::ui_clicked(const Component& control) {
  InterfaceSounds* sounds = interface_sounds();
  if (!sounds) return;
  // The touch layout's buttons are the player's hands in play, not a menu.
  for (const SceneObject* o = &control.object(); o; o = o->parent()) {
    // The walk starts at the control's own object and goes up to the root, so a canvas with
    // touch_controls at any level silences the click.
    if (const Canvas* c = o->find<Canvas>(); c && c->touch_controls) return;
  }
  sounds->clicked();
}

void RunningScene::deliver_collision_begin(SceneObject& a, SceneObject& b) {
  // Knocks are heard before the behaviours act: a grenade's bounce comes before its blast.
  if (auto* s = a.find<ImpactSound>()) s->collided();
  if (auto* s = b.find<ImpactSound>()) s->collided();
  tell(a, a.behaviours_, b, &Behaviour::on_collision_begin);
  tell(b, b.behaviours_, a, &Behaviour::on_collision_begin);
}

}  // namespace horde

namespace horde {
namespace {
// The rule of SceneHooks::view_camera.
const Camera* find_view_camera(const Scene& scene) {
  // A camera in the active player's subtree comes first; failing that, the active camera with the
  // greatest depth in the scene, or null if there is none.
  if (SceneObject* player = scene.find_with_tag("Player").try_get(); player && player->active_in_scene()) {
    // Breadth-first, so the player's own camera wins over one deeper in its subtree.
    std::vector<SceneObject*> queue{player};
    for (std::size_t i = 0; i < queue.size(); ++i) {
      SceneObject* o = queue[i];
      // Skips the children as well, so nothing below an inactive object is considered.
      if (!o->active_in_scene()) continue;
      if (auto* c = o->find<Camera>()) return c;
      queue.insert(queue.end(), o->children().begin(), o->children().end());
    }
  }
  const Camera* best = nullptr;
  for (const auto& o : scene.objects()) {
    if (!o->active_in_scene()) continue;
    // The strict comparison lets the earlier object win a tie: of depths 0, 1 and 1 the second is
    // chosen.
    if (auto* c = o->find<Camera>(); c && (!best || c->depth > best->depth)) best = c;
  }
  return best;
}
}  // namespace

const Camera* RunningScene::view_camera() const {
  // The flag is separate from the pointer, so finding no camera is remembered too. Activity
  // changes and destruction call forget_view_camera; code that changes the choice in another way
  // needs to do the same.
  if (view_camera_stale_) {
    view_camera_ = find_view_camera(*this);
    view_camera_stale_ = false;
  }
  return view_camera_;
}

void RunningScene::queue_key(Key key, bool down) { host_->queue_key(key, down); }

// Runs the image effects on the view camera's object in behaviour order and collects their passes
// in image_passes_, which is emptied even when there is no camera.
void RunningScene::run_image_effects() {
  image_passes_.clear();
  const Camera* camera = view_camera();
  if (!camera) return;
  render::set_image_pass_recorder(&image_passes_);
  int image = 0;
  for (const auto& b : camera->object().behaviours()) {
    auto* effect = dynamic_cast<ImageEffect*>(b.get());
    if (!effect || !effect->created() || !effect->enabled()) continue;
    const RenderImage source = RenderImageAccess::make(image);
    RenderImage destination = RenderImageAccess::make(image + 1);
    guarded([&] { effect->on_render_image(source, destination); });
    // An effect that leaves its destination unwritten is dropped from the chain. If the second of
    // three does so, the first goes from image 0 to 1, and the third again reads 1 and writes 2.
    if (RenderImageAccess::written(destination)) ++image;
  }
  // The recorder points at a member of this scene, so it must not stay set after the effects have
  // run.
  render::set_image_pass_recorder(nullptr);
}
void RunningScene::slider_moved(const Slider& slider) {
  host_->slider_moved(slider);
}
}  // namespace horde
