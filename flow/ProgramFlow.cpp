#include "flow/ProgramFlow.h"

#include "flow/Texts.h"

namespace attractor::flow {

ProgramFlow::ProgramFlow(services::Services& services, bool clearEachPass)
    : s_(services), run_(services, orbiters_, clearEachPass), decorations_(services) {}

void ProgramFlow::run() {
  startUp();
  titleScreen();
  for (;;) {
    viewMenu();
    soundMenu();
    handOver();
  }
}

void ProgramFlow::startUp() {
  s_.startServices();
  s_.checkExitKey();
  s_.trapExitKey(kExitKey, [this] { exitHandler(); });
  s_.checkExitKey();
  s_.armExitKey(kExitKey);
  s_.checkExitKey();
  s_.seedRandom(s_.clockSeconds());
  s_.checkExitKey();
  s_.clearScreen();
}

void ProgramFlow::writeLine(std::int16_t row, std::int16_t column, std::string_view text, services::CallSite site) {
  s_.checkExitKey();
  s_.locate(row, column, site.part(1));
  s_.checkExitKey();
  s_.setColour(s_.roundToInt16(s_.randomBrightColour(), site.part(2)), site.part(3));
  s_.checkExitKey();
  s_.printText(text);
  s_.checkExitKey();
  s_.newLine();
}

void ProgramFlow::titleScreen() {
  writeLine(7, 21, kTitle);
  writeLine(10, 30, kAuthor);
  writeLine(15, 29, kWebAddress);
  writeLine(18, 30, kHitAnyKey);
  s_.checkExitKey();
  decorations_.drawNoteBorder();
  s_.checkExitKey();
  decorations_.playRisingRun();
  // The wait for a key, the frame redrawn in fresh colours on every poll;
  // the key that ends it is consumed and discarded.
  // Kept on purpose: docs/kept-behaviours.md, "The key that ends the title wait is thrown away",
  // and "The rising run plays on while the title waits".
  s_.awaitInput(services::InputState::title);
  for (;;) {
    s_.checkExitKey();
    decorations_.drawBoxFrame();
    s_.checkExitKey();
    const std::string key = s_.readKey();
    s_.checkExitKey();
    if (!key.empty()) {
      break;
    }
  }
}

// Kept on purpose: docs/kept-behaviours.md, "Keys typed ahead carry over" (nothing is flushed)
// and "Menu comparisons are exact".
void ProgramFlow::viewMenu() {
  s_.checkExitKey();
  s_.clearScreen();
  writeLine(7, 10, kViewMenuXY);
  writeLine(8, 10, kViewMenuXZ);
  writeLine(9, 10, kViewMenuYZ);
  writeLine(12, 10, kViewMenuPrompt);
  s_.awaitInput(services::InputState::viewMenu);
  for (;;) {
    s_.checkExitKey();
    keys_.viewKey = s_.readKey();
    s_.checkExitKey();
    if (keys_.viewKey == "x") {
      exitHandler();
    }
    s_.checkExitKey();
    if (keys_.viewKey == "1" || keys_.viewKey == "2" || keys_.viewKey == "3") {
      return;
    }
  }
}

void ProgramFlow::soundMenu() {
  s_.checkExitKey();
  s_.clearScreen();
  writeLine(8, 10, kSoundMenuOff);
  writeLine(9, 10, kSoundMenuOn);
  writeLine(12, 10, kSoundMenuPrompt);
  s_.awaitInput(services::InputState::soundMenu);
  for (;;) {
    s_.checkExitKey();
    keys_.soundKey = s_.readKey();
    s_.checkExitKey();
    // Kept on purpose: docs/kept-behaviours.md, ""x" in the sound menu ends the program".
    if (keys_.soundKey == "x") {
      exitHandler();
    }
    s_.checkExitKey();
    if (keys_.soundKey == "0" || keys_.soundKey == "1") {
      return;
    }
  }
}

void ProgramFlow::handOver() {
  s_.checkExitKey();
  const orbit::ViewPlane plane = keys_.viewKey == "1"   ? orbit::ViewPlane::xy
                                 : keys_.viewKey == "2" ? orbit::ViewPlane::xz
                                                        : orbit::ViewPlane::yz;
  enterParameters(plane);
  s_.checkExitKey();
  s_.setScreenMode(12);
  s_.checkExitKey();
  s_.setColour(0, 0);
  s_.checkExitKey();
  run_.runOrbits(plane, keys_.soundKey == "1" ? orbit::SoundSetting::on : orbit::SoundSetting::off);
  // Back from a run: text mode, and the view menu again.
  s_.checkExitKey();
  s_.setScreenMode(0);
}

void ProgramFlow::exitHandler() {
  s_.awaitInput(services::InputState::busy);
  s_.checkExitKey();
  decorations_.playFallingRun();
  s_.checkExitKey();
  s_.clearScreen();
  s_.checkExitKey();
  s_.endProgram();
}

}  // namespace attractor::flow
