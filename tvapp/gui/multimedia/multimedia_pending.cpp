// The recording stand-ins of the browser's later views (multimedia_pending.h): none at present.
#include "tvapp/gui/multimedia/multimedia_pending.h"
