#pragma once
// What the call queue holds, shared by the runtime's parts that fill, clear and drain it.

#include <string>

#include "app/Runtime.h"
#include "platform/SceneObject.h"
#include "platform/Ui.h"

namespace horde {

struct Runtime::SliderWrite {
  Ref<SceneObject> target;
  std::string class_name;
  std::string field;
  float value;
};

struct Runtime::QueuedCall {
  OperationBinding binding;
  int argument;
  bool use_argument;
};

}  // namespace horde
