// The change hooks carried by the parameter definitions. Only HookDdcResolution (declared in
// menu_model.h) has an effect; the others are placeholders for the monitor's own reactions.
#pragma once

#include "menu/model/menu_model.h"

namespace lxa::menu {

void HookInput(ParameterStore&, std::int16_t, std::int16_t);
void HookPictureFlags(ParameterStore&, std::int16_t, std::int16_t);
void HookLanguage(ParameterStore&, std::int16_t, std::int16_t);
void HookPictureLevels(ParameterStore&, std::int16_t, std::int16_t);
void HookScaling(ParameterStore&, std::int16_t, std::int16_t);
void HookDisplayMode(ParameterStore&, std::int16_t, std::int16_t);
void HookGpioInputs(ParameterStore&, std::int16_t, std::int16_t);
void HookGpioOutputs(ParameterStore&, std::int16_t, std::int16_t);
void HookUserGamut(ParameterStore&, std::int16_t, std::int16_t);
void HookNetwork(ParameterStore&, std::int16_t, std::int16_t);
void HookSerialLine(ParameterStore&, std::int16_t, std::int16_t);
void HookIrCode(ParameterStore&, std::int16_t, std::int16_t);
void HookOsdLayout(ParameterStore&, std::int16_t, std::int16_t);
void HookOsdTexts(ParameterStore&, std::int16_t, std::int16_t);
void HookPasswords(ParameterStore&, std::int16_t, std::int16_t);
void HookBacklightControl(ParameterStore&, std::int16_t, std::int16_t);
void HookPowerOn(ParameterStore&, std::int16_t, std::int16_t);
void HookStartUp(ParameterStore&, std::int16_t, std::int16_t);

}  // namespace lxa::menu
