// How the widget units describe their classes: `widget_class`, with the
// kit's descriptors (kit_object.h).
#pragma once

#include "tvapp/gui/kit/kit_object.h"
