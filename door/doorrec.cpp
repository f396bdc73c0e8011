#include "door/doorrec.h"

namespace door {

DOORREC Door;

}  // namespace door
