// No location service exists until scripts can create one.
#include "app/Location.h"

ILocation* ILocation::Existing() {
    return nullptr;
}
