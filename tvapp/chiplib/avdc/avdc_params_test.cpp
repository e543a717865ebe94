#include "tvapp/chiplib/avdc/avdc_testing.h"
