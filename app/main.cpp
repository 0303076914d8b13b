#include <cstdlib>

#include "app/App.h"

int main(int argc, char** argv) {
  // HORDE_CONTENT lets an installed or moved binary find its scenes.
  const char* content = std::getenv("HORDE_CONTENT");
  return horde::run_program(argc, argv, content ? content : HORDE_CONTENT_DIR);
}
