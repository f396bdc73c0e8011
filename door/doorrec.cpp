// The one record of the call.
#include "door/doorrec.h"

namespace door {

DOORREC Door;

}  // namespace door
