#pragma once
// The vector helpers of the gameplay code live with the draw list's.
#include "scene/vector3.h"
