#pragma once
// The spine of the program: start-up, the title screen, the view and sound
// menus, the hand-over to a run, and the exit path. It is a flat sequence of
// statements; before each one it calls checkExitKey, where F1 takes effect.
#include <string>
#include <string_view>

#include "flow/TitleDecorations.h"
#include "orbit/OrbitRun.h"
#include "orbit/Orbiter.h"
#include "orbit/RunSettings.h"
#include "services/Services.h"

namespace attractor::flow {

// The program-wide menu choices. Each holds the key string its menu read last.
struct MenuKeys {
  std::string viewKey;
  std::string soundKey;
};

class ProgramFlow {
 public:
  ProgramFlow(services::Services& services, bool clearEachPass);

  // Runs the program from its first statement; it ends only by endProgram
  // or a fatal error, both of which throw services::ProgramEnd.
  [[noreturn]] void run();

  [[nodiscard]] const MenuKeys& menuKeys() const { return keys_; }
  void setRunObserver(orbit::RunObserver* observer) { run_.setObserver(observer); }
  [[nodiscard]] const orbit::OrbiterPair& orbiters() const { return orbiters_; }

 private:
  void startUp();
  void titleScreen();
  void viewMenu();
  void soundMenu();
  void handOver();
  // The six parameter screens for the chosen view.
  void enterParameters(orbit::ViewPlane view);
  void enterParameter(std::string_view heading, std::string_view prompt, services::Real& field);
  [[noreturn]] void exitHandler();

  // One text line: locate, a fresh colour, the text, a new line.
  void writeLine(std::int16_t row, std::int16_t column, std::string_view text,
                 services::CallSite site = services::CallSite::here(services::Callee::writeLine));

  services::Services& s_;
  MenuKeys keys_;
  orbit::OrbiterPair orbiters_;
  orbit::OrbitRun run_;
  TitleDecorations decorations_;
};

}  // namespace attractor::flow
