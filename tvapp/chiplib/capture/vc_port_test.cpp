#include "tvapp/chiplib/capture/capture_testing.h"
