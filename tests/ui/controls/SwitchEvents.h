#pragma once

#include "platform/ui/Control.h"

#include <vector>

// The gesture and value events a switch sends, in the order the tests expect them.
namespace
{
using Events = std::vector<unsigned>;

constexpr unsigned began = platform::ui::Control::touchDragEnter;
constexpr unsigned ended = platform::ui::Control::touchDragExit;
constexpr unsigned changed = platform::ui::Control::valueChanged;
} // namespace
