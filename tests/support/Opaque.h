#pragma once
// A value the compiler cannot see through, so that arithmetic on it happens
// at run time, where it raises its fault flags, instead of being folded.

namespace attractor::testing {

template <typename T>
T opaque(T value) {
  asm volatile("" : "+m"(value));
  return value;
}

}  // namespace attractor::testing
