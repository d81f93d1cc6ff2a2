// Compiled by each compiler at hand: a call site names the line of its
// caller whichever way the standard library provides it.
#include "services/CallSite.h"

namespace {

constexpr std::int64_t lineOfCaller(
    attractor::services::CallSite site = attractor::services::CallSite::here(attractor::services::Callee::tone)) {
  return site.number();
}

static_assert(lineOfCaller() == std::int64_t{__LINE__} * 10000 + 9 * 10);

}  // namespace

int main() {
  return 0;
}
