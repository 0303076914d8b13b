#pragma once
// The browser's main loop: the page calls a frame each time it draws, so the game must give
// control back after every step instead of looping. Built only for the browser.

#include <memory>

#include "app/Runtime.h"
#include "app/SettingsStore.h"
#include "render/GraphicsContext.h"

namespace horde {

struct WindowOptions;

/// Hands the game to the browser's frame callback and does not return while it runs; the game,
/// and a copy of `options`, live until the page closes.
int run_in_browser(const WindowOptions& options, SettingsStore settings,
                   std::unique_ptr<render::GraphicsContext> context, std::unique_ptr<Runtime> runtime);

}  // namespace horde
