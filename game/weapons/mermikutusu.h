#pragma once
// The ammunition box on pickup objects tagged "mermiekle": it draws its cartridge count once,
// at creation; the firearm that picks it up reads the count and removes the box.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Registry.h"

namespace horde {

class mermikutusu : public Behaviour {
  HORDE_BEHAVIOUR(mermikutusu)
 public:
  std::string olusan_silah_turu;         // carried for designers; a box serves every weapon
  std::int32_t olusan_mermi_sayisi = 0;  // overwritten by the creation step

  static void describe(ClassBuilder<mermikutusu>& c) {
    c.state("silahlar", &mermikutusu::silahlar)
        .state("mermi_sayisi", &mermikutusu::mermi_sayisi)
        .field("olusan_silah_turu", &mermikutusu::olusan_silah_turu)
        .field("olusan_mermi_sayisi", &mermikutusu::olusan_mermi_sayisi);
  }

 private:
  void on_create() override;

  // Entry i of one names the weapon type of entry i of the other; only the counts are read.
  std::vector<std::string> silahlar{"Magnum", "Pompali", "Sniper", "Taramali"};
  std::vector<std::int32_t> mermi_sayisi{10, 20, 5, 30};
};

}  // namespace horde
