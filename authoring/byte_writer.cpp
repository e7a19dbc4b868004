#include "authoring/byte_writer.h"
