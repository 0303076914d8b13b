#include "level/kontrol2.h"

namespace horde {

HORDE_REGISTER(kontrol2);

// No weapon menu (B), no doors (F), and key 0 last: a weapon switch in the same frame is applied
// before the winner screen toggles.
void kontrol2::on_update() {
  const Input& keys = input();
  if (keys.pressed(Key::G)) bomba_at();
  if (keys.held(Key::E)) CanYukle();
  skor_tablosu();
  silah_tusu(kSlotKeys);
  silah_sec(kSlotKeys);
  if (keys.pressed(Key::Alpha0)) kazanan_ekrani(evet);
}

void kontrol2::AnaMenu() {
  time().set_scale(1.0f);
  set_pointer_visible(true);
  load_scene(0);
}

}  // namespace horde
