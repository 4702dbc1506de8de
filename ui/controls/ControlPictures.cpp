/*
 * Hands one image library to the registering function of each picture family in turn, so a single
 * call covers them all. A family left out here would not be registered by that call.
 */
#include "ui/controls/ControlPictures.h"

#include "ui/controls/FaderPictures.h"
#include "ui/controls/KeyboardPictures.h"
#include "ui/controls/KnobPictures.h"
#include "ui/controls/MenuPictures.h"
#include "ui/controls/MeterPictures.h"
#include "ui/controls/SwitchPictures.h"
#include "ui/controls/WidgetPictures.h"

namespace orvane
{

void registerControlPictures(platform::ui::ImageLibrary& library)
{
    registerFaderPictures(library);
    registerKeyboardPictures(library);
    registerKnobPictures(library);
    registerSwitchPictures(library);
    registerMeterPictures(library);
    registerMenuPictures(library);
    registerWidgetPictures(library);
}

} // namespace orvane
