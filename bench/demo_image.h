#pragma once
// The demo disc, written once per benchmark run to a temporary image.
#include <string>

const std::string& bench_demo_image();
