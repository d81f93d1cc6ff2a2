#pragma once
// What the menus choose for a run: the projection and whether it is heard.
#include <cstdint>

namespace attractor::orbit {

enum class ViewPlane : std::uint8_t { xy, xz, yz };
enum class SoundSetting : std::uint8_t { off, on };

}  // namespace attractor::orbit
