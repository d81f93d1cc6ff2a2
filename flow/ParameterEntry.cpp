// The six parameter screens: one value each, stored as typed.
#include "flow/ProgramFlow.h"
#include "flow/Texts.h"

namespace attractor::flow {

void ProgramFlow::enterParameter(std::string_view heading, std::string_view prompt, services::Real& field) {
  s_.checkExitKey();
  s_.clearScreen();
  writeLine(8, 10, heading);
  s_.checkExitKey();
  s_.locate(10, 10);
  s_.checkExitKey();
  s_.setColour(s_.roundToInt16(s_.randomBrightColour()));
  // One statement from the prompt to the stored value: F1 typed meanwhile
  // takes effect at the next boundary, after the store.
  s_.checkExitKey();
  field = s_.inputNumber(prompt);
}

void ProgramFlow::enterParameters(orbit::ViewPlane view) {
  const std::string_view heading = view == orbit::ViewPlane::xy   ? kHeadingXY
                                   : view == orbit::ViewPlane::xz ? kHeadingXZ
                                                                  : kHeadingYZ;
  for (orbit::Orbiter* orbiter : {&orbiters_.orbiterA, &orbiters_.orbiterB}) {
    enterParameter(heading, kPrandtlPrompt, orbiter->params.sigma);
    enterParameter(heading, kRayleighPrompt, orbiter->params.rho);
    enterParameter(heading, kThirdParameterPrompt, orbiter->params.beta);
  }
}

}  // namespace attractor::flow
