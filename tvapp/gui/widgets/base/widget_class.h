// How the widget units describe their classes: a descriptor of the type
// that the class's unit introduces (a KitClass with the unit's operations
// after the kit's slots), made once from its name, base and size and the
// slots the class defines; every slot it leaves empty is taken from its base.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_object.h"

template <typename D>
D widget_class(const char* name, const KitClass* base, uint32_t size, void (*define)(D& cls) = nullptr) {
  D d{};
  d.name = name;
  d.base = base;
  d.size = size;
  if (define) define(d);
  return d;
}
