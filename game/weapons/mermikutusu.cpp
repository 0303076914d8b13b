/*
 * Draws the box's cartridge count by random index into mermi_sayisi.
 */
#include "weapons/mermikutusu.h"

namespace horde {

HORDE_REGISTER(mermikutusu);

void mermikutusu::on_create() {
  olusan_mermi_sayisi = mermi_sayisi[random().range(0, static_cast<int>(mermi_sayisi.size()))];
}

}  // namespace horde
