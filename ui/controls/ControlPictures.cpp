#include "ui/controls/ControlPictures.h"

#include "ui/controls/FaderPictures.h"
#include "ui/controls/KeyboardPictures.h"
#include "ui/controls/KnobPictures.h"

namespace orvane
{

void registerControlPictures(platform::ui::ImageLibrary& library)
{
    registerFaderPictures(library);
    registerKeyboardPictures(library);
    registerKnobPictures(library);
}

} // namespace orvane
