#pragma once

namespace platform::ui
{
class ImageLibrary;
}

namespace orvane
{

/** Registers the painters of every control family's pictures; the program calls it once at start-up. */
void registerControlPictures(platform::ui::ImageLibrary& library);

} // namespace orvane
