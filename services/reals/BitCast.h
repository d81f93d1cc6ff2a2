#pragma once
// std::bit_cast, where the standard library has it; the compiler's own
// built-in (which it stands on) where an older one does not.
#include <bit>
#include <type_traits>

namespace attractor::services {

template <typename To, typename From>
requires(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> &&
         std::is_trivially_copyable_v<From>) constexpr To bitCast(const From& from) noexcept {
#if defined(__cpp_lib_bit_cast)
  return std::bit_cast<To>(from);
#else
  return __builtin_bit_cast(To, from);
#endif
}

}  // namespace attractor::services
