// Temporary: replaced by the crowd.
#include "platform/Navigation.h"
#include "scene/Fields.h"

namespace horde {
// Empty, but it must be a complete type for make_unique and for the destructor.
struct Navigation::Impl {};
Navigation::Navigation(Scene&, const NavigationSettings&) : impl_(std::make_unique<Impl>()) {}
Navigation::~Navigation() = default;
void Navigation::bake() {}
bool Navigation::has_mesh() const { return false; }
int Navigation::polygon_count() const { return 0; }
void Navigation::update(float) {}
// Only remembered for dump: velocity stays zero and update moves nothing.
void NavigationAgent::set_destination(Vec3 p) { destination_ = p; }
void NavigationAgent::clear_destination() { destination_.reset(); }
Vec3 NavigationAgent::velocity() const { return Vec3(0.0f); }
void NavigationAgent::on_attach() {}
void NavigationAgent::on_active_changed(bool) {}
void NavigationAgent::on_detach() {}
void NavigationAgent::dump(detail::FieldOut& out) const {
  // An unset destination is written as null, so the key is present either way.
  out.value()["destination"] = destination_ ? detail::vec3_json(*destination_) : nlohmann::json(nullptr);
}
}  // namespace horde
