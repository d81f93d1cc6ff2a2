#pragma once
// The texts of the title screen and the menus, exactly as the program shows them.
#include <cstdint>
#include <string_view>

namespace attractor::flow {

inline constexpr std::int16_t kExitKey = 1;  // trap key 1 is F1

inline constexpr std::string_view kTitle = "The Remarkable Warbling Chaos Pairs!";
inline constexpr std::string_view kAuthor = "by:   Veltrantobium";
inline constexpr std::string_view kWebAddress = "http://www.example.org/chaospairs.htm";
inline constexpr std::string_view kHitAnyKey = "Hit any key to start";
static_assert(kTitle.size() == 36 && kAuthor.size() == 19 && kWebAddress.size() == 37);

inline constexpr std::string_view kViewMenuXY = "1 - LORENZ ORBITS XY";
inline constexpr std::string_view kViewMenuXZ = "2 - LORENZ ORBITS XZ";
inline constexpr std::string_view kViewMenuYZ = "3 - LORENZ ORBITS YZ";
inline constexpr std::string_view kViewMenuPrompt = "Pik 1,2, or 3, (x to exit)";

inline constexpr std::string_view kSoundMenuOff = "0 - Sound OFF";
inline constexpr std::string_view kSoundMenuOn = "1 - Sound ON!";
inline constexpr std::string_view kSoundMenuPrompt = "Choose an option  (x to exit)";

// The parameter screens: a heading per view and three prompts, each ending
// in the blank that is part of it.
inline constexpr std::string_view kHeadingXY = "LORENZ ORBITS XY";
inline constexpr std::string_view kHeadingXZ = "LORENZ ORBITS XZ";
inline constexpr std::string_view kHeadingYZ = "LORENZ ORBITS YZ";
inline constexpr std::string_view kPrandtlPrompt = "Enter a value for Prandtl Number (try 10) ";
inline constexpr std::string_view kRayleighPrompt = "Entre a value for Rayleigh Number (try 28) ";
inline constexpr std::string_view kThirdParameterPrompt = "Entre a value for 3D Parametre (try 2.7) ";
static_assert(kPrandtlPrompt.size() == 42 && kRayleighPrompt.size() == 43 && kThirdParameterPrompt.size() == 41);

}  // namespace attractor::flow
