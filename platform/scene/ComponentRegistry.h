#pragma once
// The component registry. Each component type declares, in order, its fields: the scene file's
// key, the value's type, the rule a value must meet and whether the state dump shows it; the
// default is the member's initializer. The scene loader, the state dump and spawn copies all
// read these declarations, as they read a behaviour's ClassBuilder. The declarations of the
// runtime's own components are in scene/ComponentTypes.cpp:
//
//   void Camera::describe(ComponentBuilder<Camera>& c) {
//     c.field("fieldOfView", &Camera::field_of_view).rule(between_exclusive(0.0f, 180.0f)).dumped();
//     c.field("near", &Camera::near_plane).rule(positive());
//   }
//
// Structured fields (animation states, bindings, ...) give a codec of their own with custom().
// Nothing here names the JSON library: values pass through the opaque FieldIn and FieldOut.

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Component.h"
#include "platform/Registry.h"

namespace horde {

/// A rule a loaded value must meet: its wording for readers, and the problem of a value
/// ("must not be negative, got -1"), empty when the value meets it.
template <class T>
struct Rule {
  std::string text;
  std::function<std::string(const T&)> problem;
};

Rule<float> non_negative();
Rule<float> positive();
Rule<Vec3> non_negative_components();
Rule<Vec3> unit_channels();  // each of the three in 0..1
Rule<int> in_range(int low, int high);
Rule<float> between(float low, float high);  // bounds included
Rule<int> at_least(int low);
/// Strictly between; `unit` follows the bounds in messages ("between 0 and 180 degrees").
Rule<float> between_exclusive(float low, float high, std::string unit = "");
/// The upper bound of a size or a count: the hook for limits on what a file may ask for.
Rule<int> at_most(int high);
Rule<float> at_most(float high, std::string unit = "");
/// Each of the three at most `high` (a size in units).
Rule<Vec3> each_at_most(float high, std::string unit = "");

/// A fault found once every field is loaded: the field's key (empty for the whole component)
/// and the message.
struct FieldProblem {
  std::string field;
  std::string message;
};

struct ComponentField {
  std::string name;            // the scene file's key
  std::string type;            // in words, for readers: "number", "[x, y, z]", "one of box, sphere"
  std::string rule;            // in words, empty for none
  bool loaded = true;          // a scene file may set it; spawn copies it
  bool dumped = false;         // the state dump shows it
  bool after_objects = false;  // read once every object of the file exists
  std::function<void(Component&, detail::FieldIn&)> load;
  std::function<void(const Component&, detail::FieldOut&)> dump;
  std::function<void(Component&, const Component&)> copy;
};

struct ComponentInfo {
  std::string name;
  std::function<std::unique_ptr<Component>()> create;
  std::vector<ComponentField> fields;
  /// Cross-field rules, run after the fields are loaded.
  std::vector<std::function<FieldProblem(const Component&)>> checks;
  /// Run after a load (and its checks) and after a spawn copy, to build derived state.
  std::function<void(Component&)> loaded;
  std::function<void(Component&, const Component&)> copied;

  const ComponentField* field(std::string_view key) const;
  /// A copy for a spawned object: a fresh component with every loaded field copied.
  std::unique_ptr<Component> copy(const Component& original) const;
};

/// Handle on the field just declared, for its rules and its place in the dump.
template <class C, class T>
class FieldDecl {
 public:
  FieldDecl(ComponentField& field, std::shared_ptr<std::vector<Rule<T>>> rules)
      : field_(field), rules_(std::move(rules)) {}
  FieldDecl& rule(Rule<T> r) {
    field_.rule += (field_.rule.empty() ? "" : ", ") + r.text;
    rules_->push_back(std::move(r));
    return *this;
  }
  FieldDecl& dumped() {
    field_.dumped = true;
    return *this;
  }

 private:
  ComponentField& field_;
  std::shared_ptr<std::vector<Rule<T>>> rules_;
};

namespace detail {
[[noreturn]] void fail_field(FieldIn& in, const std::string& message);
void load_choice(FieldIn& in, std::string_view key, std::string& name, const std::vector<std::string>& names);
template <class T>
std::string type_words();
}  // namespace detail

/// A custom codec of one field, for structured data. `load` reads the value into the component;
/// `copy` hands it to a spawned copy; `dump` (optional) shows it in the state dump.
template <class C>
struct CustomField {
  CustomField() = default;
  CustomField(std::string type, std::function<void(C&, detail::FieldIn&)> load, std::function<void(C&, const C&)> copy,
              std::function<void(const C&, detail::FieldOut&)> dump = {})
      : type(std::move(type)), load(std::move(load)), copy(std::move(copy)), dump(std::move(dump)) {}

  std::string type;
  std::function<void(C&, detail::FieldIn&)> load;
  std::function<void(C&, const C&)> copy;
  std::function<void(const C&, detail::FieldOut&)> dump;
  bool after_objects = false;
};

template <class C>
class ComponentBuilder {
 public:
  explicit ComponentBuilder(ComponentInfo& info) : info_(info) {}

  /// A field the scene file may set, kept in `member`.
  template <class T>
  FieldDecl<C, T> field(std::string_view name, T C::*member) {
    return add<T>(name, [member](C& c) -> T& { return c.*member; });
  }
  /// A field kept in a member of a part of the component (`part(c)` returns the part).
  template <class Part, class Outer, class T>
  FieldDecl<C, T> field(std::string_view name, Part part, T Outer::*member) {
    return add<T>(name, [part, member](C& c) -> T& { return part(c).*member; });
  }
  /// An enum field written as one of a set of names.
  template <class E>
  FieldDecl<C, std::string> choice(std::string_view name, E C::*member,
                                   std::initializer_list<std::pair<const char*, E>> names) {
    std::vector<std::pair<std::string, E>> table(names.begin(), names.end());
    std::vector<std::string> words;
    for (const auto& [word, value] : table) words.push_back(word);
    ComponentField& f = push(name);
    f.type = "one of";
    for (std::size_t i = 0; i < words.size(); ++i) f.type += (i ? ", " : " ") + words[i];
    const std::string key(name);
    f.load = [member, table, words, key](Component& c, detail::FieldIn& in) {
      std::string word;
      detail::load_choice(in, key, word, words);
      for (const auto& [w, value] : table) {
        if (w == word) static_cast<C&>(c).*member = value;
      }
    };
    f.dump = [member, table](const Component& c, detail::FieldOut& out) {
      for (const auto& [w, value] : table) {
        if (static_cast<const C&>(c).*member == value) detail::dump(out, w);
      }
    };
    f.copy = [member](Component& d, const Component& s) {
      static_cast<C&>(d).*member = static_cast<const C&>(s).*member;
    };
    return FieldDecl<C, std::string>(f, std::make_shared<std::vector<Rule<std::string>>>());
  }
  /// A value the dump shows and no scene sets: the component's own state.
  template <class T>
  ComponentBuilder& state(std::string_view name, T C::*member) {
    return state_with(name, [member](const C& c) { return c.*member; });
  }
  template <class T>
  ComponentBuilder& state(std::string_view name, T (C::*getter)() const) {
    return state_with(name, [getter](const C& c) { return (c.*getter)(); });
  }
  /// A state value with a dump of its own (`type` in words).
  ComponentBuilder& state(std::string_view name, std::string type,
                          std::function<void(const C&, detail::FieldOut&)> dump) {
    ComponentField& f = push(name);
    f.type = std::move(type);
    f.loaded = false;
    f.dumped = true;
    f.dump = [dump = std::move(dump)](const Component& c, detail::FieldOut& out) {
      dump(static_cast<const C&>(c), out);
    };
    return *this;
  }
  ComponentBuilder& custom(std::string_view name, CustomField<C> codec) {
    ComponentField& f = push(name);
    f.type = codec.type;
    f.after_objects = codec.after_objects;
    f.load = [load = codec.load](Component& c, detail::FieldIn& in) { load(static_cast<C&>(c), in); };
    f.copy = [copy = codec.copy](Component& d, const Component& s) {
      copy(static_cast<C&>(d), static_cast<const C&>(s));
    };
    if (codec.dump) {
      f.dumped = true;
      f.dump = [dump = codec.dump](const Component& c, detail::FieldOut& out) { dump(static_cast<const C&>(c), out); };
    }
    return *this;
  }
  /// A rule between fields, checked once all are loaded.
  ComponentBuilder& check(std::function<FieldProblem(const C&)> rule) {
    info_.checks.push_back([rule = std::move(rule)](const Component& c) { return rule(static_cast<const C&>(c)); });
    return *this;
  }
  /// Builds derived state after a load, and after a spawn copy (given the original).
  ComponentBuilder& on_loaded(std::function<void(C&)> fn) {
    info_.loaded = [fn = std::move(fn)](Component& c) { fn(static_cast<C&>(c)); };
    return *this;
  }
  ComponentBuilder& on_copied(std::function<void(C&, const C&)> fn) {
    info_.copied = [fn = std::move(fn)](Component& d, const Component& s) {
      fn(static_cast<C&>(d), static_cast<const C&>(s));
    };
    return *this;
  }

 private:
  ComponentField& push(std::string_view name) {
    info_.fields.emplace_back();
    info_.fields.back().name = name;
    return info_.fields.back();
  }
  template <class T, class Access>
  FieldDecl<C, T> add(std::string_view name, Access access) {
    using Codec = detail::Codec<T>;
    auto rules = std::make_shared<std::vector<Rule<T>>>();
    ComponentField& f = push(name);
    f.type = detail::type_words<T>();
    f.load = [access, rules](Component& c, detail::FieldIn& in) {
      T& value = access(static_cast<C&>(c));
      Codec::load(in, value);
      for (const Rule<T>& r : *rules) {
        if (std::string problem = r.problem(value); !problem.empty()) detail::fail_field(in, problem);
      }
    };
    f.dump = [access](const Component& c, detail::FieldOut& out) {
      Codec::dump(out, access(const_cast<C&>(static_cast<const C&>(c))));
    };
    f.copy = [access](Component& d, const Component& s) {
      access(static_cast<C&>(d)) = access(const_cast<C&>(static_cast<const C&>(s)));
    };
    return FieldDecl<C, T>(f, rules);
  }
  template <class Get>
  ComponentBuilder& state_with(std::string_view name, Get get) {
    using T = std::decay_t<decltype(get(std::declval<const C&>()))>;
    ComponentField& f = push(name);
    f.type = detail::type_words<T>();
    f.loaded = false;
    f.dumped = true;
    f.dump = [get](const Component& c, detail::FieldOut& out) {
      detail::Codec<T>::dump(out, get(static_cast<const C&>(c)));
    };
    return *this;
  }
  ComponentInfo& info_;
};

/// Every component type of the runtime, by name.
class ComponentRegistry {
 public:
  static const ComponentRegistry& instance();
  const ComponentInfo* find(std::string_view name) const;
  const ComponentInfo& info_of(const Component& c) const;
  const std::vector<std::unique_ptr<ComponentInfo>>& all() const { return types_; }

 private:
  ComponentRegistry();
  template <class C>
  void add() {
    auto info = std::make_unique<ComponentInfo>();
    info->name = C::kTypeName;
    info->create = [] { return std::make_unique<C>(); };
    ComponentBuilder<C> builder(*info);
    C::describe(builder);
    types_.push_back(std::move(info));
  }
  std::vector<std::unique_ptr<ComponentInfo>> types_;
};

namespace detail {
template <class T>
std::string type_words() {
  if constexpr (std::is_same_v<T, float>)
    return "number";
  else if constexpr (std::is_same_v<T, int>)
    return "integer";
  else if constexpr (std::is_same_v<T, bool>)
    return "true or false";
  else if constexpr (std::is_same_v<T, std::string>)
    return "string";
  else if constexpr (std::is_same_v<T, Vec3>)
    return "[x, y, z]";
  else if constexpr (std::is_same_v<T, std::vector<std::string>>)
    return "list of strings";
  else if constexpr (std::is_same_v<T, std::vector<float>>)
    return "list of numbers";
  else if constexpr (std::is_same_v<T, std::vector<Vec3>>)
    return "list of [x, y, z]";
  else
    return "value";
}
}  // namespace detail

}  // namespace horde
