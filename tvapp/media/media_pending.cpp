// Empty steps of the media layer until its services are built (see
// media_pending.h): none at present; a service of a later part that the media
// layer calls starts here.
#include "tvapp/media/media_pending.h"
