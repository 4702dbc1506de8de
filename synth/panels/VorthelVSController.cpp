#include "synth/panels/VorthelVSController.h"
