#include "ui/controls/ControlPictures.h"

#include "ui/controls/FaderPictures.h"
#include "ui/controls/KeyboardPictures.h"

namespace orvane
{

void registerControlPictures(platform::ui::ImageLibrary& library)
{
    registerFaderPictures(library);
    registerKeyboardPictures(library);
}

} // namespace orvane
