/*
 * Drains the page's queue one event a call: the JavaScript side copies the event's strings into C
 * buffers and packs modifiers and locks into the returned bits, or returns -1 once the queue is
 * empty, which ends each loop.
 */
#include "machine/web/WebKeys.h"

#include <emscripten.h>

#include "machine/Machine.h"
#include "machine/web/WebKeymap.h"

// The page's key queue and clicks (web/page.js).
// NOLINTBEGIN
// clang-format off
EM_JS(int, attractor_take_key, (char* code, char* key, int size), {
  const event = Module.attractorPage.takeKey();
  if (!event)
    return -1;
  if (size > 0) {
    stringToUTF8(event.code, code, size);
    stringToUTF8(event.key, key, size);
  }
  return (event.shift ? 1 : 0) | (event.ctrl ? 2 : 0) | (event.alt ? 4 : 0) | (event.altGraph ? 8 : 0) |
         (event.numLock ? 16 : 0) | (event.capsLock ? 32 : 0);
});
EM_JS(int, attractor_take_click, (), { return Module.attractorPage.takeClick() ? 1 : 0; });
// clang-format on
// NOLINTEND

namespace attractor::machine {

void WebKeys::deliver(MachineEvents* sink) {
  constexpr int kSize = 64;
  char code[kSize];
  char key[kSize];
  for (int flags = attractor_take_key(code, key, kSize); flags >= 0; flags = attractor_take_key(code, key, kSize)) {
    // The bits must match those packed in attractor_take_key: Shift with AltGr arrives as 1 + 8 =
    // 9.
    const BrowserModifiers modifiers{(flags & 1) != 0, (flags & 2) != 0,  (flags & 4) != 0,
                                     (flags & 8) != 0, (flags & 16) != 0, (flags & 32) != 0};
    const auto event = browserKeyEvent(code, key, modifiers);
    if (event && sink != nullptr) {
      sink->keyPressed(pcKeyPressFor(*event));
    }
  }
}

bool WebKeys::takeAnyKeyOrClick() {
  bool any = attractor_take_click() != 0;
  // Size 0 takes an event without copying its strings, so null buffers will do. The loop runs
  // until the queue is empty, so that no old key counts at the next look.
  while (attractor_take_key(nullptr, nullptr, 0) >= 0) {
    any = true;
  }
  return any;
}

void WebKeys::discardAll() {
  static_cast<void>(takeAnyKeyOrClick());
}

}  // namespace attractor::machine
