#pragma once

#include <cstdint>

// Handles the paint message: the picture, or the title or status screen.
int32_t paint_window(uint16_t window);
